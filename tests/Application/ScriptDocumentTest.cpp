/*
 * Tests script documents by driving the shared document controller as a user would and then
 * reading the bundle folders back from disk. Tests lay out a bundle or template folder, change the
 * document through its setters or its window controller, save, and compare file contents, modes,
 * plist values and the document's edited flags. The fixture's `panels` object answers the save
 * panels and alerts, so a test must set its responder before the step that asks. Documents live in
 * the shared controller, which outlasts a single test, so the fixture closes them at the end.
 */
#include "Application/ScriptDocument.h"

#include "Application/DocumentWindowController.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Controls/TextEditorView.h"

#include <QDir>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

// The text goes through c_str(), so it ends at the first zero byte.
NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Null becomes "", so an absent value can be compared like any other. Absent and empty then look
// alike; where the difference matters, the tests check the pointer itself.
std::string str(const NSString* text)
{
    return text ? text->UTF8String() : "";
}

NSURL* url(const std::string& path)
{
    return NSURL::fileURLWithPath(ns(path));
}

// The mask 07777 drops the file type and keeps the permission bits, so an ordinary executable
// script gives 0755. A path that stat cannot reach gives 0, which fails such a comparison instead
// of passing by accident.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every path below the folder, relative to it.
std::set<std::string> listing(const std::string& folder, const std::string& prefix = "")
{
    std::set<std::string> names;
    // A folder that cannot be opened gives an empty set, the same answer as for an empty folder.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The prefix grows with the depth: for "lib" at the top the inner call gets the prefix
        // "lib/" and returns "lib/helper.sh", while "lib" itself is listed too.
        names.insert(prefix + name);
        struct stat info {};
        // lstat does not follow links, so a symbolic link to a folder is listed by name but not
        // entered. The test with "link" in its bundle depends on this to see the bundle's own
        // entries alone.
        if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            for (const std::string& inner : listing(folder + "/" + name, prefix + name + "/"))
                names.insert(inner);
    }
    closedir(dir);
    return names;
}

// Keys and values are put in as they are, without XML escaping, so callers must not pass a bare
// "&" or "<". Entries that are not strings, such as integers and booleans, come ready-made in
// `extra` and land after the strings, inside the same dict.
std::string plist(const std::vector<std::pair<std::string, std::string>>& strings, const std::string& extra = "")
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : strings)
        body += "<key>" + key + "</key><string>" + value + "</string>\n";
    return body + extra + "</dict>\n</plist>\n";
}

// A bundle folder NAME.pendrel inside `parent`, with the files given.
std::string makeBundle(const std::string& parent, const std::string& name, const std::string& info,
                       const std::vector<std::pair<std::string, std::string>>& files = {})
{
    const std::string bundle = parent + "/" + name + ".pendrel";
    mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist", info);
    for (const auto& [file, contents] : files) {
        // Makes one level of sub-folder: for "lib/helper.sh" the last slash is at 3 and "lib" is
        // created. For a second file in the same folder mkdir merely fails because it exists. A
        // path two folders deep would need the outer one made first.
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos)
            mkdir((bundle + "/" + file.substr(0, slash)).c_str(), 0755);
        TestEnvironment::writeFile(bundle + "/" + file, contents);
    }
    return bundle;
}

// Reads the file from disk at every call, so it shows what a save wrote and not what the document
// holds in memory. A root object that is not a dictionary gives null.
NSDictionary* infoOf(const std::string& bundle)
{
    return dynamic_cast<NSDictionary*>(
        NSPropertyListReadFromFile(ns(bundle + "/info.plist"), kCFPropertyListImmutable));
}

// Gives "" when there is no dictionary, no such key or a value that is not a string, so the
// integer under "output" would read as "" too.
std::string valueIn(const std::string& bundle, const char* key)
{
    NSDictionary* info = infoOf(bundle);
    return info ? str(dynamic_cast<NSString*>(info->objectForKey(ns(key)))) : "";
}

