// NSPanel: a window that floats when asked, hides when the application
// deactivates (by default) and can become key without becoming main.
#pragma once

#include "Platform/AppKit/NSWindow.h"

class NSPanel : public NSWindow {
    NS_DECLARE_CLASS(NSPanel, NSWindow)
public:
    NSPanel(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer);

    BOOL isFloatingPanel() const { return level() == NSFloatingWindowLevel; }
    // The floating level, or the normal one.
    void setFloatingPanel(BOOL flag);
    BOOL becomesKeyOnlyIfNeeded() const { return m_keyOnlyIfNeeded; }
    void setBecomesKeyOnlyIfNeeded(BOOL flag) { m_keyOnlyIfNeeded = flag; }
    BOOL worksWhenModal() const { return m_worksWhenModal; }
    void setWorksWhenModal(BOOL flag) { m_worksWhenModal = flag; }
    BOOL canBecomeMainWindow() const override { return NO; }

protected:
    ~NSPanel() override;

private:
    BOOL m_keyOnlyIfNeeded = NO;
    BOOL m_worksWhenModal = NO;
};
