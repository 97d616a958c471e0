// The bundle editor as a user drives it: opened from the browser, the script
// edited by clicking into it and typing, saved with Ctrl+S, closed with
// Ctrl+W and opened again; moved by its title bar; each tab looked at; a
// widget added while it is open; a slider's range and a pop-up's items set
// through their popovers (on screen, Tab between fields); and a quit with an
// edited document asks first (Cancel keeps the program running, Save writes,
// Don't Save discards) or, with no one to ask (SIGTERM), keeps the edits
// aside in "Unsaved Bundles", which the next start opens again.
//
// Every test ends with the fixture's check that the program reported no
// fault: the editor once freed the tab images the browser still drew from,
// and the first repaint of the browser crashed the program.
#include "ProgramTest.h"

#include "TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace Program;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class EditorJourneyTest : public ProgramTest {
protected:
    // One bundle of the user's in Bundles (the browser's only row), then the
    // program and its browser.
    Pendrels& startWithBundle(const std::string& extraKeys = "")
    {
        // The built-in bundles, as a first start seeds them (the default
        // pendspace shows them), and one of the user's.
        bundles = Home::dataFolder() + "/Bundles";
        std::filesystem::create_directories(bundles);
        std::filesystem::copy(PENDRELS_SOURCE_DIR "/Resources/Built-in Scripts", bundles,
                              std::filesystem::copy_options::recursive);
        bundle = writeBundle(bundles, "Hello", "echo hello", 60, extraKeys);
        Pendrels& pendrels = start();
        browser = findBrowser(pendrels, 40);
        EXPECT_TRUE(browser) << "the browser opens";
        // Its rows drawn: the list's white below the tabs.
        if (browser)
            waitUntil([&] { return screen().pixel(browser->frame.x() + 20, browser->frame.y() + 300) == 0xFFFFFF; },
                      20);
        sleepFor(1);
        return pendrels;
    }

    // The browser: the window titled "Pendrels" that is no widget (they are
    // titled so too), with the window manager's frame.
    std::optional<Window> findBrowser(Pendrels& pendrels, double seconds)
    {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.title == "Pendrels" && window.frame.width() >= 400 && window.frame.height() >= 400) {
                        found = window;
                        return true;
                    }
                return false;
            },
            seconds);
        return found;
    }

    // Edit on the bundle's row of the browser.
    std::optional<Window> openEditor(Pendrels& pendrels)
    {
        if (!browser)
            return std::nullopt;
        browser = findBrowser(pendrels, 10);
        if (!browser)
            return std::nullopt;
        const QPoint edit = browser->frame.topLeft() + kEditSegment;
        screen().click(edit.x(), edit.y());
        return pendrels.waitForWindow("^Hello\\*?$", 20);
    }

    // Into the script text, at the end of its last line ("echo hello"), as
    // far right as the line could go: the caret goes to the line's end.
    void clickAtTheEndOfTheScript(const Window& editor)
    {
        showTab(editor, kScriptTab);
        const QPoint point = editor.frame.topLeft() + kScriptSecondLine;
        screen().click(point.x(), point.y());
        sleepFor(0.3);
    }

    // A double click on a row's kind opens its settings popover, below the row.
    std::optional<Window> settingsOfTheKind(Pendrels& pendrels, const Window& editor, QPoint kind)
    {
        screen().doubleClick(kind.x(), kind.y());
        std::optional<Window> popover;
        waitUntil([&] {
            popover = pendrels.windowAt(kind + QPoint(0, 60));
            return popover && popover->id != editor.id;
        });
        return popover;
    }

    // The bundle's editor opened from the browser, the text typed at the end
    // of its script; nullopt unless the title then marks the edit.
    std::optional<Window> editTheScript(Pendrels& pendrels, const std::string& text)
    {
        std::optional<Window> editor = openEditor(pendrels);
        if (!editor)
            return std::nullopt;
        clickAtTheEndOfTheScript(*editor);
        screen().type(text);
        if (!titleIs(pendrels, "^Hello\\*$"))
            return std::nullopt;
        return editor;
    }

    // A tab of the editor's bar, from the editor's top left.
    void showTab(const Window& editor, QPoint tab)
    {
        const QPoint point = editor.frame.topLeft() + tab;
        screen().click(point.x(), point.y());
        sleepFor(0.8);
    }

    // + on the Parameters page, the kind's radio button in the sheet, Add.
    bool addParameter(Pendrels& pendrels, const Window& editor, QPoint kindInSheet)
    {
        showTab(editor, kParametersTab);
        const QPoint add = editor.frame.topLeft() + kAddParameter;
        screen().click(add.x(), add.y());
        std::optional<Window> sheet;
        waitUntil([&] {
            sheet = pendrels.windowAt(editor.frame.topLeft() + QPoint(280, 120));
            return sheet && sheet->id != editor.id;
        });
        if (!sheet)
            return false;
        const QPoint kind = sheet->frame.topLeft() + kindInSheet;
        screen().click(kind.x(), kind.y());
        const QPoint addKind = sheet->frame.topLeft() + QPoint(301, 254);
        screen().click(addKind.x(), addKind.y());
        sleepFor(1.5);
        return true;
    }

    bool titleIs(Pendrels& pendrels, const std::string& pattern, double seconds = 10)
    {
        return pendrels.waitForWindow(pattern, seconds).has_value();
    }

    std::string script() const { return readFile(bundle + "/script.sh"); }

    bool dialogUp(Pendrels& pendrels)
    {
        for (const Window& window : pendrels.windows())
            if (window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL"))
                return true;
        return false;
    }

    // The program's dialog, once one is up.
    std::optional<Window> waitForDialog(Pendrels& pendrels, double seconds = 20)
    {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& window : pendrels.windows())
                    if (window.hasType("_NET_WM_WINDOW_TYPE_DIALOG") || window.hasState("_NET_WM_STATE_MODAL")) {
                        found = window;
                        return true;
                    }
                return false;
            },
            seconds);
        return found;
    }

    // Where the browser and the editor have their controls, from their
    // top-left corner (screenshots of each are kept with the test).
    static inline const QPoint kEditSegment{440, 175};   // the third row: Clock, Disk Space, Hello
    static inline const QPoint kScriptSecondLine{300, 88};
    static inline const QPoint kScriptTab{46, 12};
    static inline const QPoint kResourcesTab{112, 12};
    static inline const QPoint kOptionsTab{185, 12};
    static inline const QPoint kParametersTab{261, 12};
    static inline const QPoint kAddParameter{26, 394};
    // Below the table's header.
    static inline const QPoint kFirstParameterKind{232, 66};
    // The gear at the window's top right, on every tab.
    static inline const QPoint kGear{536, 12};
    // The kinds' radio buttons in the new-parameter sheet.
    static inline const QPoint kSliderKind{40, 93};
    static inline const QPoint kPopupKind{40, 115};

    std::string bundles;
    std::string bundle;
    std::optional<Window> browser;
};

}   // namespace