// Fixture shared by the tests: a temporary folder, the panel answers, and helpers that turn the
// controller's callbacks into plain return values.
class ScriptDocumentTest : public testing::Test {
protected:
    void SetUp() override { folder = TestEnvironment::makeRealTemporaryFolder("bundles"); }
    void TearDown() override
    {
        auto* controller = NSDocumentController::sharedDocumentController();
        // Takes index 0 again and again because closing a document removes it from the list;
        // walking the list by a rising index would skip entries. The loop ends only because
        // close() shrinks the list.
        while (controller->documents()->count())
            static_cast<NSDocument*>(controller->documents()->objectAtIndex(0))->close();
    }

    // The callback writes to a local variable, so this works only if the controller answers before
    // the call returns. Null means that no document came back or that it is of another class;
    // callers assert on it first.
    TScriptDocument* open(const std::string& path)
    {
        NSDocument* opened = nullptr;
        NSDocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
            url(path), NO, [&](NSDocument* document, BOOL, NSError*) { opened = document; });
        return dynamic_cast<TScriptDocument*>(opened);
    }
    // Pass YES where the test needs the editor: those tests take the window controller from the
    // document's windowControllers() straight afterwards.
    TScriptDocument* untitled(BOOL display = NO)
    {
        return dynamic_cast<TScriptDocument*>(
            NSDocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(display, nullptr));
    }
    // Saves as the user would (the panel answered with `path` for an untitled one).
    bool save(TScriptDocument* document, const std::string& path = "")
    {
        // The responder captures `path` by value because it stays installed after this function
        // returns, until another replaces it or panels->reset() is called. With an empty path no
        // responder is set, which suits a document that already has its file.
        if (!path.empty())
            panels->setPanelResponder([path](NSSavePanel* panel) -> std::optional<NSModalResponse> {
                panel->setChosenURLs(NSArray::arrayWithObject(url(path)));
                return NSModalResponseOK;
            });
        // The optional tells "not answered" from "answered no": a callback that never ran fails
        // the expectation below, and the caller gets false.
        std::optional<bool> saved;
        document->saveDocumentWithDelegate([&](BOOL didSave) { saved = didSave; });
        EXPECT_TRUE(saved.has_value()) << "the save answered at once";
        return saved.value_or(false);
    }

    // Lives as long as the fixture, so the answers set by a test still hold while TearDown closes
    // the documents.
    ScopedHeadlessPanels panels;
    std::string folder;
};

// Names a template file that the tests using it do not create, so their folder listings also show
// that a save does not make one up.
const std::string kClock = plist({{"name", "Clock"}, {"script", "script.sh"}, {"template", "template.html"}},
                                 "<key>output</key><integer>2</integer>\n");

TEST_F(ScriptDocumentTest, OpenEditSaveAndOpenAgain)
{
    const std::string bundle = makeBundle(folder, "Clock", kClock,
                                          {{"script.sh", "date\n"}, {"icon.png", "png"}, {"lib/helper.sh", "true\n"}});
    // Sets the mode explicitly so that the later check for 0755 shows the save carried it over to
    // the rewritten script.
    chmod((bundle + "/script.sh").c_str(), 0755);

    TScriptDocument* document = open(bundle);
    ASSERT_TRUE(document);
    EXPECT_STREQ(document->displayName()->UTF8String(), "Clock");
    EXPECT_EQ(str(document->script()->GetBundle()), bundle);
    EXPECT_FALSE(document->isScriptTextChanged());

    // The two edits end up in different files: the text in "script.sh" and the description in
    // "info.plist". One save has to write both and clear both the text flag and the model's own
    // modified flag.
    document->setScriptText("date +%H:%M\n"_ns, NSUTF8StringEncoding);
    document->script()->SetDescription("The time"_ns);
    document->updateChangeCount(NSChangeDone);
    ASSERT_TRUE(save(document));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isScriptTextChanged());
    EXPECT_FALSE(document->script()->IsModified());

    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "date +%H:%M\n");
    EXPECT_EQ(modeOf(bundle + "/script.sh"), 0755u) << "the script stays executable";
    EXPECT_EQ(valueIn(bundle, "description"), "The time");
    // "icon.png" and "lib/helper.sh" were never touched through the document, so finding them here
    // shows that a save keeps files it does not manage.
    EXPECT_EQ(listing(bundle), (std::set<std::string>{"icon.png", "info.plist", "lib", "lib/helper.sh", "script.sh"}));
    EXPECT_EQ(listing(folder),
              (std::set<std::string>{"Clock.pendrel", "Clock.pendrel/icon.png", "Clock.pendrel/info.plist",
                                     "Clock.pendrel/lib", "Clock.pendrel/lib/helper.sh", "Clock.pendrel/script.sh"}))
        << "no scratch folder is left beside the bundle";

    // A save with no change of a setting leaves "info.plist" alone.
    TestEnvironment::writeFile(bundle + "/info.plist",
                               plist({{"name", "Clock"}, {"script", "script.sh"}, {"description", "by hand"}}));
    // Only the text changes here, while "info.plist" was rewritten behind the document's back. Had
    // the save written the settings as well, the description would be "The time" from the model
    // again.
    document->setScriptText("date +%T\n"_ns, NSUTF8StringEncoding);
    ASSERT_TRUE(save(document));
    EXPECT_EQ(valueIn(bundle, "description"), "by hand");
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "date +%T\n");

    document->close();
    TScriptDocument* again = open(bundle);
    ASSERT_TRUE(again);
    EXPECT_NE(again, document);
    // The model of the first document still held "The time", so "by hand" proves that opening
    // again reads the settings from disk.
    EXPECT_EQ(str(again->script()->GetDescription()), "by hand");
}

