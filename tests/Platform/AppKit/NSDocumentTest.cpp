/*
 * Drives documents through the shared document controller the way an application would: opening,
 * naming, marking as changed, saving, reverting, closing and routing menu actions. Panels and
 * alerts are answered by responder callbacks installed before the action that raises them, so each
 * outcome can be checked as soon as the call returns. The fixture registers a small text document
 * type and closes leftovers after each test. That matters because the controller is shared, and
 * the counts and "Untitled" names expected here start from an empty list.
 */
#include "Platform/AppKit/NSDocument.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "TestEnvironment.h"

#include <QWidget>
#include <dirent.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

// The text is taken as UTF-8 up to its first zero byte, because only the C string is passed on.
NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

NSURL* url(const std::string& path)
{
    return NSURL::fileURLWithPath(ns(path));
}

// A document of one line of text in a plain file.
class TextDocument : public NSDocument {
public:
    std::string text;
    // When set, making the contents fails before any file is involved, which gives a save error
    // independent of the path.
    bool failWriting = false;
    // Counts loads, so a test can tell a document that was handed out again from one that was read
    // a second time.
    int reads = 0;

    BOOL readFromData(NSData* data, const NSString*, NSError**) override
    {
        ++reads;
        // The length is passed along because the bytes carry no terminator; contents with zero
        // bytes inside also arrive whole.
        text.assign(static_cast<const char*>(data->bytes()), data->length());
        return YES;
    }
    NSData* dataOfType(const NSString*, NSError** outError) override
    {
        if (failWriting) {
            // A caller may pass no error pointer, so the null result alone has to signal the
            // failure.
            if (outError)
                *outError = NSError::errorWithDomain(NSPOSIXErrorDomain, ENOSPC, nullptr);
            return nullptr;
        }
        return NSData::dataWithBytes(text.data(), text.size());
    }
};

// Registers the text type for a test and closes what the test left open.
class NSDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The factory is what makes the casts to TextDocument in these tests valid. The "txt"
        // registered here is also the extension that a first save adds to a chosen name without
        // one.
        NSDocumentController::sharedDocumentController()->registerDocumentType(
            "org.example.text"_ns, NSArray::arrayWithObject("txt"_ns), [] { return new TextDocument; });
        folder = TestEnvironment::makeRealTemporaryFolder("documents");
    }
    void TearDown() override
    {
        auto* controller = NSDocumentController::sharedDocumentController();
        // Takes the front entry each time instead of walking by index, as closing a document
        // removes it from this list. A document that stayed listed after close would keep the loop
        // running forever.
        while (controller->documents()->count())
            static_cast<NSDocument*>(controller->documents()->objectAtIndex(0))->close();
    }
    // Opens without display, so the document has no window unless the test adds a window
    // controller. The pointer is borrowed; the test holds no reference of its own.
    TextDocument* openUntitled()
    {
        NSError* error = nullptr;
        return static_cast<TextDocument*>(
            NSDocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(NO, &error));
    }
    // Answers the next save panel with the path, or cancels it (nullopt).
    void answerSavePanel(std::optional<std::string> path)
    {
        // The path is captured by value because the responder runs later, when this function's
        // parameter is gone.
        panels->setPanelResponder([path](NSSavePanel* panel) -> std::optional<NSModalResponse> {
            if (!path)
                return NSModalResponseCancel;
            panel->setChosenURLs(NSArray::arrayWithObject(url(*path)));
            return NSModalResponseOK;
        });
    }

    // As a fixture member it outlives TearDown, so it is still in place while the remaining
    // documents are closed.
    ScopedHeadlessPanels panels;
    std::string folder;
};

// Collects the delegate callbacks by name.
class SaveDelegate : public NSObject {
    NS_DECLARE_CLASS(SaveDelegate, NSObject)
public:
    // One entry per callback in order of arrival, so comparing the whole vector checks both the
    // outcomes and that no callback was missed or doubled.
    std::vector<bool> results;
    NSDocument* lastDocument = nullptr;
    // Takes the first two of the selector's three arguments; the tests pass a null context.
    void documentDidSave(NSDocument* document, NSNumber* didSave)
    {
        lastDocument = document;
        results.push_back(didSave->boolValue());
    }
};

// The selector text here must match the one given to sel_registerName in the tests letter for
// letter, or the save would not find this method.
NS_DEFINE_CLASS(SaveDelegate, NSObject, NS_METHOD(SaveDelegate, "document:didSave:contextInfo:", documentDidSave))