TEST_F(EditorJourneyTest, EditFromTheBrowserTypeSaveCloseAndReopen)
{
    Pendrels& pendrels = startWithBundle();
    ASSERT_TRUE(browser);
    shot("browser");
    std::optional<Window> editor = openEditor(pendrels);
    shot("editor-script");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor";
    EXPECT_TRUE(screen().grab().rect().contains(editor->frame)) << "fully on screen";
    sleepFor(1);
    ASSERT_TRUE(pendrels.running()) << "opening the editor does not crash the program";
    // Each page, looked at.
    for (auto [tab, name] : {std::pair{kResourcesTab, "resources"},
                             {kOptionsTab, "options"},
                             {kParametersTab, "parameters"},
                             {kScriptTab, "script"}}) {
        showTab(*editor, tab);
        shot(std::string("editor-") + name);
    }
    ASSERT_TRUE(pendrels.running()) << "every page shows without a crash";

    clickAtTheEndOfTheScript(*editor);
    screen().type("; echo typed");
    EXPECT_TRUE(titleIs(pendrels, "^Hello\\*$")) << "the title marks the edit";
    shot("editor-typed");
    screen().key("ctrl+s");
    EXPECT_TRUE(waitUntil([&] { return script().find("echo typed") != std::string::npos; }, 10))
        << "Ctrl+S saves; the script is\n"
        << script();
    const std::string saved = script();
    EXPECT_EQ(saved.rfind("#!/bin/sh\n", 0), 0u) << "the #! line stays first:\n" << saved;
    EXPECT_NE(saved.find("echo hello; echo typed"), std::string::npos) << "typing went where the click put the caret:\n"
                                                                       << saved;
    EXPECT_TRUE(titleIs(pendrels, "^Hello$")) << "saved: no edit mark";

    screen().key("ctrl+w");
    EXPECT_TRUE(pendrels.waitUntilGone("^Hello\\*?$", 10)) << "Ctrl+W closes the editor";
    sleepFor(1);
    ASSERT_TRUE(pendrels.running()) << "closing the editor does not crash the program";
    shot("editor-closed");

    editor = openEditor(pendrels);
    ASSERT_TRUE(editor) << "Edit opens it again";
    sleepFor(1);
    shot("editor-reopened");
    EXPECT_TRUE(titleIs(pendrels, "^Hello$")) << "reopened unedited";
    EXPECT_EQ(script(), saved);

    // The application's icon on its windows.
    EXPECT_FALSE(screen().cardinals(editor->id, "_NET_WM_ICON", XCB_ATOM_CARDINAL).empty()) << "the editor has an icon";
    EXPECT_FALSE(screen().cardinals(browser->id, "_NET_WM_ICON", XCB_ATOM_CARDINAL).empty()) << "the browser too";

    // Add on the row while the editor is open: a widget of the bundle. The
    // browser first comes forward by its title bar (the editor is over it).
    screen().click(browser->frame.x() + 120, browser->frame.top() - 8);
    sleepFor(0.8);
    const size_t windowsBefore = pendrels.windows().size();
    const QPoint addSegment = browser->frame.topLeft() + kEditSegment - QPoint(46, 0);
    screen().click(addSegment.x(), addSegment.y());
    EXPECT_TRUE(waitUntil([&] { return pendrels.windows().size() > windowsBefore; }, 10)) << "a widget is placed";
    ASSERT_TRUE(pendrels.running()) << "Add while an editor is open does not crash the program";
    shot("widget-added");
    editor = pendrels.waitForWindow("^Hello$", 5);
    ASSERT_TRUE(editor);

    // Moved by its title bar, above the frame's top.
    const QPoint grip(editor->frame.center().x(), editor->frame.top() - 8);
    screen().drag(grip, grip + QPoint(80, -30));
    sleepFor(1);
    ASSERT_TRUE(pendrels.running()) << "moving the editor does not crash the program";
    shot("editor-moved");
}

