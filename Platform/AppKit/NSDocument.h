// NSDocument: one document the user edits: its file URL and type, its
// window controllers, its change count, and reading, saving, reverting and
// closing it.
//
// A subclass reads through readFromURL:ofType:error: (by default a file
// wrapper of the URL, read whole, handed to readFromFileWrapper:ofType:error:)
// and writes through fileWrapperOfType:error: (by default dataOfType:error:
// in a regular file). Saving goes through writeSafelyToURL:ofType:
// forSaveOperation:error:, which writes the whole file or folder beside the
// target and then puts it in the target's place in one step, so a failed
// write leaves what was there untouched.
//
// The change count: updateChangeCount: with NSChangeDone counts one up,
// NSChangeUndone one down, NSChangeCleared (and every successful save or
// revert) sets it to 0; the document is edited while it is not 0. The
// windows of its controllers show the edited mark.
//
// The questions (save the changes before closing, revert) and errors are
// alerts through the panel presenter (PanelPresenter.h), as sheets on the
// document's window when it has one; the save panel likewise. Their answers
// come later, so the calls that may ask take a completion (a handler, or a
// delegate and selector as on the platform).
//
// Knowingly different: the delegate callbacks (document:didSave:contextInfo:,
// document:shouldClose:contextInfo:) get the document and the flag as an
// NSNumber: methods called by name take two objects here, so the context is
// not passed on; no undo manager, autosaving, versions or file coordination;
// a file changed by another program since it was read is not noticed. Main
// thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <functional>

class NSError;
class NSFileWrapper;
class NSSavePanel;
class NSWindow;
class NSWindowController;

enum NSDocumentChangeType : NSUInteger {
    NSChangeDone = 0,
    NSChangeUndone = 1,
    NSChangeCleared = 2,
    NSChangeReadOtherContents = 3,
    NSChangeAutosaved = 4,
    NSChangeRedone = 5,
};

enum NSSaveOperationType : NSUInteger {
    NSSaveOperation = 0,
    NSSaveAsOperation = 1,
    NSSaveToOperation = 2,
    NSAutosaveInPlaceOperation = 4,
};

class NSDocument : public NSObject {
    NS_DECLARE_CLASS(NSDocument, NSObject)
public:
    NSDocument();