// Ways to make the bundle's folder refuse the save: each answers whether it
// applies here (permissions do not stop root) and undoes itself.
struct Obstacle {
    const char* name;
    bool (*put)(const std::string& parent);
    // Also called when `put` answered false, so it must cope with an obstacle that is only half in
    // place or has no effect.
    void (*lift)(const std::string& parent);
};

const Obstacle kObstacles[] = {
    {"the folder holding the bundle is a plain file",
     [](const std::string& parent) {
         // The plain file is written only once the folder has moved aside to the same path with
         // "-away" added; the comma makes the answer true after that. The undo has to unlink the
         // file first, since a folder cannot be renamed onto a plain file.
         return ::rename(parent.c_str(), (parent + "-away").c_str()) == 0 &&
             (TestEnvironment::writeFile(parent, "in the way"), true);
     },
     [](const std::string& parent) {
         ::unlink(parent.c_str());
         ::rename((parent + "-away").c_str(), parent.c_str());
     }},
    // Files may not grow past a few bytes, as when the disk is full: the
    // write fails after the folder to write has been made.
    {"the disk takes no more",
     [](const std::string&) {
         // By default SIGXFSZ ends the process when a file outgrows the limit. With the signal
         // ignored the write returns an error instead, which is the failure the save has to
         // handle.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         // Lowers the soft limit alone, so the undo can raise it again up to the hard limit
         // without privileges. At 8 bytes the script text "uptime\n" with its 7 would still fit,
         // but a property list does not.
         limit.rlim_cur = 8;
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
     },
     [](const std::string&) {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
     }},
    {"the folder holding the bundle is read-only",
     [](const std::string& parent) {
         // The answer comes from access() and not from chmod(): for root the mode changes but
         // writing stays possible, so access() returns 0 and the obstacle counts as not
         // applicable.
         chmod(parent.c_str(), 0555);
         return access(parent.c_str(), W_OK) != 0;
     },
     [](const std::string& parent) { chmod(parent.c_str(), 0755); }},
};