TEST_F(EditorJourneyTest, QuitWithAnEditedDocumentAsksCancelKeepsRunningSaveWrites)
{
    Pendrels& pendrels = startWithBundle();
    std::optional<Window> editor = editTheScript(pendrels, "; echo quit");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor, and typing in the script marks the title";

    // Quit (Ctrl+Q, as the status menu's Quit Pendrels does): the question.
    screen().key("ctrl+q");
    std::optional<Window> question = waitForDialog(pendrels);
    shot("quit-question");
    ASSERT_TRUE(question) << "quitting with an edited document asks first";
    EXPECT_TRUE(screen().grab().rect().contains(question->frame)) << "fully on screen";
    screen().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !dialogUp(pendrels); }, 10)) << "Cancel closes the question";
    sleepFor(1.5);
    EXPECT_TRUE(pendrels.running()) << "Cancel keeps the program running";
    EXPECT_TRUE(titleIs(pendrels, "^Hello\\*$")) << "and the edit";
    EXPECT_EQ(script().find("echo quit"), std::string::npos) << "nothing was written";

    // Again, and Save.
    screen().key("ctrl+q");
    question = waitForDialog(pendrels);
    ASSERT_TRUE(question) << "the question again";
    screen().key("Return");
    EXPECT_TRUE(pendrels.process().waitFor(20)) << "Save, then the program quits";
    EXPECT_EQ(pendrels.process().exitStatus(), 0);
    EXPECT_NE(script().find("echo hello; echo quit"), std::string::npos) << "Save wrote the edit:\n" << script();
}