TEST_F(NSDocumentTest, ChangeCountMarksTheDocumentAndItsWindow)
{
    TextDocument* document = openUntitled();
    ASSERT_TRUE(document);
    // The inner reference to the window ends with this statement; from then on the window lives
    // through the controller.
    auto controller = CFRef<NSWindowController*>::adopt(
        new NSWindowController(CFRef<NSWindow*>::adopt(AppKitTest::makeWindow(NSMakeRect(0, 0, 200, 100))).get()));
    document->addWindowController(controller);
    EXPECT_EQ(controller->document(), document);
    EXPECT_STREQ(controller->window()->title()->UTF8String(), "Untitled");

    struct Step {
        NSDocumentChangeType change;
        bool edited;
    };
    // The steps build on each other, so their order matters. Two changes need two undos: the count
    // goes 1, 2, 1, 0 and only the fourth step reads as unedited. A redo makes it edited again, an
    // autosave leaves it so, and both clearing and reading other contents bring it back to
    // unedited.
    const Step steps[] = {{NSChangeDone, true},     {NSChangeDone, true},   {NSChangeUndone, true},
                          {NSChangeUndone, false},  {NSChangeRedone, true}, {NSChangeAutosaved, true},
                          {NSChangeCleared, false}, {NSChangeDone, true},   {NSChangeReadOtherContents, false}};
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        document->updateChangeCount(step.change);
        EXPECT_EQ(bool(document->isDocumentEdited()), step.edited);
        EXPECT_EQ(bool(controller->window()->isDocumentEdited()), step.edited);
    }
    // The table ends unedited, so the document is marked once more before looking at the Qt side.
    document->updateChangeCount(NSChangeDone);
    auto* widget = dynamic_cast<QWidget*>(controller->window()->backingWidget());
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isWindowModified());
    // Qt keeps the "[*]" placeholder in the title it returns and draws an asterisk there only
    // while the window is marked modified.
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Untitled[*]"));
}

TEST_F(NSDocumentTest, UntitledDocumentsAreNumbered)
{
    TextDocument* first = openUntitled();
    TextDocument* second = openUntitled();
    EXPECT_STREQ(first->displayName()->UTF8String(), "Untitled");
    EXPECT_STREQ(second->displayName()->UTF8String(), "Untitled 2");
    second->setDisplayName("Imported"_ns);
    EXPECT_STREQ(second->displayName()->UTF8String(), "Imported");
    first->close();
    // Exactly one is left only if the list was empty when the test began.
    EXPECT_EQ(NSDocumentController::sharedDocumentController()->documents()->count(), 1u);
}

TEST_F(NSDocumentTest, FirstSaveAsksForAPlaceAndTellsTheDelegate)
{
    TextDocument* document = openUntitled();
    document->text = "first";
    document->updateChangeCount(NSChangeDone);
    auto delegate = CFRef<SaveDelegate*>::adopt(new SaveDelegate);
    const SEL didSave = sel_registerName("document:didSave:contextInfo:");

    // A cancelled panel still has to report to the delegate, with NO, and must leave the document
    // edited and without a file.
    answerSavePanel(std::nullopt);
    document->saveDocumentWithDelegate(delegate, didSave, nullptr);
    EXPECT_EQ(delegate->results, (std::vector<bool>{false}));
    EXPECT_FALSE(document->fileURL());
    EXPECT_TRUE(document->isDocumentEdited());

    // The panel proposes the name with the type's extension.
    std::string proposed;
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        proposed = panel->nameFieldStringValue()->UTF8String();
        panel->setChosenURLs(NSArray::arrayWithObject(url(folder + "/note")));
        return NSModalResponseOK;
    });
    document->saveDocumentWithDelegate(delegate, didSave, nullptr);
    // The name field holds the plain display name. The extension appears in the resulting URL:
    // "/note" is chosen and "/note.txt" is written.
    EXPECT_EQ(proposed, "Untitled");
    // The results add up over both saves: false from the cancelled one, true from this one.
    EXPECT_EQ(delegate->results, (std::vector<bool>{false, true}));
    EXPECT_EQ(delegate->lastDocument, document);
    ASSERT_TRUE(document->fileURL());
    EXPECT_EQ(std::string(document->fileURL()->path()->UTF8String()), folder + "/note.txt");
    EXPECT_EQ(TestEnvironment::readFile(folder + "/note.txt"), "first");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_STREQ(document->displayName()->UTF8String(), "note.txt");

    // Later saves go to the same file without a panel.
    const size_t panelsShown = panels->panels().size();
    document->text = "second";
    document->updateChangeCount(NSChangeDone);
    document->saveDocumentWithDelegate(delegate, didSave, nullptr);
    // An unchanged number of panels shows that the known file was used without asking.
    EXPECT_EQ(panels->panels().size(), panelsShown);
    EXPECT_EQ(TestEnvironment::readFile(folder + "/note.txt"), "second");

    // Save as moves the document to the new file; the old one stays.
    answerSavePanel(folder + "/copy.txt");
    document->text = "third";
    // The text was replaced without marking the document changed, and "third" is still expected in
    // the copy: this save does not depend on the edited state. No delegate is passed, so its
    // results stay as they were.
    document->saveDocumentAs(nullptr);
    EXPECT_EQ(std::string(document->fileURL()->path()->UTF8String()), folder + "/copy.txt");
    EXPECT_EQ(TestEnvironment::readFile(folder + "/copy.txt"), "third");
    EXPECT_EQ(TestEnvironment::readFile(folder + "/note.txt"), "second");
}

