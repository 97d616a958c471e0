/*
 * Checks open and save panels at two levels. The NSSavePanelTest cases need no dialog: they ask
 * the panel directly, or let a scripted responder give the answer. The NSSavePanelDialogTest cases
 * run the real QFileDialog: a callback is queued first, runModal then blocks, and the callback
 * inspects the dialog, types a name and accepts or rejects it from inside that call. What the
 * callback saw is kept in locals and compared afterwards. Tests that need files build their own
 * folder in the temporary directory, and two of them put a local delegate on the panel.
 */
#include "Platform/AppKit/NSSavePanel.h"

#include "AppKitTestSupport.h"
#include "DialogTestSupport.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/Foundation/NSFileManager.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

QFileDialog* openDialog()
{
    return DialogTest::openDialog<QFileDialog>();
}

// Has to be called before runModal, which does not return until the dialog is answered; act then
// runs from inside it and must close the dialog.
void whenShown(std::function<void(QFileDialog*)> act)
{
    DialogTest::whenShown<QFileDialog>(std::move(act));
}

// The names the dialog lists in its folder, once the folder has been read.
QStringList listed(QFileDialog* dialog)
{
    // The view is looked up by the object name Qt gives it inside QFileDialog. Without it the
    // result is an empty list, which fails the caller's comparison.
    auto* list = dialog->findChild<QListView*>("listView");
    QStringList names;
    if (!list)
        return names;
    AppKitTest::runUntil(
        [&] {
            // The folder is read in the background, so the rows are polled. Each pass starts
            // afresh; without the clear, two passes over two rows would count as four names and
            // end the wait too early.
            names.clear();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                names << list->model()->index(row, 0, root).data().toString();
            // Three is what makeFolder leaves visible under a txt filter and a Fence:
            // a.pendrel.txt, notes.txt and sub.
            return names.size() >= 3;
        },
        10);
    names.sort();
    return names;
}

// A panel delegate with two separate rules: paths containing "secret" are not enabled in the list,
// and a choice is valid only below the given root. It also counts validations, so a test can tell
// that the panel asked exactly once.
class Fence : public NSObject, public NSOpenSavePanelDelegate {
public:
    explicit Fence(std::string root) : m_root(std::move(root)) {}
    BOOL panelShouldEnableURL(NSSavePanel*, NSURL* url) override
    {
        return std::string(url->path()->UTF8String()).find("secret") == std::string::npos;
    }
    BOOL panelValidateURL(NSSavePanel*, NSURL* url, NSError**) override
    {
        ++validations;
        // rfind with position 0 can match only at the start, which makes this a prefix test: with
        // root /nowhere, a file in the temporary folder is refused.
        return std::string(url->path()->UTF8String()).rfind(m_root, 0) == 0;
    }
    int validations = 0;

private:
    std::string m_root;
};

std::string makeFolder(const std::string& name)
{
    const std::string folder = QDir::temp().filePath(QString::fromStdString(name)).toStdString();
    // mkpath makes missing parents too, so this one call creates both the folder and sub, and it
    // succeeds when they exist from an earlier run.
    QDir().mkpath(QString::fromStdString(folder + "/sub"));
    // One file per case: a name with two dots whose last extension is txt, a plain txt, another
    // type, and a txt that Fence hides.
    for (const char* file : {"a.pendrel.txt", "notes.txt", "picture.png", "secret.txt"}) {
        QFile out(QString::fromStdString(folder + "/" + file));
        out.open(QIODevice::WriteOnly);
        out.write("x");
    }
    return folder;
}

}   // namespace

