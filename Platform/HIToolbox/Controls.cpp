/*
 * Answers Carbon's control and HIView calls with Cocoa views: a reference is turned into its
 * NSView, the view's class decides what the call means, and the result goes back in Carbon's
 * terms. Carbon counts subviews, menu items and segments from 1 and measures y down from the top
 * left, so indexes and points are converted here. What a Cocoa view has no place for, such as
 * identifiers, some maxima, segment behaviors and properties, sits in the CarbonState table:
 * setters reach it through stateOf, getters through findState, so a read adds no entry. Many
 * Control calls just forward to their HIView counterparts.
 */
#include "Platform/HIToolbox/Controls.h"

#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSComboBox.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/HIToolbox/CarbonState.h"
#include "Platform/HIToolbox/MacWindows.h"

#include <algorithm>
#include <cstring>

using HIToolboxDetail::findState;
using HIToolboxDetail::stateOf;

namespace {

NSView* viewOf(HIViewRef view)
{
    return NSViewFromHIViewRef(view);
}

template <class T>
T* as(HIViewRef view)
{
    // Null for a view of another class. A subclass also matches its base class, so chains of these
    // tests must try the more specific class first.
    return dynamic_cast<T*>(viewOf(view));
}

bool isBevel(NSButton* button)
{
    // A pop-up button is an NSButton too, and is kept out here whatever its bezel.
    if (!button || dynamic_cast<NSPopUpButton*>(button))
        return false;
    switch (button->bezelStyle()) {
    case NSRegularSquareBezelStyle:
    case NSShadowlessSquareBezelStyle:
    case NSSmallSquareBezelStyle:
    case NSTexturedSquareBezelStyle:
        return true;
    default:
        return false;
    }
}

// A point of the view's bounds between Cocoa's orientation and HIView's
// (y down from the top left); the same both ways.
NSPoint flipIn(const NSView* view, NSPoint point)
{
    if (view->isFlipped())
        return point;
    const NSRect bounds = view->bounds();
    // Mirrors y about the middle of the bounds: with origin 10 and height 100, y 30 becomes 20 +
    // 100 - 30 = 90, as far from one edge as 30 was from the other. A flipped view already counts
    // downwards.
    return NSPoint{point.x, CGFloat(double(bounds.origin.y) * 2 + bounds.size.height - point.y)};
}

bool sameWindow(NSView* a, NSView* b)
{
    // A missing view stands for the other one's window, so it cannot disagree.
    return !a || !b || a->window() == b->window();
}

NSWindow* windowOf(WindowRef window)
{
    return NSWindowFromWindowRef(window);
}

}   // namespace

// --- Hierarchy

WindowRef HIViewGetWindow(HIViewRef view)
{
    return view ? WindowRefFromNSWindow(viewOf(view)->window()) : nullptr;
}

WindowRef GetControlOwner(ControlRef control)
{
    return HIViewGetWindow(control);
}

HIViewRef HIViewGetRoot(WindowRef window)
{
    // The window's content view plays the part of Carbon's root view.
    return window ? HIViewRefFromNSView(windowOf(window)->contentView()) : nullptr;
}

OSErr GetRootControl(WindowRef window, ControlRef* outControl)
{
    if (!outControl)
        return paramErr;
    *outControl = HIViewGetRoot(window);
    // A null window also ends here, since HIViewGetRoot gives null for it.
    return *outControl ? noErr : OSErr(errNoRootControl);
}

HIViewRef HIViewGetSuperview(HIViewRef view)
{
    return view ? HIViewRefFromNSView(viewOf(view)->superview()) : nullptr;
}

CFIndex HIViewCountSubviews(HIViewRef view)
{
    return view ? CFIndex(viewOf(view)->subviews()->count()) : 0;
}

