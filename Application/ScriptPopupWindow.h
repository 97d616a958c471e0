// ScriptPopupWindow: TScriptPopupWindow, the bubble popup a script-bar item
// opens to show its widget's output. While the user resizes it live it
// remembers the window's size limits and frame, and puts the limits back
// when the resize ends. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Units/Cocoa/Controls/BubblePopupWindow.h"

class NSNotification;
class TDesktopScript;

class TScriptPopupWindow : public NSBubblePopupWindow, public NSWindowDelegate {
    NS_DECLARE_CLASS(TScriptPopupWindow, NSBubblePopupWindow)
public:
    explicit TScriptPopupWindow(NSView* contentView) : NSBubblePopupWindow(contentView) {}   // initWithContentView:

    TDesktopScript* script() const { return m_script; }
    // Releases the old model, retains the new one.
    void setScript(TDesktopScript* script);

    NSSize windowWillResizeToSize(NSWindow* sender, NSSize frameSize) override { return frameSize; }
    void windowWillStartLiveResize(NSNotification* notification);
    void windowDidEndLiveResize(NSNotification* notification);
    void windowDidResize(NSNotification*) {}

    NSSize restoreMinSize() const { return m_restoreMinSize; }
    NSSize restoreMaxSize() const { return m_restoreMaxSize; }
    NSRect startResizeFrame() const { return m_startResizeFrame; }
    BOOL startLiveResize() const { return m_startLiveResize; }

protected:
    ~TScriptPopupWindow() override;

private:
    TDesktopScript* m_script = nullptr;   // retained (TObject)
    NSSize m_restoreMinSize{};
    NSSize m_restoreMaxSize{};
    NSRect m_startResizeFrame{};
    BOOL m_startLiveResize = NO;
};