TEST_F(ScriptDocumentTest, FailedSaveKeepsTheEditsForTheNextSave)
{
    for (const Obstacle& obstacle : kObstacles) {
        SCOPED_TRACE(obstacle.name);
        // A new parent for every obstacle, because the obstacles rename it, replace it or change
        // its mode.
        const std::string parent = TestEnvironment::makeRealTemporaryFolder("parent");
        const std::string bundle = makeBundle(parent, "Clock", kClock, {{"script.sh", "date\n"}});
        TScriptDocument* document = open(bundle);
        ASSERT_TRUE(document);
        // Settings and text saved once, so that the model starts unmodified.
        ASSERT_TRUE(save(document));
        document->setScriptText("uptime\n"_ns, NSUTF8StringEncoding);
        document->script()->SetDescription("edited"_ns);
        document->updateChangeCount(NSChangeDone);

        if (!obstacle.put(parent)) {
            // Undone even though it did not take effect: for root the folder would otherwise keep
            // the mode 0555.
            obstacle.lift(parent);
            document->close();
            std::printf("(not tried here: %s; permissions do not stop this user)\n", obstacle.name);
            continue;
        }
        std::vector<std::string> alerts;
        panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
            alerts.push_back(str(alert->messageText()));
            return NSAlertFirstButtonReturn;
        });
        EXPECT_FALSE(save(document));
        // Lifted before the checks, because they read the bundle: with the folder moved away its
        // path does not exist, and under the size limit the test's own output to a file could fail
        // too.
        obstacle.lift(parent);
        // Comparing the whole vector also demands exactly one alert, so a save that reported the
        // same failure twice would not pass.
        EXPECT_EQ(alerts, (std::vector<std::string>{"The document \u201CClock\u201D could not be saved."}));
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(document->isScriptTextChanged());
        // All three flags must still be up, because the next save decides by them what to write.
        // If one were cleared early, that save would leave out the text or the description.
        EXPECT_TRUE(document->script()->IsModified());
        EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "date\n") << "the bundle is as it was";

        // The next save writes what the failed one could not.
        ASSERT_TRUE(save(document));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "uptime\n");
        EXPECT_EQ(valueIn(bundle, "description"), "edited");
        document->close();
        // The responder holds a reference to `alerts`, which ends with this round of the loop, so
        // it has to go before the next round begins.
        panels->reset();
    }
}

TEST_F(ScriptDocumentTest, NamesThatLeaveTheBundleRefuseTheSave)
{
    const std::string outside = TestEnvironment::makeRealTemporaryFolder("outside");
    // `key` names the plist entry and also picks which of the three texts the loop edits; `value`
    // is the file name stored under it.
    struct Case {
        const char* key;
        std::string value;
    };
    // The names leave the bundle in four ways: "../", a climb back out of an inner folder, an
    // absolute path, and a link. Both "../escape.sh" and "lib/../../escape.sh" come out beside the
    // bundle, where listing(parent) would show them; the absolute and "link/" names end in
    // `outside`, which is listed separately.
    const Case cases[] = {
        {"script", "../escape.sh"},   {"script", "lib/../../escape.sh"},  {"script", outside + "/escape.sh"},
        {"script", "link/escape.sh"}, {"template", "../escape.html"},     {"template", outside + "/escape.html"},
        {"about", "../escape.rtf"},   {"about", outside + "/escape.rtf"}, {"about", "link/escape.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const std::string parent = TestEnvironment::makeRealTemporaryFolder("crafted");
        const std::string bundle = makeBundle(parent, "Crafted", plist({{"name", "Crafted"}, {c.key, c.value}}));
        symlink(outside.c_str(), (bundle + "/link").c_str());
        TScriptDocument* document = open(bundle);
        ASSERT_TRUE(document);
        // Edits the very text whose file name is being tested, so that the save has something to
        // write under that name.
        if (std::string(c.key) == "script")
            document->setScriptText("rm -rf ~\n"_ns, NSUTF8StringEncoding);
        else if (std::string(c.key) == "template")
            document->setTemplateText("<b>%@</b>"_ns, NSUTF8StringEncoding);
        else
            document->setAboutText(NSAutorelease(new NSAttributedString("Help"_ns)));
        document->updateChangeCount(NSChangeDone);

        // Taken after the edit and before the save, so the comparison further down covers what the
        // refused save did to the settings file.
        const std::string before = TestEnvironment::readFile(bundle + "/info.plist");
        std::vector<std::string> told;
        panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
            told.push_back(str(alert->messageText()) + " " + str(alert->informativeText()));
            return NSAlertFirstButtonReturn;
        });
        // Standard output is captured around the save alone; fetching the text below also ends the
        // capture, which must happen before the next round starts a new one.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(save(document)) << "a save that would drop the edited text is no success";
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("is not written"), std::string::npos) << said;
        ASSERT_EQ(told.size(), 1u) << "the user is told";
        // The alert must contain the refused name itself, so that the user can tell which setting
        // stopped the save.
        EXPECT_NE(told[0].find(c.value), std::string::npos) << told[0];
        EXPECT_TRUE(listing(outside).empty()) << "nothing is written outside";
        EXPECT_TRUE(listing(parent) ==
                    (std::set<std::string>{"Crafted.pendrel", "Crafted.pendrel/info.plist", "Crafted.pendrel/link"}));
        EXPECT_EQ(TestEnvironment::readFile(bundle + "/info.plist"), before) << "nor anything inside";
        panels->reset();
        // The edit is not lost: it stays pending and the document edited.
        EXPECT_TRUE(document->isDocumentEdited());
        // Joined by "or" because each round edits only one of the three texts.
        EXPECT_TRUE(document->isScriptTextChanged() || document->isTemplateTextChanged() ||
                    document->isAboutTextChanged());
        document->close();
    }
}

