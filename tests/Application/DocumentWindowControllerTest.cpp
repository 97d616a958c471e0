/*
 * Drives the widget editor without a user and compares three places: the window's controls, the
 * document with its model and edited flag, and the bundle on disk. A typical test makes a bundle,
 * opens it through the shared document controller, sets a control, calls the handler that a user's
 * action would reach and then reads the model. Saves in between bring the edited flag back to
 * false, so that a later true belongs to the step just made. Opening a bundle again shows what
 * went through the disk. The tests without the fixture check path and number helpers and the tab
 * items on their own.
 */
#include "Application/DocumentWindowController.h"

#include "Application/ParameterSettingsControllers.h"
#include "Application/ParameterWindowController.h"
#include "Application/PopupTabBarItem.h"
#include "Application/ScriptDocument.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNumberFormatter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/ScriptParameters.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Controls/TextEditorView.h"
#include "Units/Cocoa/Controls/UKeyboardDeletableTableView.h"
#include "Units/Cocoa/Controls/UTablePaneView.h"
#include "Units/Cocoa/Controls/UThemeTabBar.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/UPathMonitor.h"

#include <QDir>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;
using namespace ApplicationTest;

namespace {

NSURL* url(const std::string& path)
{
    return NSURL::fileURLWithPath(ns(path));
}

std::string plist(const std::string& body)
{
    // The body's lines must bring their own line breaks, as key does, and go in unescaped: a name
    // or value with & or < would make the plist unreadable.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
        "</dict>\n</plist>\n";
}

std::string key(const std::string& name, const std::string& value)
{
    return "<key>" + name + "</key><string>" + value + "</string>\n";
}

// An HTML widget with its template on, a help file and a time-out of 7.9 s.
const std::string kWeather = plist(key("name", "Weather") + key("script", "script.sh") +
                                   key("template", "template.html") + key("about", "about.rtf") +
                                   "<key>output</key><integer>1</integer>\n"
                                   "<key>templateEnabled</key><true/>\n"
                                   "<key>timeout</key><real>7.9</real>\n"
                                   "<key>refresh</key><integer>30</integer>\n");

std::string makeBundle(const std::string& parent, const std::string& name, const std::string& info)
{
    // mkdir makes one level, so parent must exist already. The bundle starts with three files,
    // which the resource test counts as rows; the about.rtf that kWeather names is not among them.
    const std::string bundle = parent + "/" + name + ".pendrel";
    mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist", info);
    TestEnvironment::writeFile(bundle + "/script.sh", "#!/bin/sh\necho 21\n");
    TestEnvironment::writeFile(bundle + "/template.html", "<b>%@</b>\n");
    return bundle;
}

NSNotification* changed(id object)
{
    // Setting a field in code is followed by this notification, handed to the handler by the test,
    // to stand for typing. It carries the field as its object and no user info.
    return NSNotification::notificationWithName("NSControlTextDidChangeNotification"_ns, object, nullptr);
}

std::vector<std::string> shownTabs(TDocumentWindowController* controller)
{
    std::vector<std::string> shown;
    NSThemeTabBar* bar = controller->tabBar();
    // The list keeps the bar's order, not the number order, so a full bar reads 1, 2, 3, 4, 6, 5.
    // Hidden items and items of another class are left out, which lets one comparison check both
    // presence and order.
    for (NSInteger i = 0; i < NSInteger(bar->items()->count()); ++i) {
        auto* item = dynamic_cast<NSTabBarItem*>(bar->itemAtIndex(i));
        if (item && !item->isHidden())
            shown.push_back(str(item->tabIdentifier()));
    }
    return shown;
}

void saveShot(NSWindow* window, const std::string& name)
{
    // Pictures are made when the variable is set and not empty; the early return also spares
    // ordinary runs the 0.6 s wait below.
    const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES");
    if (!keep || !*keep || !window)
        return;
    // The tab bar arranges its items with an animation.
    MainLoopTest::runFor(0.6);
    if (auto* widget = dynamic_cast<QWidget*>(window->backingWidget()))
        widget->grab().save(QDir::temp().filePath(QString::fromStdString(name + ".png")));
}

class DocumentWindowControllerTest : public testing::Test {
protected:
    void SetUp() override { folder = TestEnvironment::makeRealTemporaryFolder("editor"); }
    void TearDown() override
    {
        auto* controller = NSDocumentController::sharedDocumentController();
        // The loop relies on close taking a document off the controller's list: it closes whatever
        // is first until none is left, where an index that moved forward would skip documents. It
        // runs before the fixture's members go, so a panel raised by closing still meets the
        // headless presenter.
        while (controller->documents()->count())
            static_cast<NSDocument*>(controller->documents()->objectAtIndex(0))->close();
    }

    TScriptDocument* open(const std::string& path)
    {
        // The result is read as soon as the open call returns, so the callback must have run by
        // then. A failed open and a document of another class both give null, which editorOf
        // passes on, so a test can check the editor alone.
        NSDocument* opened = nullptr;
        NSDocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
            url(path), YES, [&](NSDocument* document, BOOL, NSError*) { opened = document; });
        return dynamic_cast<TScriptDocument*>(opened);
    }
    static TDocumentWindowController* editorOf(TScriptDocument* document)
    {
        return document ? dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject())
                        : nullptr;
    }
    bool save(TScriptDocument* document)
    {
        // Three outcomes are possible: the callback said yes, said no, or has not run when the
        // call returns. The last leaves the optional empty and counts as a failure, so true means
        // a save that finished within the call.
        std::optional<bool> saved;
        document->saveDocumentWithDelegate([&](BOOL didSave) { saved = didSave; });
        return saved.value_or(false);
    }

    ScopedHeadlessPanels panels;
    std::string folder;
};

