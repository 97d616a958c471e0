/*
 * Carries a document through reading, saving, reverting and closing, and keeps its window
 * controllers informed of its name and edited state. Reading goes from URL to file wrapper to
 * data, and writing comes back from data to wrapper to URL, with the innermost steps left to a
 * subclass. Saves pass through writeSafelyToURL, which writes into a scratch folder and then swaps
 * the result into place. Questions to the user are sheets that answer later through a completion,
 * so their closures retain the document; the delegate forms are wrapped into such completions.
 */
#include "Platform/AppKit/NSDocument.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSFileWrapper.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

NS_DEFINE_CLASS(NSDocument, NSObject, NS_METHOD(NSDocument, "saveDocument:", saveDocument),
                NS_METHOD(NSDocument, "saveDocumentAs:", saveDocumentAs),
                NS_METHOD(NSDocument, "revertDocumentToSaved:", revertDocumentToSaved))

namespace {

void setCocoaError(NSError** error, NSInteger code)
{
    // Callers may pass null when they do not want the error.
    if (error)
        *error = NSError::errorWithDomain(NSCocoaErrorDomain, code, nullptr);
}

// The delegate callbacks of the platform take the document, a flag and a
// context; ours take the first two.
void tellDelegate(id delegate, SEL selector, NSDocument* document, BOOL flag)
{
    // Both are needed: without a delegate or a selector the outcome is reported to no one.
    if (delegate && selector)
        delegate->performSelector(selector, document, NSNumber::numberWithBool(flag));
}

std::function<void(BOOL)> delegateCompletion(NSDocument* document, id delegate, SEL selector)
{
    // The answer can come long after the call returns, so the closure retains the document and the
    // delegate until it is itself destroyed.
    auto kept = CFRef<NSDocument*>::retain(document);
    auto told = CFRef<NSObject*>::retain(delegate);
    return [kept, told, selector](BOOL flag) { tellDelegate(told.get(), selector, kept.get(), flag); };
}

void removeScratch(const std::string& folder)
{
    NSFileManager::defaultManager()->removeItemAtPath(NSString::stringWithUTF8String(folder.c_str()), nullptr);
}

// Puts `written` in the place of `target`, which may not exist yet; what was
// at `target` ends up at `written` (or inside `scratch`).
int exchange(const std::string& written, const std::string& target, const std::string& scratch)
{
    // lstat does not follow links, so a link that leads nowhere still counts as something to
    // exchange. With nothing at the target, one rename is enough.
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0)
        return ::rename(written.c_str(), target.c_str()) == 0 ? 0 : errno;
    // Swaps the two names in one step, so a reader of the target finds either the old or the new
    // version, never a gap. It works for folders as well as files.
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    // Just these two codes lead to the fallback below; any other failure, such as a lack of
    // permission, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exchange: the old one aside, the new one in,
    // the old one back when that fails.
    const std::string aside = scratch + "/.previous";
    if (::rename(target.c_str(), aside.c_str()) != 0)
        return errno;
    if (::rename(written.c_str(), target.c_str()) != 0) {
        // Saved before the old file is put back, because that rename may overwrite errno.
        const int failure = errno;
        ::rename(aside.c_str(), target.c_str());
        return failure;
    }
    return 0;
}

NSString* quoted(NSString* name)
{
    return NSString::stringWithFormat("\u201C%@\u201D", name ? name : NSString::string());
}

}   // namespace

NSDocument::NSDocument() : m_windowControllers(new NSMutableArray) {}

NSDocument::~NSDocument()
{
    // A controller can outlive the document, so its pointer back is cleared, but not if it already
    // belongs to another document.
    for (id controller : *m_windowControllers)
        if (auto* windowController = dynamic_cast<NSWindowController*>(controller);
            windowController && windowController->document() == this)
            windowController->setDocument(nullptr);
    NSRelease(m_windowControllers);
    NSRelease(m_fileURL);
    NSRelease(m_fileType);
    NSRelease(m_displayName);
}

