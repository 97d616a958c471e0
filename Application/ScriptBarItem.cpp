/*
 * Turns one script into one item of the bar: its output is drawn in place as a picture or as text,
 * or shown in a popup opened by a click. The item owns a script instance and is its delegate: the
 * instance asks it whether to refresh, then hands back a view, which is measured and either
 * photographed for the bar or put in the popup. Refreshes refused to an in-place item are
 * remembered and made up when the bar slides out. Closing a popup or popover ends in word to the
 * bar's controller. Once the instance is unloaded, the callbacks find no script and do nothing.
 */
#include "Application/ScriptBarItem.h"

#include "Application/ScriptBarController.h"
#include "Application/ScriptPopupWindow.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGColorSpace.h"
#include "Platform/CoreGraphics/CGGradient.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/WebKit/WebView.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptHelpController.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Runtime/ScriptOutputController.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/UGradientScroller.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSEventUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/NSViewUtilities.h"
#include "Units/TUserNotificationUnit.h"

#include <cmath>

// The selector strings in both tables must match what callers use by name: the nib for the outlet,
// and sel_registerName for the notifications and menu commands further down.
NS_DEFINE_CLASS(TLoadingProgressController, NSViewController,
                NS_METHOD(TLoadingProgressController, "setProgressIndicator:", setProgressIndicator),
                NS_METHOD(TLoadingProgressController, "awakeFromNib", awakeFromNib))

NS_DEFINE_CLASS(NSScriptBarItem, NSImageAndTextBarItem,
                NS_METHOD(NSScriptBarItem, "scriptInstanceOutputChanged:", scriptInstanceOutputChanged),
                NS_METHOD(NSScriptBarItem, "scriptInstanceInactivityChanged:", scriptInstanceInactivityChanged),
                NS_METHOD(NSScriptBarItem,
                          "scriptInstanceNetworkReachabilityChanged:", scriptInstanceNetworkReachabilityChanged),
                NS_METHOD(NSScriptBarItem, "scriptOutputLoadedMainFrame:", scriptOutputLoadedMainFrame),
                NS_METHOD(NSScriptBarItem, "refresh:", refresh), NS_METHOD(NSScriptBarItem, "openBundle:", openBundle),
                NS_METHOD(NSScriptBarItem, "editArguments:", editArguments),
                NS_METHOD(NSScriptBarItem, "editStyle:", editStyle), NS_METHOD(NSScriptBarItem, "showHelp:", showHelp),
                NS_METHOD(NSScriptBarItem, "remove:", remove),
                NS_METHOD(NSScriptBarItem, "windowWillFadeOut:", windowWillFadeOut),
                NS_METHOD(NSScriptBarItem, "windowDidFadeOut:", windowDidFadeOut),
                NS_METHOD(NSScriptBarItem, "popupWindowWillClose:", popupWindowWillClose),
                NS_METHOD(NSScriptBarItem, "popoverDidCloseNotification:", popoverDidCloseNotification))

namespace {

// Picture content is measured within this width (2^31) and the item's height.
constexpr CGFloat kUnboundedWidth = 2147483648.0f;

// The colour at the MaxY end of a tab's gradient; tabSecondFill gives the MinY end. Both are
// partly transparent, so what lies under the bar shows through.
NSColor* tabFirstFill()
{
    return NSColor::colorWithCalibratedRed(0.166f, 0.166f, 0.166f, 0.773f);
}

NSColor* tabSecondFill()
{
    return NSColor::colorWithCalibratedRed(0, 0, 0, 0.832f);
}

NSColor* tabStroke()
{
    return NSColor::colorWithCalibratedRed(0, 0, 0, 0.843f);
}

// Null when nothing is being drawn, so callers must test the result.
CGContextRef currentContext()
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    return current ? current->CGContext() : nullptr;
}

