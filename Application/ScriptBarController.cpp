/*
 * Keeps a bar of desktop scripts at the top edge of the main screen. The user default "barScripts"
 * is the source: the item bar asks for a count and then for items, and an entry whose bundle
 * exists becomes a script model inside a bar item, while scriptData turns the items back into
 * entries. The style preference decides between a painted bar as wide as the screen and tabs as
 * wide as their items. A changed setting takes update, which sizes the item bar, and then
 * reposition, which fits the window to it.
 */
#include "Application/ScriptBarController.h"

#include "Application/BundlePasteboard.h"
#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptBarItem.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGWindow.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "Platform/CoreImage/CIContext.h"
#include "Platform/CoreImage/CIFilter.h"
#include "Platform/CoreImage/CIImage.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <cstdio>

NS_DEFINE_CLASS(NSScriptItemBar, NSItemBar)
NS_DEFINE_CLASS(TScriptBarBackgroundView, TDrawerBackgroundView)
NS_DEFINE_CLASS(TScriptBarController, NSSlideWindowController,
                NS_METHOD(TScriptBarController, "screenParametersChanged:", screenParametersChanged),
                NS_METHOD(TScriptBarController, "slideWindowWillExpand:", slideWindowWillExpand),
                NS_METHOD(TScriptBarController, "slideWindowDidExpand:", slideWindowDidExpand),
                NS_METHOD(TScriptBarController, "slideWindowDidCollapse:", slideWindowDidCollapse),
                NS_METHOD(TScriptBarController, "slideWindowShouldClose:", slideWindowShouldClose))

NS_NIB_CLASS(TScriptBarController,
             {"TScriptBarController", [](const NSDictionary*) -> id { return new TScriptBarController(nullptr); }, {}});

namespace {

// The top edge of the main screen is where the bar hangs.
constexpr SInt32 kTopEdge = 2;
// The height the window has beyond its item bar: a bar of 60 points makes a window of 68. For tabs
// kTabsExposedMargin is taken off again.
constexpr float kExposedEdge = 8.0f;
constexpr float kTabsExposedEdge = 12.0f;

// Read from the preferences on each call and not cached, so the next drawing already follows a
// changed style.
SInt32 barStyle()
{
    return TApplication::Prefs()->GetIntegerValue("scriptBarStyle");
}

NSArray* storedScripts()
{
    return NSUserDefaults::standardUserDefaults()->arrayForKey("barScripts"_ns);
}

// One grey level serves all three channels, 0 for black and 1 for white. The alpha is multiplied
// by the context's own: 0.3 under a context alpha of 0.85 covers about 0.26.
void fill(CGContextRef context, CGRect rect, CGFloat white, CGFloat alpha)
{
    CGContextSetRGBFillColor(context, white, white, white, alpha);
    CGContextFillRect(context, rect);
}

}   // namespace

// --- NSScriptItemBar

NSScriptItemBar::~NSScriptItemBar()
{
    NSRelease(m_screenImage);
}

// The controller clears its pointer here when it is destroyed, and the bar then counts as hidden.
BOOL NSScriptItemBar::isVisible() const
{
    return m_controller && m_controller->isExpanded();
}

// Answers whether there is a blurred picture of the screen to draw. An existing one is reused as
// it is; every failure leaves m_screenImage null, so that a later call starts over.
BOOL NSScriptItemBar::makeScreenImage()
{
    if (m_screenImage)
        return YES;
    NSWindow* own = window();
    if (!own)
        return NO;
    CGRect rect = own->frame();
    // The capture measures y downward from the top of the main screen, unlike the window's frame,
    // so y becomes the height of the menu bar, under which the bar hangs.
    rect.origin.y = NSMenu::menuBarHeight();
    if (CGRectIsEmpty(rect))
        return NO;
    CGImageRef capture =
        CGWindowListCreateImage(rect, kCGWindowListOptionOnScreenBelowWindow, kCGNullWindowID, kCGWindowImageDefault);
    if (!capture)
        return NO;
    CIImage* input = CIImage::imageWithCGImage(capture);
    const CGRect extent = input->extent();
    CIFilter* blur = CIFilter::filterWithName("CIGaussianBlur"_ns);
    // Has to come before the two values, as it would reset the radius to the filter's default.
    blur->setDefaults();
    blur->setValue(input, kCIInputImageKey);
    blur->setValue(NSNumber::numberWithDouble(1.5), kCIInputRadiusKey);
    CIImage* output = blur->outputImage();
    // The blur spreads past the capture: keep the capture's own rectangle.
    m_screenImage = output ? NSRetain(output->imageByCroppingToRect(extent)) : nullptr;
    // The capture comes from a Create function and is owned here, so it is released whether or not
    // the filter gave an image.
    CGImageRelease(capture);
    return m_screenImage != nullptr;
}