OSStatus HIViewGetIndexedSubview(HIViewRef view, CFIndex subviewIndex, HIViewRef* outSubview)
{
    if (!outSubview)
        return paramErr;
    *outSubview = nullptr;
    if (!view)
        return errUnknownControl;
    NSArray* subviews = viewOf(view)->subviews();
    // Carbon's index starts at 1: with three subviews 1 to 3 are valid, while 0 and 4 give
    // errUnknownControl and leave the result null.
    if (subviewIndex < 1 || subviewIndex > CFIndex(subviews->count()))
        return errUnknownControl;
    *outSubview = HIViewRefFromNSView(static_cast<NSView*>(subviews->objectAtIndex(NSUInteger(subviewIndex - 1))));
    return noErr;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef newChild)
{
    if (!parent || !newChild)
        return paramErr;
    viewOf(parent)->addSubview(viewOf(newChild));
    return noErr;
}

// Searches depth first, the start view before its subviews, and stops at the first match, so with
// duplicate identifiers the earliest in that order wins.
OSStatus HIViewFindByID(HIViewRef startView, HIViewID inID, HIViewRef* outControl)
{
    if (!outControl)
        return paramErr;
    *outControl = nullptr;
    if (!startView)
        return errUnknownControl;
    const HIToolboxDetail::CarbonState* state = findState(viewOf(startView));
    // A view without an identifier matches nothing, not even signature 0 and number 0, although
    // HIViewGetID reports it as exactly that.
    if (state && state->identifier && state->identifier->first == inID.signature &&
        state->identifier->second == inID.id) {
        *outControl = startView;
        return noErr;
    }
    NSArray* subviews = viewOf(startView)->subviews();
    for (NSUInteger i = 0; i < subviews->count(); ++i) {
        HIViewRef subview = HIViewRefFromNSView(static_cast<NSView*>(subviews->objectAtIndex(i)));
        // Each call clears the result on entry and sets it only on a match, so a failed branch
        // leaves nothing behind and a successful one needs no copying.
        if (HIViewFindByID(subview, inID, outControl) == noErr)
            return noErr;
    }
    return errUnknownControl;
}

OSStatus HIViewSetID(HIViewRef view, HIViewID inID)
{
    if (!view)
        return paramErr;
    // Replaces any former identifier; nothing checks that it is unique in the window.
    stateOf(viewOf(view)).identifier = std::pair{inID.signature, inID.id};
    return noErr;
}

OSStatus HIViewGetID(HIViewRef view, HIViewID* outID)
{
    if (!view || !outID)
        return paramErr;
    // An absent identifier is reported as zeros with noErr, so callers cannot tell it from one set
    // to zeros.
    const HIToolboxDetail::CarbonState* state = findState(viewOf(view));
    *outID =
        state && state->identifier ? HIViewID{state->identifier->first, state->identifier->second} : HIViewID{0, 0};
    return noErr;
}

OSStatus SetControlID(ControlRef control, const ControlID* inID)
{
    return inID ? HIViewSetID(control, *inID) : OSStatus(paramErr);
}

OSStatus GetControlID(ControlRef control, ControlID* outID)
{
    return HIViewGetID(control, outID);
}

OSStatus GetControlKind(ControlRef control, ControlKind* outControlKind)
{
    if (!control || !outControlKind)
        return paramErr;
    // The answer for any view that none of the classes below matches.
    OSType kind = kControlKindUserPane;
    // Must come before the NSButton test, which a pop-up would also pass. Buttons are then told
    // apart by bezel first and by button type second, so a check box with a square bezel counts as
    // a bevel button.
    if (as<NSPopUpButton>(control))
        kind = kControlKindPopupButton;
    else if (auto* button = as<NSButton>(control))
        kind = isBevel(button)                                     ? kControlKindBevelButton
            : button->buttonCell()->buttonType() == NSSwitchButton ? kControlKindCheckBox
            : button->buttonCell()->buttonType() == NSRadioButton  ? kControlKindRadioButton
                                                                   : kControlKindPushButton;
    else if (as<NSSegmentedControl>(control))
        kind = kControlKindHISegmentedView;
    else if (auto* field = as<NSTextField>(control))
        kind = field->isEditable() ? kControlKindEditUnicodeText : kControlKindStaticText;
    else if (as<NSSlider>(control))
        kind = kControlKindSlider;
    else if (as<NSProgressIndicator>(control))
        kind = kControlKindProgressBar;
    else if (as<NSImageView>(control))
        kind = kControlKindImageWell;
    else if (as<NSScrollView>(control))
        kind = kControlKindHIScrollView;
    else if (as<NSTabView>(control))
        kind = kControlKindTabs;
    else if (as<NSBox>(control))
        kind = kControlKindGroupBox;
    *outControlKind = ControlKind{kControlKindSignatureApple, kind};
    return noErr;
}

