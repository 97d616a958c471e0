/*
 * Fills one row of a menu of widgets and carries out its segment clicks. loadView sets the name,
 * icon and segment images once the interface file has supplied the outlets; later clicks arrive in
 * segmentChanged, which asks liveInstance for a usable target before it acts. Both go through
 * showHiddenImage, so the first image and the one after a click follow the same rule. The instance
 * is retained from constructor to destructor, but that only keeps the object valid: it must also
 * still be listed in the shared workspace for a click to count.
 */
#include "Application/ScriptInstanceMenuViewController.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageNames.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/NSStringUtilities.h"

NS_DEFINE_CLASS(TScriptInstanceMenuViewController, NSViewController,
                NS_METHOD(TScriptInstanceMenuViewController, "setNameField:", setNameField),
                NS_METHOD(TScriptInstanceMenuViewController, "setSegmentView:", setSegmentView),
                NS_METHOD(TScriptInstanceMenuViewController, "setImageView:", setImageView),
                NS_METHOD(TScriptInstanceMenuViewController, "segmentChanged:", segmentChanged))

namespace {

// The ellipsis in the middle of a shortened name.
constexpr SInt32 kTruncateMiddle = 1;

}   // namespace

TScriptInstanceMenuViewController::TScriptInstanceMenuViewController(TScriptInstance* instance)
    : NSViewController("ScriptInstanceMenuView"_ns, nullptr),
      m_instance(instance)
{
    if (m_instance)
        m_instance->Retain();
}

TScriptInstanceMenuViewController::~TScriptInstanceMenuViewController()
{
    if (m_instance)
        m_instance->Release();
}

NSFont* TScriptInstanceMenuViewController::nameFont()
{
    return NSFont::systemFontOfSize(NSFont::smallSystemFontSize());
}

// Without an instance, a script or a display name the result is an empty string, so loadView can
// hand it to the field unchecked. The width is measured in nameFont, which loadView also gives the
// field; a different font there would make the limit wrong.
NSString* TScriptInstanceMenuViewController::shortenedName(TScriptInstance* instance)
{
    TDesktopScript* script = instance ? instance->GetScript() : nullptr;
    NSString* name = script ? script->GetDisplayName() : nullptr;
    if (!name)
        return NSString::string();
    return NSStringUtilities::stringByTruncatingWithFont(name, nameFont(), kNameMaximumWidth, kTruncateMiddle);
}

TScriptInstance* TScriptInstanceMenuViewController::liveInstance() const
{
    if (!m_instance || !m_instance->IsLoaded())
        return nullptr;
    TWorkspace* active = TWorkspace::SharedWorkspace();
    TObjectArray* instances = active ? active->GetInstances() : nullptr;
    if (!instances)
        return nullptr;
    // By identity: the reference held keeps the address from being reused.
    const TObject* wanted = m_instance;
    // A linear search, made anew for each click, so a removal from the list counts at once.
    for (SInt32 i = 0; i < instances->Count(); ++i) {
        if (static_cast<const TObject*>(instances->GetValue(i)) == wanted)
            return m_instance;
    }
    return nullptr;
}

// The image shows what a click will do, not the present state: the add image while hidden, the
// remove image while visible.
void TScriptInstanceMenuViewController::showHiddenImage(bool hidden)
{
    if (m_segmentView)
        m_segmentView->setImage(NSImage::imageNamed(hidden ? NSImageNameAddTemplate : NSImageNameRemoveTemplate),
                                kShowOrHide);
}

void TScriptInstanceMenuViewController::loadView()
{
    // Must come first: the inherited loading connects the outlets, and while they are null the
    // steps below are skipped.
    NSViewController::loadView();
    TDesktopScript* script = m_instance ? m_instance->GetScript() : nullptr;
    const bool hidden = script && script->IsHidden();
    if (m_nameField) {
        m_nameField->setFont(nameFont());
        m_nameField->setStringValue(shortenedName(m_instance));
        if (hidden)
            m_nameField->setTextColor(NSColor::disabledControlTextColor());
    }
    if (m_imageView && script)
        m_imageView->setImage(script->GetDisplayImage(NSMakeSize(16, 16)));
    showHiddenImage(hidden);
    if (m_segmentView) {
        m_segmentView->setImage(NSImage::imageNamed(NSImageNameRefreshTemplate), kRefresh);
        m_segmentView->setImage(NSImage::imageNamed(NSImageNameStopProgressTemplate), kClose);
    }
}

void TScriptInstanceMenuViewController::segmentChanged(id sender)
{
    auto* control = dynamic_cast<NSSegmentedControl*>(static_cast<NSObject*>(sender));
    TScriptInstance* instance = liveInstance();
    if (!control || !instance)
        return;
    switch (control->selectedSegment()) {
    case kShowOrHide: {
        TDesktopScript* script = instance->GetScript();
        // This is the new state. For a visible widget IsHidden is false, so hidden becomes true,
        // and the model, window and image all receive true.
        const bool hidden = !script->IsHidden();
        script->SetHidden(hidden);
        // The delegate need not be a desktop window; a TScriptPaneView also makes itself one. Then
        // only the model and the image change here.
        if (auto* window = dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(instance->GetDelegate())))
            window->setHidden(hidden, 0.0F);
        showHiddenImage(hidden);
        TQuorvaneApplication::instancesChanged(NSApp);
        return;
    }
    case kRefresh:
        instance->Refresh();
        return;
    case kClose:
        // Closing is requested from the desktop window, not done on the instance, so with another
        // kind of delegate the click has no effect.
        if (auto* window = dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(instance->GetDelegate())))
            window->requestClose(nullptr);
        return;
    default:
        return;
    }
}