TEST_F(EditorJourneyTest, SigtermWithAnEditedDocumentKeepsTheEditsAside)
{
    Pendrels& pendrels = startWithBundle();
    std::optional<Window> editor = editTheScript(pendrels, "; echo kept");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor, and typing in the script marks the title";
    const std::string before = script();

    // A logout: no one to answer.
    EXPECT_TRUE(pendrels.quit()) << "SIGTERM quits with status 0";
    EXPECT_EQ(script(), before) << "the bundle itself is left as it was saved";
    const std::string kept = Home::dataFolder() + "/Unsaved Bundles/Hello.pendrel/script.sh";
    EXPECT_NE(readFile(kept).find("echo hello; echo kept"), std::string::npos)
        << "the edits are kept in " << kept << "\n"
        << pendrels.output();
}

TEST_F(EditorJourneyTest, TheSliderRangeThroughItsPopover)
{
    Pendrels& pendrels = startWithBundle();
    ASSERT_TRUE(browser);
    std::optional<Window> editor = openEditor(pendrels);
    ASSERT_TRUE(editor) << "Edit opens the bundle editor";
    showTab(*editor, kParametersTab);
    const QPoint add = editor->frame.topLeft() + kAddParameter;
    screen().click(add.x(), add.y());
    // The sheet, over the editor.
    std::optional<Window> sheet;
    waitUntil([&] {
        sheet = pendrels.windowAt(editor->frame.topLeft() + QPoint(280, 120));
        return sheet && sheet->id != editor->id;
    });
    shot("new-parameter-sheet");
    ASSERT_TRUE(sheet) << "+ asks for the kind";
    EXPECT_TRUE(screen().grab().rect().contains(sheet->frame)) << "fully on screen";
    const QPoint slider = sheet->frame.topLeft() + QPoint(40, 93);
    screen().click(slider.x(), slider.y());
    const QPoint addKind = sheet->frame.topLeft() + QPoint(301, 254);
    screen().click(addKind.x(), addKind.y());
    sleepFor(1.5);
    shot("slider-added");

    // Its kind's column: the settings popover, below the row (there is no
    // room above it), fully on screen.
    const QPoint kind = editor->frame.topLeft() + kFirstParameterKind;
    std::optional<Window> popover = settingsOfTheKind(pendrels, *editor, kind);
    shot("slider-settings");
    ASSERT_TRUE(popover) << "a double click on the kind opens the slider's settings";
    EXPECT_TRUE(screen().grab().rect().contains(popover->frame)) << "fully on screen";
    EXPECT_GT(popover->frame.top(), kind.y()) << "below the row it points at";
    EXPECT_GE(popover->frame.height(), 150) << "with every field (minimum, maximum, tick marks, the check box)";

    // Minimum, Tab, maximum, Tab, tick marks: the focus goes field to field.
    screen().key("ctrl+a");
    screen().type("5");
    screen().key("Tab");
    screen().key("ctrl+a");
    screen().type("50");
    screen().key("Tab");
    screen().key("ctrl+a");
    screen().type("4");
    shot("slider-settings-typed");
    // A click outside closes it and the settings take.
    const QPoint outside = editor->frame.topLeft() + QPoint(300, 380);
    screen().click(outside.x(), outside.y());
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Window> at = pendrels.windowAt(popover->frame.center());
        return !at || at->id != popover->id;
    }));
    sleepFor(0.5);
    screen().key("ctrl+s");
    const std::string info = bundle + "/info.plist";
    EXPECT_TRUE(waitUntil([&] { return readFile(info).find("minimumValue") != std::string::npos; }, 10))
        << readFile(info);
    const std::string saved = readFile(info);
    auto integerAfter = [&](const std::string& key) {
        const size_t at = saved.find("<key>" + key + "</key>");
        if (at == std::string::npos)
            return std::string("(none)");
        const size_t open = saved.find("<integer>", at), close = saved.find("</integer>", open);
        return open == std::string::npos ? std::string("(none)") : saved.substr(open + 9, close - open - 9);
    };
    EXPECT_EQ(integerAfter("minimumValue"), "5") << saved;
    EXPECT_EQ(integerAfter("maximumValue"), "50") << saved;
    shot("slider-saved");
}