// --- Making

BOOL NSDocument::initWithType(const NSString* typeName, NSError**)
{
    setFileType(typeName);
    return YES;
}

BOOL NSDocument::initWithContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    if (!url) {
        setCocoaError(outError, NSFileReadNoSuchFileError);
        return NO;
    }
    // The URL and type are set before reading, so reading code can ask for them. They stay set
    // when the read fails.
    setFileURL(url);
    setFileType(typeName);
    return readFromURL(url, typeName, outError);
}

// --- Reading

BOOL NSDocument::readFromURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    // A failed read leaves the wrapper null and the error filled in by NSFileWrapper; the
    // wrapper's reference is released on return.
    auto wrapper =
        CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initWithURL(url, NSFileWrapperReadingImmediate, outError));
    return wrapper && readFromFileWrapper(wrapper, typeName, outError);
}

BOOL NSDocument::readFromFileWrapper(NSFileWrapper* fileWrapper, const NSString* typeName, NSError** outError)
{
    // A folder stops here with a corrupt-file error, so a document stored as a package has to be
    // read by an override of this method or of readFromURL.
    if (!fileWrapper || !fileWrapper->isRegularFile()) {
        setCocoaError(outError, NSFileReadCorruptFileError);
        return NO;
    }
    return readFromData(fileWrapper->regularFileContents(), typeName, outError);
}

BOOL NSDocument::readFromData(NSData*, const NSString*, NSError** outError)
{
    // The base class knows no format, so it refuses every read. A subclass has to replace this or
    // one of the steps above it.
    setCocoaError(outError, NSFeatureUnsupportedError);
    return NO;
}

// --- Writing

NSFileWrapper* NSDocument::fileWrapperOfType(const NSString* typeName, NSError** outError)
{
    NSData* data = dataOfType(typeName, outError);
    // Null data passes on as a null wrapper, with the error that dataOfType set.
    return data ? NSAutorelease(NSFileWrapper::initRegularFileWithContents(data)) : nullptr;
}

NSData* NSDocument::dataOfType(const NSString*, NSError** outError)
{
    setCocoaError(outError, NSFeatureUnsupportedError);
    return nullptr;
}

BOOL NSDocument::writeToURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    NSFileWrapper* wrapper = fileWrapperOfType(typeName, outError);
    return wrapper && wrapper->writeToURL(url, 0, nullptr, outError);
}

// Writes the whole document into a new scratch folder and then exchanges it with the target, so a
// write that fails midway leaves the existing file untouched. Returns NO with the error set at the
// step that failed.
BOOL NSDocument::writeSafelyToURL(NSURL* url, const NSString* typeName, NSSaveOperationType, NSError** outError)
{
    if (!url || !url->isFileURL() || url->path()->length() == 0) {
        setCocoaError(outError, NSFileWriteInvalidFileNameError);
        return NO;
    }
    // A link at the URL stays a link: what it leads to is replaced.
    std::string target = url->path()->fileSystemRepresentation();
    char resolved[PATH_MAX];
    // Fails for a file that does not exist yet, and the path is then used as given.
    if (::realpath(target.c_str(), resolved))
        target = resolved;
    // A package path may end in a slash, which would leave the name empty. A lone "/" is kept.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    // "/docs/a.txt" gives the parent "/docs" and the name "a.txt"; "/a.txt" gives the parent "/";
    // a bare "a.txt" gives ".".
    const size_t slash = target.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

    // Beside the target, so that the exchange stays on one file system.
    std::string scratch = (parent == "/" ? "" : parent) + "/." + name + ".saving-XXXXXX";
    // mkdtemp replaces the six X characters in the string itself, so from here on scratch holds
    // the real folder name, for example "/docs/.a.txt.saving-" and six characters.
    if (!::mkdtemp(scratch.data())) {
        NSErrorDetail::setFileError(outError, errno, url->path(), true);
        return NO;
    }
    // The file keeps its final name inside the scratch folder, so code that looks at the URL's
    // name or extension sees the same one.
    const std::string written = scratch + "/" + name;
    // A local error shows whether the writer explained its failure; if it did not, the caller gets
    // the unknown-write error.
    NSError* writeError = nullptr;
    if (!writeToURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String(written.c_str())), typeName, &writeError)) {
        removeScratch(scratch);
        if (outError)
            *outError = writeError ? writeError
                                   : NSError::errorWithDomain(NSCocoaErrorDomain, NSFileWriteUnknownError, nullptr);
        return NO;
    }
    if (const int failure = exchange(written, target, scratch)) {
        removeScratch(scratch);
        NSErrorDetail::setFileError(outError, failure, url->path(), true);
        return NO;
    }
    // After an exchange the scratch folder holds the previous version, which is deleted with it.
    removeScratch(scratch);
    return YES;
}