// Makes the tab outline the current path: square corners at MaxY, where the tab meets the screen
// edge, and corners of radius 6 at MinY. The rectangle must be at least 12 wide and 12 high, or
// the inset that gives the arc centres has no usable result.
void addTabPath(CGContextRef context, CGRect tab)
{
    constexpr CGFloat radius = 6.0f;
    const CGRect inner = CGRectInset(tab, radius, radius);
    CGContextBeginPath(context);
    CGContextMoveToPoint(context, CGRectGetMinX(tab), CGRectGetMaxY(tab));
    CGContextAddArc(context, CGRectGetMinX(inner), CGRectGetMinY(inner), radius, float(M_PI), float(M_PI * 1.5), 0);
    CGContextAddArc(context, CGRectGetMaxX(inner), CGRectGetMinY(inner), radius, float(M_PI * 1.5), float(M_PI * 2), 0);
    CGContextAddLineToPoint(context, CGRectGetMaxX(tab), CGRectGetMaxY(tab));
    CGContextClosePath(context);
}

// The shadow stays in the graphics state until it is restored, so each use sits between a save and
// a restore. The context keeps its own reference to the colour, which is why it can be released
// here.
void setShadow(CGContextRef context, CGSize offset, CGFloat blur, CGFloat white, CGFloat alpha)
{
    CGColorRef color = CGColorCreateGenericRGB(white, white, white, alpha);
    CGContextSetShadowWithColor(context, offset, blur, color);
    CGColorRelease(color);
}

// Works on a copy, so drawTitle can derive both of its colours from the same dictionary without
// changing it.
NSDictionary* attributesWithColor(NSDictionary* attributes, NSColor* color)
{
    NSMutableDictionary* copy = NSAutorelease(attributes->mutableCopy());
    copy->setObject(color, NSForegroundColorAttributeName);
    return copy;
}

// Read afresh at each call, so a changed style shows at the next drawing without the item being
// told.
SInt32 barStyle()
{
    return TApplication::Prefs()->GetIntegerValue("scriptBarStyle");
}

}   // namespace

// --- DrawTab

namespace ScriptBarItem {

// Leaves a gap at the MinY end and 4.5 points at each side. An item 100 wide and 32 high gives
// floor(6.3) = 6 for the gap and floor(32.4) - 6 = 26 for the height: x from 4.5 to 95.5, y from
// 6.5 to 32.5. The half points put a one-point stroke on whole pixels instead of across two.
NSRect TabRect(NSRect rect)
{
    const CGFloat h = rect.size.height;
    const CGFloat top = std::floor(h * 0.19737f);
    return NSMakeRect(NSMinX(rect) + 4.5f, NSMinY(rect) + top + 0.5f, rect.size.width - 9.0f,
                      std::floor(h * 1.01316f) - top);
}

void DrawTab(NSRect rect, NSColor* firstFill, NSColor* secondFill, NSColor* stroke)
{
    CGContextRef context = currentContext();
    if (!context || !firstFill || !secondFill || !stroke)
        return;
    const CGRect tab = TabRect(rect);

    // The body: the gradient from top to bottom, under an outer shadow.
    CGContextSaveGState(context);
    setShadow(context, CGSizeMake(0.1f, -3.1f), 4.0f, 0, 0.5f);
    // The layer makes the shadow fall from the finished shape as a whole. The clip is set inside
    // it and ends with it; a clip set outside the layer would cut off the shadow, which lies
    // beyond the path.
    CGContextBeginTransparencyLayer(context, nullptr);
    addTabPath(context, tab);
    CGContextClip(context);
    CGFloat components[8];
    firstFill->getRed(&components[0], &components[1], &components[2], &components[3]);
    secondFill->getRed(&components[4], &components[5], &components[6], &components[7]);
    // Location 0 takes firstFill and is drawn at MaxY, location 1 takes secondFill at MinY.
    const CGFloat locations[2] = {0.0f, 1.0f};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGGradientRef gradient = CGGradientCreateWithColorComponents(space, components, locations, 2);
    CGContextDrawLinearGradient(context, gradient, CGPointMake(CGRectGetMidX(tab), CGRectGetMaxY(tab)),
                                CGPointMake(CGRectGetMidX(tab), CGRectGetMinY(tab)), 0);
    CGGradientRelease(gradient);
    CGColorSpaceRelease(space);
    CGContextEndTransparencyLayer(context);
    CGContextRestoreGState(context);

    // The inner shadow: grey all round the outside of the path, clipped to
    // it, so only its shadow falls inside.
    CGContextSaveGState(context);
    addTabPath(context, tab);
    CGContextClip(context);
    const CGSize offset = CGSizeMake(0.1f, -1.1f);
    constexpr CGFloat blur = 1.0f;
    setShadow(context, offset, blur, 1, 0.419f);
    const CGRect outside =
        CGRectInset(tab, -(blur + std::fabs(offset.width) + 1), -(blur + std::fabs(offset.height) + 1));
    CGContextBeginPath(context);
    CGContextAddRect(context, outside);
    addTabPath(context, tab);
    CGContextSetGrayFillColor(context, 0.5f, 1.0f);
    CGContextEOFillPath(context);
    CGContextRestoreGState(context);

    // The outline is stroked in a state of its own, so no shadow or clip from the earlier steps
    // touches it. Half of the line's width falls outside the path and would be lost under the
    // clip.
    CGContextSaveGState(context);
    addTabPath(context, tab);
    CGColorRef strokeColor = stroke->CGColor();
    CGContextSetStrokeColorWithColor(context, strokeColor);
    CGContextSetLineWidth(context, 1.0f);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

}   // namespace ScriptBarItem

// --- TLoadingProgressController

void TLoadingProgressController::awakeFromNib()
{
    // The nib connects its outlets before it sends awakeFromNib, so the indicator is set by now if
    // the nib has one.
    if (m_progressIndicator)
        m_progressIndicator->startAnimation(nullptr);
}

// --- NSScriptBarItem

NSScriptBarItem::NSScriptBarItem(TDesktopScript* script) : NSImageAndTextBarItem(CGFloat(0))
{
    // A script that is a file run with arguments is named after the first one: "/tmp/notes.txt"
    // gives "notes". A missing argument, one that is not a string or an empty name falls back to
    // the script's own name. Without a script the title stays null.
    NSString* title = nullptr;
    if (script && script->IsFile()) {
        NSArray* arguments = script->GetArguments();
        if (arguments && arguments->count() > 0)
            if (auto* first = dynamic_cast<NSString*>(arguments->objectAtIndex(0)))
                if (NSString* name = NSStringPathUtilities::lastPathComponentWithoutExtension(first);
                    name && name->length() > 0)
                    title = name;
    }
    if (!title && script)
        title = script->GetName();
    setText(title);
    setDisplayMode(kBarItemTextOnly);
    setMaximumTextWidth(int32_t(kMaximumTitleWidth));
    adjustWidth();

    if (script) {
        m_instance = TScriptInstance::Create();
        m_instance->Load(script);
        // The delegate is set before the first refresh so that its output can reach this item.
        // isVisual reads the script through m_instance, so it can only be asked after Load.
        m_instance->SetDelegate(this);
        if (isVisual())
            m_instance->Refresh();
    }
    // Registered for no particular popover, so the closing of any popover arrives; the handler
    // compares the sender with its own.
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("popoverDidCloseNotification:"),
                                                       NSPopoverDidCloseNotification, nullptr);
}