TEST(DocumentWindowUnitTest, ContainmentComparesWholePathComponents)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/X.pendrel/f.sh", "/a/X.pendrel", true},   {"/a/X.pendrel/lib/f.sh", "/a/X.pendrel", true},
        {"/a/X.pendrel", "/a/X.pendrel", true},        {"/a/X.pendrel/", "/a/X.pendrel", true},
        {"/a/X.pendrel/f.sh", "/a/X.pendrel/", true},  {"/a/X.pendrel-old/f.sh", "/a/X.pendrel", false},
        {"/a/X.pendrelx", "/a/X.pendrel", false},      {"/a/X.pendrel/../Y/f.sh", "/a/X.pendrel", false},
        {"/a/X.pendrel/./f.sh", "/a/X.pendrel", true}, {"/a", "/a/X.pendrel", false},
        {"/b/X.pendrel/f.sh", "/a/X.pendrel", false},  {"", "/a/X.pendrel", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentWindowUnit::IsPathInFolder(ns(c.path), ns(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

TEST(DocumentWindowUnitTest, TheIntegerOfATextIsItsLeadingNumber)
{
    // Reading stops at the first character that cannot continue the integer: 12a gives 12 and 7.9
    // gives 7. A text with no leading number gives 0, so a 0 can also mean that the text was
    // empty.
    const std::pair<const char*, NSInteger> cases[] = {{"12", 12}, {"12a", 12}, {"a12", 0}, {"", 0},
                                                       {" 7", 7},  {"-3", -3},  {"7.9", 7}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DocumentWindowUnit::IntegerValueOfText(ns(text)), value) << text;
}

TEST_F(DocumentWindowControllerTest, AnOpenedBundleFillsItsTabsAndOptions)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->tabBar());
    // The fixture has HTML output with its template on and a help file, so all six tabs show. The
    // later steps take tab 2 away with the HTML output and tab 5 with the help.
    EXPECT_EQ(shownTabs(editor), (std::vector<std::string>{"1", "2", "3", "4", "6", "5"}));
    EXPECT_EQ(str(editor->tabBar()->selectedItem()->tabIdentifier()), "4");
    EXPECT_EQ(str(editor->editorView()->string()), "#!/bin/sh\necho 21\n");
    EXPECT_EQ(str(editor->outputView()->string()), "<b>%@</b>\n");
    EXPECT_EQ(str(editor->scriptPathField()->stringValue()), "script.sh");
    EXPECT_EQ(editor->outputPopupButton()->selectedTag(), 1);
    EXPECT_EQ(editor->templateCheckbox()->state(), NSControlStateValueOn);
    EXPECT_TRUE(editor->templateCheckbox()->isEnabled());
    EXPECT_EQ(editor->aboutCheckBox()->state(), NSControlStateValueOn);
    EXPECT_EQ(str(editor->timeoutAfterDelayField()->stringValue()), "7") << "a time-out of 7.9 s shows 7";
    EXPECT_EQ(str(editor->refreshTimeField()->stringValue()), "30");
    // HTML output puts the output pane first.
    ASSERT_TRUE(editor->optionsTableView());
    EXPECT_EQ(editor->optionsTableView()->panes()->objectAtIndex(0), editor->outputTablePane());
    EXPECT_EQ(editor->optionsTableView()->panes()->count(), 5u);
    // Filling the controls from the model must not count as an edit, or a widget would look
    // changed as soon as it was opened.
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_TRUE(editor->bundleMonitor());
    EXPECT_EQ(str(editor->bundleMonitor()->GetPath()), bundle);

    for (const char* tab : {"1", "2", "3", "4", "6", "5"}) {
        editor->tabBar()->selectItemWithIdentifier(ns(tab));
        saveShot(editor->window(), std::string("i42-tab-") + tab);
    }

    // Text output: no template tab, the template box disabled.
    editor->outputPopupButton()->selectItemWithTag(2);
    // Choosing the item and running the handler are two steps here: the test does by hand what a
    // user's choice does in one. Afterwards the tabs, the template box and the edited flag must
    // all agree with the new kind.
    editor->outputKindChanged(editor->outputPopupButton());
    EXPECT_EQ(shownTabs(editor), (std::vector<std::string>{"1", "3", "4", "6", "5"}));
    EXPECT_FALSE(editor->templateCheckbox()->isEnabled());
    EXPECT_TRUE(document->isDocumentEdited());

    // Turning the help off hides its tab and clears the name.
    editor->aboutCheckBox()->setState(NSControlStateValueOff);
    editor->aboutChanged(editor->aboutCheckBox());
    EXPECT_EQ(shownTabs(editor), (std::vector<std::string>{"1", "3", "4", "6"}));
    EXPECT_EQ(document->script()->GetAboutPath(false), nullptr);
    editor->aboutCheckBox()->setState(NSControlStateValueOn);
    editor->aboutChanged(editor->aboutCheckBox());
    EXPECT_EQ(str(document->script()->GetAboutPath(false)), "about.rtf");
}

TEST_F(DocumentWindowControllerTest, EditsInTheWindowMarkTheDocumentAndAreSaved)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    ASSERT_FALSE(document->isDocumentEdited());

    // A text edit alone marks the document.
    editor->editorView()->setString("#!/bin/sh\necho 42\n"_ns);
    // setString replaces the text and didChangeText reports it, the pair that stands for typing.
    // Two flags must follow: the document's edited state and the separate mark that the script's
    // own text has changed.
    editor->editorView()->didChangeText();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->isScriptTextChanged());
    ASSERT_TRUE(save(document));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "#!/bin/sh\necho 42\n");

    // Fields: a number followed by a letter stores the number; an emptied
    // refresh path is stored but is no change of the document.
    editor->refreshTimeField()->setStringValue("12s"_ns);
    editor->controlTextDidChange(changed(editor->refreshTimeField()));
    // 12s is read as its leading number 12. What is stored is that number, and the reopened window
    // below shows 12 without the letter.
    EXPECT_EQ(document->script()->GetRefreshRate(), 12);
    EXPECT_TRUE(document->isDocumentEdited());
    // The save resets the edited flag, so the check after the emptied refresh path tells whether
    // that step alone marks the document.
    ASSERT_TRUE(save(document));
    editor->refreshPathField()->setStringValue(""_ns);
    editor->controlTextDidChange(changed(editor->refreshPathField()));
    EXPECT_FALSE(document->isDocumentEdited());
    // The fields keep to their ranges.
    editor->hideAfterDelayField()->setStringValue("123456"_ns);
    editor->controlTextDidChange(changed(editor->hideAfterDelayField()));
    EXPECT_EQ(document->script()->GetInactivityHideDelay(), 9999);
    editor->descriptionField()->setStringValue("Rain or shine"_ns);
    editor->controlTextDidChange(changed(editor->descriptionField()));
    editor->requiresInternetConnectionCheckbox()->setState(NSControlStateValueOn);
    editor->behaviorOptionChanged(editor->requiresInternetConnectionCheckbox());
    ASSERT_TRUE(save(document));
    // Closing and opening again makes new objects from the files, so the values below have gone
    // through the plist and script.sh and are not left over in memory.
    document->close();

    TScriptDocument* again = open(bundle);
    TDocumentWindowController* reopened = editorOf(again);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(str(reopened->descriptionField()->stringValue()), "Rain or shine");
    EXPECT_EQ(str(reopened->refreshTimeField()->stringValue()), "12");
    EXPECT_EQ(reopened->requiresInternetConnectionCheckbox()->state(), NSControlStateValueOn);
    EXPECT_EQ(str(reopened->editorView()->string()), "#!/bin/sh\necho 42\n");
}

TEST_F(DocumentWindowControllerTest, TheRefreshKindAndTheStylePopoverCountChanges)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    // The save gives an unedited start, without which the check that the same kind is no change
    // would mean nothing.
    ASSERT_TRUE(save(document));

    // Choosing the kind it has already is no change; another kind shows its page.
    const SInt32 kind = document->script()->GetRefreshKind();
    // The pop-up's items carry the refresh kind as their tag, so the model's present kind is
    // selected again and the handler must notice that nothing differs.
    editor->refreshKindPopupButton()->selectItemWithTag(kind);
    editor->refreshKindChanged(editor->refreshKindPopupButton());
    EXPECT_FALSE(document->isDocumentEdited());
    editor->refreshKindPopupButton()->selectItemWithTag(2);
    editor->refreshKindChanged(editor->refreshKindPopupButton());
    EXPECT_EQ(document->script()->GetRefreshKind(), 2);
    EXPECT_EQ(str(static_cast<NSString*>(editor->refreshTabView()->selectedTabViewItem()->identifier())), "2");
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(save(document));

    // The style popover edits the model directly; its closing is the change.
    editor->chooseDefaultStyle(editor->defaultStyleButton());
    // The popover gets 0.2 s of the loop to open before the delegate methods are called by hand.
    // They are passed a null popover, so they must work without their argument.
    MainLoopTest::runFor(0.2);
    EXPECT_TRUE(editor->popoverControllerShouldClose(nullptr));
    editor->popoverControllerDidClose(nullptr);
    EXPECT_TRUE(document->isDocumentEdited());

    // Placing needs a saved bundle: an untitled document places nothing.
    TScriptDocument* untitled = dynamic_cast<TScriptDocument*>(
        NSDocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(NO, nullptr));
    TDocumentWindowController* fresh = editorOf(untitled);
    ASSERT_TRUE(fresh);
    // Asking for the window makes the controller load it, because the untitled document was opened
    // with the request not to display it.
    fresh->window();
    fresh->spawn(nullptr);
    EXPECT_FALSE(untitled->isDocumentEdited());
}