TEST_F(NSDocumentTest, FailedSaveKeepsTheDocumentEditedAndTheFileAsItWas)
{
    // This file is the target of the first case and must survive it; it is checked after the
    // second case as well.
    TestEnvironment::writeFile(folder + "/kept.txt", "on disk");
    TestEnvironment::writeFile(folder + "/plain", "a file, not a folder");
    struct Case {
        const char* name;
        std::string path;
        bool failWriting;
    };
    // The first case fails while producing the data, the second only when the path is used, since
    // "plain" cannot contain a file. Both must end the same way for the user, the delegate and the
    // document.
    const Case cases[] = {
        {"the contents cannot be made", folder + "/kept.txt", true},
        // Permissions do not stop root, a file in the way of a folder does.
        {"the folder is a plain file", folder + "/plain/kept.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextDocument* document = openUntitled();
        document->text = "edited";
        document->failWriting = c.failWriting;
        document->updateChangeCount(NSChangeDone);
        auto delegate = CFRef<SaveDelegate*>::adopt(new SaveDelegate);
        std::string shownMessage;
        // The failure is told twice, by this alert to the user and by the callback to the
        // delegate, and both are checked.
        panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
            shownMessage = alert->messageText()->UTF8String();
            return NSAlertFirstButtonReturn;
        });
        answerSavePanel(c.path);
        document->saveDocumentWithDelegate(delegate, sel_registerName("document:didSave:contextInfo:"), nullptr);
        EXPECT_EQ(delegate->results, (std::vector<bool>{false}));
        // The message names the document, not the chosen file, because a failed save gives it
        // neither a URL nor a new name.
        EXPECT_EQ(shownMessage, "The document \u201CUntitled\u201D could not be saved.");
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_FALSE(document->fileURL());
        EXPECT_EQ(TestEnvironment::readFile(folder + "/kept.txt"), "on disk");
        // Closing also frees the plain name. With this document still open, the next case would
        // get "Untitled 2" and the expected message would not match.
        document->close();
    }
    // No scratch folder is left behind.
    DIR* listing = opendir(folder.c_str());
    std::vector<std::string> names;
    // Skips names with a leading dot, among them "." and "..", but still collects hidden ones
    // containing ".saving", so a leftover scratch entry would raise the count.
    while (dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.' || std::string(entry->d_name).find(".saving") != std::string::npos)
            names.push_back(entry->d_name);
    closedir(listing);
    // The two expected entries are kept.txt and plain, both written by the test itself.
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(NSDocumentTest, RevertReadsTheFileAgainWhenTheUserAgrees)
{
    TestEnvironment::writeFile(folder + "/saved.txt", "saved");
    TextDocument* document = nullptr;
    // The callback has run by the time the call returns, as the assertion right after relies on it
    // having set the pointer.
    NSDocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
        url(folder + "/saved.txt"), NO,
        [&](NSDocument* opened, BOOL, NSError*) { document = static_cast<TextDocument*>(opened); });
    ASSERT_TRUE(document);
    EXPECT_EQ(document->text, "saved");
    document->text = "changed";
    document->updateChangeCount(NSChangeDone);

    std::vector<std::string> asked;
    // The responder captures this variable by reference, so assigning a new value later changes
    // the reply without installing another responder. The second button cancels.
    NSModalResponse answer = NSAlertSecondButtonReturn;
    panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
        asked.push_back(alert->messageText()->UTF8String());
        return answer;
    });
    document->revertDocumentToSaved(nullptr);
    EXPECT_EQ(document->text, "changed") << "cancelled";
    EXPECT_TRUE(document->isDocumentEdited());

    answer = NSAlertFirstButtonReturn;
    document->revertDocumentToSaved(nullptr);
    EXPECT_EQ(document->text, "saved");
    EXPECT_FALSE(document->isDocumentEdited());
    // The size is asserted before indexing, and it shows that both attempts asked, including the
    // cancelled one.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0],
              "Do you want to revert to the most recently saved version of the document \u201Csaved.txt\u201D?");
}

