// NSViewController: owns one view (retained), made by loadView on first use.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/NSString.h"

class NSView;

class NSViewController : public NSResponder {
    NS_DECLARE_CLASS(NSViewController, NSResponder)
public:
    NSViewController();

    // loadView first when the view is not loaded.
    NSView* view();
    void setView(NSView* view);
    BOOL isViewLoaded() const { return m_view != nullptr; }
    // Makes the view; the base makes a plain view with the zero frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    id representedObject() const { return m_representedObject; }
    void setRepresentedObject(id object);   // retained
    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);

protected:
    ~NSViewController() override;

private:
    NSView* m_view = nullptr;
    id m_representedObject = nullptr;
    NSString* m_title = nullptr;
};