TEST(NSSavePanelTest, AllowedTypesAreExtensionsOrTypeIdentifiers)
{
    NSSavePanel* panel = NSSavePanel::savePanel();
    EXPECT_TRUE(panel->allowsPath("/tmp/anything.xyz"_ns)) << "any type without allowed types";
    EXPECT_EQ(panel->preferredExtension(), nullptr);
    struct Case {
        const char* path;
        bool allowed;
    };
    panel->setAllowedFileTypes(NSArray::arrayWithObjects({"pendspace"_ns, "public.image"_ns}));
    // Extensions match without regard to case, and public.image takes in png and jpeg. The last
    // path is a file merely called pendspace: with no dot it has no extension, so it is refused.
    for (const Case& c : {Case{"/a/Desk.pendspace", true}, Case{"/a/DESK.PENDSPACE", true}, Case{"/a/photo.png", true},
                          Case{"/a/photo.jpeg", true}, Case{"/a/notes.txt", false}, Case{"/a/pendspace", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(panel->allowsPath(NSString::stringWithUTF8String(c.path)), c.allowed);
    }
    EXPECT_STREQ(panel->preferredExtension()->UTF8String(), "pendspace");
}

TEST(NSSavePanelTest, TheAnswerGivesTheChosenURLs)
{
    ScopedHeadlessPanels panels;
    NSSavePanel* save = NSSavePanel::savePanel();
    save->setAllowedFileTypes(NSArray::arrayWithObject("pendrelconfig"_ns));
    save->setNameFieldStringValue("Clock"_ns);
    // The responder plays the user: it stores the choice in the panel, and its return value
    // becomes the result of runModal. The name is given without an extension so that the panel has
    // to add the allowed one.
    panels->setPanelResponder([](NSSavePanel* panel) {
        panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath("/home/u/Clock"_ns)));
        return NSModalResponseOK;
    });
    EXPECT_EQ(save->runModal(), NSModalResponseOK);
    EXPECT_STREQ(save->URL()->path()->UTF8String(), "/home/u/Clock.pendrelconfig") << "the extension is added";

    NSOpenPanel* open = NSOpenPanel::openPanel();
    open->setAllowsMultipleSelection(YES);
    panels->setPanelResponder([](NSSavePanel* panel) {
        panel->setChosenURLs(NSArray::arrayWithObjects(
            {NSURL::fileURLWithPath("/a/one.pendrel"_ns), NSURL::fileURLWithPath("/a/two.pendrel"_ns)}));
        return NSModalResponseOK;
    });
    EXPECT_EQ(open->runModal(), NSModalResponseOK);
    ASSERT_EQ(open->URLs()->count(), 2u);
    EXPECT_STREQ(static_cast<NSURL*>(open->URLs()->objectAtIndex(1))->path()->UTF8String(), "/a/two.pendrel");
    EXPECT_STREQ(open->URL()->path()->UTF8String(), "/a/one.pendrel");

    // A URL is set although the answer is Cancel, and the run before chose two; the empty list
    // below shows that none of them survives.
    panels->setPanelResponder([](NSSavePanel* panel) {
        panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath("/a/three.pendrel"_ns)));
        return NSModalResponseCancel;
    });
    EXPECT_EQ(open->runModal(), NSModalResponseCancel);
    EXPECT_EQ(open->URLs()->count(), 0u) << "a cancelled panel chose nothing";

    // As a sheet: the handler gets the answer later.
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 300, 200));
    // No value means no answer yet: the sheet stays pending until answerPending supplies one. The
    // -1 below is neither OK nor Cancel, so it shows that the handler has not run.
    panels->setPanelResponder([](NSSavePanel*) { return std::nullopt; });
    NSModalResponse answered = -1;
    open->beginSheetModalForWindow(window, [&](NSModalResponse code) { answered = code; });
    EXPECT_EQ(answered, -1);
    EXPECT_TRUE(panels->answerPending(NSModalResponseCancel));
    EXPECT_EQ(answered, NSModalResponseCancel);
    window->release();
}