TEST_F(EditorJourneyTest, PopupItemsThroughTheirPopover)
{
    Pendrels& pendrels = startWithBundle();
    ASSERT_TRUE(browser);
    std::optional<Window> editor = openEditor(pendrels);
    ASSERT_TRUE(editor) << "Edit opens the bundle editor";
    ASSERT_TRUE(addParameter(pendrels, *editor, kPopupKind)) << "+ asks for the kind";
    shot("popup-added");
    const QPoint kind = editor->frame.topLeft() + kFirstParameterKind;
    std::optional<Window> popover = settingsOfTheKind(pendrels, *editor, kind);
    shot("popup-settings");
    ASSERT_TRUE(popover) << "a double click on the kind opens the pop-up's items";
    EXPECT_TRUE(screen().grab().rect().contains(popover->frame)) << "fully on screen";

    // + adds an item and starts editing its name.
    const QPoint plus = popover->frame.topLeft() + QPoint(54, 213);
    for (const char* item : {"Red", "Blue"}) {
        screen().click(plus.x(), plus.y());
        sleepFor(0.8);
        screen().type(item);
        screen().key("Return");
        sleepFor(0.5);
    }
    shot("popup-items");
    const QPoint outside = editor->frame.topLeft() + QPoint(300, 380);
    screen().click(outside.x(), outside.y());
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Window> at = pendrels.windowAt(popover->frame.center());
        return !at || at->id != popover->id;
    }));
    sleepFor(0.5);
    shot("popup-closed");
    screen().key("ctrl+s");
    const std::string info = bundle + "/info.plist";
    EXPECT_TRUE(waitUntil([&] { return readFile(info).find("<key>items</key>") != std::string::npos; }, 10))
        << readFile(info);
    const std::string saved = readFile(info);
    EXPECT_NE(saved.find(">Red<"), std::string::npos) << saved;
    EXPECT_NE(saved.find(">Blue<"), std::string::npos) << saved;
}

TEST_F(EditorJourneyTest, QuitAndDontSaveDiscardsTheEdits)
{
    Pendrels& pendrels = startWithBundle();
    std::optional<Window> editor = editTheScript(pendrels, "; echo dropped");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor, and typing in the script marks the title";
    const std::string before = script();

    screen().key("ctrl+q");
    const std::optional<Window> question = waitForDialog(pendrels);
    ASSERT_TRUE(question) << "the question";
    // Don't Save, at the question's bottom left.
    const QPoint dontSave = question->frame.topLeft() + QPoint(58, question->frame.height() - 24);
    screen().click(dontSave.x(), dontSave.y());
    EXPECT_TRUE(pendrels.process().waitFor(20)) << "Don't Save, then the program quits";
    EXPECT_EQ(pendrels.process().exitStatus(), 0);
    EXPECT_EQ(script(), before) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(Home::dataFolder() + "/Unsaved Bundles/Hello.pendrel"))
        << "and nothing kept: the user said so";
}