NSScriptBarItem::~NSScriptBarItem()
{
    unload();
    NSRelease(m_outputImage);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The delegate is cleared before the release, so a popup that something else still holds
    // cannot call an item that is gone.
    if (m_popupWindow) {
        m_popupWindow->setDelegate(nullptr);
        m_popupWindow->release();
        m_popupWindow = nullptr;
    }
}

void NSScriptBarItem::unload()
{
    TScriptInstance* instance = m_instance;
    if (!instance)
        return;
    // Cleared before Unload, so callbacks made meanwhile find no instance, and a second call
    // returns at once.
    m_instance = nullptr;
    // The instance's release of its delegate may be this item's last reference.
    NSRetain(this);
    instance->Unload();
    instance->Release();
    NSRelease(this);
}

TDesktopScript* NSScriptBarItem::script() const
{
    return m_instance ? m_instance->GetScript() : nullptr;
}

// Null once the instance is unloaded, or if the item was made without a script.
NSMutableDictionary* NSScriptBarItem::details()
{
    if (!m_instance)
        return nullptr;
    m_instance->Save();
    return m_instance->GetDetails(nullptr);
}

// However many refreshes were refused while the bar was in, the single flag brings just one now.
void NSScriptBarItem::barWillExpand()
{
    if (!m_refreshAfterBarExpands)
        return;
    if (m_instance)
        m_instance->Refresh();
    m_refreshAfterBarExpands = NO;
}

// Bar kind 1 is a popup and kind 2 is drawn in place. Any other kind, or no script, answers NO to
// both questions.
BOOL NSScriptBarItem::isPopup() const
{
    TDesktopScript* model = script();
    return model && model->GetBarKind() == 1;
}

