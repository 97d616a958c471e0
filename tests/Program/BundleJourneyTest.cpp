// Bundles as a user makes and finds them: a new one from each template is
// saved in Bundles under the name the user gives and is listed in the
// browser, also after a restart; one saved elsewhere is installed and its
// editor goes on with the installed folder; exported widgets and Darerod
// files come in through File > Import... and from `pendrels FILE`.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <sys/stat.h>

using namespace Program;

namespace {

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string bundles()
{
    return Home::dataFolder() + "/Bundles";
}

// A top-level key's string in a bundle's info.plist as the program wrote it
// (XML, the top level's keys indented by one tab).
std::string infoValue(const std::string& bundle, const std::string& key)
{
    const std::string info = TestEnvironment::readFile(bundle + "/info.plist");
    const std::string tag = "\n\t<key>" + key + "</key>";
    size_t at = info.find(tag);
    if (at == std::string::npos)
        return "";
    at = info.find("<string>", at);
    const size_t end = info.find("</string>", at);
    return at == std::string::npos || end == std::string::npos ? "" : info.substr(at + 8, end - at - 8);
}

// The editor's Resources tab, from the window's left edge (Script, Resources,
// Options, Parameters for a text widget).
constexpr int kResourcesTabX = 130;

class BundleJourneyTest : public ProgramTest {
protected:
    DesktopOptions desktopOptions() const override { return withTray(composited()); }

    static bool isDialog(const Window& window)
    {
        return window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL");
    }

    // The browser's action menu (the gear at its bottom left), then the
    // row `downs` steps down, chosen with the keyboard.
    void chooseFromActionMenu(Pendrels& pendrels, const Window& browser, int downs)
    {
        const std::vector<Window> before = pendrels.windows();
        screen().click(browser.frame.x() + 30, browser.frame.bottom() - 18);
        const std::optional<Window> menu =
            pendrels.waitForNewWindow(before, [](const Window& w) { return w.overrideRedirect; });
        EXPECT_TRUE(menu) << "the action menu opens";
        shot("action-menu");
        for (int i = 0; i < downs; ++i)
            screen().key("Down");
        screen().key("Return");
    }

    // The status item's menu, File, then the row `downs` steps below its first
    // (New Pendspace, Add Files, Add Web Page, New Pendrel, Import).
    bool chooseFromFileMenu(Pendrels& pendrels, int downs)
    {
        const size_t before = pendrels.windows().size();
        // The tray of the session lies in the bottom right corner, the icon at its right end.
        screen().click(desktop->options().width - 13, desktop->options().height - 13);
        if (!waitUntil([&] { return pendrels.windows().size() > before; }, 10))
            return false;
        // About, Check for Update, Widgets, New, File.
        for (int i = 0; i < 5; ++i)
            screen().key("Down");
        screen().key("Right");
        sleepFor(0.5);
        shot("file-menu");
        for (int i = 0; i < downs; ++i)
            screen().key("Down");
        screen().key("Return");
        return true;
    }

    // Answers the file dialog that is up with the text typed into its name field.
    void answerFileDialog(const Window& dialog, const std::string& text, const std::string& shotName)
    {
        sleepFor(1.0);
        shot(shotName);
        EXPECT_TRUE(screen().grab().rect().contains(dialog.frame)) << "fully on screen";
        screen().key("ctrl+a");
        screen().type(text);
        screen().key("Return");
    }

    std::optional<Window> waitForDialog(Pendrels& pendrels, const std::vector<Window>& before, double seconds = 20)
    {
        return pendrels.waitForNewWindow(before, isDialog, seconds);
    }

    bool listedInPreferences(const std::string& bundle)
    {
        return TestEnvironment::readFile(Home::preferencesFile()).find(bundle) != std::string::npos;
    }
};

}   // namespace