TEST_F(NSDocumentTest, ClosingAnEditedWindowAsksFirst)
{
    struct Case {
        const char* name;
        NSModalResponse answer;
        std::optional<std::string> savePanel;
        bool closed;
        bool written;
    };
    // Button codes follow the order checked below: Save is first, Cancel second, Don't Save third.
    // Cancelling the save panel counts as cancelling the close, so the third case leaves the
    // window open and writes nothing.
    const Case cases[] = {
        {"cancel", NSAlertSecondButtonReturn, std::nullopt, false, false},
        {"don't save", NSAlertThirdButtonReturn, std::nullopt, true, false},
        {"save, then cancel the panel", NSAlertFirstButtonReturn, std::nullopt, false, false},
        {"save", NSAlertFirstButtonReturn, std::string("closing.txt"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file an earlier run of the loop may have written, so its presence afterwards
        // speaks for this case alone.
        unlink((folder + "/closing.txt").c_str());
        TextDocument* document = openUntitled();
        document->text = "unsaved";
        auto window = CFRef<NSWindow*>::adopt(AppKitTest::makeWindow(NSMakeRect(0, 0, 200, 100)));
        auto controller = CFRef<NSWindowController*>::adopt(new NSWindowController(window.get()));
        document->addWindowController(controller);
        // The window has to be showing beforehand, since its visibility after the close request is
        // what tells whether it closed.
        document->showWindows();
        document->updateChangeCount(NSChangeDone);

        std::vector<NSWindow*> sheetsOn;
        std::vector<std::string> buttons;
        panels->setAlertResponder([&](NSAlert* alert) -> std::optional<NSModalResponse> {
            for (id title : *alert->buttonTitles())
                buttons.push_back(static_cast<NSString*>(title)->UTF8String());
            return c.answer;
        });
        answerSavePanel(c.savePanel ? std::optional<std::string>(folder + "/" + *c.savePanel) : std::nullopt);
        window->performClose(nullptr);
        // The save cases show a save panel after the question, so there can be two entries; only
        // the first one is the question.
        for (const auto& shown : panels->shown())
            sheetsOn.push_back(shown.sheetOn.get());

        EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Don\u2019t Save"}));
        ASSERT_FALSE(sheetsOn.empty());
        EXPECT_EQ(sheetsOn.front(), window.get()) << "the question is a sheet on the document's window";
        EXPECT_EQ(!window->isVisible(), c.closed);
        EXPECT_EQ(NSDocumentController::sharedDocumentController()->documents()->containsObject(document), !c.closed);
        EXPECT_EQ(access((folder + "/closing.txt").c_str(), F_OK) == 0, c.written);
        // A closed document has let go of its window controller. One that stayed open is closed by
        // hand, so that the next case does not start with it in the list.
        if (c.closed)
            EXPECT_FALSE(controller->document());
        else
            document->close();
        // Clears the record of shown panels; otherwise the front entry in the next case would
        // still refer to this case's window.
        panels->reset();
    }
}

TEST_F(NSDocumentTest, ClosingAnUneditedDocumentAsksNothing)
{
    TextDocument* document = openUntitled();
    auto window = CFRef<NSWindow*>::adopt(AppKitTest::makeWindow(NSMakeRect(0, 0, 200, 100)));
    auto controller = CFRef<NSWindowController*>::adopt(new NSWindowController(window.get()));
    document->addWindowController(controller);
    document->showWindows();
    window->performClose(nullptr);
    // No responder is installed, and the empty record proves that neither an alert nor a panel
    // came up.
    EXPECT_TRUE(panels->shown().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(NSDocumentController::sharedDocumentController()->documents()->count(), 0u);
}

TEST_F(NSDocumentTest, OpeningTheSameFileTwiceGivesTheOpenDocument)
{
    TestEnvironment::writeFile(folder + "/once.txt", "once");
    auto* controller = NSDocumentController::sharedDocumentController();
    NSDocument* first = nullptr;
    // Starts as YES so that the check after the first open passes only if the callback really
    // reported NO.
    BOOL wasOpen = YES;
    controller->openDocumentWithContentsOfURL(url(folder + "/once.txt"), NO, [&](NSDocument* d, BOOL open, NSError*) {
        first = d;
        wasOpen = open;
    });
    ASSERT_TRUE(first);
    EXPECT_FALSE(wasOpen);
    NSDocument* second = nullptr;
    // The extra "/./" spells the same file differently, so comparing the raw path strings would
    // not be enough to find the open document.
    controller->openDocumentWithContentsOfURL(url(folder + "/./once.txt"), NO, [&](NSDocument* d, BOOL open, NSError*) {
        second = d;
        wasOpen = open;
    });
    EXPECT_EQ(second, first);
    EXPECT_TRUE(wasOpen);
    // Still one read: the second open returned the existing object without loading the file again.
    EXPECT_EQ(static_cast<TextDocument*>(first)->reads, 1);
    EXPECT_EQ(controller->documentForURL(url(folder + "/once.txt")), first);

    NSError* failure = nullptr;
    // Starts as a valid document, so the later check for null proves that the callback ran and
    // passed none.
    NSDocument* missing = first;
    controller->openDocumentWithContentsOfURL(url(folder + "/missing.txt"), NO,
                                              [&](NSDocument* d, BOOL, NSError* error) {
                                                  missing = d;
                                                  failure = error;
                                              });
    EXPECT_FALSE(missing);
    EXPECT_TRUE(failure);
    // A failed open must not leave a half-made document in the list.
    EXPECT_EQ(controller->documents()->count(), 1u);
}

// A folder document: a file per entry of its map.
class FolderDocument : public NSDocument {
public:
    std::vector<std::pair<std::string, std::string>> files;
    // Supplies the contents as a file wrapper rather than as data, which lets the document be
    // saved as a folder.
    NSFileWrapper* fileWrapperOfType(const NSString*, NSError**) override
    {
        // Starts from a directory without children; the init call returns an owned object, hence
        // the autorelease.
        auto* folder = NSAutorelease(NSFileWrapper::initDirectoryWithFileWrappers(nullptr));
        for (const auto& [name, text] : files)
            folder->addRegularFileWithContents(NSData::dataWithBytes(text.data(), text.size()), ns(name));
        return folder;
    }
};

TEST_F(NSDocumentTest, SafeSaveReplacesAFolderAsAWhole)
{
    const std::string real = folder + "/Real.pendrel";
    mkdir(real.c_str(), 0755);
    TestEnvironment::writeFile(real + "/stale.txt", "old");
    TestEnvironment::writeFile(real + "/kept.txt", "old");
    // Saved through a link, the folder it leads to is replaced; the link stays.
    symlink(real.c_str(), (folder + "/Link.pendrel").c_str());

    // Created directly and not through the controller, so this reference owns it and TearDown has
    // nothing to close.
    auto document = CFRef<FolderDocument*>::adopt(new FolderDocument);
    document->files = {{"kept.txt", "new"}, {"added.txt", "added"}};
    NSError* error = nullptr;
    ASSERT_TRUE(document->writeSafelyToURL(url(folder + "/Link.pendrel"), "folder"_ns, NSSaveOperation, &error));
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report the folder even if the link
    // were intact.
    ASSERT_EQ(lstat((folder + "/Link.pendrel").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(TestEnvironment::readFile(real + "/kept.txt"), "new");
    EXPECT_EQ(TestEnvironment::readFile(real + "/added.txt"), "added");
    // The stale file must be gone: the new folder takes the place of the old one and is not merged
    // into it.
    EXPECT_NE(access((real + "/stale.txt").c_str(), F_OK), 0);
}

}   // namespace

// A menu item with no target (Save, Revert of the main menu) reaches the
// document of the window whose chain it walks: the window controller passes
// it on, as on the platform.
TEST_F(NSDocumentTest, ActionsWithoutATargetReachTheWindowsDocument)
{
    TextDocument* document = openUntitled();
    ASSERT_TRUE(document);
    auto window = CFRef<NSWindow*>::adopt(AppKitTest::makeWindow(NSMakeRect(0, 0, 200, 100)));
    auto controller = CFRef<NSWindowController*>::adopt(new NSWindowController(window.get()));
    document->addWindowController(controller);
    // The search starts from the content view, as it would for a view with the focus, and climbs
    // through the window to its controller.
    NSView* content = window->contentView();
    ASSERT_TRUE(content);
    for (const char* action : {"saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(NSApp->targetForAction(sel_registerName(action), content), static_cast<id>(document));
    }
    // What the window itself answers stays the window's.
    EXPECT_EQ(NSApp->targetForAction(sel_registerName("performClose:"), content), static_cast<id>(window.get()));
    // Without the window controller the chain no longer leads to the document, and the null result
    // shows that nothing else along it answers the save action.
    document->removeWindowController(controller);
    EXPECT_EQ(NSApp->targetForAction(sel_registerName("saveDocument:"), content), nullptr);
}