// --- Saving

BOOL NSDocument::saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation, NSError** outError)
{
    // Keeps the document alive to the end, since the write can run a subclass's code.
    auto kept = CFRef<NSDocument*>::retain(this);
    if (!writeSafelyToURL(url, typeName, saveOperation, outError))
        return NO;
    // Other operations, such as saving a copy elsewhere, leave the document's URL, type and change
    // count alone.
    if (saveOperation == NSSaveOperation || saveOperation == NSSaveAsOperation ||
        saveOperation == NSAutosaveInPlaceOperation) {
        // Saving to the same URL skips setFileURL, and with it the title update of each window.
        if (!m_fileURL || !m_fileURL->isEqual(url))
            setFileURL(url);
        setFileType(typeName);
        updateChangeCount(NSChangeCleared);
    }
    return YES;
}

void NSDocument::saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation, id delegate,
                           SEL didSaveSelector, id)
{
    saveToURL(url, typeName, saveOperation, delegateCompletion(this, delegate, didSaveSelector));
}

void NSDocument::saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                           std::function<void(BOOL didSave)> completion)
{
    NSError* error = nullptr;
    if (saveToURL(url, typeName, saveOperation, &error)) {
        if (completion)
            completion(YES);
        return;
    }
    // The completion hears NO when the user has dismissed the alert, not at the moment of failure,
    // so whatever follows does not cover the message.
    presentSaveFailure(error, [completion] {
        if (completion)
            completion(NO);
    });
}

void NSDocument::saveDocument(id)
{
    saveDocumentWithDelegate(std::function<void(BOOL)>());
}

void NSDocument::saveDocumentAs(id)
{
    runModalSavePanelForSaveOperation(NSSaveAsOperation, std::function<void(BOOL)>());
}

void NSDocument::saveDocumentWithDelegate(id delegate, SEL didSaveSelector, id)
{
    saveDocumentWithDelegate(delegateCompletion(this, delegate, didSaveSelector));
}

void NSDocument::saveDocumentWithDelegate(std::function<void(BOOL didSave)> completion)
{
    // A document with no file yet has to ask for a place first; both ways lead to the same
    // saveToURL.
    if (m_fileURL)
        saveToURL(m_fileURL, m_fileType, NSSaveOperation, std::move(completion));
    else
        runModalSavePanelForSaveOperation(NSSaveOperation, std::move(completion));
}

void NSDocument::runModalSavePanelForSaveOperation(NSSaveOperationType saveOperation, id delegate, SEL didSaveSelector,
                                                   id)
{
    runModalSavePanelForSaveOperation(saveOperation, delegateCompletion(this, delegate, didSaveSelector));
}