TEST_F(DocumentWindowControllerTest, AFailedSaveKeepsTheWindowsEditsForTheNextSave)
{
    // The bundle gets a parent folder of its own, because the parent is renamed below and the
    // fixture's folder must stay where it is.
    const std::string parent = TestEnvironment::makeRealTemporaryFolder("parent");
    const std::string bundle = makeBundle(parent, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(save(document));
    editor->editorView()->setString("echo later\n"_ns);
    editor->editorView()->didChangeText();

    // Where the bundle's folder should be, a plain file: nothing can be written.
    ASSERT_EQ(::rename(parent.c_str(), (parent + "-away").c_str()), 0);
    TestEnvironment::writeFile(parent, "in the way");
    panels->setAlertResponder([](NSAlert*) -> std::optional<NSModalResponse> { return NSAlertFirstButtonReturn; });
    // This is an expectation and not an assertion: if it fails, the test goes on and the lines
    // that put the folder back still run.
    EXPECT_FALSE(save(document));
    ::unlink(parent.c_str());
    ::rename((parent + "-away").c_str(), parent.c_str());
    // Both flags must survive the failure. If either were cleared before the write succeeded, the
    // next save could leave the text out and the edit would be lost when the document closes.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->isScriptTextChanged());
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "#!/bin/sh\necho 21\n");

    ASSERT_TRUE(save(document));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "echo later\n");
}

TEST_F(DocumentWindowControllerTest, AfterASaveAsTheMonitorWatchesTheNewFolder)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor && editor->bundleMonitor());
    const std::string moved = folder + "/Elsewhere.pendrel";
    // The responder takes the user's place in the save panel: it sets the chosen address and
    // confirms. It reads moved by reference when the panel runs, so that text must still be alive
    // then.
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(url(moved)));
        return NSModalResponseOK;
    });
    std::optional<bool> saved;
    document->saveDocumentAs(nullptr);
    // saveDocumentAs gives no result, so success is read from the disk: info.plist must exist in
    // the new folder when the call returns.
    saved = access((moved + "/info.plist").c_str(), F_OK) == 0;
    ASSERT_TRUE(*saved);
    // The document's address, the model's bundle and the monitor must move together; a monitor
    // left on the old folder would report changes of a bundle that is no longer edited.
    EXPECT_EQ(str(document->fileURL()->path()), moved);
    EXPECT_EQ(str(document->script()->GetBundle()), moved);
    ASSERT_TRUE(editor->bundleMonitor());
    EXPECT_EQ(str(editor->bundleMonitor()->GetPath()), moved);
    EXPECT_TRUE(editor->bundleMonitor()->IsRunning());
}

TEST_F(DocumentWindowControllerTest, TheScriptPanelKeepsToTheBundle)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    // The neighbour's name begins with the whole name of the bundle, so a check by leading
    // characters would take it for part of the bundle.
    mkdir((folder + "/Weather.pendrel-old").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/Weather.pendrel-old/other.sh", "echo\n");
    mkdir((bundle + "/lib").c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/lib/run.sh", "echo\n");
    TestEnvironment::writeFile(bundle + "/run.sh", "echo\n");
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->panelShouldEnableURL(nullptr, url(bundle + "/run.sh")));
    // The bundle's folder itself is not offered, though IsPathInFolder counts a folder as inside
    // itself: the script has to be something below it.
    EXPECT_FALSE(editor->panelShouldEnableURL(nullptr, url(bundle)));
    EXPECT_FALSE(editor->panelShouldEnableURL(nullptr, url(folder + "/Weather.pendrel-old/other.sh")));
    EXPECT_FALSE(editor->panelValidateURL(nullptr, url(folder + "/Weather.pendrel-old/other.sh"), nullptr));

    // A file chosen outside is refused whatever the panel answered.
    std::string chosen = folder + "/Weather.pendrel-old/other.sh";
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(url(chosen)));
        return NSModalResponseOK;
    });
    editor->chooseScriptPath(nullptr);
    // The refusal leaves both the path and the edited flag as they were. The choice has to be
    // checked after the panel as well, since this responder picks the file without asking what the
    // panel enabled.
    EXPECT_EQ(str(document->script()->GetScriptPath(false)), "script.sh");
    EXPECT_FALSE(document->isDocumentEdited());
    // The top folder stores the bare name, a sub-folder the path from the bundle.
    chosen = bundle + "/run.sh";
    editor->chooseScriptPath(nullptr);
    EXPECT_EQ(str(document->script()->GetScriptPath(false)), "run.sh");
    EXPECT_TRUE(document->isDocumentEdited());
    chosen = bundle + "/lib/run.sh";
    editor->chooseScriptPath(nullptr);
    EXPECT_EQ(str(document->script()->GetScriptPath(false)), "lib/run.sh");
    EXPECT_EQ(str(editor->scriptPathField()->stringValue()), "lib/run.sh");
    EXPECT_EQ(str(document->script()->GetScriptPath(true)), bundle + "/lib/run.sh");
    // The edited script is saved there, and the bundle can move.
    document->setScriptText("echo edited\n"_ns, NSUTF8StringEncoding);
    ASSERT_TRUE(save(document));
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/lib/run.sh"), "echo edited\n");
}

TEST(DocumentWindowUnitTest, APathInsideTheBundleIsStoredFromTheBundle)
{
    // /a/X.pendrel/./lib/../f.sh becomes f.sh: the single dot falls away, and lib and the two dots
    // after it cancel out. The bundle itself has no path within itself and gives null, unlike in
    // the containment test, where it counts as inside.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/X.pendrel/f.sh", "f.sh"}, {"/a/X.pendrel/lib/f.sh", "lib/f.sh"}, {"/a/X.pendrel/./lib/../f.sh", "f.sh"},
        {"/a/X.pendrel", nullptr},     {"/a/X.pendrel-old/f.sh", nullptr},    {"/b/f.sh", nullptr},
    };
    for (const auto& [path, stored] : cases) {
        // The folder is given with a trailing slash, which must not cost the result its first
        // letter or leave a slash at its start.
        NSString* relative = DocumentWindowUnit::PathRelativeToFolder(ns(path), "/a/X.pendrel/"_ns);
        EXPECT_EQ(relative ? str(relative) : "(nil)", stored ? stored : "(nil)") << path;
    }
}

// --- Parameters

std::vector<std::string> parameterNames(TDesktopScript* model)
{
    // Names are taken in the order of the model and repeated ones are kept, so four new parameters
    // show as four times Untitled.
    std::vector<std::string> names;
    for (SInt32 i = 0; i < SInt32(model->GetParameters()->Count()); ++i)
        names.push_back(model->GetParameter(i)->GetName().str());
    return names;
}