BOOL NSScriptBarItem::isVisual() const
{
    TDesktopScript* model = script();
    return model && model->GetBarKind() == 2;
}

BOOL NSScriptBarItem::isTab()
{
    return barStyle() == TScriptBarController::kTabStyle;
}

// --- Geometry and drawing

NSSize NSScriptBarItem::contentInset() const
{
    // A tab is drawn 4.5 points inside the item, so an inset of 12 leaves 7.5 points between its
    // edge and the content.
    return isTab() ? NSMakeSize(12, 2) : NSMakeSize(4, 2);
}

NSFont* NSScriptBarItem::textFont()
{
    return TApplication::Prefs()->GetFontValue("scriptBarFont");
}

NSRect NSScriptBarItem::textFrame()
{
    const NSSize inset = contentInset();
    return NSOffsetRect(NSImageAndTextBarItem::textFrame(), inset.width, inset.height);
}

void NSScriptBarItem::adjustWidth()
{
    // The base class sets the frame first and the margins are added to its result. The negative
    // inset widens both sides: a frame 60 wide becomes 68, or 84 as a tab, and its origin moves
    // left by 4 or 12.
    NSImageAndTextBarItem::adjustWidth();
    setFrame(CGRectInset(frame(), -contentInset().width, 0));
}

void NSScriptBarItem::drawTitle(const NSString* title)
{
    if (!title)
        return;
    NSDictionary* attributes = textAttributes();
    const NSRect frame = textFrame();
    // The title is drawn twice, first a translucent copy one point off and then the text over it,
    // which makes it look embossed. Styles 0 and 3 put white over a dark copy, 1 and 2 black over
    // a light one. Any other style draws no title.
    switch (barStyle()) {
    case 0:
    case 3:
        NSStringDrawing::drawInRect(title, NSOffsetRect(frame, 0, 1),
                                    attributesWithColor(attributes, NSColor::colorWithCalibratedWhite(0, 0.5f)));
        NSStringDrawing::drawInRect(title, frame, attributesWithColor(attributes, NSColor::whiteColor()));
        break;
    case 1:
    case 2:
        NSStringDrawing::drawInRect(title, NSOffsetRect(frame, 0, -1),
                                    attributesWithColor(attributes, NSColor::colorWithCalibratedWhite(1, 0.65f)));
        NSStringDrawing::drawInRect(title, frame, attributesWithColor(attributes, NSColor::blackColor()));
        break;
    default:
        break;
    }
}

void NSScriptBarItem::drawRect(NSRect dirtyRect)
{
    const BOOL tab = isTab();
    TDesktopScript* model = script();
    // Popup items and scripts with a default font are drawn as titles by the base class; the rest
    // show the picture last taken, or nothing before the first one.
    if (isPopup() || (model && model->GetDefaultFont())) {
        if (tab)
            ScriptBarItem::DrawTab(bounds(), tabFirstFill(), tabSecondFill(), tabStroke());
        if (isOpen() && !tab)
            if (CGContextRef context = currentContext())
                Globals::CGContextDrawGlossGradient(context, bounds(), CGUtilities::CGRGBColorMake(0, 0, 1, 1),
                                                    CGUtilities::CGRGBColorMake(0, 0, 0.65f, 1), 0.75f, true);
        NSImageAndTextBarItem::drawRect(dirtyRect);
        return;
    }
    if (tab)
        ScriptBarItem::DrawTab(bounds(), tabFirstFill(), tabSecondFill(), tabStroke());
    if (m_outputImage) {
        const NSSize size = m_outputImage->size();
        const NSRect b = bounds();
        // Centred, then moved by the inset's height, and cut to whole points so that the picture
        // is not smeared between pixels. A picture 80 by 20 in an item 88 by 32 lands at x = 44 -
        // 40 = 4 and y = 16 - 10 + 2 = 8.
        const NSRect where = NSMakeRect(std::trunc(NSMidX(b) - size.width / 2),
                                        std::trunc(NSMidY(b) - size.height / 2 + contentInset().height),
                                        std::trunc(size.width), std::trunc(size.height));
        m_outputImage->drawInRect(where);
    }
}

// --- Refreshes and output

