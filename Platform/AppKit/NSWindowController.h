// NSWindowController: owns one window (retained), shows it and closes it.
// It becomes the window's controller and, as on the platform, its next
// responder; the window is not released when closed while a controller
// holds it. A controller made with the name of an interface file loads
// its window from it (NSNib.h; the file connects the "window" outlet of its
// owner, the controller unless another owner is given).
//
// A controller of a document (NSDocument.h) titles its window with the
// document's name and marks it while the document is edited; when its
// window closes, it closes the document too if it should (it says so, or it
// is the document's last controller), else it leaves the document.
#pragma once

#include "Platform/AppKit/NSResponder.h"

class NSArray;
class NSDocument;
class NSString;
class NSWindow;

class NSWindowController : public NSResponder {
    NS_DECLARE_CLASS(NSWindowController, NSResponder)
public:
    // initWithWindow: (nil: none yet).
    explicit NSWindowController(NSWindow* window);
    NSWindowController() : NSWindowController(static_cast<NSWindow*>(nullptr)) {}
    // initWithWindowNibName: and initWithWindowNibName:owner: (the main
    // bundle's file; nil owner: the controller). The controller keeps the
    // file's top-level objects.
    explicit NSWindowController(const NSString* windowNibName, id owner = nullptr);
    // initWithWindowNibPath:owner: (+1): the interface file at the path.
    static NSWindowController* initWithWindowNibPath(const NSString* windowNibPath, id owner);
    NSString* windowNibName() const { return m_windowNibName; }
    NSString* windowNibPath() const { return m_windowNibPath; }

    // Loads the window first when there is none.
    NSWindow* window();
    void setWindow(NSWindow* window);
    BOOL isWindowLoaded() const { return m_window != nullptr; }
    // Hooks: a subclass makes its window here when it has none; the base
    // loads the interface file when the controller has one.
    virtual void loadWindow();
    virtual void windowWillLoad() {}
    virtual void windowDidLoad() {}
    // Makes the window key and orders it front (orderFront for a window that
    // cannot become key).
    virtual void showWindow(id sender);
    virtual void close();
    id owner() const { return m_owner; }
    void setOwner(id owner) { m_owner = owner; }

    // --- Documents
    // Not retained: the document holds its controllers. Set by
    // NSDocument::addWindowController.
    NSDocument* document() const { return m_document; }
    virtual void setDocument(NSDocument* document);
    BOOL shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(BOOL flag) { m_shouldCloseDocument = flag; }
    // The window's title becomes windowTitleForDocumentDisplayName: of the
    // document's display name.
    virtual void synchronizeWindowTitleWithDocumentName();
    virtual NSString* windowTitleForDocumentDisplayName(NSString* displayName) { return displayName; }
    // setDocumentEdited: the window's edited mark.
    virtual void setDocumentEdited(BOOL flag);
    // Not a platform call: the window tells its controller that it closes.
    void windowWillCloseForController();

protected:
    ~NSWindowController() override;

private:
    NSWindow* m_window = nullptr;   // retained
    id m_owner = nullptr;
    NSString* m_windowNibName = nullptr;
    NSString* m_windowNibPath = nullptr;
    NSArray* m_topLevelObjects = nullptr;   // retained
    NSDocument* m_document = nullptr;
    BOOL m_shouldCloseDocument = NO;
};