// "bin" already exists because makeBundle puts the old script there, but nothing here makes "doc",
// so the save must create that folder itself.
TEST_F(ScriptDocumentTest, NamesInASubFolderOfTheBundleAreWrittenThere)
{
    const std::string bundle =
        makeBundle(folder, "Nested", plist({{"name", "Nested"}, {"script", "bin/run.sh"}, {"about", "doc/about.rtf"}}),
                   {{"bin/run.sh", "old\n"}});
    TScriptDocument* document = open(bundle);
    ASSERT_TRUE(document);
    document->setScriptText("new\n"_ns, NSUTF8StringEncoding);
    document->setAboutText(NSAutorelease(new NSAttributedString("Help"_ns)));
    ASSERT_TRUE(save(document));
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/bin/run.sh"), "new\n");
    // Searches for the word instead of comparing the whole file, since RTF wraps the text in its
    // own markup.
    EXPECT_NE(TestEnvironment::readFile(bundle + "/doc/about.rtf").find("Help"), std::string::npos);
    EXPECT_FALSE(document->isDocumentEdited());
}

// The refusal needs HTML output, the template switched on and an edited text without %@. The rows
// change one condition at a time, and "templateEnabled" is true in all of them.
TEST_F(ScriptDocumentTest, AnEditedTemplateWithoutThePlaceholderIsRefused)
{
    struct Case {
        const char* name;
        // Written as the "output" integer of the plist; the rows pair 1 with HTML and 2 with text.
        int output;
        // When false, the file on disk still lacks %@, yet the save goes through: only a template
        // about to be written is held to the rule.
        bool edited;
        bool saved;
    };
    const Case cases[] = {
        {"HTML with the template on", 1, true, false},
        {"text output", 2, true, true},
        {"template file not edited", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parent = TestEnvironment::makeRealTemporaryFolder("template");
        const std::string bundle = makeBundle(parent, "Page",
                                              plist({{"name", "Page"}, {"template", "template.html"}},
                                                    "<key>output</key><integer>" + std::to_string(c.output) +
                                                        "</integer>\n<key>templateEnabled</key><true/>\n"),
                                              {{"template.html", "<p>no marker</p>"}});
        TScriptDocument* document = open(bundle);
        ASSERT_TRUE(document);
        if (c.edited)
            document->setTemplateText("<p>still no marker</p>"_ns, NSUTF8StringEncoding);
        std::vector<std::string> reasons;
        panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
            reasons.push_back(str(alert->informativeText()));
            return NSAlertFirstButtonReturn;
        });
        EXPECT_EQ(save(document), c.saved);
        if (!c.saved) {
            EXPECT_EQ(reasons,
                      (std::vector<std::string>{"The HTML template must contain %@ where the script\u2019s "
                                                "output goes."}));
            EXPECT_EQ(TestEnvironment::readFile(bundle + "/template.html"), "<p>no marker</p>");
            EXPECT_TRUE(document->isTemplateTextChanged());
        }
        document->close();
        // Drops the responder because it refers to `reasons`, which is local to this round.
        panels->reset();
    }
}