// Paints the bar in layers: for style 2 the blurred screen first, then a gradient or a flat tint,
// a darker lower half for styles 0 and 1, and a line at the top and bottom edges. Any style
// outside 0 to 2 leaves the view untouched, without even the hint for an empty bar.
void NSScriptItemBar::drawRect(NSRect)
{
    const SInt32 style = barStyle();
    if (style < 0 || style > 2)
        return;
    CGContextRef context = NSViewUtilities::CGContext(this);
    if (!context)
        return;
    const NSRect b = bounds();
    CGContextSaveGState(context);
    if (style == 2) {
        // A failed capture draws nothing now and is tried again next time.
        if (!makeScreenImage()) {
            // Balances the save above; each way out after it needs the restore.
            CGContextRestoreGState(context);
            return;
        }
        // Drawn upright, before the context is turned for the rest.
        CGContextSetBlendMode(context, kCGBlendModeLighten);
        CIContext::contextWithCGContext(context, nullptr)->drawImage(m_screenImage, b, m_screenImage->extent());
        // Lighten would keep the dark fills below from showing, because it takes the brighter of
        // the two colours.
        CGContextSetBlendMode(context, kCGBlendModeNormal);
    }
    // y grows downward from here: 0 is the top edge.
    CGUtilities::CGContextFlipVertically(context, b);
    const CGFloat w = b.size.width;
    const CGFloat h = b.size.height;
    // In a bar 60 points high this covers y 30 to 60, and the bottom line y 59 to 60.
    const NSRect lowerHalf = NSMakeRect(NSMinX(b), NSMinY(b) + h / 2, w, h / 2);
    const NSRect topLine = NSMakeRect(NSMinX(b), NSMinY(b), w, 1);
    const NSRect bottomLine = NSMakeRect(NSMinX(b), NSMinY(b) + h - 1, w, 1);
    switch (style) {
    case 0:
        CGContextSetAlpha(context, 0.85f);
        CGUtilities::CGContextFillRectWithGradient(context, b, CGUtilities::CGRGBColorMake(0.4f, 1),
                                                   CGUtilities::CGRGBColorMake(0.1f, 1), false);
        fill(context, lowerHalf, 0, 0.3f);
        fill(context, topLine, 1, 0.2f);
        fill(context, bottomLine, 0, 0.2f);
        break;
    case 1:
        CGContextSetAlpha(context, 0.95f);
        CGUtilities::CGContextFillRectWithGradient(context, b, CGUtilities::CGRGBColorMake(0.9f, 1),
                                                   CGUtilities::CGRGBColorMake(1.0f, 1), false);
        fill(context, lowerHalf, 0, 0.1f);
        fill(context, topLine, 1, 0.2f);
        fill(context, bottomLine, 0, 0.9f);
        break;
    // Only style 2 gets here, since the other values returned at the top.
    default:
        fill(context, b, 1, 0.5f);
        fill(context, topLine, 1, 0.2f);
        fill(context, bottomLine, 0, 0.9f);
        break;
    }
    CGContextRestoreGState(context);
    // Drawn after the restore, so neither the flip nor the reduced alpha applies to the hint.
    // White text goes on the dark style 0, black on the lighter ones.
    if (items()->count() == 0)
        DrawerBackgroundView::DrawHint(DrawerBackgroundView::EmptyHint(), b,
                                       style == 0 ? NSColor::whiteColor() : NSColor::blackColor(), style != 0);
}

// --- TScriptBarBackgroundView

void TScriptBarBackgroundView::drawRect(NSRect)
{
    if (barStyle() == TScriptBarController::kTabStyle)
        return;
    drawForEdge(kTopEdge);
}

// --- TScriptBarController