TEST_F(DocumentWindowControllerTest, ParametersAreAddedRemovedAndReordered)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor && editor->parametersView());
    TDesktopScript* model = document->script();
    NSTableView* table = editor->parametersView();

    // The sheet offers the kinds; Add makes one after the selection.
    TParameterWindowController* sheet = TParameterWindowController::open(editor);
    ASSERT_TRUE(sheet);
    sheet->selectTag(1);
    sheet->closeSheet(nullptr);
    MainLoopTest::runFor(0.05);
    ASSERT_EQ(model->GetParameters()->Count(), 1);
    EXPECT_TRUE(dynamic_cast<TScriptTextParameter*>(model->GetParameter(0)));
    EXPECT_EQ(model->GetParameter(0)->GetName().str(), "Untitled");
    EXPECT_TRUE(document->isDocumentEdited());

    editor->addParameter(3);   // slider
    editor->addParameter(4);   // pop-up
    editor->addParameter(99);   // nothing
    // The sheet's parameter plus the slider and the pop-up make three; the unknown kind 99 adds
    // nothing and must not disturb the count.
    EXPECT_EQ(model->GetParameters()->Count(), 3);
    // Row 0 is selected so that the place can be checked: the new check box must land at index 1
    // and not at the end, and become the selected row itself.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(0), NO);
    editor->addParameter(2);
    EXPECT_TRUE(dynamic_cast<TScriptCheckBoxParameter*>(model->GetParameter(1))) << "after the selected row";
    EXPECT_EQ(table->selectedRow(), 1);

    // The style set is appended, a group row first.
    editor->addStandardStyles();
    // Four parameters plus the five of the style set make nine, so Style stands at 4, Font at 5
    // and Border Radius at 8. The checks below use these indexes.
    ASSERT_EQ(model->GetParameters()->Count(), 9);
    EXPECT_EQ(parameterNames(model),
              (std::vector<std::string>{"Untitled", "Untitled", "Untitled", "Untitled", "Style", "Font", "Text Color",
                                        "Background Color", "Border Radius"}));
    EXPECT_TRUE(editor->tableViewIsGroupRow(table, 4));
    EXPECT_FALSE(editor->tableViewIsGroupRow(table, 5));
    EXPECT_EQ(model->GetParameter(8)->GetKey().str(), "br");
    auto* radius = dynamic_cast<TScriptSliderParameter*>(model->GetParameter(8));
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->GetMaximumValue(), 12);
    EXPECT_EQ(radius->GetTickMarks(), 12);
    EXPECT_TRUE(radius->GetOnlyStopAtTickMarks());

    // The kind column names the kind.
    NSTableColumn* kind = table->tableColumnWithIdentifier("value"_ns);
    EXPECT_EQ(str(static_cast<NSString*>(editor->tableViewObjectValueForTableColumnRow(table, kind, 0))), "Text");

    // Dragging rows 0 and 5 moves only row 0, to where the line was (above row 3).
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    auto* rows = NSMutableIndexSet::indexSet();
    rows->addIndex(0);
    rows->addIndex(5);
    ASSERT_TRUE(editor->tableViewWriteRowsWithIndexesToPasteboard(table, rows, board));
    auto drag = CFRef<NSDraggingInfo*>::adopt(new NSDraggingInfo(board, table, NSDragOperationEvery, 1));
    EXPECT_EQ(editor->tableViewValidateDrop(table, drag, 3, NSTableViewDropOn), NSDragOperationNone);
    EXPECT_NE(editor->tableViewValidateDrop(table, drag, 3, NSTableViewDropAbove), NSDragOperationNone);
    TScriptParameter* first = model->GetParameter(0);
    ASSERT_TRUE(editor->tableViewAcceptDrop(table, drag, 3, NSTableViewDropAbove));
    // The line above row 3 is counted before row 0 is taken out. Its removal moves the rows behind
    // it up by one, so the parameter lands at 3 - 1 = 2.
    EXPECT_EQ(model->GetParameter(2), first);

    // Removing the selected row.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(2), NO);
    // The selected row is 2, where the dragged parameter now stands, so the removal must take
    // exactly that one and leave eight.
    editor->parametersTableRemoveItem(table);
    EXPECT_EQ(model->GetParameters()->Count(), 8);
    EXPECT_FALSE(model->GetParameters()->ContainsValue(first));

    // The order is saved.
    ASSERT_TRUE(save(document));
    document->close();
    TScriptDocument* again = open(bundle);
    ASSERT_TRUE(again);
    EXPECT_EQ(parameterNames(again->script()).size(), 8u);
    // Three unnamed parameters are left before the style set, so Style has moved from 4 to 3, and
    // the file must keep that place.
    EXPECT_EQ(again->script()->GetParameter(3)->GetName().str(), "Style");
}