TEST_F(ScriptDocumentTest, FirstSaveOfANewBundle)
{
    TScriptDocument* document = untitled();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->script()->IsBundle());
    EXPECT_STREQ(document->displayName()->UTF8String(), "Untitled");
    std::string proposed, proposedFolder;
    // Sets the responder directly instead of through save(), because the test also wants to see
    // what name and folder the panel proposes. The answer "Fresh" has no extension; the document
    // adds ".pendrel" by itself.
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        proposed = str(panel->nameFieldStringValue());
        proposedFolder = panel->directoryURL() ? str(panel->directoryURL()->path()) : "";
        panel->setChosenURLs(NSArray::arrayWithObject(url(folder + "/Fresh")));
        return NSModalResponseOK;
    });
    std::optional<bool> saved;
    document->saveDocumentWithDelegate([&](BOOL didSave) { saved = didSave; });
    ASSERT_TRUE(saved.value_or(false));
    EXPECT_EQ(proposed, "Untitled");
    EXPECT_EQ(proposedFolder, str(TQuorvaneApplication::scriptsDirectory(NSApp))) << "a new bundle goes to Bundles";
    const std::string bundle = folder + "/Fresh.pendrel";
    EXPECT_EQ(str(document->fileURL()->path()), bundle);
    EXPECT_STREQ(document->displayName()->UTF8String(), "Fresh");
    // Settings only: no text was edited.
    EXPECT_EQ(listing(bundle), (std::set<std::string>{"info.plist"}));
    EXPECT_NE(valueIn(bundle, "uuid"), "");
    // The editor's controller gave the model its new folder.
    EXPECT_EQ(str(document->script()->GetBundle()), bundle);
    EXPECT_EQ(valueIn(bundle, "name"), "Fresh");

    // A copy elsewhere keeps the name; a save as takes the new one.
    std::optional<bool> copied;
    // NSSaveToOperation writes a copy and leaves the document attached to its own file, so the
    // copy is still named "Fresh" although its folder is called "Copy.pendrel".
    document->saveToURL(url(folder + "/Copy.pendrel"), document->fileType(), NSSaveToOperation,
                        [&](BOOL didSave) { copied = didSave; });
    ASSERT_TRUE(copied.value_or(false));
    EXPECT_EQ(valueIn(folder + "/Copy.pendrel", "name"), "Fresh");
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        proposedFolder = panel->directoryURL() ? str(panel->directoryURL()->path()) : "";
        panel->setChosenURLs(NSArray::arrayWithObject(url(folder + "/Renamed.pendrel")));
        return NSModalResponseOK;
    });
    // This call has no callback, so its success shows only in the files: the new bundle is named
    // "Renamed" and the old one keeps "Fresh".
    document->saveDocumentAs(nullptr);
    EXPECT_EQ(proposedFolder, folder) << "a saved bundle's save as starts beside it";
    EXPECT_EQ(valueIn(folder + "/Renamed.pendrel", "name"), "Renamed");
    EXPECT_EQ(valueIn(bundle, "name"), "Fresh");
}

