/*
 * Collects the texts, icon and buttons of an alert and has the panel presenter show them, either
 * in a blocking modal run or as a sheet on a window. Both routes first make sure there is a
 * button, then wait for a response code. The alert owns its strings, button array, icon and
 * current sheet window, and keeps itself alive while it is shown.
 */
#include "Platform/AppKit/NSAlert.h"

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSNotificationCenter.h"

NS_DEFINE_CLASS(NSAlert, NSObject)

namespace {

// The result is owned by the caller and stands in for null text with an empty string, so the text
// members stay non-null.
NSString* copyOrEmpty(const NSString* text)
{
    return text ? text->copy() : NSString::string()->copy();
}

}   // namespace

NSAlert::NSAlert()
    : m_messageText(NSString::string()->copy()),
      m_informativeText(NSString::string()->copy()),
      m_buttons(new NSMutableArray)
{
}

NSAlert::~NSAlert()
{
    NSRelease(m_messageText);
    NSRelease(m_informativeText);
    NSRelease(m_buttons);
    NSRelease(m_icon);
    NSRelease(m_sheetWindow);
}

NSAlert* NSAlert::alert()
{
    return NSAutorelease(new NSAlert);
}

NSAlert* NSAlert::alertWithError(const NSError* error)
{
    NSAlert* alert = NSAlert::alert();
    if (!error)
        return alert;
    alert->setMessageText(error->localizedDescription());
    // The recovery suggestion takes precedence; the failure reason is used only without one.
    if (NSString* suggestion = error->localizedRecoverySuggestion())
        alert->setInformativeText(suggestion);
    else if (NSString* reason = error->localizedFailureReason())
        alert->setInformativeText(reason);
    if (NSArray* options = error->localizedRecoveryOptions()) {
        // Options become buttons in order, so the first string answers 1000 and the second 1001.
        // An entry that is not a string is skipped and uses up no number.
        for (id option : *options) {
            if (auto* title = dynamic_cast<NSString*>(option))
                alert->addButtonWithTitle(title);
        }
    }
    alert->setAlertStyle(NSAlertStyleCritical);
    return alert;
}

void NSAlert::setMessageText(const NSString* text)
{
    // The old string is released last, because the argument may be that very string.
    NSString* old = m_messageText;
    m_messageText = copyOrEmpty(text);
    NSRelease(old);
}

void NSAlert::setInformativeText(const NSString* text)
{
    NSString* old = m_informativeText;
    m_informativeText = copyOrEmpty(text);
    NSRelease(old);
}

void NSAlert::setIcon(NSImage* icon)
{
    // Retaining first keeps the image alive when the same icon is set again.
    NSRetain(icon);
    NSRelease(m_icon);
    m_icon = icon;
}

NSButton* NSAlert::addButtonWithTitle(const NSString* title)
{
    auto* button = new NSButton;
    button->setTitle(title ? title : NSString::string());
    button->setBezelStyle(NSRoundedBezelStyle);
    // The platform's numbering: the first button answers 1000, the next 1001...
    button->setTag(NSAlertFirstButtonReturn + NSInteger(m_buttons->count()));
    // The first button gets Return even when titled "Cancel". Escape goes only to a later button
    // with exactly that title, so a translated one gets no key.
    if (m_buttons->count() == 0)
        button->setKeyEquivalent("\r"_ns);
    else if (button->title()->isEqualToString("Cancel"_ns))
        button->setKeyEquivalent("\x1b"_ns);
    m_buttons->addObject(button);
    // The array now holds the button, so the returned pointer is borrowed from the alert.
    button->release();
    return button;
}

NSArray* NSAlert::buttons() const
{
    return NSArray::arrayWithArray(m_buttons);
}

NSArray* NSAlert::buttonTitles() const
{
    NSMutableArray* titles = NSMutableArray::array();
    for (id button : *m_buttons)
        titles->addObject(static_cast<NSButton*>(button)->title());
    return titles;
}

// Runs only when the alert is shown; earlier, "OK" would take the first place and its 1000 from
// the caller's own buttons.
void NSAlert::ensureButton()
{
    if (m_buttons->count() == 0)
        addButtonWithTitle("OK"_ns);
}

NSModalResponse NSAlert::runModal()
{
    ensureButton();
    // Holds the alert through the modal run, whose callback uses a plain this pointer, even if its
    // owner lets go meanwhile.
    CFRef<NSAlert*> self = CFRef<NSAlert*>::retain(this);
    return AppKitDetail::runModally([this](AppKitDetail::PanelAnswer answer) {
        AppKitDetail::panelPresenter().presentAlert(this, nullptr, std::move(answer));
    });
}

void NSAlert::beginSheetModalForWindow(NSWindow* window, std::function<void(NSModalResponse)> handler)
{
    if (!window) {
        // Without a window this blocks, and the handler has run by the time the call returns.
        NSModalResponse response = runModal();
        if (handler)
            handler(response);
        return;
    }
    ensureButton();
    NSRetain(window);
    NSRelease(m_sheetWindow);
    m_sheetWindow = window;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowWillBeginSheetNotification, window);
    // Kept alive until answered, as the platform keeps a sheet's alert.
    NSRetain(this);
    // Shared by copies of the callback, so a second answer returns early instead of calling the
    // handler and releasing the alert twice.
    auto answered = std::make_shared<bool>(false);
    AppKitDetail::panelPresenter().presentAlert(
        this, window, [this, window, answered, handler = std::move(handler)](NSModalResponse response) {
            if (std::exchange(*answered, true))
                return;
            if (handler)
                handler(response);
            // A later sheet on another window has already released this one, so only the current
            // window is released here. The member is cleared before the notification, while the
            // retain keeps the window alive for observers.
            if (m_sheetWindow == window) {
                m_sheetWindow = nullptr;
                NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidEndSheetNotification, window);
                NSRelease(window);
            }
            // Must stay last, since it may destroy the alert.
            NSRelease(this);
        });
}

void NSAlert::beginSheetModalForWindow(NSWindow* window, id delegate, SEL didEndSelector, id)
{
    CFRef<NSObject*> keptDelegate = CFRef<NSObject*>::retain(delegate);
    beginSheetModalForWindow(window, [this, keptDelegate, didEndSelector](NSModalResponse response) {
        if (!didEndSelector || !keptDelegate || !keptDelegate->respondsToSelector(didEndSelector))
            return;
        // The response arrives boxed in an NSNumber, so the delegate's method must take an object,
        // not an integer.
        keptDelegate->performSelector(didEndSelector, this, NSNumber::numberWithInteger(response));
    });
}
