// What a pendspace keeps of the screen: its preview, saved into the
// pendspace's info.plist (a file users export and share), shows the desktop
// and the widgets, never another program's window.
#include "DesktopSessions.h"
#include "ProgramTest.h"

#include <QByteArray>
#include <QImage>

#include <fstream>
#include <sstream>

using namespace Program;

namespace {

constexpr uint32_t kMail = 0xff00ff;   // another program's window

class PendspaceJourneyTest : public ProgramDesktopTest {};

// The preview picture of the pendspace's info.plist; null when none.
QImage previewOf(const std::string& infoPlist)
{
    std::ifstream file(infoPlist);
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    const size_t key = text.find("<key>preview</key>");
    const size_t start = key == std::string::npos ? key : text.find("<data>", key);
    const size_t end = start == std::string::npos ? start : text.find("</data>", start);
    if (end == std::string::npos)
        return {};
    QByteArray base64 = QByteArray::fromStdString(text.substr(start + 6, end - start - 6)).simplified();
    return QImage::fromData(QByteArray::fromBase64(base64.replace(' ', "")));
}

}   // namespace

TEST_P(PendspaceJourneyTest, ThePreviewShowsNoOtherProgramsWindow)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30)) << "the program is up";
    // A mail window over most of the screen, the widgets' corner included.
    const QSize size = screen().size();
    OtherWindow mail(screen(), QRect(0, 0, size.width(), size.height() * 3 / 4), kMail, "Mail");
    ASSERT_TRUE(waitUntil([&] { return pixelsNear(screen().grab(), kMail) > 100000; }, 10)) << "the mail shows";
    shot("mail-over-widgets");
    ASSERT_TRUE(pendrels.quit()) << "quitting saves the pendspace";

    const QImage preview = previewOf(Home::dataFolder() + "/Workspaces/Default.pendspace/info.plist");
    ASSERT_FALSE(preview.isNull()) << "the pendspace has a preview";
    saveShot(preview, "preview");
    EXPECT_EQ(pixelsNear(preview, kMail, 8), 0) << "the mail window is in the pendspace's preview";
}

INSTANTIATE_TEST_SUITE_P(Desktops, PendspaceJourneyTest, testing::Values(composited(), plain()), desktopName);
