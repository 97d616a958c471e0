/*
 * Builds a menu of font families with plain titles, then restyles one title per timer tick. The
 * constructor stores each family's font as the item's represented object, and the tick handler
 * reads it back from there. m_loadingIndex is the next item to handle and is never reset, so
 * stopping and starting again resumes where the work left off. The timer pointer doubles as the
 * running flag.
 */
#include "Units/Cocoa/Controls/UFontMenu.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/Foundation/NSTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

NS_DEFINE_CLASS(NSFontMenu, NSMenu, NS_METHOD(NSFontMenu, "updateFontMenuItem:", updateFontMenuItem));

namespace {

constexpr double kTickInterval = 1.0 / 60.0;
constexpr double kMeasuringSize = 12;
constexpr CGFloat kTitlePadding = 10;

}   // namespace

NSFontMenu* NSFontMenu::sharedMenu()
{
    static NSFontMenu* shared = new NSFontMenu(NSFontManager::sharedFontManager()->availableFontFamilies());
    return shared;
}

NSFontMenu::NSFontMenu(const NSArray* familyNames) : NSMenu(""_ns)
{
    addItemWithTitle(""_ns, nullptr, ""_ns);
    if (NSApp)
        setDelegate(NSApp->delegate());
    if (!familyNames)
        return;
    // The names are cast without a check, so the array must hold only strings. Family i lands at
    // menu index i + 1, after the empty item.
    for (id name : *familyNames) {
        auto* family = static_cast<NSString*>(name);
        NSMenuItem* item = addItemWithTitle(family, nullptr, ""_ns);
        item->setRepresentedObject(NSFont::fontWithName(family, NSFont::systemFontSize()));
    }
}

NSFontMenu::~NSFontMenu()
{
    stopUpdatingStyles();
}

void NSFontMenu::startUpdatingStyles()
{
    if (m_loadingTimer || m_loadingIndex >= SInt32(numberOfItems()))
        return;
    // Modes are not kept apart on this run loop, so the timer also fires
    // while a menu is tracked.
    m_loadingTimer = NSRetain(NSTimer::scheduledTimerWithTimeInterval(
        kTickInterval, this, sel_registerName("updateFontMenuItem:"), nullptr, YES));
}

void NSFontMenu::stopUpdatingStyles()
{
    // The member is cleared first, so isUpdatingStyles() already answers NO while the timer is
    // being invalidated. The release balances the retain made at the start.
    NSTimer* timer = m_loadingTimer;
    m_loadingTimer = nullptr;
    if (timer) {
        timer->invalidate();
        timer->release();
    }
}

void NSFontMenu::updateFontMenuItem(id timer)
{
    (void)timer;
    // The first tick only steps over the empty title item. With 3 families there are 4 items and 4
    // ticks: one skip, then indexes 1 to 3, and the timer stops when the index reaches 4.
    if (m_loadingIndex == 0) {
        m_loadingIndex = 1;
        return;
    }
    if (NSMenuItem* item = itemAtIndex(m_loadingIndex)) {
        // An item without a font keeps its plain title, but the index still moves on.
        auto* font = dynamic_cast<NSFont*>(item->representedObject());
        if (font) {
            NSFont* sized = fontSizedForAreaSize(kTitleArea, item->title(), font);
            item->setAttributedTitle(NSAutorelease(
                new NSAttributedString(item->title(), NSDictionary::dictionary({{NSFontAttributeName, sized}}))));
        }
    }
    ++m_loadingIndex;
    if (m_loadingIndex >= SInt32(numberOfItems()))
        stopUpdatingStyles();
}

NSFont* NSFontMenu::fontSizedForAreaSize(NSSize area, const NSString* string, NSFont* font)
{
    if (!font)
        return nullptr;
    // One line of text: its width and the font's line height, as the
    // string's size in that font would give, without laying it out.
    NSFont* measuring = font->fontWithSize(kMeasuringSize);
    const NSSize measured = NSMakeSize(measuring->widthOfString(string), measuring->defaultLineHeightForFont());
    const CGFloat factor = scaleToAspectFit(measured, area, kTitlePadding);
    return font->fontWithSize(kMeasuringSize * double(factor));
}

CGFloat NSFontMenu::scaleToAspectFit(NSSize content, NSSize area, CGFloat padding)
{
    // An empty measure would divide by zero: it fits at any size.
    const double byHeight =
        content.height > 0 ? (double(area.height) - padding) / content.height : std::numeric_limits<double>::infinity();
    const double byWidth =
        content.width > 0 ? (double(area.width) - padding) / content.width : std::numeric_limits<double>::infinity();
    // The smaller factor wins so that both axes fit. If both measures are empty the factor is
    // infinite, and 1 is returned to keep the measuring size.
    const double factor = std::min(byHeight, byWidth);
    return std::isfinite(factor) ? CGFloat(factor) : CGFloat(1);
}