void NSDocument::runModalSavePanelForSaveOperation(NSSaveOperationType saveOperation,
                                                   std::function<void(BOOL didSave)> completion)
{
    auto panel = CFRef<NSSavePanel*>::adopt(new NSSavePanel);
    panel->setNameFieldStringValue(displayName());
    // With no known extension the panel gets no type restriction.
    if (NSString* extension = fileNameExtensionForType(m_fileType, saveOperation))
        panel->setAllowedFileTypes(NSArray::arrayWithObject(extension));
    // Opens in the folder of the present file: "/docs/a.txt" gives "/docs".
    if (m_fileURL)
        panel->setDirectoryURL(NSURL::fileURLWithPath(m_fileURL->path()->stringByDeletingLastPathComponent()));
    // A refusal counts as not saved, so a close that waits for this save does not go ahead.
    if (!prepareSavePanel(panel)) {
        if (completion)
            completion(NO);
        return;
    }
    auto kept = CFRef<NSDocument*>::retain(this);
    // The closure holds the document and the panel until the sheet has answered. Cancelling, or an
    // answer without a URL, completes with NO.
    panel->beginSheetModalForWindow(
        windowForSheet(), [kept, panel, saveOperation, completion = std::move(completion)](NSModalResponse response) {
            NSURL* url = response == NSModalResponseOK ? panel->URL() : nullptr;
            if (!url) {
                if (completion)
                    completion(NO);
                return;
            }
            NSString* type = kept->fileType();
            // A document that has no type takes one from the chosen URL.
            if (!type)
                type = NSDocumentController::sharedDocumentController()->typeForContentsOfURL(url, nullptr);
            kept->saveToURL(url, type, saveOperation, completion);
        });
}

// --- Reverting

void NSDocument::revertDocumentToSaved(id)
{
    if (!m_fileURL)
        return;
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText(NSString::stringWithFormat(
        "Do you want to revert to the most recently saved version of the document %@?", quoted(displayName())));
    alert->setInformativeText("Your current changes will be lost."_ns);
    // The order matters: the reply is compared with the first button, so Revert has to be added
    // first.
    alert->addButtonWithTitle("Revert"_ns);
    alert->addButtonWithTitle("Cancel"_ns);
    auto kept = CFRef<NSDocument*>::retain(this);
    alert->beginSheetModalForWindow(windowForSheet(), [kept](NSModalResponse response) {
        // The URL is tested again because it may have been cleared while the sheet was up.
        if (response != NSAlertFirstButtonReturn || !kept->fileURL())
            return;
        NSError* error = nullptr;
        if (!kept->revertToContentsOfURL(kept->fileURL(), kept->fileType(), &error) && error)
            kept->presentError(error, kept->windowForSheet(), {});
    });
}

BOOL NSDocument::revertToContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    if (!readFromURL(url, typeName, outError))
        return NO;
    // Only a successful read clears the change count; after a failure the document still counts
    // its changes.
    updateChangeCount(NSChangeCleared);
    return YES;
}

// --- Closing

void NSDocument::canCloseDocumentWithDelegate(id delegate, SEL shouldCloseSelector, id)
{
    canCloseDocumentWithDelegate(delegateCompletion(this, delegate, shouldCloseSelector));
}

void NSDocument::canCloseDocumentWithDelegate(std::function<void(BOOL shouldClose)> completion)
{
    // With nothing to save the completion runs before this method returns, so callers must be
    // ready for an answer at once as well as later.
    if (!isDocumentEdited()) {
        if (completion)
            completion(YES);
        return;
    }
    NSAlert* alert = NSAlert::alert();
    alert->setMessageText(
        NSString::stringWithFormat("Do you want to save the changes made to the document %@?", quoted(displayName())));
    alert->setInformativeText("Your changes will be lost if you don\u2019t save them."_ns);
    // The replies below depend on this order: Save is the first button, Cancel the second, Don't
    // Save the third.
    alert->addButtonWithTitle("Save"_ns);
    alert->addButtonWithTitle("Cancel"_ns);
    alert->addButtonWithTitle("Don\u2019t Save"_ns);
    auto kept = CFRef<NSDocument*>::retain(this);
    alert->beginSheetModalForWindow(windowForSheet(), [kept, completion](NSModalResponse response) {
        if (response == NSAlertFirstButtonReturn) {
            // The result of the save decides: if it fails, or its save panel is cancelled, the
            // document stays open.
            kept->saveDocumentWithDelegate([completion](BOOL didSave) {
                if (completion)
                    completion(didSave);
            });
            return;
        }
        if (completion)
            completion(response == NSAlertThirdButtonReturn);
    });
}