// Every kind of the new-parameter sheet: a row each, its details popover
// (name, key, help) from the name column and, for the kinds that have one,
// its settings popover from the kind column; each fully on screen.
TEST_F(EditorJourneyTest, EachParameterKindOpensItsPopoversOnScreen)
{
    Pendrels& pendrels = startWithBundle();
    ASSERT_TRUE(browser);
    std::optional<Window> editor = openEditor(pendrels);
    ASSERT_TRUE(editor) << "Edit opens the bundle editor";
    struct Kind {
        const char* name;
        int radioY;   // in the sheet
        bool settings;   // a settings popover of its own
    };
    const Kind kinds[] = {{"text", 49, true},   {"checkbox", 71, false}, {"slider", 93, true},  {"popup", 115, true},
                          {"path", 137, false}, {"header", 159, false},  {"color", 181, false}, {"font", 203, false}};
    int row = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(addParameter(pendrels, *editor, QPoint(40, kind.radioY)));
        const int y = kFirstParameterKind.y() + 22 * row++;
        auto popoverAt = [&](QPoint cell, const std::string& name) {
            screen().doubleClick(cell.x(), cell.y());
            std::optional<Window> popover;
            waitUntil([&] {
                for (const Window& window : pendrels.windows())
                    if (window.id != editor->id && window.id != browser->id && window.frame.width() < 600 &&
                        window.frame.contains(cell.x(), window.frame.y() + 1) &&
                        (window.frame.top() > cell.y() || window.frame.bottom() < cell.y()))
                        return (popover = window).has_value();
                return false;
            });
            shot(std::string(kind.name) + "-" + name);
            EXPECT_TRUE(popover) << name << " popover";
            if (popover) {
                EXPECT_TRUE(screen().grab().rect().contains(popover->frame)) << name << " fully on screen";
                EXPECT_GT(popover->frame.height(), 60) << name << " with its controls";
            }
            screen().key("Escape");
            waitUntil(
                [&] {
                    return !popover || !pendrels.windowAt(popover->frame.center()) ||
                        pendrels.windowAt(popover->frame.center())->id != popover->id;
                },
                5);
            sleepFor(0.5);
        };
        popoverAt(editor->frame.topLeft() + QPoint(60, y), "details");
        if (kind.settings)
            popoverAt(editor->frame.topLeft() + QPoint(kFirstParameterKind.x(), y), "settings");
        ASSERT_TRUE(pendrels.running());
    }
    shot("every-kind");
}

// The parameter table names its columns in a header above the rows.
TEST_F(EditorJourneyTest, TheParameterTableNamesItsColumns)
{
    Pendrels& pendrels = startWithBundle();
    ASSERT_TRUE(browser);
    std::optional<Window> editor = openEditor(pendrels);
    ASSERT_TRUE(editor) << "Edit opens the bundle editor";
    showTab(*editor, kParametersTab);
    shot("parameters-header");
    // The strip between the table's top border and its first row.
    const QImage header = screen().grab(QRect(editor->frame.topLeft() + QPoint(16, 38), QSize(520, 16)));
    saveShot(header, "header-strip");
    int dark = 0;
    for (int y = 0; y < header.height(); ++y)
        for (int x = 0; x < header.width(); ++x)
            dark += qGray(header.pixel(x, y)) < 110;
    EXPECT_GT(dark, 40) << "the titles of the columns are written there";
    // Still a table under it: the first row's kind opens its settings.
    ASSERT_TRUE(addParameter(pendrels, *editor, kSliderKind));
    const QPoint kind = editor->frame.topLeft() + kFirstParameterKind;
    const std::vector<Window> before = pendrels.windows();
    screen().doubleClick(kind.x(), kind.y());
    EXPECT_TRUE(pendrels.waitForNewWindow(
        before, [&](const Window& w) { return w.id != editor->id; }, 10))
        << "the first row lies below the header";
    shot("parameters-header-row");
}