BOOL NSScriptBarItem::scriptInstanceShouldRefresh()
{
    // The first question is answered YES whatever the state, so an item can fill itself before it
    // has a bar or the bar is out. After that an in-place item needs the bar out, and a popup item
    // its popup open.
    const auto* bar = dynamic_cast<NSScriptItemBar*>(itemBar());
    const BOOL visual = isVisual();
    const BOOL allowed = (visual && bar && bar->isVisible()) || (isPopup() && isOpen()) || !m_refreshedFirstTime;
    // Only in-place items are marked for barWillExpand; a popup item needs no mark, because
    // openPopup refreshes it anyway. Asking changes state, so this is not a query to call for
    // information.
    if (!allowed && visual)
        m_refreshAfterBarExpands = YES;
    m_refreshedFirstTime = YES;
    return allowed;
}

// The popup must exist; both callers test for it first. Output with no width or no height is
// reported to the user, and the popup keeps what it was showing.
void NSScriptBarItem::showInPopup(NSView* view, NSSize size)
{
    if (size.width == 0 || size.height == 0) {
        TDesktopScript* model = script();
        TUserNotification::CreateWithLocalized(
            1, "Note", "InvalidScriptOutputSize",
            {model ? static_cast<CFStringRef>(model->GetName()) : static_cast<CFStringRef>(nullptr)});
        return;
    }
    m_popupWindow->setContentView(view, size);
}

void NSScriptBarItem::showPicture(NSView* view, NSSize size)
{
    const CGFloat oldWidth = frame().size.width;
    // The item is the picture plus a margin on each side: a picture 80 wide makes it 88, or 104 as
    // a tab.
    const CGFloat width = size.width + 2 * contentInset().width;
    setWidth(width);
    setHidden(NO);
    view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    view->setFrame(NSMakeRect(bounds().origin.x, bounds().origin.y, size.width, size.height));
    NSImage* picture = NSViewUtilities::viewImage(view, 1.0f);
    // The new picture is retained before the old one is released, so the order holds even if both
    // are the same object.
    NSRetain(picture);
    NSRelease(m_outputImage);
    m_outputImage = picture;
    setNeedsDisplay(YES);
    // The neighbours are laid out again only when the width has changed, so a refresh of the same
    // size leaves the bar still.
    if (frame().size.width != oldWidth)
        if (NSItemBar* bar = itemBar())
            bar->arrangeItemsWithDuration(0);
}

void NSScriptBarItem::scriptInstanceOutputChanged(NSView* view)
{
    TScriptOutputController* output = m_instance ? m_instance->GetOutputController() : nullptr;
    TDesktopScript* model = script();
    // Output that arrives after unload ends here, since both the controller and the script are
    // then null.
    if (!view || !output || !model)
        return;
    auto* scrollView = dynamic_cast<NSScrollView*>(view);
    if (isPopup()) {
        // A run that ends after its popup closed has nowhere to go.
        if (!m_popupWindow)
            return;
        if (scrollView) {
            if (NSTextView* text = output->textView())
                text->setSelectable(model->IsFile());
            // The size is measured within the popup's limit on both sides; a document taller than
            // the limit gets a scroller below, and a shorter one has scrolling turned off.
            const NSSize size =
                TScriptOutputController::contentSize(view, NSMakeSize(kPopupContentLimit, kPopupContentLimit));
            showInPopup(view, size);
            NSView* document = scrollView->documentView();
            if (document && document->frame().size.height > kPopupContentLimit) {
                TGradientScroller* scroller = TGradientScroller::verticalScroller(NSControlSize(0));
                scroller->setBackgroundColor(NSColor::clearColor());
                scrollView->setVerticalScroller(scroller);
                output->setScrollable(YES);
            } else {
                output->setScrollable(NO);
            }
        }
        // Reached for pages too: they are not scroll views, so only their interaction is set here,
        // and scriptOutputLoadedMainFrame shows them once loaded.
        output->setAllowUserInteraction(model->GetDrawerUserInteractionEnabled());
        NSRelease(m_outputImage);
        m_outputImage = nullptr;
        return;
    }
    // In the bar only a picture or a text of the output is shown, so the view itself takes no
    // input.
    output->setAllowUserInteraction(NO);
    // Anything but a scroll view is left alone here; a web page has its picture taken when its
    // main frame has loaded.
    if (!scrollView)
        return;
    // With a default font the output itself becomes the item's title, trimmed of surrounding white
    // space. Null output gives an empty title, so the old text does not linger.
    if (model->GetDefaultFont()) {
        NSRelease(m_outputImage);
        m_outputImage = nullptr;
        const CGFloat oldWidth = frame().size.width;
        NSString* shown = output->textContent();
        setText(shown ? shown->stringByTrimmingWhitespace() : NSString::string());
        adjustWidth();
        setHidden(NO);
        setNeedsDisplay(YES);
        if (frame().size.width != oldWidth)
            if (NSItemBar* bar = itemBar())
                bar->arrangeItemsWithDuration(0);
        return;
    }
    // The width is left practically open and the height held to the item's, so the output decides
    // how wide the item becomes.
    showPicture(view, TScriptOutputController::contentSize(view, NSMakeSize(kUnboundedWidth, frame().size.height)));
}