void NSDocument::shouldCloseWindowController(NSWindowController* windowController, id delegate, SEL shouldCloseSelector,
                                             id)
{
    shouldCloseWindowController(windowController, delegateCompletion(this, delegate, shouldCloseSelector));
}

void NSDocument::shouldCloseWindowController(NSWindowController* windowController,
                                             std::function<void(BOOL shouldClose)> completion)
{
    // The user is asked only if this window takes the document with it, either because its
    // controller says so or because it is the last one. The first of two ordinary windows may
    // close at once, and so may a null controller.
    if (windowController && (windowController->shouldCloseDocument() || m_windowControllers->count() <= 1)) {
        canCloseDocumentWithDelegate(std::move(completion));
        return;
    }
    if (completion)
        completion(YES);
}

void NSDocument::close()
{
    // Closing the windows below can lead back here. The flag is never cleared, so a document
    // closes once.
    if (m_closing)
        return;
    m_closing = true;
    // Whoever asked may still hold the pointer until the pool drains.
    NSRetain(this)->autorelease();
    // Works on a copy, because closing and removing controllers change the list during the loops.
    NSArray* controllers = NSArray::arrayWithArray(m_windowControllers);
    for (id controller : *controllers)
        static_cast<NSWindowController*>(controller)->close();
    for (id controller : *controllers)
        removeWindowController(static_cast<NSWindowController*>(controller));
    // Comes last, since the document controller may hold the last lasting reference; the
    // autorelease above keeps this object valid until the pool drains.
    NSDocumentController::sharedDocumentController()->removeDocument(this);
}

// --- The change count

void NSDocument::updateChangeCount(NSDocumentChangeType change)
{
    // Taken before the count changes, so that windows are told only when the edited state flips
    // and not at every keystroke.
    const BOOL wasEdited = isDocumentEdited();
    switch (change) {
    case NSChangeDone:
    case NSChangeRedone:
        // From 0, two changes give 2, an undo gives 1 and a redo 2 again, so undoing everything
        // since the last save returns the count to 0.
        ++m_changeCount;
        break;
    case NSChangeUndone:
        --m_changeCount;
        break;
    case NSChangeCleared:
    case NSChangeReadOtherContents:
        m_changeCount = 0;
        break;
    // An autosave leaves the count alone, so the document stays as edited as it was.
    case NSChangeAutosaved:
        break;
    }
    if (wasEdited != isDocumentEdited())
        noteEditedChanged();
}

void NSDocument::noteEditedChanged()
{
    for (id controller : *m_windowControllers)
        static_cast<NSWindowController*>(controller)->setDocumentEdited(isDocumentEdited());
}

// --- What it is

void NSDocument::setFileURL(NSURL* url)
{
    // Stored before the windows are told, because their titles are built from the document's name,
    // which may come from this URL.
    assignRetained(m_fileURL, url);
    for (id controller : *m_windowControllers)
        static_cast<NSWindowController*>(controller)->synchronizeWindowTitleWithDocumentName();
}

void NSDocument::setFileType(const NSString* typeName)
{
    assignCopied(m_fileType, typeName);
}

NSString* NSDocument::displayName()
{
    // A name set explicitly wins, then the file's name, then a numbered "Untitled".
    if (m_displayName)
        return m_displayName;
    if (m_fileURL)
        return m_fileURL->path()->lastPathComponent();
    // The number is chosen at the first request for a name and then kept. It is one above the
    // highest in use, so gaps are not filled: with others at 1 and 3 this becomes "Untitled 4",
    // and with none numbered it is plain "Untitled".
    if (m_untitledNumber == 0) {
        NSUInteger highest = 0;
        for (id other : *NSDocumentController::sharedDocumentController()->documents())
            if (other != this)
                highest = std::max(highest, static_cast<NSDocument*>(other)->m_untitledNumber);
        m_untitledNumber = highest + 1;
    }
    return m_untitledNumber == 1
        ? "Untitled"_ns
        : NSString::stringWithFormat("Untitled %lu", static_cast<unsigned long>(m_untitledNumber));
}