// Each template of the action menu makes a bundle that is saved in Bundles,
// under the name typed in the dialog, and the browser lists it then and
// after a restart.
TEST_F(BundleJourneyTest, EachTemplateMakesABundleInBundlesUnderItsName)
{
    struct Template {
        const char* item;
        int downs;   // rows below the menu's top: Pendspace, Add File, Add URL, then the templates
        const char* name;
        const char* ownFile;   // a file the template brings
    };
    const Template templates[] = {
        {"HTML Widget", 4, "Weather Page", "template.html"},
        {"Shell Script", 5, "Load Average", "script.sh"},
    };
    Pendrels* pendrels = &start();
    std::optional<Window> browser = pendrels->waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser) << "the browser opens on a fresh home";
    for (const Template& t : templates) {
        SCOPED_TRACE(t.item);
        const std::vector<Window> before = pendrels->windows();
        chooseFromActionMenu(*pendrels, *browser, t.downs);
        const std::optional<Window> dialog = waitForDialog(*pendrels, before);
        ASSERT_TRUE(dialog) << "the save dialog of the new bundle";
        answerFileDialog(*dialog, t.name, std::string("save-") + t.item);
        const std::string bundle = bundles() + "/" + t.name + ".pendrel";
        EXPECT_TRUE(waitUntil([&] { return exists(bundle + "/info.plist"); }, 15))
            << "saved in Bundles, where the dialog opened";
        EXPECT_TRUE(exists(bundle + "/" + t.ownFile)) << "with the template's files";
        EXPECT_EQ(infoValue(bundle, "name"), t.name) << "under the name it was saved under";
        EXPECT_TRUE(waitUntil([&] { return listedInPreferences(bundle); }, 10)) << "the browser lists it";
        EXPECT_TRUE(pendrels->waitForWindow("^" + std::string(t.name), 10)) << "its editor shows its name";
    }
    EXPECT_TRUE(pendrels->quit());
    EXPECT_EQ(pendrels->fault(), "");
    program.reset();

    // After a restart the browser still lists them.
    pendrels = &start();
    browser = pendrels->waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    sleepFor(2);
    shot("browser-after-restart");
    for (const Template& t : templates)
        EXPECT_TRUE(listedInPreferences(bundles() + "/" + t.name + ".pendrel")) << t.name;
    // Below the three built-in rows, two rows with their names and descriptions.
    const QImage rows = screen().grab(QRect(browser->frame.x() + 60, browser->frame.y() + 195, 300, 130));
    saveShot(rows, "new-rows");
    EXPECT_GT(pixelsNear(rows, 0x000000, 90), 150) << "the new bundles' rows";
}

// A bundle saved outside Bundles is installed on Yes; its editor then works
// on the installed folder: its Resources page lists it and adds files to it.
TEST_F(BundleJourneyTest, ABundleSavedElsewhereIsInstalledAndItsEditorFollows)
{
    Pendrels& pendrels = start();
    const std::optional<Window> browser = pendrels.waitForWindow("^Pendrels$", 30);
    ASSERT_TRUE(browser);
    const std::string elsewhere = Home::path() + "/Made";
    std::vector<Window> before = pendrels.windows();
    chooseFromActionMenu(pendrels, *browser, 5);
    std::optional<Window> dialog = waitForDialog(pendrels, before);
    ASSERT_TRUE(dialog);
    before = pendrels.windows();
    answerFileDialog(*dialog, elsewhere, "save-elsewhere");
    const std::optional<Window> question = waitForDialog(pendrels, before);
    ASSERT_TRUE(question) << "the install question";
    shot("install-question");
    screen().key("Return");
    const std::string installed = bundles() + "/Made.pendrel";
    EXPECT_TRUE(waitUntil([&] { return exists(installed + "/script.sh"); }, 15)) << "Yes moves it into Bundles";
    EXPECT_FALSE(exists(elsewhere + ".pendrel"));
    EXPECT_TRUE(waitUntil([&] { return listedInPreferences(installed); }, 10));

    const std::optional<Window> editor = pendrels.waitForWindow("^Made", 10);
    ASSERT_TRUE(editor);
    // The Resources tab lists the installed folder's files.
    screen().click(editor->frame.x() + kResourcesTabX, editor->frame.y() + 12);
    sleepFor(2.5);
    const QImage page = screen().grab(QRect(editor->frame.x() + 20, editor->frame.y() + 50, 300, 60));
    saveShot(screen().grab(editor->frame), "resources-after-install");
    EXPECT_GT(pixelsNear(page, 0x000000, 90), 30) << "the files are listed";

    // Add Files... puts a file into the installed folder, not the one that is gone.
    const std::string notes = Home::path() + "/notes.txt";
    TestEnvironment::writeFile(notes, "notes\n");
    before = pendrels.windows();
    screen().click(editor->frame.x() + 67, editor->frame.bottom() - 25);
    dialog = waitForDialog(pendrels, before);
    ASSERT_TRUE(dialog) << "the Add Files dialog";
    answerFileDialog(*dialog, notes, "add-files");
    EXPECT_TRUE(waitUntil([&] { return exists(installed + "/notes.txt"); }, 10))
        << "the file joins the installed bundle";
    EXPECT_FALSE(exists(elsewhere + ".pendrel")) << "and no folder comes back at the old place";
    sleepFor(1.5);
    saveShot(screen().grab(editor->frame), "resources-with-the-added-file");
}