// Save is in sight on every tab: the gear at the window's top right holds
// the document's commands with their keys, and its Save writes the file.
TEST_F(EditorJourneyTest, TheGearsSaveSavesFromTheScriptTab)
{
    Pendrels& pendrels = startWithBundle();
    std::optional<Window> editor = editTheScript(pendrels, "; echo gear");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor, and typing in the script marks the title";

    const std::vector<Window> before = pendrels.windows();
    const QPoint gear = editor->frame.topLeft() + kGear;
    screen().click(gear.x(), gear.y());
    const std::optional<Window> menu =
        pendrels.waitForNewWindow(before, [](const Window& w) { return w.overrideRedirect && w.frame.height() > 60; });
    shot("gear-menu");
    ASSERT_TRUE(menu) << "the gear opens its menu on the Script tab";
    EXPECT_TRUE(screen().grab().rect().contains(menu->frame)) << "fully on screen";
    // Save is its first row.
    screen().click(menu->frame.left() + 40, menu->frame.top() + 12);
    EXPECT_TRUE(waitUntil([&] { return script().find("echo hello; echo gear") != std::string::npos; }, 10))
        << "Save wrote the edit:\n"
        << script();
    EXPECT_TRUE(titleIs(pendrels, "^Hello$")) << "saved: no edit mark";
    shot("gear-saved");
}

// Edits kept aside at a logout open in an editor at the next start: Save
// puts them in the bundle and the copy goes; closing them unsaved (Don't
// Save) lets them go too.
TEST_F(EditorJourneyTest, EditsKeptAtALogoutAreOfferedAgainAtTheNextStart)
{
    Pendrels& first = startWithBundle();
    std::optional<Window> editor = editTheScript(first, "; echo back");
    ASSERT_TRUE(editor) << "Edit opens the bundle editor, and typing in the script marks the title";
    ASSERT_TRUE(first.quit()) << "SIGTERM quits with status 0";
    const std::string kept = Home::dataFolder() + "/Unsaved Bundles/Hello.pendrel";
    ASSERT_TRUE(std::filesystem::exists(kept + "/script.sh")) << first.output();
    const std::string before = script();

    Pendrels& second = start();
    editor = second.waitForWindow("^Hello\\*$", 40);
    sleepFor(1.5);
    shot("kept-edits-reopened");
    ASSERT_TRUE(editor) << "the kept edits open in an editor, marked unsaved\n" << second.output();
    EXPECT_TRUE(screen().grab().rect().contains(editor->frame)) << "fully on screen";
    EXPECT_EQ(script(), before) << "nothing written before the user says so";
    EXPECT_TRUE(std::filesystem::exists(kept)) << "the copy stays until they are saved";
    screen().click(editor->frame.x() + 120, editor->frame.top() - 8);
    sleepFor(0.5);
    screen().key("ctrl+s");
    EXPECT_TRUE(waitUntil([&] { return script().find("echo hello; echo back") != std::string::npos; }, 10))
        << "Save puts the kept edits in the bundle:\n"
        << script();
    EXPECT_TRUE(titleIs(second, "^Hello$")) << "saved";
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(kept); }, 5)) << "and the copy goes";

    // Kept again, and this time let go of.
    clickAtTheEndOfTheScript(*editor);
    screen().type("; echo dropped");
    ASSERT_TRUE(titleIs(second, "^Hello\\*$"));
    const std::string saved = script();
    ASSERT_TRUE(second.quit());
    ASSERT_TRUE(std::filesystem::exists(kept));
    Pendrels& third = start();
    editor = third.waitForWindow("^Hello\\*$", 40);
    ASSERT_TRUE(editor) << third.output();
    screen().click(editor->frame.x() + 120, editor->frame.top() - 8);
    sleepFor(0.5);
    screen().key("ctrl+w");
    const std::optional<Window> question = waitForDialog(third);
    ASSERT_TRUE(question) << "closing unsaved edits asks first";
    shot("kept-edits-close-question");
    const QPoint dontSave = question->frame.topLeft() + QPoint(58, question->frame.height() - 24);
    screen().click(dontSave.x(), dontSave.y());
    EXPECT_TRUE(third.waitUntilGone("^Hello\\*?$", 10)) << "Don't Save closes the editor";
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(kept); }, 5)) << "and lets the copy go";
    EXPECT_EQ(script(), saved) << "the bundle keeps what was saved";
}