// --- Geometry

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect)
{
    if (!view || !outRect)
        return paramErr;
    NSView* cocoa = viewOf(view);
    NSRect frame = cocoa->frame();
    // An HIView frame gives the distance of the view's top from its parent's top, Cocoa's that of
    // its bottom from the parent's bottom. In a parent 200 high, a view at y 20 with height 50 is
    // reported at 200 - 20 - 50 = 130. Without a superview the frame is passed on unchanged.
    if (NSView* parent = cocoa->superview(); parent && !parent->isFlipped())
        frame.origin.y = CGFloat(double(parent->bounds().origin.y) * 2 + parent->bounds().size.height - frame.origin.y -
                                 frame.size.height);
    *outRect = frame;
    return noErr;
}

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* inRect)
{
    if (!view || !inRect)
        return paramErr;
    NSView* cocoa = viewOf(view);
    NSRect frame = *inRect;
    // The same formula as in HIViewGetFrame, being its own inverse: 130 with height 50 in a parent
    // 200 high goes back to 20. It uses the new height, so a resize and a move in one call agree.
    if (NSView* parent = cocoa->superview(); parent && !parent->isFlipped())
        frame.origin.y = CGFloat(double(parent->bounds().origin.y) * 2 + parent->bounds().size.height - frame.origin.y -
                                 frame.size.height);
    cocoa->setFrame(frame);
    return noErr;
}

OSStatus HIViewConvertPoint(HIPoint* ioPoint, HIViewRef inSourceView, HIViewRef inDestView)
{
    // One of the two views may be null, but not both, since the window is found through the other.
    if (!ioPoint || (!inSourceView && !inDestView))
        return paramErr;
    NSView* source = viewOf(inSourceView);
    NSView* destination = viewOf(inDestView);
    if (!sameWindow(source, destination))
        return errUnknownControl;
    // Taken before the null view is filled in below, while it is still known which view was given.
    NSWindow* window = source ? source->window() : destination->window();
    // No view: the window's coordinates, which are its root view's.
    if (!source)
        source = window ? window->contentView() : nullptr;
    if (!destination)
        destination = window ? window->contentView() : nullptr;
    // Reached with a null view when the other is in no window, or its window has no content view.
    if (!source || !destination)
        return errUnknownControl;
    // Cocoa converts between views in their own orientations, so the point is first turned into
    // the source's and afterwards out of the destination's. Without both flips, an unflipped view
    // would give y from the wrong edge.
    NSPoint point = flipIn(source, NSPoint{ioPoint->x, ioPoint->y});
    point = destination->convertPoint(point, source);
    point = flipIn(destination, point);
    *ioPoint = HIPoint{float(point.x), float(point.y)};
    return noErr;
}

// --- Values and text

SInt32 HIViewGetValue(HIViewRef view)
{
    if (!view)
        return 0;
    // The index is shifted to start at 1, which turns Cocoa's -1 for no selection into 0. Pop-ups
    // are tested before plain buttons because they would match both.
    if (auto* popUp = as<NSPopUpButton>(view))
        return SInt32(popUp->indexOfSelectedItem() + 1);
    if (auto* segments = as<NSSegmentedControl>(view))
        return SInt32(segments->selectedSegment() + 1);
    if (auto* button = as<NSButton>(view))
        return SInt32(button->state());
    // Not an NSControl, so it needs its own branch; the fraction is cut off, 2.7 giving 2.
    if (auto* progress = as<NSProgressIndicator>(view))
        return SInt32(progress->doubleValue());
    if (auto* control = as<NSControl>(view))
        return SInt32(control->integerValue());
    return 0;
}