// Builds five direct entries: three files besides the script, the script itself and the "images"
// folder. The plist calls the script "Script.SH" while the file on disk is "script.sh", a
// difference the template test follows from the path field to the saved bundle.
std::string makeTemplateFolder(const std::string& parent)
{
    const std::string folder = parent + "/Shell Template";
    mkdir(folder.c_str(), 0755);
    TestEnvironment::writeFile(folder + "/info.plist",
                               plist({{"name", "From template"}, {"script", "Script.SH"}, {"template", "page.html"}}));
    TestEnvironment::writeFile(folder + "/script.sh", "echo template\n");
    chmod((folder + "/script.sh").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/page.html", "<i>%@</i>");
    TestEnvironment::writeFile(folder + "/readme.txt", "extra");
    mkdir((folder + "/images").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/images/a.png", "png");
    return folder;
}

TEST_F(ScriptDocumentTest, NewBundleFromATemplate)
{
    const std::string templateFolder = makeTemplateFolder(TestEnvironment::makeRealTemporaryFolder("templates"));
    TScriptDocument* document = untitled(YES);
    ASSERT_TRUE(document);
    auto* controller = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->editorView()) << "the interface file gives the editors";
    ASSERT_TRUE(controller->loadTemplate(ns(templateFolder)));
    // Loading a template fills the editor as well as the document's own texts, and both sides are
    // checked. The path field shows the name found on disk, "script.sh", not the spelling in the
    // plist.
    EXPECT_EQ(str(controller->editorView()->string()), "echo template\n");
    EXPECT_EQ(str(controller->scriptPathField()->stringValue()), "script.sh");
    EXPECT_FALSE(controller->scriptPathField()->isEditable());
    EXPECT_EQ(str(document->scriptText()), "echo template\n");
    EXPECT_EQ(str(document->templateText()), "<i>%@</i>");
    EXPECT_EQ(document->templateFiles()->count(), 5u);

    // The first attempt fails: the template files wait for the next one.
    const std::string plain = folder + "/plain";
    // A plain file cannot hold a folder, so saving to "plain/Made" has to fail whatever
    // permissions the user has.
    TestEnvironment::writeFile(plain, "not a folder");
    panels->setAlertResponder([](NSAlert*) -> std::optional<NSModalResponse> { return NSAlertFirstButtonReturn; });
    EXPECT_FALSE(save(document, plain + "/Made"));
    ASSERT_TRUE(document->templateFiles());

    // The same document is saved again with a new path; save() replaces the earlier panel answer.
    ASSERT_TRUE(save(document, folder + "/Made"));
    const std::string bundle = folder + "/Made.pendrel";
    // The edited script takes the place of the template's file its name
    // matches without regard to case.
    EXPECT_EQ(listing(bundle), (std::set<std::string>{"info.plist", "page.html", "readme.txt", "Script.SH"}))
        << "every file of the template, no sub-folder";
    // The mode comes from the template's "script.sh", even though the file is now written under
    // another spelling and from the editor's text.
    EXPECT_EQ(modeOf(bundle + "/Script.SH"), 0755u);
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/Script.SH"), "echo template\n");
    EXPECT_EQ(valueIn(bundle, "name"), "Made") << "the name it was saved under, not the template's";
    EXPECT_EQ(str(document->script()->GetName()), "Made");
    EXPECT_NE(valueIn(bundle, "uuid"), "") << "the model's settings, not the template's copy";
    // The list is dropped after the first successful save, so later saves do not copy the template
    // files again.
    EXPECT_FALSE(document->templateFiles());
}

TEST_F(ScriptDocumentTest, EditorWindowComesFromItsInterfaceFile)
{
    TScriptDocument* document = untitled(YES);
    ASSERT_TRUE(document);
    auto* controller = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->isWindowLoaded());
    NSWindow* window = controller->window();
    EXPECT_STREQ(window->title()->UTF8String(), "Untitled");
    for (NSTextEditorView* editor : {controller->editorView(), controller->outputView(), controller->aboutView()}) {
        ASSERT_TRUE(editor);
        // The controller must be the delegate of every editor, as that is how it hears about
        // typing.
        EXPECT_EQ(editor->delegate(), controller);
    }
    EXPECT_TRUE(controller->aboutView()->isRichText());
    ASSERT_TRUE(controller->scriptPathField());
    ASSERT_TRUE(controller->templatePathField());
    EXPECT_FALSE(controller->templatePathField()->isEditable());

    // An edit marks the window.
    ASSERT_TRUE(controller->loadTemplate(ns(makeTemplateFolder(TestEnvironment::makeRealTemporaryFolder("shown")))));
    // Marks the change by hand, so the check on the window tests the path from the document's
    // change count to the window's own edited mark.
    document->updateChangeCount(NSChangeDone);
    EXPECT_TRUE(window->isDocumentEdited());
    // Runs only when the variable is set and not empty: it then leaves a picture of the window in
    // the temporary folder for a person to look at.
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep) {
        auto* widget = dynamic_cast<QWidget*>(window->backingWidget());
        ASSERT_TRUE(widget);
        widget->grab().save(QDir::temp().filePath("ScriptDocument.png"));
    }
}

TEST_F(ScriptDocumentTest, TemplateWithoutSettingsFillsNothing)
{
    const std::string templateFolder = TestEnvironment::makeRealTemporaryFolder("bare");
    TestEnvironment::writeFile(templateFolder + "/script.sh", "true\n");
    TScriptDocument* document = untitled(YES);
    auto* controller = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
    ASSERT_TRUE(controller);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller->loadTemplate(ns(templateFolder)));
    // Compares the whole output, so any further message printed while loading would fail the test
    // as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "template has no info.plist!\n");
    // The list of files is filled even though loading answers false: "script.sh" is the one file
    // there. Its text, however, is not taken into the document.
    EXPECT_EQ(document->templateFiles()->count(), 1u);
    EXPECT_FALSE(document->scriptText());
}

