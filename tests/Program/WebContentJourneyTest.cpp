// What a user's desktop shows of web content: an HTML widget shows the
// picture of its own bundle but nothing its page tries to read beside it,
// and a file widget shows a drawing whose script never runs.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <QImage>

#include <filesystem>

using namespace Program;

namespace {

constexpr uint32_t kPicture = 0xff00ff;   // the bundle's own picture
constexpr uint32_t kLeak = 0x00ff00;   // shown only when the page read the secret
constexpr uint32_t kDrawing = 0x0000ff;   // the drawing as it is
constexpr uint32_t kScripted = 0xff0000;   // the drawing once its script ran

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
        body + "</plist>\n";
}

// A frame as a pendspace keeps it: y up from the screen's bottom.
std::string frame(int x, int top, int width, int height, int screenHeight)
{
    return "{{" + std::to_string(x) + ", " + std::to_string(screenHeight - top - height) + "}, {" +
        std::to_string(width) + ", " + std::to_string(height) + "}}";
}

class WebContentJourneyTest : public ProgramDesktopTest {
protected:
    // The user's own bundle: an HTML widget that shows its picture and
    // tries to read a file beside the bundle, showing a green square if it can.
    void writePictureBundle()
    {
        const std::string bundle = Home::dataFolder() + "/Bundles/Picture.pendrel";
        std::filesystem::create_directories(bundle);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor(QRgb(kPicture)));
        ASSERT_TRUE(picture.save(QString::fromStdString(bundle + "/sun.png")));
        TestEnvironment::writeFile(bundle + "/info.plist",
                                   plist("<dict><key>name</key><string>Picture</string>"
                                         "<key>uuid</key><string>7C1E4A52-0B7D-4F55-9B0A-8A4C6F1B2D3E</string>"
                                         "<key>script</key><string>script.sh</string>"
                                         "<key>output</key><integer>1</integer>"
                                         "<key>refreshKind</key><integer>1</integer>"
                                         "<key>refresh</key><integer>3600</integer>"
                                         "<key>timeout</key><real>10</real></dict>"));
        const std::string secret = "file://" + Home::path() + "/secret.txt";
        TestEnvironment::writeFile(
            bundle + "/script.sh",
            "#!/bin/sh\ncat <<'EOF'\n"
            "<img src=\"sun.png\" width=\"64\" height=\"64\">"
            "<div id=\"leak\" style=\"display:none;width:64px;height:64px;background:#00ff00\"></div>"
            "<script>function leak(t){if(t.indexOf('SECRET')>=0)document.getElementById('leak').style.display='block';}"
            "var x=new XMLHttpRequest();x.onload=function(){leak(x.responseText);};x.open('GET','" +
                secret + "');x.send();fetch('" + secret +
                "').then(function(r){return r.text();}).then(leak,function(){});</script>\nEOF\n");
        std::filesystem::permissions(bundle + "/script.sh", std::filesystem::perms::owner_all);
    }

    // A drawing with a script that turns it red, in the user's pictures.
    std::string writeDrawing()
    {
        const std::string path = Home::path() + "/Pictures/drawing.svg";
        std::filesystem::create_directories(Home::path() + "/Pictures");
        TestEnvironment::writeFile(path,
                                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                                   "<rect width=\"120\" height=\"80\" fill=\"#0000ff\"/>"
                                   "<script>document.querySelector('rect').setAttribute('fill','#ff0000');"
                                   "</script></svg>");
        return path;
    }

    // The user's pendspace, placed earlier: the HTML widget and a file widget.
    void writePendspace(const std::string& drawing)
    {
        const int height = screen().size().height();
        const std::string instance =
            "<key>backgroundColor</key><array><real>0</real><real>0</real><real>0</real><real>0.2</real></array>";
        TestEnvironment::writeFile(Home::path() + "/secret.txt", "SECRET");
        std::filesystem::create_directories(Home::dataFolder() + "/Workspaces/Default.pendspace");
        TestEnvironment::writeFile(
            Home::dataFolder() + "/Workspaces/Default.pendspace/info.plist",
            plist("<dict><key>instances</key><array>"
                  "<dict><key>bundle</key><string>~/.local/share/Pendrels/Bundles/Picture.pendrel</string>"
                  "<key>owner</key><string>7C1E4A52-0B7D-4F55-9B0A-8A4C6F1B2D3E</string>"
                  "<key>properties</key><dict>" +
                  instance + "<key>windowFrame</key><string>" + frame(60, 630, 220, 140, height) +
                  "</string></dict></dict>"
                  "<dict><key>bundle</key><string>" PENDRELS_SOURCE_DIR "/Resources/Generic File</string>"
                  "<key>owner</key><string>?\?\?\?</string>"
                  "<key>properties</key><dict>" +
                  instance + "<key>windowFrame</key><string>" + frame(800, 630, 200, 140, height) +
                  "</string><key>parametersLocked</key><true/><key>parameters</key><dict>"
                  "<key>system.class</key><string>TObjectArray</string><key>system.objects</key><array><dict>"
                  "<key>system.class</key><string>TScriptPathParameter</string>"
                  "<key>name</key><string></string><key>key</key><string></string>"
                  "<key>value</key><string>" +
                  drawing +
                  "</string><key>uuid</key><string>2B9F0C1D-6E3A-4C8B-A1F2-5D7E9C0B4A16</string>"
                  "</dict></array></dict></dict></dict></array></dict>"));
    }
};

}   // namespace

TEST_P(WebContentJourneyTest, AWidgetShowsItsOwnPictureAndAFileWidgetsDrawingRunsNothing)
{
    writePictureBundle();
    writePendspace(writeDrawing());
    start();
    // Below the browser, which opens on a fresh home.
    const QRect widgets(40, 610, 1000, 180);
    QImage seen;
    const bool shown = waitUntil(
        [&] {
            seen = screen().grab(widgets);
            return pixelsNear(seen, kPicture) > 3000 && pixelsNear(seen, kDrawing) + pixelsNear(seen, kScripted) > 6000;
        },
        60);
    shot("picture-and-drawing");
    ASSERT_TRUE(shown) << "the bundle's picture and the drawing show";
    // Long enough for the page's reads and the drawing's script to have done
    // their work, had they been allowed to.
    sleepFor(2);
    seen = screen().grab(widgets);
    EXPECT_EQ(pixelsNear(seen, kLeak), 0) << "the page read a file outside its bundle";
    EXPECT_EQ(pixelsNear(seen, kScripted), 0) << "the drawing's script ran";
    EXPECT_GT(pixelsNear(seen, kDrawing), 6000);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WebContentJourneyTest, testing::Values(composited(), plain()), desktopName);
