// NSAlert: a message, an informative text and buttons, run modally or as a
// sheet on a window, through the panel presenter (PanelPresenter.h).
//
// The buttons answer NSAlertFirstButtonReturn (1000), 1001, 1002... in the
// order they were added, the first at the right; an alert with none gets an
// "OK" button when it runs. As on the platform, the first button is the
// default (Return), and a button titled "Cancel" answers Escape; without one,
// Escape does nothing.
//
// The buttons are NSButtons, as on the platform: a caller may retitle one
// after adding it (the presenter shows the titles they have when the alert
// runs). Knowingly different: the presenter draws its own buttons from them
// (a button's target and action are not used); there is no help button,
// accessory view or suppression check box. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <functional>

class NSButton;
class NSError;
class NSImage;

inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

enum NSAlertStyle : NSUInteger {
    NSAlertStyleWarning = 0,
    NSAlertStyleInformational = 1,
    NSAlertStyleCritical = 2,
    NSWarningAlertStyle = NSAlertStyleWarning,
    NSInformationalAlertStyle = NSAlertStyleInformational,
    NSCriticalAlertStyle = NSAlertStyleCritical,
};

class NSAlert : public NSObject {
    NS_DECLARE_CLASS(NSAlert, NSObject)
public:
    NSAlert();
    static NSAlert* alert();   // autoreleased
    // Autoreleased: the error's description as the message, its recovery
    // suggestion (else its failure reason) as the informative text, and its
    // recovery options as the buttons (else "OK").
    static NSAlert* alertWithError(const NSError* error);

    NSString* messageText() const { return m_messageText; }
    void setMessageText(const NSString* text);
    NSString* informativeText() const { return m_informativeText; }
    void setInformativeText(const NSString* text);
    NSAlertStyle alertStyle() const { return m_style; }
    void setAlertStyle(NSAlertStyle style) { m_style = style; }
    // nil: the style's standard icon.
    NSImage* icon() const { return m_icon; }
    void setIcon(NSImage* icon);   // retained

    // The new button (owned by the alert), tagged with its response; the
    // first has Return as its key equivalent, a later "Cancel" Escape.
    NSButton* addButtonWithTitle(const NSString* title);
    // The buttons in the order added (autoreleased array).
    NSArray* buttons() const;
    // Their titles as they are now (autoreleased); not a platform call.
    NSArray* buttonTitles() const;

    // Runs application-modal; answers the button's response.
    NSModalResponse runModal();
    // Shows the alert as a sheet on the window and returns at once; the
    // handler (may be empty) gets the response. The window posts
    // NSWindowWillBeginSheetNotification now and NSWindowDidEndSheetNotification
    // when the alert is answered, after the handler. A nil window runs modally,
    // then calls the handler.
    void beginSheetModalForWindow(NSWindow* window, std::function<void(NSModalResponse)> handler);
    // beginSheetModalForWindow:modalDelegate:didEndSelector:contextInfo:. The
    // delegate is sent the selector (alertDidEnd:returnCode:...) with the
    // alert and the response as an NSNumber; a nil selector sends nothing.
    // Methods called by name take two objects here, so the context is not
    // passed on.
    void beginSheetModalForWindow(NSWindow* window, id delegate, SEL didEndSelector, id contextInfo);
    // The window of the sheet while the alert is shown as one; nil otherwise.
    NSWindow* sheetWindow() const { return m_sheetWindow; }

protected:
    ~NSAlert() override;

private:
    void ensureButton();

    NSString* m_messageText;   // retained
    NSString* m_informativeText;   // retained
    NSMutableArray* m_buttons;   // the NSButtons
    NSImage* m_icon = nullptr;
    NSWindow* m_sheetWindow = nullptr;   // retained while shown as a sheet
    NSAlertStyle m_style = NSAlertStyleWarning;
};