void NSScriptBarItem::scriptOutputLoadedMainFrame(WebView* webView)
{
    if (!webView)
        return;
    const NSSize size = TScriptOutputController::contentSize(webView, NSMakeSize(kUnboundedWidth, frame().size.height));
    if (isVisual()) {
        // Scrolling is turned off before the picture is taken, so no scroll bars appear in it.
        if (WebFrame* frame = webView->mainFrame())
            if (WebFrameView* frameView = frame->frameView())
                frameView->setAllowsScrolling(NO);
        showPicture(webView, size);
        return;
    }
    // Only an open popup shows a page: one that loads after it closed is dropped.
    if (!m_popupWindow)
        return;
    showInPopup(webView, size);
}

void NSScriptBarItem::scriptInstanceInactivityChanged(NSNumber* hide)
{
    if (!isVisual())
        return;
    // A null argument shows the item. The reachability handler below reads null the other way, as
    // unreachable, and hides it. Both set the same hidden state, so the later call decides.
    setHidden(hide && hide->boolValue());
    if (NSItemBar* bar = itemBar())
        bar->arrangeItemsWithDuration(0);
}

void NSScriptBarItem::scriptInstanceNetworkReachabilityChanged(NSNumber* reachable)
{
    if (!isVisual())
        return;
    setHidden(!(reachable && reachable->boolValue()));
    if (NSItemBar* bar = itemBar())
        bar->arrangeItemsWithDuration(0);
}

// --- Actions

void NSScriptBarItem::refresh(id)
{
    if (m_instance)
        m_instance->Refresh();
}

void NSScriptBarItem::openBundle(id)
{
    if (TDesktopScript* model = script())
        if (NSString* bundle = model->GetBundle())
            NSApplicationUtilities::openFile(NSApp, bundle);   // in the bundle editor, not the file manager
}

void NSScriptBarItem::editArguments(id)
{
    if (!m_instance)
        return;
    auto* controller = new TScriptInstanceParametersController(m_instance);
    m_parametersController = controller;
    controller->showRelativeToRect(bounds(), this, NSMinYEdge);
    // Kept only to recognise the popover's closing in popoverDidCloseNotification. If it did not
    // open, both pointers are cleared, since no closing would come to do it.
    m_parametersPopover = controller->isShown() ? controller->popover() : nullptr;
    if (!m_parametersPopover)
        m_parametersController = nullptr;
    // The popover keeps its controller while it is shown.
    controller->release();
}

void NSScriptBarItem::showHelp(id)
{
    if (TDesktopScript* model = script())
        TScriptHelpWindowController::openWithScript(model);
}

void NSScriptBarItem::remove(id)
{
    NSItemBar* bar = itemBar();
    if (!bar)
        return;
    // The bar may hold the last reference to this item, and removal ends the item's hold on the
    // bar. Both are kept alive until the new layout is done.
    NSRetain(this);
    NSRetain(bar);
    bar->removeItem(this);
    bar->arrangeItems();
    NSRelease(bar);
    NSRelease(this);
}

// --- Popup and popovers

void NSScriptBarItem::forgetPopup()
{
    TScriptPopupWindow* popup = m_popupWindow;
    if (!popup)
        return;
    // Cleared first, so a callback during the steps below finds no popup and cannot release it
    // twice.
    m_popupWindow = nullptr;
    if (NSWindow* window = popup->window())
        NSNotificationCenter::defaultCenter()->removeObserver(this, NSWindowWillCloseNotification, window);
    // With the popup gone a run's output would be dropped, so a script still running is stopped.
    TDesktopScript* model = script();
    if (model && model->IsRunning())
        model->Terminate();
    popup->release();
    setNeedsDisplay(YES);
}

