// NSFontMenu: one shared menu listing every installed font family, each
// item's title restyled into the family's own face, one item per 1/60-second
// tick of a timer, so building the menu at launch costs little and the menu
// can be opened meanwhile (restyled and plain titles side by side).
//
// The first item has an empty title and stays unstyled (the title item of a
// pop-up). Each family's item has the family's font at the system font size
// as its represented object; restyled, its title is in that font at the
// size that makes every line 22 points high whatever the family's metrics.
// The menu's delegate is the application's delegate. Main thread only.
#pragma once

#include "Platform/AppKit/NSMenu.h"
#include "Platform/CoreFoundation/NSArray.h"

class NSFont;
class NSTimer;

class NSFontMenu : public NSMenu {
    NS_DECLARE_CLASS(NSFontMenu, NSMenu)
public:
    // The shared menu of the installed families, made on the first call.
    static NSFontMenu* sharedMenu();
    // A menu of the given family names, in their order (the shared menu's
    // are the font manager's available families).
    explicit NSFontMenu(const NSArray* familyNames);

    // Starts the restyling timer unless it runs or every item is restyled.
    void startUpdatingStyles();
    void stopUpdatingStyles();
    BOOL isUpdatingStyles() const { return m_loadingTimer != nullptr; }
    SInt32 loadingIndex() const { return m_loadingIndex; }
    // One tick: restyles the next item; the last one stops the timer.
    void updateFontMenuItem(id timer);

    // The font's face at the size that fits the string into the area less
    // the padding on each axis (measured at 12 points). Autoreleased.
    static NSFont* fontSizedForAreaSize(NSSize area, const NSString* string, NSFont* font);
    // The factor that fits the content into the area less the padding.
    static CGFloat scaleToAspectFit(NSSize content, NSSize area, CGFloat padding);

    // The area a title is fitted into: 2^31 wide, 32 high.
    static constexpr NSSize kTitleArea{2147483648.0f, 32};

protected:
    ~NSFontMenu() override;

private:
    SInt32 m_loadingIndex = 0;
    NSTimer* m_loadingTimer = nullptr;   // retained while restyling runs
};