TEST_F(ScriptDocumentTest, NewBundleFromADarerodFile)
{
    struct Case {
        const char* name;
        std::string entries;
        // The expected answer of loadDarerod; where it is false, the script text must stay empty
        // as well.
        bool filled;
        std::string scriptText;
        // Last path component of the bundle the new model should come from. Empty in a filled row
        // means that the model must not be a bundle at all.
        std::string bundleName;
        // The single expected entry of the "arguments" property; an empty value leaves the
        // property unchecked.
        std::string argument;
    };
    // A bare command gets "#!/bin/bash" as its first line, so "uptime" becomes
    // "#!/bin/bash\nuptime", while a command that begins with its own "#!" line stays as it is.
    // With both Command and FilePath the script text comes from the command and the bundle from
    // the file.
    const Case cases[] = {
        {"bare command", "<key>Command</key><string>uptime</string>", true, "#!/bin/bash\nuptime", "", ""},
        {"command with its own line", "<key>Command</key><string>#!/bin/sh\ndate</string>", true, "#!/bin/sh\ndate", "",
         ""},
        {"image", "<key>ImageURL</key><string>http://example.org/a.png</string>", true, "", "Generic Image",
         "http://example.org/a.png"},
        {"command, then a file: the file decides",
         "<key>Command</key><string>ls</string><key>FilePath</key><string>/tmp/notes.txt</string>", true,
         "#!/bin/bash\nls", "Generic File", ""},
        {"none of the keys", "<key>RefreshInterval</key><integer>5</integer>", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = TestEnvironment::makeRealTemporaryFolder("darerod") + "/Widget.glet";
        TestEnvironment::writeFile(
            file, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + c.entries + "</dict></plist>\n");
        TScriptDocument* document = untitled(YES);
        auto* controller = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
        ASSERT_TRUE(controller);
        TDesktopScript* before = document->script();
        EXPECT_EQ(bool(controller->loadDarerod(ns(file))), c.filled);
        EXPECT_EQ(str(document->scriptText()), c.scriptText);
        if (c.filled) {
            // A successful load puts a new model object in the document, so script() has to be
            // fetched again afterwards.
            EXPECT_NE(document->script(), before);
        }
        if (!c.bundleName.empty()) {
            EXPECT_EQ(str(document->script()->GetBundle()->lastPathComponent()), c.bundleName);
        } else if (c.filled) {
            EXPECT_FALSE(document->script()->IsBundle());
        }
        if (!c.argument.empty()) {
            NSArray* arguments = dynamic_cast<NSArray*>(document->script()->GetProperty("arguments"));
            ASSERT_TRUE(arguments);
            ASSERT_EQ(arguments->count(), 1u);
            EXPECT_EQ(str(static_cast<NSString*>(arguments->objectAtIndex(0))), c.argument);
        }
        document->close();
    }
    TScriptDocument* document = untitled(YES);
    auto* controller = dynamic_cast<TDocumentWindowController*>(document->windowControllers()->lastObject());
    // A file that does not exist must be answered with false, just like one that has none of the
    // keys.
    EXPECT_FALSE(controller->loadDarerod(ns(folder + "/missing.glet")));
}

TEST_F(ScriptDocumentTest, RevertDropsTheEdits)
{
    const std::string bundle = makeBundle(folder, "Clock", kClock, {{"script.sh", "date\n"}});
    TScriptDocument* document = open(bundle);
    ASSERT_TRUE(document);
    document->setScriptText("edited\n"_ns, NSUTF8StringEncoding);
    document->script()->SetDescription("edited"_ns);
    document->updateChangeCount(NSChangeDone);
    // Reverting asks for confirmation, and the first button goes ahead.
    panels->setAlertResponder([](NSAlert*) -> std::optional<NSModalResponse> { return NSAlertFirstButtonReturn; });
    document->revertDocumentToSaved(nullptr);
    EXPECT_FALSE(document->isDocumentEdited());
    // After the revert the edited text is null, not the text of the file: the document holds no
    // pending script at all. The description reads as "" because kClock does not set one.
    EXPECT_FALSE(document->scriptText());
    EXPECT_FALSE(document->isScriptTextChanged());
    EXPECT_EQ(str(document->script()->GetDescription()), "");
    ASSERT_TRUE(save(document));
    EXPECT_EQ(TestEnvironment::readFile(bundle + "/script.sh"), "date\n") << "a reverted edit is not written later";
}

}   // namespace