TScriptBarController::TScriptBarController(NSWindow*) : NSSlideWindowController(NSTransparentWindow::fullScreenWindow())
{
    // Made before the window is tested, because the destructor and the data source use it without
    // a check.
    m_unavailable = new NSMutableArray;
    NSWindow* own = window();
    if (!own)
        return;
    setSlideEdge(kTopEdge);
    setDelegate(this);
    TPreferenceHandler* prefs = TApplication::Prefs();
    // Asking ContainsValue first tells a height that was never stored from a stored 0.
    m_barHeight = prefs->ContainsValue("scriptBarSize") ? prefs->GetIntegerValue("scriptBarSize") : kDefaultBarHeight;
    // The controller goes on using the window after it closes, so closing must not release it.
    own->setReleasedWhenClosed(NO);

    m_itemBar = new NSScriptItemBar(NSZeroRect);
    auto* background = new TScriptBarBackgroundView(NSZeroRect);
    background->setWantsLayer(YES);
    background->setSlideWindow(this);
    background->setDrawsBackground(YES);
    background->addSubview(m_itemBar);
    own->setContentView(background);
    background->release();
    // Needs both m_itemBar and the content view in place: it returns early without the first and
    // takes the frame from the second.
    update();
    m_itemBar->setArrangingRequiresCommandKey(YES);
    m_itemBar->setDataSource(this);
    m_itemBar->setDelegate(this);
    // The first items appear in place without sliding there; the usual duration returns after the
    // reload. The data source has to be set by then, as reloadData asks it for the items.
    m_itemBar->setAnimationDuration(0);
    m_itemBar->setController(this);
    m_itemBar->reloadData();
    m_itemBar->setAnimationDuration(kAnimationDuration);
    // From here the superview holds the bar, and m_itemBar is a plain pointer.
    m_itemBar->release();

    own->setDelegate(this);
    own->setMovableByWindowBackground(NO);
    own->setShowsResizeIndicator(NO);
    // Follows the reload because the width of the tab style comes from the items.
    reposition();
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("screenParametersChanged:"),
                                                       NSApplicationDidChangeScreenParametersNotification, nullptr);
}

TScriptBarController::~TScriptBarController()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    for (NSScriptBarItem* item : scriptItems())
        item->unload();
    if (m_itemBar) {
        // The view may outlive the controller, so its pointers back are cleared.
        m_itemBar->setController(nullptr);
        m_itemBar->setDataSource(nullptr);
        m_itemBar->setDelegate(nullptr);
    }
    m_unavailable->release();
}

TScriptBarBackgroundView* TScriptBarController::backgroundView()
{
    NSWindow* own = isWindowLoaded() ? window() : nullptr;
    return own ? dynamic_cast<TScriptBarBackgroundView*>(own->contentView()) : nullptr;
}

// Lists the script items in bar order and leaves out items of other classes. The pointers are not
// retained, so use them before the bar changes.
std::vector<NSScriptBarItem*> TScriptBarController::scriptItems() const
{
    std::vector<NSScriptBarItem*> items;
    if (m_itemBar)
        for (id item : *m_itemBar->items())
            if (auto* scriptItem = dynamic_cast<NSScriptBarItem*>(item))
                items.push_back(scriptItem);
    return items;
}

BOOL TScriptBarController::isTabs()
{
    return barStyle() == kTabStyle;
}

// Applies the mode and style preferences to the window and the item bar. It does not resize the
// window; reposition or adjustWidth must follow for that.
void TScriptBarController::update()
{
    NSWindow* own = window();
    if (!own || !m_itemBar)
        return;
    switch (TApplication::Prefs()->GetIntegerValue("scriptBarMode")) {
    case 0:
        own->setLevel(CGWindowLevelForKey(kCGUtilityWindowLevelKey));
        break;
    case 1:
        own->setLevel(CGWindowLevelForKey(kCGDesktopIconWindowLevelKey));
        break;
    // Any other mode leaves the window at the level it has.
    default:
        break;
    }
    for (id item : *m_itemBar->items())
        static_cast<NSView*>(item)->setNeedsDisplay(YES);
    m_itemBar->setNeedsDisplay(YES);
    if (NSView* content = own->contentView())
        content->setNeedsDisplay(YES);
    const BOOL tabs = isTabs();
    if (tabs) {
        setExposedEdge(kTabsExposedEdge);
        m_itemBar->setItemMargin(-2);
        m_itemBar->setAutoresizingMask(NSViewNotSizable);
        m_itemBar->setResizeToWidth(YES);
    } else {
        setExposedEdge(kExposedEdge);
        m_itemBar->setItemMargin(12);
        m_itemBar->setAutoresizingMask(NSViewWidthSizable);
        m_itemBar->setResizeToWidth(NO);
    }
    NSRect frame = own->contentView() ? own->contentView()->bounds() : NSZeroRect;
    frame.origin.x = 0;
    // With bounds starting at 0 the painted bar begins at y 8, past the exposed edge; tabs begin
    // at 12 less kTabsExposedMargin.
    frame.origin.y += exposedEdge() - (tabs ? kTabsExposedMargin : 0);
    frame.size.height = CGFloat(m_barHeight);
    m_itemBar->setFrame(frame);
}

