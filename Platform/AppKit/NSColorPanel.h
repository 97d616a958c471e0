// NSColorPanel: the shared colour picker, a floating panel made on first
// use and kept for the life of the process (Qt's colour dialog inside it,
// Qt/NSColorPanelQt.cpp).
//
// When its user picks a colour the panel takes it and, when continuous,
// sends its action to its target at once (through NSApp's sendAction, so a
// nil target means the responder chain); a panel that is not continuous
// sends the action once, when it closes after a change. setColor changes
// what it shows and sends nothing.
//
// Knowingly different: the panel has OK and Cancel buttons. OK closes it;
// Cancel puts back the colour it was given while hidden (sending the action
// again, so a continuous target takes it back) and closes it. It opens
// centred, then where its user left it. Main thread only.
#pragma once

#include "Platform/AppKit/NSPanel.h"

#include <memory>

class NSColor;

class NSColorPanel : public NSPanel {
    NS_DECLARE_CLASS(NSColorPanel, NSPanel)
public:
    static NSColorPanel* sharedColorPanel();
    static BOOL sharedColorPanelExists();

    NSColor* color() const { return m_color; }   // not retained
    void setColor(NSColor* color);   // retained
    BOOL isContinuous() const { return m_continuous; }
    void setContinuous(BOOL flag) { m_continuous = flag; }
    BOOL showsAlpha() const { return m_showsAlpha; }
    void setShowsAlpha(BOOL flag);
    id target() const { return m_target; }   // not retained
    void setTarget(id target) { m_target = target; }
    SEL action() const { return m_action; }
    void setAction(SEL action) { m_action = action; }
    void close() override;

    // Not a platform call: what the panel does when its user picks a colour.
    void userChoseColor(NSColor* color);
    // Not platform calls: its OK and Cancel buttons.
    void confirm();
    void cancel();

    struct Impl;

protected:
    ~NSColorPanel() override;

private:
    NSColorPanel();
    void sendAction();

    NSColor* m_color;   // retained
    NSColor* m_colorAtOpen = nullptr;   // retained: what Cancel puts back
    id m_target = nullptr;
    SEL m_action = nullptr;
    BOOL m_continuous = YES;
    BOOL m_showsAlpha = NO;
    bool m_changedSinceAction = false;
    std::unique_ptr<Impl> m_impl;
};