TEST_F(DocumentWindowControllerTest, EachParameterPopoverEditsItsKind)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    TDesktopScript* model = document->script();
    // Kinds 1, 3, 4 and 6 end up at indexes 0 to 3 as text, slider, pop-up and section header; the
    // casts below check this before their pointers are used.
    editor->addParameter(1);
    editor->addParameter(3);
    editor->addParameter(4);
    editor->addParameter(6);
    ASSERT_TRUE(save(document));
    ASSERT_FALSE(document->isDocumentEdited());
    auto* text = dynamic_cast<TScriptTextParameter*>(model->GetParameter(0));
    auto* slider = dynamic_cast<TScriptSliderParameter*>(model->GetParameter(1));
    auto* popup = dynamic_cast<TScriptPopupParameter*>(model->GetParameter(2));
    auto* header = dynamic_cast<TScriptSectionHeaderParameter*>(model->GetParameter(3));
    ASSERT_TRUE(text && slider && popup && header);

    // Details: the key shows its formatted form at once; an empty help is none.
    {
        auto details = CFRef<TParameterDetailsController*>::adopt(new TParameterDetailsController(text));
        details->setDelegate(editor);
        ASSERT_TRUE(details->view());
        ASSERT_TRUE(details->keyTextField() && details->nameTextField() && details->helpTextView());
        EXPECT_TRUE(details->keyTextField()->isEnabled());
        details->nameTextField()->setStringValue("City Name"_ns);
        details->keyTextField()->setStringValue("City Name"_ns);
        details->controlTextDidChange(changed(details->keyTextField()));
        // The expected form comes from FormatKey itself, so the test checks that the field and the
        // model agree with it and does not fix the rules of the format.
        const std::string formatted =
            TScriptParameter::FormatKey(NSStringShortStringUtilities::shortUTF8String("City Name"_ns)).str();
        EXPECT_EQ(str(details->keyTextField()->stringValue()), formatted);
        details->helpTextView()->setString(""_ns);
        details->popoverWillClose(nullptr);
        EXPECT_EQ(text->GetName().str(), "City Name");
        EXPECT_EQ(text->GetKey().str(), formatted);
        EXPECT_EQ(text->GetHelp(), nullptr);
        EXPECT_TRUE(document->isDocumentEdited()) << "closing tells the editor";
        EXPECT_TRUE(model->IsModified());
    }
    {
        auto details = CFRef<TParameterDetailsController*>::adopt(new TParameterDetailsController(header));
        ASSERT_TRUE(details->view());
        EXPECT_FALSE(details->keyTextField()->isEnabled());
        EXPECT_FALSE(details->helpTextView()->isEditable());
    }
    // Text: minimum, maximum, format.
    {
        auto* settings = dynamic_cast<TTextParameterSettingsController*>(
            TScriptParameterSettingsController::controllerForParameter(text));
        ASSERT_TRUE(settings);
        ASSERT_TRUE(settings->view());
        settings->minimumValueField()->setStringValue("2"_ns);
        settings->maximumValueField()->setStringValue("40x"_ns);
        settings->formatButton()->selectItemWithTitle("Integer"_ns);
        // popoverWillClose is the step that moves the fields into the parameter, so it is called
        // by hand before the checks, with no popover shown. 40x is read as 40.
        settings->popoverWillClose(nullptr);
        EXPECT_EQ(text->GetMinimumValue(), 2);
        EXPECT_EQ(text->GetMaximumValue(), 40);
        EXPECT_EQ(text->GetFormat(), 10);
    }
    // Text formats: each item gives the format the runtime styles by, and
    // opening and closing without a choice keeps any format, listed or not.
    {
        // Each row pairs a menu title with the number stored in the parameter and the style that
        // the cell's formatter must then have. Any Text stores 0 and leaves the cell without a
        // formatter.
        const struct {
            const char* item;
            SInt32 format;
            NSInteger style;   // the cell's formatter style; -1 for none
        } items[] = {
            {"Any Text", 0, -1},
            {"Integer", 10, NSNumberFormatterNoStyle},
            {"Decimal", 11, NSNumberFormatterDecimalStyle},
            {"Percent", 12, NSNumberFormatterPercentStyle},
        };
        for (const auto& item : items) {
            SCOPED_TRACE(item.item);
            // 5 belongs to none of the four items, so a pass needs the chosen item to have been
            // written; starting from the format of the item under test would prove nothing.
            text->SetFormat(5);
            auto* settings = dynamic_cast<TTextParameterSettingsController*>(
                TScriptParameterSettingsController::controllerForParameter(text));
            ASSERT_TRUE(settings && settings->view());
            ASSERT_GE(settings->formatButton()->indexOfItemWithTitle(NSString::stringWithUTF8String(item.item)), 0);
            settings->formatButton()->selectItemWithTitle(NSString::stringWithUTF8String(item.item));
            BrowserTest::keepImage(settings->view(), std::string("text-parameter-") + item.item + ".png");
            settings->popoverWillClose(nullptr);
            EXPECT_EQ(text->GetFormat(), item.format);
            // The formatter is read from the parameter's cell, where the format takes effect. A
            // missing formatter maps to -1 to keep it apart from the no-style value that Integer
            // must have.
            auto* formatter = dynamic_cast<NSNumberFormatter*>(text->GetDataCell()->formatter());
            EXPECT_EQ(formatter ? NSInteger(formatter->numberStyle()) : -1, item.style);

            // The second controller starts from the stored number. It must map that back to the
            // same title, and closing it untouched must leave the same number.
            auto* again = dynamic_cast<TTextParameterSettingsController*>(
                TScriptParameterSettingsController::controllerForParameter(text));
            ASSERT_TRUE(again && again->view());
            EXPECT_EQ(str(again->formatButton()->titleOfSelectedItem()), item.item);
            again->popoverWillClose(nullptr);
            EXPECT_EQ(text->GetFormat(), item.format) << "opened and closed";
        }
        // Neither -3 nor 7 has an item, so the menu cannot name them. Closing without a choice
        // must leave such a number alone and not replace it with that of whichever item is
        // selected.
        for (const SInt32 unlisted : {-3, 7}) {
            text->SetFormat(unlisted);
            auto* settings = dynamic_cast<TTextParameterSettingsController*>(
                TScriptParameterSettingsController::controllerForParameter(text));
            ASSERT_TRUE(settings && settings->view());
            settings->popoverWillClose(nullptr);
            EXPECT_EQ(text->GetFormat(), unlisted);
        }
        text->SetFormat(10);
    }
    // Slider: range and tick marks (0 to 24).
    {
        auto* settings = dynamic_cast<TSliderParameterSettingsController*>(
            TScriptParameterSettingsController::controllerForParameter(slider));
        ASSERT_TRUE(settings);
        ASSERT_TRUE(settings->view());
        settings->minimumValueField()->setStringValue("5"_ns);
        settings->maximumValueField()->setStringValue("50"_ns);
        settings->tickMarksField()->setStringValue("30"_ns);
        settings->onlyStopAtTickMarksButton()->setState(NSControlStateValueOn);
        settings->popoverWillClose(nullptr);
        EXPECT_EQ(slider->GetMinimumValue(), 5);
        EXPECT_EQ(slider->GetMaximumValue(), 50);
        // The 30 marks are over the limit and become 24, while 5 and 50 are stored as they were
        // typed.
        EXPECT_EQ(slider->GetTickMarks(), 24);
        EXPECT_TRUE(slider->GetOnlyStopAtTickMarks());
    }
    // Pop-up: items added, named, valued, moved and removed.
    {
        auto* settings = dynamic_cast<TPopupParameterSettingsController*>(
            TScriptParameterSettingsController::controllerForParameter(popup));
        ASSERT_TRUE(settings);
        ASSERT_TRUE(settings->view());
        NSTableView* items = settings->tableView();
        ASSERT_TRUE(items);
        // A new pop-up parameter may bring items of its own, so the counts are compared with this
        // number and not with fixed ones.
        const SInt32 before = popup->GetItems()->Count();
        settings->addItem(items);
        ASSERT_EQ(popup->GetItems()->Count(), before + 1);
        const NSInteger row = items->selectedRow();
        auto* nameColumn = static_cast<NSTableColumn*>(items->tableColumns()->objectAtIndex(0));
        auto* valueColumn = static_cast<NSTableColumn*>(items->tableColumns()->objectAtIndex(1));
        // Column 0 edits the item's name and column 1 its value; the two writes go through the
        // table's data source method, the way an edit in a cell arrives.
        settings->tableViewSetObjectValueForTableColumnRow(items, "Celsius"_ns, nameColumn, row);
        settings->tableViewSetObjectValueForTableColumnRow(items, "c"_ns, valueColumn, row);
        EXPECT_EQ(str(popup->GetItem(SInt32(row))->GetName()), "Celsius");
        EXPECT_EQ(str(popup->GetItem(SInt32(row))->GetValue()), "c");
        settings->addItem(items);
        const NSInteger separator = items->selectedRow();
        // The name - turns the item into a separator. Its value is shown empty and cannot be
        // edited, while the Celsius row beside it stays editable.
        settings->tableViewSetObjectValueForTableColumnRow(items, "-"_ns, nameColumn, separator);
        EXPECT_FALSE(settings->tableViewShouldEditTableColumnRow(items, valueColumn, separator));
        EXPECT_EQ(
            str(static_cast<NSString*>(settings->tableViewObjectValueForTableColumnRow(items, valueColumn, separator))),
            "");
        EXPECT_TRUE(settings->tableViewShouldEditTableColumnRow(items, valueColumn, row));
        items->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(separator)), NO);
        settings->removeItem(items);
        EXPECT_EQ(popup->GetItems()->Count(), before + 1);
        settings->popoverWillClose(nullptr);
    }
    ASSERT_TRUE(save(document));
    document->close();
    TScriptDocument* again = open(bundle);
    ASSERT_TRUE(again);
    auto* savedSlider = dynamic_cast<TScriptSliderParameter*>(again->script()->GetParameter(1));
    ASSERT_TRUE(savedSlider);
    EXPECT_EQ(savedSlider->GetMaximumValue(), 50);
    EXPECT_EQ(again->script()->GetParameter(0)->GetName().str(), "City Name");
}