// File > Import... takes an exported widget and a Darerod file; a Darerod
// file handed to `pendrels` is imported the same way.
TEST_F(BundleJourneyTest, ImportTakesAnExportedWidgetAndDarerodFiles)
{
    Pendrels& pendrels = start();
    ASSERT_TRUE(pendrels.waitForWindow("^Pendrels$", 30));
    // An installed bundle (Bundles is there once the program has started), exported elsewhere.
    const std::string marker = Home::path() + "/ran";
    const std::string bundle = writeBundle(bundles(), "Exported", "touch '" + marker + "'; echo exported", 1);
    const std::string config = Home::path() + "/Exported.pendrelconfig";
    TestEnvironment::writeFile(config,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict><key>bundle</key><string>" +
                                   bundle + "</string></dict></plist>\n");
    const std::string glet = Home::path() + "/Greeting.glet";
    TestEnvironment::writeFile(glet,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict><key>Command</key><string>echo hello"
                               "</string></dict></plist>\n");
    const std::string handed = Home::path() + "/Handed.glet";
    TestEnvironment::writeFile(handed,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\"><dict><key>Command</key><string>echo handed"
                               "</string></dict></plist>\n");

    sleepFor(2);

    // The exported widget: placed, its script runs.
    std::vector<Window> before = pendrels.windows();
    ASSERT_TRUE(chooseFromFileMenu(pendrels, 4)) << "the status menu opens";
    std::optional<Window> dialog = waitForDialog(pendrels, before);
    ASSERT_TRUE(dialog) << "the import dialog";
    answerFileDialog(*dialog, config, "import-dialog");
    EXPECT_TRUE(waitUntil([&] { return exists(marker); }, 20)) << "the imported widget is placed and runs";

    // The Darerod file: a new bundle, saved at once.
    before = pendrels.windows();
    ASSERT_TRUE(chooseFromFileMenu(pendrels, 4));
    dialog = waitForDialog(pendrels, before);
    ASSERT_TRUE(dialog);
    answerFileDialog(*dialog, glet, "import-darerod");
    std::optional<Window> save = waitForDialog(pendrels, before);
    ASSERT_TRUE(save) << "the new bundle's save dialog";
    answerFileDialog(*save, "Greeting", "save-imported");
    EXPECT_TRUE(waitUntil([&] { return exists(bundles() + "/Greeting.pendrel/script.sh"); }, 15));
    EXPECT_NE(TestEnvironment::readFile(bundles() + "/Greeting.pendrel/script.sh").find("echo hello"),
              std::string::npos);

    // Handed to the program: the same import.
    before = pendrels.windows();
    EXPECT_EQ(pendrels.handOff({handed}), 0);
    save = waitForDialog(pendrels, before);
    ASSERT_TRUE(save) << "a Darerod file handed over is imported";
    answerFileDialog(*save, "Handed", "save-handed");
    EXPECT_TRUE(waitUntil([&] { return exists(bundles() + "/Handed.pendrel/script.sh"); }, 15));
}