    // --- Making (the document controller calls one of these on a new document)
    // initWithType:error:: an untitled document of the type; NO fails the making.
    virtual BOOL initWithType(const NSString* typeName, NSError** outError);
    // initWithContentsOfURL:ofType:error:: the URL and type are the
    // document's before readFromURL:ofType:error: runs.
    virtual BOOL initWithContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError);

    // --- Reading
    virtual BOOL readFromURL(NSURL* url, const NSString* typeName, NSError** outError);
    // The default reads a regular file's data with readFromData:ofType:error:.
    virtual BOOL readFromFileWrapper(NSFileWrapper* fileWrapper, const NSString* typeName, NSError** outError);
    // The default fails.
    virtual BOOL readFromData(NSData* data, const NSString* typeName, NSError** outError);

    // --- Writing
    // Autoreleased; nil with the error on failure.
    virtual NSFileWrapper* fileWrapperOfType(const NSString* typeName, NSError** outError);
    // The default fails (nil).
    virtual NSData* dataOfType(const NSString* typeName, NSError** outError);
    // writeToURL:ofType:error:: the file wrapper written at the URL.
    virtual BOOL writeToURL(NSURL* url, const NSString* typeName, NSError** outError);
    // Writes beside the URL (a hidden folder in the same folder), then
    // exchanges the new file or folder with what is at the URL and removes the
    // old one. NO, with nothing at the URL changed, when any step before the
    // exchange fails.
    virtual BOOL writeSafelyToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                                  NSError** outError);

    // --- Saving
    // saveToURL:ofType:forSaveOperation:error:: writeSafelyToURL, then for a
    // save or save-as the URL and type become the document's and the change
    // count is cleared. The error is not presented.
    virtual BOOL saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation, NSError** outError);
    // saveToURL:ofType:forSaveOperation:delegate:didSaveSelector:contextInfo::
    // a failure is presented first (as a sheet on the document's window); then
    // the delegate, when there is one, is sent the selector with the document
    // and the result.
    void saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation, id delegate,
                   SEL didSaveSelector, id contextInfo);
    void saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                   std::function<void(BOOL didSave)> completion);
    // saveDocument:, saveDocumentAs: (the actions).
    void saveDocument(id sender);
    void saveDocumentAs(id sender);
    // saveDocumentWithDelegate:didSaveSelector:contextInfo:: a document with
    // a file URL is saved there; an untitled one asks for a place first
    // (cancelled: didSave NO).
    void saveDocumentWithDelegate(id delegate, SEL didSaveSelector, id contextInfo);
    void saveDocumentWithDelegate(std::function<void(BOOL didSave)> completion);
    // runModalSavePanelForSaveOperation:delegate:didSaveSelector:contextInfo::
    // the save panel, proposing the display name, in the folder of the file
    // URL, for the extensions of the document's type; OK saves there.
    void runModalSavePanelForSaveOperation(NSSaveOperationType saveOperation, id delegate, SEL didSaveSelector,
                                           id contextInfo);
    void runModalSavePanelForSaveOperation(NSSaveOperationType saveOperation,
                                           std::function<void(BOOL didSave)> completion);
    // A subclass may change the panel; NO cancels the save.
    virtual BOOL prepareSavePanel(NSSavePanel* savePanel) { return YES; }

    // --- Reverting
    // revertDocumentToSaved:: asks first (Revert, Cancel), then reverts;
    // a failure is presented.
    void revertDocumentToSaved(id sender);
    // Reads the URL again (readFromURL:ofType:error:) and clears the change count.
    virtual BOOL revertToContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError);

    // --- Closing
    // canCloseDocumentWithDelegate:shouldCloseSelector:contextInfo:: YES at
    // once when the document is not edited; otherwise the question Save,
    // Cancel, Don't Save: Save saves first (YES only when saved), Don't Save
    // answers YES, Cancel NO.
    void canCloseDocumentWithDelegate(id delegate, SEL shouldCloseSelector, id contextInfo);
    void canCloseDocumentWithDelegate(std::function<void(BOOL shouldClose)> completion);
    // shouldCloseWindowController:delegate:shouldCloseSelector:contextInfo::
    // closing the controller's window closes the document when the controller
    // says so or it is the last one; then it is asked as above, otherwise YES.
    void shouldCloseWindowController(NSWindowController* windowController, id delegate, SEL shouldCloseSelector,
                                     id contextInfo);
    void shouldCloseWindowController(NSWindowController* windowController,
                                     std::function<void(BOOL shouldClose)> completion);
    // Closes the windows, lets go of the window controllers and leaves the
    // document controller, which held the document: it may be freed at the
    // next pass of the main loop.
    virtual void close();

    // --- The change count
    virtual void updateChangeCount(NSDocumentChangeType change);
    virtual BOOL isDocumentEdited() const { return m_changeCount != 0; }

    // --- What it is
    NSURL* fileURL() const { return m_fileURL; }
    virtual void setFileURL(NSURL* url);
    NSString* fileType() const { return m_fileType; }
    void setFileType(const NSString* typeName);
    // Set by setDisplayName:, else the file name with its extension, else
    // "Untitled", "Untitled 2"... (numbered when first asked, among the open
    // documents). Autoreleased or not retained.
    virtual NSString* displayName();
    void setDisplayName(const NSString* displayName);
    // The extension a save of the type gets: the document controller's first
    // for the type; nil for none.
    virtual NSString* fileNameExtensionForType(const NSString* typeName, NSSaveOperationType saveOperation);

    // --- Windows
    // The default makes one controller of windowNibName, when there is one,
    // with the document as the interface file's owner.
    virtual void makeWindowControllers();
    virtual NSString* windowNibName() const { return nullptr; }
    // Not retained; the controllers in the order added.
    NSArray* windowControllers() const { return m_windowControllers; }
    // Retains the controller and becomes its document.
    void addWindowController(NSWindowController* windowController);
    void removeWindowController(NSWindowController* windowController);
    virtual void showWindows();
    // The window of the first controller that has one loaded; nil for none.
    NSWindow* windowForSheet() const;
    // A controller of the document loaded its window from its interface file.
    virtual void windowControllerDidLoadNib(NSWindowController* windowController) {}

    // --- Errors
    // An alert of the error, modal, or as a sheet on the window, then the handler.
    void presentError(NSError* error, NSWindow* window, std::function<void()> completion);

    // Not a platform call: the number of the untitled name; 0 before it is asked for.
    NSUInteger untitledNumber() const { return m_untitledNumber; }

protected:
    ~NSDocument() override;

private:
    void noteEditedChanged();
    void presentSaveFailure(NSError* error, std::function<void()> completion);

    NSURL* m_fileURL = nullptr;   // retained
    NSString* m_fileType = nullptr;   // retained
    NSString* m_displayName = nullptr;   // retained
    NSMutableArray* m_windowControllers;   // owned
    NSInteger m_changeCount = 0;
    NSUInteger m_untitledNumber = 0;
    bool m_closing = false;
};