TEST_F(DocumentWindowControllerTest, DefaultValuesEditedInTheTableAreRecorded)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    // Kinds 1 and 5 give a text parameter at row 0 and a path parameter at row 1, which the row
    // numbers below rely on.
    editor->addParameter(1);
    editor->addParameter(5);
    ASSERT_TRUE(save(document));
    ASSERT_FALSE(document->script()->IsModified());
    NSTableView* table = editor->parametersView();
    NSTableColumn* value = table->tableColumnWithIdentifier("defaultValue"_ns);
    ASSERT_TRUE(value);
    // The comparison is of pointers: the column must hand out the parameter's own cell for the row
    // and not a copy or a shared one. The static_cast is unchecked, so the column has to be an
    // NSCustomTableColumn.
    EXPECT_EQ(editor->tableColumnDataCellForRow(static_cast<NSCustomTableColumn*>(value), 0),
              document->script()->GetParameter(0)->GetDataCell());

    editor->tableViewSetObjectValueForTableColumnRow(table, "Paris"_ns, value, 0);
    EXPECT_EQ(str(document->script()->GetParameter(0)->GetStringValue()), "Paris");
    EXPECT_TRUE(document->script()->IsModified());
    EXPECT_TRUE(document->isDocumentEdited());
    // Only the value column takes values.
    editor->tableViewSetObjectValueForTableColumnRow(table, "Renamed"_ns, table->tableColumnWithIdentifier("name"_ns),
                                                     0);
    EXPECT_EQ(document->script()->GetParameter(0)->GetName().str(), "Untitled");

    // The path cell's choice goes to the selected row.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(1), NO);
    // The callback brings a path and no row, so the selection is what links the choice to
    // parameter 1; it must be set first.
    editor->pathCellValueChanged(ns(folder));
    EXPECT_EQ(str(dynamic_cast<TScriptPathParameter*>(document->script()->GetParameter(1))->GetPath()), folder);
    ASSERT_TRUE(save(document));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentWindowControllerTest, ParameterPopoversShowAtTheirRows)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    editor->addStandardStyles();
    editor->addParameter(4);
    TScriptPopupParameter* popup = nullptr;
    for (SInt32 i = 0; i < SInt32(document->script()->GetParameters()->Count()); ++i)
        if (auto* found = dynamic_cast<TScriptPopupParameter*>(document->script()->GetParameter(i)))
            popup = found;
    ASSERT_TRUE(popup);
    popup->AddItem("Celsius"_ns, "c"_ns);
    popup->AddItem("Fahrenheit"_ns, "f"_ns);
    editor->tabBar()->selectItemWithIdentifier("6"_ns);
    NSTableView* table = editor->parametersView();
    // The two items were added to the model directly and not through the table, so it is told to
    // read its rows again.
    table->reloadData();
    saveShot(editor->window(), "i42-parameters-details");
    // The wait ends as soon as the window shows; its result is not checked, and the extra 0.3 s
    // gives the loop more turns before the row's place is used.
    MainLoopTest::runUntil([&] { return editor->window()->isVisible(); }, kDeadline);
    MainLoopTest::runFor(0.3);

    auto* settings = TScriptParameterSettingsController::controllerForParameter(popup);
    ASSERT_TRUE(settings);
    settings->setDelegate(editor);
    const NSInteger row = document->script()->GetParameters()->GetIndex(popup);
    NSPopoverTableViewHelpers::showRelativeToTableView(settings, table, 1, row);
    MainLoopTest::runFor(0.3);
    EXPECT_TRUE(settings->isShown());
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep)
        if (auto* widget = dynamic_cast<QWidget*>(settings->view()->window()->backingWidget()))
            widget->grab().save(QDir::temp().filePath("i42-popover-popup.png"));
    settings->close();
    MainLoopTest::runFor(0.3);

    // The style set came first into an empty list, so Border Radius, its fifth member, stands at
    // index 4. The assertion on the cast stops the test if the pop-up has pushed it away.
    auto* radius = dynamic_cast<TScriptSliderParameter*>(document->script()->GetParameter(4));
    ASSERT_TRUE(radius);
    auto* slider = TScriptParameterSettingsController::controllerForParameter(radius);
    NSPopoverTableViewHelpers::showRelativeToTableView(slider, table, 1, 4);
    MainLoopTest::runFor(0.3);
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep)
        if (auto* widget = dynamic_cast<QWidget*>(slider->view()->window()->backingWidget()))
            widget->grab().save(QDir::temp().filePath("i42-popover-slider.png"));
    slider->close();
    MainLoopTest::runFor(0.3);
    EXPECT_EQ(radius->GetTickMarks(), 12) << "closing unchanged keeps the settings";
}

// --- Resources

TEST_F(DocumentWindowControllerTest, ResourcesAreAddedRefusedAndRemoved)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    const std::string outside = TestEnvironment::makeRealTemporaryFolder("resources");
    TestEnvironment::writeFile(outside + "/icon.png", "png");
    TestEnvironment::writeFile(outside + "/sun.png", "png");
    mkdir((outside + "/images").c_str(), 0755);
    TestEnvironment::writeFile(outside + "/images/rain.png", "png");
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor && editor->resourcesView());
    NSTableView* table = editor->resourcesView();
    EXPECT_EQ(editor->numberOfRowsInTableView(table), 3) << "info.plist, script.sh, template.html";

    std::vector<std::string> alerts;
    panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
        alerts.push_back(str(alert->messageText()));
        return NSAlertSecondButtonReturn;
    });

    // A drop above a row copies every file; one already in the bundle, a
    // drop onto a row, are refused.
    auto drop = CFRef<NSDraggingInfo*>::adopt(newFileDrag({outside + "/icon.png", outside + "/images"}));
    EXPECT_EQ(editor->tableViewValidateDrop(table, drop, 0, NSTableViewDropOn), NSDragOperationNone);
    EXPECT_EQ(editor->tableViewValidateDrop(table, drop, 0, NSTableViewDropAbove), NSDragOperationCopy);
    EXPECT_TRUE(editor->tableViewAcceptDrop(table, drop, 0, NSTableViewDropAbove));
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/icon.png"), "png");
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/images/rain.png"), "png");
    // Three files plus icon.png and the images folder make five rows: the folder is copied with
    // its contents but counts once.
    EXPECT_EQ(editor->numberOfRowsInTableView(table), 5);
    auto own = CFRef<NSDraggingInfo*>::adopt(newFileDrag({bundle + "/script.sh"}));
    EXPECT_EQ(editor->tableViewValidateDrop(table, own, 0, NSTableViewDropAbove), NSDragOperationNone);

    // A folder that holds the bundle, and the bundle itself, are not copied into it.
    testing::internal::CaptureStdout();
    // Copying a folder into something it holds would make the copy part of its own source. Both
    // calls must fail, and the checks with access below show that nothing was left behind in the
    // bundle.
    EXPECT_FALSE(editor->addResource(ns(folder)));
    EXPECT_FALSE(editor->addResource(ns(bundle)));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Failed to copy resource"), std::string::npos);
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(access((bundle + "/" + folder.substr(folder.rfind('/') + 1)).c_str(), F_OK), -1);
    EXPECT_EQ(access((bundle + "/Weather.pendrel").c_str(), F_OK), -1);

    // The panel copies several; a failure is shown and the next follows.
    alerts.clear();
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        // The address that must fail is listed first, so the copied sun.png shows that the work
        // goes on after a failure. One alert for two addresses confirms that the second raised
        // none.
        panel->setChosenURLs(NSArray::arrayWithObjects({url(folder), url(outside + "/sun.png")}));
        return NSModalResponseOK;
    });
    editor->addResources(nullptr);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/sun.png"), "png");

    // An untitled document takes no drops.
    TScriptDocument* untitled = dynamic_cast<TScriptDocument*>(
        NSDocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(NO, nullptr));
    TDocumentWindowController* fresh = editorOf(untitled);
    ASSERT_TRUE(fresh);
    fresh->window();
    EXPECT_EQ(fresh->tableViewValidateDrop(fresh->resourcesView(), drop, 0, NSTableViewDropAbove), NSDragOperationNone);

    // "info.plist" cannot be trashed; another file asks first.
    alerts.clear();
    editor->numberOfRowsInTableView(table);
    NSArray* contents = document->script()->GetBundleContents(false);
    // The test takes the table's rows to follow GetBundleContents(false), so the index of a name
    // there is its row. A name not found gives -1, which no row has.
    auto rowOf = [&](const std::string& name) {
        for (NSUInteger i = 0; i < contents->count(); ++i)
            if (str(static_cast<NSString*>(contents->objectAtIndex(i))->lastPathComponent()) == name)
                return NSInteger(i);
        return NSInteger(-1);
    };
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(rowOf("info.plist"))), NO);
    editor->deleteSelectedResource(table);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(access((bundle + "/info.plist").c_str(), F_OK), 0);
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(NSUInteger(rowOf("icon.png"))), NO);
    editor->deleteSelectedResource(table);
    EXPECT_EQ(alerts, (std::vector<std::string>{"Are you sure you want to move \"icon.png\" to the trash?"}));
    EXPECT_EQ(access((bundle + "/icon.png").c_str(), F_OK), 0) << "answered No";
}