void TScriptBarController::reposition()
{
    // The size comes first, so that the inherited code places a window that already has its final
    // width and height.
    adjustWidth();
    NSSlideWindowController::reposition();
}

// Fits the window to the item bar, whose frame update must have set. Only the size changes; the
// origin is left to reposition. Without a screen the painted bar gets width 0.
void TScriptBarController::adjustWidth()
{
    NSWindow* own = window();
    if (!own || !m_itemBar)
        return;
    NSRect frame = own->frame();
    const NSRect bar = m_itemBar->frame();
    if (isTabs()) {
        frame.size.width = bar.size.width;
        frame.size.height = bar.size.height + (exposedEdge() - kTabsExposedMargin);
    } else {
        NSScreen* screen = NSScreen::mainScreen();
        frame.size.width = screen ? screen->frame().size.width : 0;
        frame.size.height = bar.size.height + exposedEdge();
    }
    own->setFrame(frame, NO);
}

void TScriptBarController::arrangeItems()
{
    if (!m_itemBar)
        return;
    // Items that are not visual have their widths measured again before the bar lays them out.
    for (NSScriptBarItem* item : scriptItems())
        if (!item->isVisual())
            item->adjustWidth();
    m_itemBar->setAnimationDuration(0);
    m_itemBar->arrangeItems();
    m_itemBar->setAnimationDuration(kAnimationDuration);
}

// The entries to store: the details of the present items, with the set-aside entries of missing
// bundles merged back in. An item without details is left out.
NSArray* TScriptBarController::scriptData()
{
    auto* data = NSMutableArray::array();
    for (NSScriptBarItem* item : scriptItems())
        if (NSMutableDictionary* details = item->details())
            data->addObject(details);
    // The entries whose bundles were missing go back about where they were.
    for (NSUInteger i = 0; i < m_unavailable->count(); ++i) {
        // Places count only the items present, so i is added for the entries already put back.
        // With A, X, B, Y stored and X and Y missing, the places are 1 and 2: X goes in at 1, Y at
        // 2 + 1 = 3, which restores the order. The limit covers items removed since.
        const NSUInteger place = std::min<NSUInteger>(m_unavailablePlaces[i] + i, data->count());
        data->insertObject(m_unavailable->objectAtIndex(i), place);
    }
    return data;
}

void TScriptBarController::barItemRelinquishedFocus()
{
    std::printf("barItemRelinquishedFocus\n");
    std::fflush(stdout);
    NSWindow* own = window();
    // Both the pointer and the frame are in screen coordinates. While the pointer is still over
    // the window, the bar stays out.
    if (own && !NSPointInRect(NSEvent::mouseLocation(), own->frame()))
        slideIn();
}

void TScriptBarController::screenParametersChanged(NSNotification*)
{
    reposition();
}

// --- Data source

NSInteger TScriptBarController::itemBarItemCount(NSItemBar*)
{
    // Asked once per reload, before the items are made again.
    m_unavailable->removeAllObjects();
    // Runs parallel to m_unavailable, place i belonging to entry i, so the two are always cleared
    // and filled together.
    m_unavailablePlaces.clear();
    NSArray* stored = storedScripts();
    return stored ? NSInteger(stored->count()) : 0;
}