void NSDocument::setDisplayName(const NSString* displayName)
{
    assignCopied(m_displayName, displayName);
    for (id controller : *m_windowControllers)
        static_cast<NSWindowController*>(controller)->synchronizeWindowTitleWithDocumentName();
}

NSString* NSDocument::fileNameExtensionForType(const NSString* typeName, NSSaveOperationType)
{
    NSArray* extensions = NSDocumentController::sharedDocumentController()->fileExtensionsFromType(typeName);
    // The first extension listed for the type is the one used; null means that the type has none.
    return extensions->count() ? static_cast<NSString*>(extensions->objectAtIndex(0)) : nullptr;
}

// --- Windows

void NSDocument::makeWindowControllers()
{
    NSString* nib = windowNibName();
    // Without a nib name no controller is made, so a subclass that builds its windows in code has
    // to override this method.
    if (!nib)
        return;
    // The list retains the controller when it is added, so the reference from new can be dropped
    // at the end of the scope.
    auto controller = CFRef<NSWindowController*>::adopt(new NSWindowController(nib, this));
    addWindowController(controller);
}

void NSDocument::addWindowController(NSWindowController* windowController)
{
    // A controller is listed once; adding it again does nothing.
    if (!windowController || m_windowControllers->containsObject(windowController))
        return;
    m_windowControllers->addObject(windowController);
    windowController->setDocument(this);
}

void NSDocument::removeWindowController(NSWindowController* windowController)
{
    if (!windowController || !m_windowControllers->containsObject(windowController))
        return;
    // Removal may drop the list's last reference, so the controller is held until the method ends.
    auto kept = CFRef<NSWindowController*>::retain(windowController);
    if (windowController->document() == this)
        windowController->setDocument(nullptr);
    m_windowControllers->removeObject(windowController);
}

void NSDocument::showWindows()
{
    NSArray* controllers = NSArray::arrayWithArray(m_windowControllers);
    for (id controller : *controllers)
        static_cast<NSWindowController*>(controller)->showWindow(this);
}

NSWindow* NSDocument::windowForSheet() const
{
    for (id controller : *m_windowControllers) {
        auto* windowController = static_cast<NSWindowController*>(controller);
        // Asking an unloaded controller for its window could load it, so those are passed over.
        // The first loaded window gets the sheet; null means there is none.
        if (windowController->isWindowLoaded())
            return windowController->window();
    }
    return nullptr;
}

// --- Errors

void NSDocument::presentError(NSError* error, NSWindow* window, std::function<void()> completion)
{
    // The completion runs whichever button ends the alert, since this alert only informs.
    NSAlert::alertWithError(error)->beginSheetModalForWindow(window, [completion](NSModalResponse) {
        if (completion)
            completion();
    });
}

void NSDocument::presentSaveFailure(NSError* error, std::function<void()> completion)
{
    NSAlert* alert = NSAlert::alert();
    alert->setAlertStyle(NSAlertStyleCritical);
    alert->setMessageText(NSString::stringWithFormat("The document %@ could not be saved.", quoted(displayName())));
    // The failure reason is preferred because the message already says that saving failed; the
    // full description stands in when there is no reason. A null error leaves just the message.
    if (error) {
        NSString* reason = error->localizedFailureReason();
        alert->setInformativeText(reason ? reason : error->localizedDescription());
    }
    alert->beginSheetModalForWindow(windowForSheet(), [completion](NSModalResponse) {
        if (completion)
            completion();
    });
}