TEST_F(DocumentWindowControllerTest, ADoubleClickedResourceOpensOnlyWhenItIsADocument)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TestEnvironment::writeFile(bundle + "/sun.png", "\x89PNG\r\n\x1a\n");
    TestEnvironment::writeFile(bundle + "/Setup.desktop", "[Desktop Entry]\nExec=xterm\n");
    mkdir((bundle + "/images").c_str(), 0755);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor && editor->resourcesView());
    NSTableView* table = editor->resourcesView();
    editor->numberOfRowsInTableView(table);
    NSArray* contents = document->script()->GetBundleContents(false);
    std::vector<std::string> opened;
    // The opener is replaced so that no desktop program starts; it records the path and reports
    // success.
    NSWorkspaceDetail::setFileOpenerForTesting([&](const NSString* path) {
        opened.push_back(str(path));
        return YES;
    });
    for (NSUInteger row = 0; row < contents->count(); ++row) {
        // The click is aimed 4 points in from the row's left edge and halfway down, then turned
        // into window coordinates by converting to a null view, as mouse events carry them.
        const NSRect rect = table->rectOfRow(NSInteger(row));
        const NSPoint point = table->convertPointToView(NSMakePoint(NSMinX(rect) + 4, NSMidY(rect)), nullptr);
        testing::internal::CaptureStdout();
        // The click count of 2 makes this one event a double click. Each row gets one, so the
        // opener's record shows which kinds of file were let through.
        table->mouseDown(NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, point, 0, NSEventCurrentTimestamp(),
                                                     table->window() ? table->window()->windowNumber() : 0, nullptr, 0,
                                                     2, 1));
        testing::internal::GetCapturedStdout();
    }
    // The opener is global and holds opened by reference, so it is taken off before the test ends
    // and the vector goes.
    NSWorkspaceDetail::setFileOpenerForTesting({});
    // The script (with its execute bit), the page, the desktop entry, the
    // folder and info.plist stay shut.
    EXPECT_EQ(opened, (std::vector<std::string>{bundle + "/sun.png"}));
}