TEST(NSSavePanelDialogTest, ShowsWhatThePanelAllowsAndAsksTheDelegate)
{
    const std::string folder = makeFolder("panel-files");
    Fence fence(folder);
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setTitle("Add Files"_ns);
    panel->setPrompt("Add"_ns);
    panel->setMessage("Choose the files to add."_ns);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("txt"_ns));
    panel->setDirectoryURL(NSURL::fileURLWithPath(ns(folder)));
    panel->setDelegate(&fence);
    QStringList names;
    whenShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Add Files");
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder);
        names = listed(dialog);
        // As the user types it: the list's own selection may still move
        // while the folder's entries come in.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText("notes.txt");
        else
            dialog->selectFile(QString::fromStdString(folder + "/notes.txt"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        // Within one thread the call is direct, so isVisible right after it tells whether the
        // dialog took the choice.
        QMetaObject::invokeMethod(dialog, "accept");
        // Fail rather than wait for ever when the choice was not taken.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take the choice";
            dialog->reject();
        }
    });
    EXPECT_EQ(panel->runModal(), NSModalResponseOK);
    // The fence is a local object, so the panel must let go of it before the test returns.
    panel->setDelegate(nullptr);
    EXPECT_EQ(names, (QStringList{"a.pendrel.txt", "notes.txt", "sub"}))
        << "the picture is not of an allowed type, the delegate hides the secret";
    ASSERT_EQ(panel->URLs()->count(), 1u);
    EXPECT_EQ(std::string(panel->URL()->path()->UTF8String()), folder + "/notes.txt");
    EXPECT_EQ(fence.validations, 1);
}

