// NSViewController: owns one view (retained), made by loadView on first use:
// from the controller's interface file when it has one (NSNib.h; the file
// connects the "view" outlet of its owner, the controller), else a plain view.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/NSString.h"

class NSArray;
class NSBundle;
class NSView;

class NSViewController : public NSResponder {
    NS_DECLARE_CLASS(NSViewController, NSResponder)
public:
    NSViewController();
    // initWithNibName:bundle: (nil bundle: the main bundle). The controller
    // keeps the file's top-level objects.
    NSViewController(const NSString* nibName, NSBundle* bundle);
    NSString* nibName() const { return m_nibName; }
    NSBundle* nibBundle() const { return m_nibBundle; }

    // loadView first when the view is not loaded.
    NSView* view();
    void setView(NSView* view);
    BOOL isViewLoaded() const { return m_view != nullptr; }
    // Makes the view; the base loads the interface file, or makes a plain
    // view with the zero frame when there is none. A file that connects no
    // view leaves none.
    virtual void loadView();
    virtual void viewDidLoad() {}
    id representedObject() const { return m_representedObject; }
    void setRepresentedObject(id object);   // retained
    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);

protected:
    ~NSViewController() override;
    // Not a platform call: the interface file of a controller made without
    // one (a copy of a collection's item prototype), before its view loads.
    void setNibName(const NSString* nibName, NSBundle* bundle);

private:
    NSView* m_view = nullptr;
    id m_representedObject = nullptr;
    NSString* m_title = nullptr;
    NSString* m_nibName = nullptr;
    NSBundle* m_nibBundle = nullptr;   // the bundles live for the process
    NSArray* m_topLevelObjects = nullptr;   // retained
};