TEST_F(DocumentWindowControllerTest, AnExternalEditorGetsThePathAsOneArgument)
{
    const std::string tools = TestEnvironment::makeRealTemporaryFolder("tools");
    const std::string editorProgram = tools + "/editor";
    const std::string record = tools + "/arguments";
    // The editor script writes each argument in brackets of its own, so the split into arguments
    // can be seen. It writes to a .part file and renames it at the end, which makes the record
    // appear complete: the wait below looks for its existence alone.
    TestEnvironment::writeFile(editorProgram,
                               "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + record +
                                   ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    chmod(editorProgram.c_str(), 0755);
    // The name holds a space, a semicolon and two command substitutions. Passed through a shell it
    // would be split or run; passed as one argument it arrives unchanged.
    const std::string file = tools + "/my file; $(id) `id`.sh";
    TestEnvironment::writeFile(file, "echo\n");

    NSUserDefaults::standardUserDefaults()->setObject(ns(editorProgram), "ExternalEditor"_ns);
    auto* item = NSAutorelease(new NSMenuItem("Edit"_ns, sel_registerName("editWithApplication:"), ""_ns));
    ASSERT_TRUE(DocumentWindowUnit::EditInExternalEditorForMenuItem(url(file), nullptr, item));
    auto* description = dynamic_cast<NSDictionary*>(static_cast<NSObject*>(item->representedObject()));
    ASSERT_TRUE(description);
    EXPECT_EQ(str(static_cast<NSString*>(description->objectForKey("preferredApplication"_ns))), editorProgram);
    // With no name given for the file, the title goes on with a quoted one; with Script given, it
    // reads Edit Script in editor, ending in the last part of the program's path.
    EXPECT_EQ(str(item->title()).rfind("Edit \"", 0), 0u) << str(item->title());
    EXPECT_TRUE(DocumentWindowUnit::EditInExternalEditorForMenuItem(url(file), "Script"_ns, item));
    EXPECT_EQ(str(item->title()), "Edit Script in editor");
    EXPECT_FALSE(DocumentWindowUnit::EditInExternalEditorForMenuItem(url(tools + "/missing"), nullptr, item));

    ASSERT_TRUE(DocumentWindowUnit::OpenFileWithApplication(ns(file), ns(editorProgram)));
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return access(record.c_str(), F_OK) == 0; }, kDeadline));
    EXPECT_EQ(TestEnvironment::readFile(record), "[" + file + "]");

    // Without a chosen application: the one the desktop opens the type
    // with, by its desktop entry's name; none, and the item is not offered.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("ExternalEditor"_ns);
    const std::string config = tools + "/config", data = tools + "/data";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(data + "/applications");
    // %f in the Exec line is where the file goes, and --new-window is an argument of its own, so
    // the record below has two pairs of brackets.
    TestEnvironment::writeFile(data + "/applications/pendrels-test-editor.desktop",
                               "[Desktop Entry]\nType=Application\nName=Fancy Editor\nExec=" + editorProgram +
                                   " --new-window %f\n");
    // The first entry names a desktop file that does not exist, so the lookup must pass over it
    // and take the second.
    TestEnvironment::writeFile(config + "/mimeapps.list",
                               "[Default Applications]\napplication/x-shellscript=missing.desktop;"
                               "pendrels-test-editor.desktop\n");
    const std::string binary = tools + "/blob.pendrels-nothing";
    // The length of 5 is given because the text holds a zero byte; without it the string would end
    // after three bytes.
    TestEnvironment::writeFile(binary, std::string("\x01\x02\x03\x00\xff", 5));
    {
        // The variables point the lookup at the test's own folders for this block, so the user's
        // own choice of applications does not decide the result. They apply until xdg leaves
        // scope.
        ScopedEnvironment xdg{{"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
        ASSERT_TRUE(DocumentWindowUnit::EditInExternalEditorForMenuItem(url(file), "Script"_ns, item));
        EXPECT_EQ(str(item->title()), "Edit Script in Fancy Editor");
        NSString* entry = static_cast<NSString*>(
            static_cast<NSDictionary*>(item->representedObject())->objectForKey("preferredApplication"_ns));
        EXPECT_EQ(str(entry), data + "/applications/pendrels-test-editor.desktop");
        ::unlink(record.c_str());
        // The first run's record was removed just above; left in place, it would end the wait at
        // once with the old text.
        ASSERT_TRUE(DocumentWindowUnit::OpenFileWithApplication(ns(file), entry));
        ASSERT_TRUE(MainLoopTest::runUntil([&] { return access(record.c_str(), F_OK) == 0; }, kDeadline));
        EXPECT_EQ(TestEnvironment::readFile(record), "[--new-window][" + file + "]");

        auto* none = NSAutorelease(new NSMenuItem("Edit"_ns, sel_registerName("editWithApplication:"), ""_ns));
        EXPECT_FALSE(DocumentWindowUnit::EditInExternalEditorForMenuItem(url(binary), nullptr, none))
            << "no application opens it";
        EXPECT_EQ(str(none->title()), "Edit");
    }
}

TEST_F(DocumentWindowControllerTest, TheEditMenuItemsFollowTheWidget)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor);
    // The action button's menu carries the document's commands (no target:
    // they go to the document) and the editor's.
    ASSERT_TRUE(editor->actionsPopupButton());
    std::vector<std::string> actions;
    NSMenu* menu = editor->actionsPopupButton()->menu();
    // Items without an action, such as separators, are passed over, so the list compares the
    // commands and their order.
    for (NSInteger i = 0; i < menu->numberOfItems(); ++i)
        if (SEL action = menu->itemAtIndex(i)->action())
            actions.push_back(sel_getName(action));
    EXPECT_EQ(actions,
              (std::vector<std::string>{
                  "saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:", "performClose:", "editScript:",
                  "editTemplate:", "editWithApplication:", "addResources:", "spawn:", "showBundle:"}));
    EXPECT_EQ(str(editor->actionsPopupButton()->itemAtIndex(0)->title()), "");

    auto* script = NSAutorelease(new NSMenuItem("Edit"_ns, sel_registerName("editScript:"), ""_ns));
    auto* html = NSAutorelease(new NSMenuItem("Edit"_ns, sel_registerName("editTemplate:"), ""_ns));
    EXPECT_TRUE(editor->validateMenuItem(script));
    EXPECT_TRUE(editor->validateMenuItem(html));
    EXPECT_FALSE(html->isHidden());
    // The output is changed on the model with no handler run, so validation must read the model at
    // the time of asking.
    document->script()->SetOutput(2);
    EXPECT_FALSE(editor->validateMenuItem(html));
    EXPECT_TRUE(html->isHidden()) << "a text widget has no template to edit";
    ::unlink((bundle + "/script.sh").c_str());
    // The file is looked for at the time of validation: the same item was valid a few lines up,
    // before script.sh was removed.
    EXPECT_FALSE(editor->validateMenuItem(script)) << "no script file";

    // With the help editor focused, the item names its file.
    auto* other = NSAutorelease(new NSMenuItem("Edit"_ns, sel_registerName("editWithApplication:"), ""_ns));
    EXPECT_FALSE(editor->validateMenuItem(other)) << "no text editor has the focus";
    TestEnvironment::writeFile(bundle + "/about.rtf", "{\\rtf1 Help}");
    // The help view must know its file before the item is validated, since the title is made from
    // that file's name.
    editor->aboutView()->setFilePath(ns(bundle + "/about.rtf"));
    editor->window()->makeFirstResponder(editor->aboutView());
    ASSERT_TRUE(editor->validateMenuItem(other));
    EXPECT_EQ(str(other->title()).rfind("Edit \"about", 0), 0u) << str(other->title());
}

TEST(PopupTabBarItemTest, TheSelectedTabIsWiderAndKeepsItsMenu)
{
    auto bar = CFRef<NSThemeTabBar*>::adopt(new NSThemeTabBar(NSMakeRect(0, 0, 400, 24)));
    auto pages = CFRef<NSTabView*>::adopt(new NSTabView(NSMakeRect(0, 0, 400, 200)));
    for (NSString* identifier : {"1"_ns, "2"_ns})
        pages->addTabViewItem(NSAutorelease(new NSTabViewItem(identifier)));
    bar->setTabView(pages);
    // Both items have the same title, so their widths differ by the selection alone: the selected
    // one must come out 12 wider.
    auto* first = NSAutorelease(new NSPopupTabBarItem("Script"_ns, "1"_ns));
    auto* second = NSAutorelease(new NSPopupTabBarItem("Script"_ns, "2"_ns));
    bar->addItem(first);
    bar->addItem(second);
    bar->selectItem(first);
    first->adjustWidth();
    second->adjustWidth();
    EXPECT_FLOAT_EQ(first->frame().size.width, second->frame().size.width + 12);

    auto* menu = NSAutorelease(new NSMenu("Tab"_ns));
    first->setContextualMenu(menu);
    EXPECT_EQ(first->contextualMenu(), menu);
    EXPECT_EQ(first->contextualMenuFont()->pointSize(), 11);
    // Only the selected tab shows the hover.
    second->mouseEntered(nullptr);
    EXPECT_FALSE(second->isMouseHovering());
    first->mouseEntered(nullptr);
    EXPECT_TRUE(first->isMouseHovering());
    first->mouseExited(nullptr);
    EXPECT_FALSE(first->isMouseHovering());
}

}   // namespace

TEST_F(DocumentWindowControllerTest, TheBuiltInHTMLTemplatesAreOfferedAndReplaceTheTemplate)
{
    const std::string bundle = makeBundle(folder, "Weather", kWeather);
    TScriptDocument* document = open(bundle);
    TDocumentWindowController* editor = editorOf(document);
    ASSERT_TRUE(editor && editor->actionsPopupButton());
    // The submenu is found by the title of its item, and a missing item stops the test before a
    // submenu is read from null.
    NSMenuItem* insert = editor->actionsPopupButton()->menu()->itemWithTitle("Insert HTML Template"_ns);
    ASSERT_TRUE(insert) << "the application brings its HTML templates";
    NSMenu* templates = insert->submenu();
    ASSERT_TRUE(templates);
    std::vector<std::string> titles;
    for (NSInteger i = 0; i < templates->numberOfItems(); ++i)
        titles.push_back(str(templates->itemAtIndex(i)->title()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Heading and Details", "Plain", "Preformatted"}));
    for (NSInteger i = 0; i < templates->numberOfItems(); ++i) {
        NSMenuItem* item = templates->itemAtIndex(i);
        SCOPED_TRACE(str(item->title()));
        // Each template replaces the one before, so the rounds start from different texts. The
        // view and the document are compared after each, because a text put in by code must reach
        // the document just as a typed one does.
        editor->insertTemplate(item);
        EXPECT_NE(str(editor->outputView()->string()).find("%@"), std::string::npos) << "each has the output's place";
        EXPECT_EQ(str(document->templateText()), str(editor->outputView()->string())) << "as typing would";
    }
    EXPECT_TRUE(save(document)) << "and the bundle saves with it";
}