// Makes the item for one stored entry, or answers nil when the entry is malformed, its bundle is
// missing or no model can be made. The casts matter because user defaults may hold values of any
// class.
NSBarItem* TScriptBarController::itemBarCreatetem(NSItemBar* bar, NSInteger index)
{
    NSArray* stored = storedScripts();
    if (!stored || index < 0 || NSUInteger(index) >= stored->count())
        return nullptr;
    auto* details = dynamic_cast<NSDictionary*>(stored->objectAtIndex(NSUInteger(index)));
    auto* bundle = details ? dynamic_cast<NSString*>(details->objectForKey("bundle"_ns)) : nullptr;
    NSString* path = bundle ? bundle->stringByExpandingTildeInPath() : nullptr;
    if (!path || !NSStringPathUtilities::doesFileExist(path)) {
        // Kept for the next store: its disk may only be away.
        if (details && bar && bar->isReloadingData()) {
            // Only during a full reload, which has just emptied both lists; at other times the
            // entry could be added a second time.
            m_unavailable->addObject(details);
            m_unavailablePlaces.push_back(bar->items()->count());
        }
        return nullptr;
    }
    TDesktopScript* model = TDesktopScript::Create(path);
    if (!model)
        return nullptr;
    // An entry made by a drop holds only its bundle path, and its model then stays as Create left
    // it.
    if (auto* properties = dynamic_cast<NSDictionary*>(details->objectForKey("properties"_ns))) {
        model->SetProperties(properties);
        // The lists beside the dictionary follow what was stored.
        model->LoadParameters();
        model->LoadConfigurations();
    }
    auto* item = NSAutorelease(new NSScriptBarItem(model));
    model->Release();
    return item;
}

// Changes only the stored array. The item itself is made by itemBarCreatetem, which looks the
// entry up there by index.
BOOL TScriptBarController::itemBarInsertObjectForPasteboardItem(NSItemBar*, NSPasteboardItem* item, NSInteger index)
{
    NSString* path = BundlePasteboard::BundlePath(item);
    if (!path)
        return NO;
    NSArray* stored = storedScripts();
    NSMutableArray* scripts = stored ? NSAutorelease(stored->mutableCopy()) : NSMutableArray::array();
    // Keeps the place within the array: with 3 entries, an index of 9 appends at 3 and a negative
    // one inserts at 0.
    const NSUInteger at = index < 0 ? 0 : std::min<NSUInteger>(NSUInteger(index), scripts->count());
    auto* entry = NSMutableDictionary::dictionary();
    entry->setObject(path->stringByAbbreviatingWithTildeInPath(), "bundle"_ns);
    scripts->insertObject(entry, at);
    NSUserDefaults::standardUserDefaults()->setObject(scripts, "barScripts"_ns);
    // The empty bar's hint goes.
    if (m_itemBar)
        m_itemBar->setNeedsDisplay(YES);
    return YES;
}

// --- Delegate

void TScriptBarController::itemBarWillRemoveItemFromBar(NSItemBar*, NSBarItem* item)
{
    // A script leaving the bar is unloaded here; those still in it are unloaded by the destructor.
    if (auto* scriptItem = dynamic_cast<NSScriptBarItem*>(item))
        scriptItem->unload();
    if (m_itemBar)
        m_itemBar->setNeedsDisplay(YES);
}

void TScriptBarController::itemBarResized(NSItemBar*)
{
    // The painted bar takes its width from the screen, so only tabs let the window follow their
    // items.
    if (isTabs())
        adjustWidth();
}

// --- Edge window

void TScriptBarController::slideWindowWillExpand(id)
{
    if (!isTabs())
        if (TScriptBarBackgroundView* view = backgroundView())
            view->setNeedsDisplay(YES);
}

void TScriptBarController::slideWindowDidExpand(id)
{
    for (NSScriptBarItem* item : scriptItems())
        item->barWillExpand();
}

void TScriptBarController::slideWindowDidCollapse(id)
{
    if (!isTabs())
        if (TScriptBarBackgroundView* view = backgroundView())
            view->setNeedsDisplay(YES);
}

BOOL TScriptBarController::slideWindowShouldClose(id)
{
    // One item that is open or shows its popover is enough to refuse.
    for (NSScriptBarItem* item : scriptItems())
        if (item->isOpen() || item->isPopoverOpen())
            return NO;
    return YES;
}