// A widget added to the favourites shows in its tile as it looks on the
// desktop: its white text on its dark background, not a plain square.
TEST_F(EditorJourneyTest, AFavouritesTileShowsTheWidget)
{
    Pendrels& pendrels = startWithBundle(
        "<key>textColor</key><array><real>1</real><real>1</real><real>1</real><real>1</real></array>"
        "<key>backgroundColor</key><array><real>0.1</real><real>0.1</real><real>0.4</real><real>1</real></array>");
    ASSERT_TRUE(browser);
    const QPoint add = browser->frame.topLeft() + kEditSegment - QPoint(46, 0);
    std::vector<Window> before = pendrels.windows();
    screen().click(add.x(), add.y());
    const std::optional<Window> widget = pendrels.waitForNewWindow(before, [&](const Window& w) {
        return !w.overrideRedirect && w.frame.width() < 400 && w.frame.height() < 300;
    });
    ASSERT_TRUE(widget) << "Add places the widget";
    sleepFor(2);
    const QRect frame = widget->frame;
    shot("favourite-widget");

    // Its action menu, in edit mode (Add turned it on): Add to Favorites, the last row.
    screen().move(frame.center().x(), frame.top() + 10);
    sleepFor(1);
    screen().move(frame.center().x() + 1, frame.top() + 11);
    sleepFor(1);
    before = pendrels.windows();
    screen().click(frame.left() + 20, frame.bottom() - 15);
    const std::optional<Window> menu =
        pendrels.waitForNewWindow(before, [](const Window& w) { return w.overrideRedirect && w.frame.height() > 60; });
    shot("favourite-action-menu");
    ASSERT_TRUE(menu) << "the widget's action menu opens";
    screen().click(menu->frame.left() + 40, menu->frame.bottom() - 12);
    // The note that says where it went.
    if (waitForDialog(pendrels, 10)) {
        shot("favourite-added-note");
        screen().key("Return");
        waitUntil([&] { return !dialogUp(pendrels); }, 10);
    }

    // Add on the bundle's row now offers the favourites.
    screen().click(browser->frame.x() + 120, browser->frame.top() - 8);
    sleepFor(0.8);
    before = pendrels.windows();
    screen().click(add.x(), add.y());
    const std::optional<Window> popover = pendrels.waitForNewWindow(before, [](const Window& w) {
        return w.frame.width() >= 300 && w.frame.height() >= 200 && w.frame.width() < 700;
    });
    sleepFor(1);
    shot("favourites-popover");
    ASSERT_TRUE(popover) << "the favourites popover opens";
    // The tile's picture: the widget's dark blue, and its white text on it.
    const QImage tile = screen().grab(popover->frame);
    saveShot(tile, "favourite-tile");
    QRect blue;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb p = tile.pixel(x, y);
            if (qBlue(p) > 80 && qBlue(p) < 130 && qRed(p) < 50 && qGreen(p) < 50)
                blue |= QRect(x, y, 1, 1);
        }
    ASSERT_GT(blue.width() * blue.height(), 100) << "the tile shows the widget's background";
    // The text is small in the tile: what is much lighter than the blue.
    const QImage picture = tile.copy(blue);
    int text = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            text += qRed(picture.pixel(x, y)) > 100 && qGreen(picture.pixel(x, y)) > 100;
    EXPECT_GT(text, 5) << "and its text on it";
}