// The filter box names what the panel takes, one filter per allowed type
// and first one for all of them; without types it takes any file.
TEST(NSSavePanelDialogTest, TheFilterBoxNamesTheAllowedTypes)
{
    struct Case {
        std::vector<const char*> types;
        bool save;
        QStringList filters;
    };
    // A single type gives one filter; two types give three, the combined one first and then one
    // for each. A type identifier lists its extensions together in one filter.
    const Case cases[] = {
        {{"pendrel"}, true, {"Widget (*.pendrel)"}},
        {{"pendspace"}, false, {"Workspace (*.pendspace)"}},
        {{"pendrelconfig", "glet"},
         false,
         {"Widget Settings, Glet Widget (*.pendrelconfig *.glet)", "Widget Settings (*.pendrelconfig)",
          "Glet Widget (*.glet)"}},
        {{"public.source-code"}, false, {"Source Code (*.sh *.command *.py *.pl *.pm *.rb *.js *.c *.applescript)"}},
        {{"xyz"}, false, {"XYZ File (*.xyz)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters.front().toStdString());
        NSSavePanel* panel = c.save ? NSSavePanel::savePanel() : NSOpenPanel::openPanel();
        auto* types = NSMutableArray::array();
        for (const char* type : c.types)
            types->addObject(NSString::stringWithUTF8String(type));
        panel->setAllowedFileTypes(types);
        QStringList shown;
        QString selected;
        whenShown([&](QFileDialog* dialog) {
            shown = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->reject();
        });
        EXPECT_EQ(panel->runModal(), NSModalResponseCancel);
        EXPECT_EQ(shown.join(" | ").toStdString(), c.filters.join(" | ").toStdString());
        EXPECT_EQ(selected.toStdString(), c.filters.front().toStdString()) << "the first is in force";
    }
    QStringList plain;
    whenShown([&](QFileDialog* dialog) {
        plain = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_EQ(NSOpenPanel::openPanel()->runModal(), NSModalResponseCancel);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_TRUE(plain.front().endsWith("(*)")) << plain.front().toStdString();
    // Deferred deletes normally wait for an event loop; sending them here destroys finished
    // dialogs before a later test looks for an open one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(NSSavePanelDialogTest, AFolderCanBeChosenWhereFilesAndFoldersAre)
{
    const std::string folder = makeFolder("panel-both");
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseDirectories(YES);
    panel->setDirectoryURL(NSURL::fileURLWithPath(ns(folder)));
    whenShown([&](QFileDialog* dialog) {
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText("sub");
        else
            dialog->selectFile(QString::fromStdString(folder + "/sub"));
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take the folder";
            dialog->reject();
        }
    });
    EXPECT_EQ(panel->runModal(), NSModalResponseOK);
    ASSERT_NE(panel->URL(), nullptr);
    EXPECT_EQ(std::string(panel->URL()->path()->UTF8String()), folder + "/sub");

    NSOpenPanel* folders = NSOpenPanel::openPanel();
    folders->setCanChooseFiles(NO);
    folders->setCanChooseDirectories(YES);
    whenShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        dialog->reject();
    });
    EXPECT_EQ(folders->runModal(), NSModalResponseCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST(NSSavePanelDialogTest, ABundleOfAnAllowedTypeIsChosenLikeAFile)
{
    const std::string folder = makeFolder("panel-packages");
    QDir().mkpath(QString::fromStdString(folder + "/Clock.pendrel"));
    // Returns OK only if the dialog took the name. When the dialog enters the folder instead, it
    // stays visible and the callback rejects it, so Cancel here means the folder was opened rather
    // than chosen.
    auto choose = [&](NSOpenPanel* panel, const char* name) {
        panel->setDirectoryURL(NSURL::fileURLWithPath(ns(folder)));
        panel->setAllowedFileTypes(NSArray::arrayWithObject("pendrel"_ns));
        whenShown([&](QFileDialog* dialog) {
            if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
                field->setText(name);
            else
                dialog->selectFile(QString::fromStdString(folder + "/" + name));
            QMetaObject::invokeMethod(dialog, "accept");
            if (dialog->isVisible())
                dialog->reject();
        });
        return panel->runModal();
    };

    NSOpenPanel* panel = NSOpenPanel::openPanel();
    ASSERT_EQ(choose(panel, "Clock.pendrel"), NSModalResponseOK);
    ASSERT_NE(panel->URL(), nullptr);
    EXPECT_EQ(std::string(panel->URL()->path()->UTF8String()), folder + "/Clock.pendrel");

    // A folder of another type is entered, and so is a bundle where
    // packages are folders.
    EXPECT_EQ(choose(NSOpenPanel::openPanel(), "sub"), NSModalResponseCancel);
    NSOpenPanel* browsing = NSOpenPanel::openPanel();
    // The same bundle that was chosen above now counts as a plain folder, so accepting it enters
    // it.
    browsing->setTreatsFilePackagesAsDirectories(YES);
    EXPECT_EQ(choose(browsing, "Clock.pendrel"), NSModalResponseCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST(NSSavePanelDialogTest, ASavePanelProposesItsNameAndRefusesWhatTheDelegateRefuses)
{
    const std::string folder = makeFolder("panel-save");
    // No path in the temporary folder starts with this root, so the proposed file is refused.
    Fence fence("/nowhere");
    NSSavePanel* panel = NSSavePanel::savePanel();
    panel->setNameFieldStringValue("Untitled.pendspace"_ns);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendspace"_ns));
    panel->setDirectoryURL(NSURL::fileURLWithPath(ns(folder)));
    panel->setCanCreateDirectories(NO);
    panel->setDelegate(&fence);
    bool refused = false;
    whenShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog->defaultSuffix(), "pendspace");
        ASSERT_EQ(dialog->selectedFiles().size(), 1);
        EXPECT_TRUE(dialog->selectedFiles().front().endsWith("Untitled.pendspace"));
        QMetaObject::invokeMethod(dialog, "accept");
        // Read before reject, which hides the dialog whatever the delegate said.
        refused = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_EQ(panel->runModal(), NSModalResponseCancel);
    panel->setDelegate(nullptr);
    EXPECT_TRUE(refused) << "the delegate's validation keeps the panel open";
    EXPECT_EQ(panel->URL(), nullptr);
}