OSStatus HIViewSetValue(HIViewRef view, SInt32 value)
{
    if (!view)
        return paramErr;
    // With three items, value 3 selects index 2, while 0 and 4 pass -1 and clear the selection
    // instead of failing. Segmented views follow the same rule.
    if (auto* popUp = as<NSPopUpButton>(view))
        popUp->selectItemAtIndex(value >= 1 && value <= popUp->numberOfItems() ? NSInteger(value) - 1 : -1);
    else if (auto* segments = as<NSSegmentedControl>(view))
        segments->setSelectedSegment(value >= 1 && value <= segments->segmentCount() ? NSInteger(value) - 1 : -1);
    else if (auto* button = as<NSButton>(view))
        button->setState(value);
    else if (auto* progress = as<NSProgressIndicator>(view))
        progress->setDoubleValue(value);
    else if (auto* control = as<NSControl>(view))
        control->setIntegerValue(value);
    else
        return errDataNotSupported;
    return noErr;
}

SInt32 HIViewGetMaximum(HIViewRef view)
{
    if (!view)
        return 0;
    // The highest value HIViewSetValue can select, so it follows the menu as items come and go.
    if (auto* popUp = as<NSPopUpButton>(view))
        return SInt32(popUp->numberOfItems());
    if (auto* segments = as<NSSegmentedControl>(view))
        return SInt32(segments->segmentCount());
    if (auto* slider = as<NSSlider>(view))
        return SInt32(slider->maxValue());
    if (auto* progress = as<NSProgressIndicator>(view))
        return SInt32(progress->maxValue());
    // For other views the maximum is whatever HIViewSetMaximum stored; the Cocoa view knows
    // nothing of it and does not enforce it.
    const HIToolboxDetail::CarbonState* state = findState(viewOf(view));
    if (state && state->maximum)
        return *state->maximum;
    // With nothing stored, a button ranges from off to on; anything else has no maximum.
    return as<NSButton>(view) ? 1 : 0;
}

OSStatus HIViewSetMaximum(HIViewRef view, SInt32 maximum)
{
    if (!view)
        return paramErr;
    // Sliders and progress bars keep the value themselves, so HIViewGetMaximum reads it back from
    // them. For a pop-up or segmented view the call returns noErr and changes nothing.
    if (auto* slider = as<NSSlider>(view))
        slider->setMaxValue(maximum);
    else if (auto* progress = as<NSProgressIndicator>(view))
        progress->setMaxValue(maximum);
    else if (!as<NSPopUpButton>(view) && !as<NSSegmentedControl>(view))
        stateOf(viewOf(view)).maximum = maximum;   // pop-ups and segments count their own
    return noErr;
}

SInt32 GetControl32BitValue(ControlRef control)
{
    return HIViewGetValue(control);
}

void SetControl32BitValue(ControlRef control, SInt32 value)
{
    // This call has no result, so a view that cannot hold a value is passed over silently.
    HIViewSetValue(control, value);
}

SInt32 GetControl32BitMaximum(ControlRef control)
{
    return HIViewGetMaximum(control);
}

void SetControl32BitMaximum(ControlRef control, SInt32 maximum)
{
    HIViewSetMaximum(control, maximum);
}

CFStringRef HIViewCopyText(HIViewRef view)
{
    auto* control = as<NSControl>(view);
    NSString* text = control ? control->stringValue() : nullptr;
    // The caller owns the copy and must release it. A view that is not an NSControl gives null.
    return text ? CFStringCreateCopy(nullptr, text) : nullptr;
}

OSStatus HIViewSetText(HIViewRef view, CFStringRef text)
{
    auto* control = as<NSControl>(view);
    if (!control)
        return errDataNotSupported;
    control->setStringValue(text);
    return noErr;
}

// --- Focus

Boolean HIViewSubtreeContainsFocus(HIViewRef view)
{
    if (!view || !viewOf(view)->window())
        return false;
    // The first responder may be the window itself or another object that is not a view; the cast
    // then gives null and the answer is false.
    auto* focus = dynamic_cast<NSView*>(viewOf(view)->window()->firstResponder());
    return focus && (focus == viewOf(view) || focus->isDescendantOf(viewOf(view)));
}

OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part)
{
    NSWindow* cocoa = windowOf(window);
    if (!cocoa)
        return paramErr;
    // Either a missing control or the no-part code clears the focus, and does so before the
    // control's window is checked.
    if (part == kControlFocusNoPart || !control) {
        cocoa->makeFirstResponder(nullptr);
        return noErr;
    }
    // A control in another window, or in none, cannot take this window's focus.
    if (viewOf(control)->window() != cocoa)
        return errUnknownControl;
    // Cocoa may refuse the change, for instance when the view does not accept first responder
    // status.
    return cocoa->makeFirstResponder(viewOf(control)) ? noErr : OSErr(errControlDoesntSupportFocus);
}

OSErr GetKeyboardFocus(WindowRef window, ControlRef* outControl)
{
    // If the first responder is not a view, the call still succeeds and reports a null control.
    if (!window || !outControl)
        return paramErr;
    *outControl = HIViewRefFromNSView(dynamic_cast<NSView*>(windowOf(window)->firstResponder()));
    return noErr;
}

// --- Control data and properties

namespace {

// The menu a control keeps under the tag; nullopt for a tag or kind that has none.
std::optional<NSMenu*> menuData(ControlRef control, ResType tag)
{
    // Two levels of absence: nullopt means the tag does not fit this control, while a null pointer
    // inside means it fits but there is no menu yet. Callers test the optional, not the pointer.
    if (tag == kControlPopupButtonMenuRefTag)
        if (auto* popUp = as<NSPopUpButton>(control))
            return popUp->menu();
    if (tag == kControlBevelButtonMenuRefTag)
        if (auto* button = as<NSButton>(control); isBevel(button))
            return button->menu();
    return std::nullopt;
}

}   // namespace

// The data of these tags are references: their size is a pointer's, as asked.
// NOLINTBEGIN(bugprone-sizeof-expression)
OSErr SetControlData(ControlRef control, ControlPartCode, ResType tagName, Size size, const void* data)
{
    if (!control)
        return paramErr;
    // True even if the control has no menu at present, so a first menu can be set this way.
    if (menuData(control, tagName)) {
        // The data holds the reference itself, not the menu's contents, and its size has to match
        // exactly.
        if (size != Size(sizeof(MenuRef)) || !data)
            return paramErr;
        MenuRef menu = nullptr;
        // Copied bytewise because the caller's buffer need not be aligned for a pointer.
        std::memcpy(&menu, data, sizeof menu);
        viewOf(control)->setMenu(NSMenuFromMenuRef(menu));
        return noErr;
    }
    if (tagName == kControlEditTextSelectionTag) {
        auto* field = as<NSTextField>(control);
        if (!field)
            return errDataNotSupported;
        if (size != Size(sizeof(ControlEditTextSelectionRec)) || !data)
            return paramErr;
        ControlEditTextSelectionRec selection;
        std::memcpy(&selection, data, sizeof selection);
        const NSUInteger length = field->stringValue() ? field->stringValue()->length() : 0;
        // Negative offsets are raised to 0 while still signed; converted first, they would become
        // huge and land at the end of the text.
        const NSUInteger start = std::min<NSUInteger>(NSUInteger(std::max<SInt16>(selection.selStart, 0)), length);
        // Bounded by start and length, so the range below cannot have a negative length. For a
        // text of 5, offsets 0 and 32767 select all of it, and offsets 3 and 1 give an empty
        // selection at 3. Since start is at most length, the bounds are in the order std::clamp
        // requires.
        const NSUInteger end = std::clamp<NSUInteger>(NSUInteger(std::max<SInt16>(selection.selEnd, 0)), start, length);
        field->setSelectedRange(NSRange{start, end - start});
        return noErr;
    }
    if (tagName == kHIComboBoxListTag) {
        auto* box = as<NSComboBox>(control);
        if (!box)
            return errDataNotSupported;
        if (size != Size(sizeof(CFArrayRef)) || !data)
            return paramErr;
        CFArrayRef list = nullptr;
        std::memcpy(&list, data, sizeof list);
        // The new list replaces the old items instead of being added to them.
        box->removeAllItems();
        box->addItemsWithObjectValues(list);
        return noErr;
    }
    return errDataNotSupported;
}