// The popup is forgotten when the fade starts, but the controller is told only in
// windowDidFadeOut, when it has ended.
void NSScriptBarItem::windowWillFadeOut(id)
{
    forgetPopup();
}

void NSScriptBarItem::popupWindowWillClose(NSNotification* notification)
{
    // A popup closed while it still faded in goes without its fade-out.
    if (!m_popupWindow || !notification || notification->object() != m_popupWindow->window())
        return;
    forgetPopup();
    tellBarOfFocus();
}

void NSScriptBarItem::windowDidFadeOut(id)
{
    tellBarOfFocus();
}

void NSScriptBarItem::popoverDidCloseNotification(NSNotification* notification)
{
    if (m_parametersPopover && notification && notification->object() == m_parametersPopover) {
        m_parametersPopover = nullptr;
        m_parametersController = nullptr;
    }
    // Tested for any popover's closing, not just the item's own; the controller hears of it only
    // when this item has neither a popup nor a popover left open.
    if (!isOpen() && !isPopoverOpen())
        tellBarOfFocus();
}

void NSScriptBarItem::tellBarOfFocus()
{
    // An item already taken out of its bar has nobody to tell.
    NSItemBar* bar = itemBar();
    if (auto* controller = bar ? dynamic_cast<TScriptBarController*>(bar->delegate()) : nullptr)
        controller->barItemRelinquishedFocus();
}

// --- Events

void NSScriptBarItem::mouseDown(NSEvent* event)
{
    NSImageAndTextBarItem::mouseDown(event);
    if (event && NSEventUtilities::isControlKeyDown(event)) {
        popupContextualMenu(event);
        return;
    }
    // The drag test comes first, so it runs for items of every kind and not only for popups. Only
    // a press that was not a drag opens the popup.
    if (!mouseDraggedShouldArrange(event) && isPopup())
        openPopup();
}

void NSScriptBarItem::rightMouseDown(NSEvent* event)
{
    popupContextualMenu(event);
}

void NSScriptBarItem::openPopup()
{
    if (m_popupWindow)
        return;
    // The progress view fills the popup until the script's first output replaces it.
    auto* progress = NSAutorelease(new TLoadingProgressController);
    NSView* placeholder = progress->view();
    m_popupWindow = new TScriptPopupWindow(placeholder);
    m_popupWindow->setDelegate(this);
    m_popupWindow->setContentInset(NSMakeSize(-24, -24));
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("popupWindowWillClose:"),
                                                       NSWindowWillCloseNotification, m_popupWindow->window());
    m_popupWindow->popupInView(this, bounds(), 3);
    // A run that prints what the last one printed is not handed on again:
    // the popup shows what is there now, and the refresh brings what is new.
    if (TScriptOutputController* output = m_instance ? m_instance->GetOutputController() : nullptr) {
        NSString* shown = output->textContent();
        if (shown && shown->length() > 0) {
            // Both handlers drop output while there is no popup, so this must come after
            // m_popupWindow is set. Text goes through the scroll view, a page straight to the
            // handler for loaded pages.
            if (output->scrollView())
                scriptInstanceOutputChanged(output->view());
            else if (WebView* page = output->HTMLView())
                scriptOutputLoadedMainFrame(page);
        }
    }
    if (m_instance)
        m_instance->Refresh();
    setNeedsDisplay(YES);
}

void NSScriptBarItem::popupContextualMenu(NSEvent* event)
{
    auto* menu = NSAutorelease(new NSMenu(NSString::string()));
    // Only in-place items offer Refresh; a popup is refreshed each time it opens. The other
    // commands are added by the instance, with this item passed along.
    if (isVisual()) {
        menu->addItem(NSMenuItemUtilities::itemWithTitle("Refresh"_ns, sel_registerName("refresh:"), this, this));
        menu->addItem(NSMenuItem::separatorItem());
    }
    if (m_instance)
        m_instance->BuildContextualMenu(menu, nullptr, this);
    NSMenu::popUpContextMenu(menu, event, this, NSFont::systemFontOfSize(12));
}