OSErr GetControlData(ControlRef control, ControlPartCode, ResType tagName, Size bufferSize, void* buffer,
                     Size* outActualSize)
{
    // Cleared first, so every failure below reports 0 bytes.
    if (outActualSize)
        *outActualSize = 0;
    if (!control || bufferSize < 0)
        return paramErr;
    if (std::optional<NSMenu*> menu = menuData(control, tagName)) {
        MenuRef value = MenuRefFromNSMenu(*menu);
        // A larger buffer is accepted here, unlike in SetControlData, but a smaller one is
        // refused, since part of a reference would be useless.
        if (bufferSize < Size(sizeof value) || !buffer)
            return paramErr;
        std::memcpy(buffer, &value, sizeof value);
        if (outActualSize)
            *outActualSize = sizeof value;
        return noErr;
    }
    if (tagName == kControlEditTextSelectionTag) {
        auto* field = as<NSTextField>(control);
        if (!field)
            return errDataNotSupported;
        if (bufferSize < Size(sizeof(ControlEditTextSelectionRec)) || !buffer)
            return paramErr;
        const NSRange range = field->selectedRange();
        // The record's fields are 16 bits wide, so positions are capped at their largest value:
        // 40000 is reported as 32767 instead of wrapping to a negative number.
        const ControlEditTextSelectionRec selection{SInt16(std::min<NSUInteger>(range.location, 32767)),
                                                    SInt16(std::min<NSUInteger>(range.location + range.length, 32767))};
        std::memcpy(buffer, &selection, sizeof selection);
        if (outActualSize)
            *outActualSize = sizeof selection;
        return noErr;
    }
    if (tagName == kHIComboBoxListTag) {
        auto* box = as<NSComboBox>(control);
        if (!box)
            return errDataNotSupported;
        if (bufferSize < Size(sizeof(CFArrayRef)) || !buffer)
            return paramErr;
        const CFArrayRef list = box->objectValues();   // autoreleased: the caller does not release it
        std::memcpy(buffer, &list, sizeof list);
        if (outActualSize)
            *outActualSize = sizeof list;
        return noErr;
    }
    return errDataNotSupported;
}

OSErr GetControlDataSize(ControlRef control, ControlPartCode, ResType tagName, Size* outMaxSize)
{
    if (!control || !outMaxSize)
        return paramErr;
    // Reports the sizes SetControlData demands and GetControlData fills. The data is not looked
    // at, so a control that could have a menu but has none still gives a pointer's size.
    if (menuData(control, tagName)) {
        *outMaxSize = sizeof(MenuRef);
        return noErr;
    }
    if (tagName == kControlEditTextSelectionTag && as<NSTextField>(control)) {
        *outMaxSize = sizeof(ControlEditTextSelectionRec);
        return noErr;
    }
    if (tagName == kHIComboBoxListTag && as<NSComboBox>(control)) {
        *outMaxSize = sizeof(CFArrayRef);
        return noErr;
    }
    *outMaxSize = 0;
    return errDataNotSupported;
}
// NOLINTEND(bugprone-sizeof-expression)

OSStatus SetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount propertySize,
                            const void* propertyData)
{
    if (!control)
        return paramErr;
    return HIToolboxDetail::writeProperty(viewOf(control), propertyCreator, propertyTag, propertySize, propertyData);
}

OSStatus GetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount bufferSize,
                            ByteCount* actualSize, void* propertyBuffer)
{
    // Cleared here as well, because a null control returns before readProperty can do it.
    if (actualSize)
        *actualSize = 0;
    if (!control)
        return paramErr;
    return HIToolboxDetail::readProperty(viewOf(control), propertyCreator, propertyTag, bufferSize, actualSize,
                                         propertyBuffer, controlPropertyNotFoundErr);
}

OSStatus GetControlPropertySize(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount* size)
{
    if (size)
        *size = 0;
    if (!control)
        return paramErr;
    return HIToolboxDetail::propertySize(viewOf(control), propertyCreator, propertyTag, size,
                                         controlPropertyNotFoundErr);
}

OSStatus RemoveControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag)
{
    // A null control has no properties, so it gets the same status as a missing one.
    if (!control)
        return controlPropertyNotFoundErr;
    return HIToolboxDetail::removeProperty(viewOf(control), propertyCreator, propertyTag, controlPropertyNotFoundErr);
}

// --- Segmented views

namespace {

NSSegmentedControl* segmentedOf(HIViewRef view, UInt32 segment)
{
    auto* segments = as<NSSegmentedControl>(view);
    // Checks class and range together: null for a view of another class, for segment 0 and for one
    // past the last. Callers can then subtract 1 to get Cocoa's index.
    return segments && segment >= 1 && NSInteger(segment) <= segments->segmentCount() ? segments : nullptr;
}

}   // namespace

OSStatus HISegmentedViewSetSegmentImage(HIViewRef view, UInt32 segment, const HIViewImageContentInfo* image)
{
    NSSegmentedControl* segments = segmentedOf(view, segment);
    if (!segments || !image)
        return paramErr;
    NSImage* picture = nullptr;
    switch (image->contentType) {
    // Leaves the picture null, which takes away the segment's image.
    case kControlContentTextOnly:
        break;
    case kControlContentIconRef:
        // Refused before the segment is touched, so its present image stays.
        if (!image->u.iconRef)
            return paramErr;
        picture = NSImage::initWithIconRef(image->u.iconRef);
        break;
    case kControlContentCGImageRef:
        if (!image->u.imageRef)
            return paramErr;
        picture = new NSImage(image->u.imageRef, NSSize{0, 0});
        break;
    default:
        return paramErr;
    }
    segments->setImage(picture, NSInteger(segment) - 1);
    // Both ways of making the picture leave a reference owned here, which is given back once the
    // segment has been handed the image.
    if (picture)
        picture->release();
    return noErr;
}

OSStatus HISegmentedViewSetSegmentBehavior(HIViewRef view, UInt32 segment, HISegmentBehavior behavior)
{
    NSSegmentedControl* segments = segmentedOf(view, segment);
    if (!segments || behavior > kHISegmentBehaviorSticky)
        return paramErr;
    // Cocoa has one tracking mode for the whole control, so each segment's own behavior is
    // remembered in the table, and the segment set last decides how the control tracks. Behaviors
    // that share the select-any mode also stay distinct for the getter.
    stateOf(segments).segmentBehaviors[segment] = behavior;
    segments->setTrackingMode(behavior == kHISegmentBehaviorMomentary   ? NSSegmentSwitchTrackingMomentary
                                  : behavior == kHISegmentBehaviorRadio ? NSSegmentSwitchTrackingSelectOne
                                                                        : NSSegmentSwitchTrackingSelectAny);
    return noErr;
}

HISegmentBehavior HISegmentedViewGetSegmentBehavior(HIViewRef view, UInt32 segment)
{
    NSSegmentedControl* segments = segmentedOf(view, segment);
    const HIToolboxDetail::CarbonState* state = segments ? findState(segments) : nullptr;
    if (state) {
        auto found = state->segmentBehaviors.find(segment);
        if (found != state->segmentBehaviors.end())
            return found->second;
    }
    // The answer for a segment whose behavior was never set, and also for a wrong view or a
    // segment out of range.
    return kHISegmentBehaviorRadio;
}

OSStatus HISegmentedViewSetSegmentCommand(HIViewRef view, UInt32 segment, UInt32 command)
{
    NSSegmentedControl* segments = segmentedOf(view, segment);
    if (!segments)
        return paramErr;
    // The command is kept as the segment's Cocoa tag, so it needs no entry in the table; code that
    // sets tags directly would overwrite it.
    segments->setTag(NSInteger(command), NSInteger(segment) - 1);
    return noErr;
}

UInt32 HISegmentedViewGetSegmentCommand(HIViewRef view, UInt32 segment)
{
    NSSegmentedControl* segments = segmentedOf(view, segment);
    // An invalid view or segment gives 0, the same as a segment whose tag is 0.
    return segments ? UInt32(segments->tagForSegment(NSInteger(segment) - 1)) : 0;
}
