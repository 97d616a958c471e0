// The HIView and Control Manager over AppKit's views: an HIViewRef (a
// ControlRef) is one of our NSViews (cast with NSViewFromHIViewRef and
// HIViewRefFromNSView), the window's root view is its content view.
//
// HIView coordinates are y down from the top left of a view's bounds, so a
// frame is given in its superview's y-down coordinates whatever the Cocoa
// view's flippedness. Subviews count from 1 in the Cocoa order (back to
// front).
//
// Control kinds (signature 'appl') by class: NSPopUpButton 'popb'; an
// NSButton with a square bezel (regular, shadowless, small or textured
// square) 'bevl', a check box 'cbox', a radio button 'rdio', another button
// 'push'; NSSegmentedControl 'sgmt'; an editable NSTextField 'etxt', another
// 'stxt'; NSSlider 'sldr'; NSProgressIndicator 'prgb'; NSImageView 'imag';
// NSScrollView 'scrl'; NSTabView 'tabs'; NSBox 'grpb'; any other view 'upan'.
//
// Values: a pop-up's is its selected item from 1 (0: none), its maximum
// the number of items; a segmented view's the selected segment from 1; a
// button's its state; other controls their integer value. A maximum set on
// a control that keeps none is kept beside it.
//
// Control data that the layer knows: 'mhan' (a pop-up's menu), 'mhnd' (a
// bevel button's menu), each a MenuRef of sizeof(MenuRef) bytes; 'sele' (an
// edit field's selection, ControlEditTextSelectionRec); others answer
// errDataNotSupported. Properties and identifiers are kept beside the view.
// Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/Carbon/MacMemory.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/HIToolbox/Menus.h"

class NSView;

inline NSView* NSViewFromHIViewRef(HIViewRef view)
{
    return reinterpret_cast<NSView*>(view);
}
inline HIViewRef HIViewRefFromNSView(NSView* view)
{
    return reinterpret_cast<HIViewRef>(view);
}

using HIRect = CGRect;
using ControlPartCode = SInt16;
using ResType = OSType;

constexpr OSStatus errDataNotSupported = -30582;
constexpr OSStatus controlPropertyNotFoundErr = -5604;
constexpr OSStatus errNoRootControl = -30590;
constexpr OSStatus errUnknownControl = -30584;
constexpr OSStatus errControlDoesntSupportFocus = -30586;
constexpr OSStatus controlHandleInvalidErr = -30599;

struct ControlKind {
    OSType signature;
    OSType kind;
};
constexpr OSType kControlKindSignatureApple = CarbonFourCC("appl");
constexpr OSType kControlKindPopupButton = CarbonFourCC("popb");
constexpr OSType kControlKindBevelButton = CarbonFourCC("bevl");
constexpr OSType kControlKindCheckBox = CarbonFourCC("cbox");
constexpr OSType kControlKindRadioButton = CarbonFourCC("rdio");
constexpr OSType kControlKindPushButton = CarbonFourCC("push");
constexpr OSType kControlKindHISegmentedView = CarbonFourCC("sgmt");
constexpr OSType kControlKindEditUnicodeText = CarbonFourCC("etxt");
constexpr OSType kControlKindStaticText = CarbonFourCC("stxt");
constexpr OSType kControlKindSlider = CarbonFourCC("sldr");
constexpr OSType kControlKindProgressBar = CarbonFourCC("prgb");
constexpr OSType kControlKindImageWell = CarbonFourCC("imag");
constexpr OSType kControlKindHIScrollView = CarbonFourCC("scrl");
constexpr OSType kControlKindTabs = CarbonFourCC("tabs");
constexpr OSType kControlKindGroupBox = CarbonFourCC("grpb");
constexpr OSType kControlKindUserPane = CarbonFourCC("upan");

constexpr ControlPartCode kControlEntireControl = 0;
constexpr ControlPartCode kControlNoPart = 0;
constexpr ControlPartCode kControlFocusNoPart = 0;
constexpr ControlPartCode kControlFocusNextPart = -1;

constexpr ResType kControlPopupButtonMenuRefTag = CarbonFourCC("mhan");
constexpr ResType kControlBevelButtonMenuRefTag = CarbonFourCC("mhnd");
constexpr ResType kControlEditTextSelectionTag = CarbonFourCC("sele");
constexpr ResType kHIComboBoxListTag = CarbonFourCC("cbls");

struct ControlEditTextSelectionRec {
    SInt16 selStart;
    SInt16 selEnd;
};

struct HIViewID {
    OSType signature;
    SInt32 id;
};
using ControlID = HIViewID;

// --- Hierarchy
WindowRef HIViewGetWindow(HIViewRef view);   // nil outside a window
WindowRef GetControlOwner(ControlRef control);
// The window's content view; nil for nil.
HIViewRef HIViewGetRoot(WindowRef window);
OSErr GetRootControl(WindowRef window, ControlRef* outControl);
HIViewRef HIViewGetSuperview(HIViewRef view);
CFIndex HIViewCountSubviews(HIViewRef view);
// The subview at the index from 1; errUnknownControl outside.
OSStatus HIViewGetIndexedSubview(HIViewRef view, CFIndex subviewIndex, HIViewRef* outSubview);
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef newChild);
// The view itself or the first of its descendants, depth first, with the
// identifier; errUnknownControl when none has it.
OSStatus HIViewFindByID(HIViewRef startView, HIViewID inID, HIViewRef* outControl);
OSStatus HIViewSetID(HIViewRef view, HIViewID inID);
OSStatus HIViewGetID(HIViewRef view, HIViewID* outID);
OSStatus SetControlID(ControlRef control, const ControlID* inID);
OSStatus GetControlID(ControlRef control, ControlID* outID);
OSStatus GetControlKind(ControlRef control, ControlKind* outControlKind);

// --- Geometry
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* inRect);
// From the source view's coordinates (nil: the window's, that is its root
// view's) to the destination's (nil: the window's). errUnknownControl when
// the views are in different windows.
OSStatus HIViewConvertPoint(HIPoint* ioPoint, HIViewRef inSourceView, HIViewRef inDestView);

// --- Values and text
SInt32 HIViewGetValue(HIViewRef view);
OSStatus HIViewSetValue(HIViewRef view, SInt32 value);
SInt32 HIViewGetMaximum(HIViewRef view);
OSStatus HIViewSetMaximum(HIViewRef view, SInt32 maximum);
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);
// +1 copy of a control's string value; nil for a view without text.
CFStringRef HIViewCopyText(HIViewRef view);
OSStatus HIViewSetText(HIViewRef view, CFStringRef text);

// --- Focus
// Whether the window's first responder is the view or inside it.
Boolean HIViewSubtreeContainsFocus(HIViewRef view);
// kControlFocusNoPart takes the focus away (the window becomes its own
// first responder); any other part gives it to the control.
// errControlDoesntSupportFocus when the control refuses it.
OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlPartCode part);
OSErr GetKeyboardFocus(WindowRef window, ControlRef* outControl);

// --- Control data and properties
// The tags: a pop-up button's and a bevel button's menu (a MenuRef), a text
// field's selection (ControlEditTextSelectionRec) and a combo box's list (an
// NSComboBox; a CFArrayRef of strings, read into the box's own list, and
// answered autoreleased). errDataNotSupported for a tag the control has not.
OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tagName, Size size, const void* data);
// At most bufferSize bytes; outActualSize (may be nil) gets the size.
OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tagName, Size bufferSize, void* buffer,
                     Size* outActualSize);
OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ResType tagName, Size* outMaxSize);
OSStatus SetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount propertySize,
                            const void* propertyData);
// controlPropertyNotFoundErr when the control has none; at most bufferSize.
OSStatus GetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount bufferSize,
                            ByteCount* actualSize, void* propertyBuffer);
OSStatus GetControlPropertySize(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount* size);
OSStatus RemoveControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag);

// --- Segmented views (segments from 1)
using HIViewImageContentType = SInt16;
constexpr HIViewImageContentType kControlContentTextOnly = 0;
constexpr HIViewImageContentType kControlContentIconRef = 132;
constexpr HIViewImageContentType kControlContentCGImageRef = 134;
struct HIViewImageContentInfo {
    HIViewImageContentType contentType;
    union {
        IconRef iconRef;
        CGImageRef imageRef;
    } u;
};
using HISegmentBehavior = UInt32;
constexpr HISegmentBehavior kHISegmentBehaviorMomentary = 0;
constexpr HISegmentBehavior kHISegmentBehaviorRadio = 1;
constexpr HISegmentBehavior kHISegmentBehaviorToggles = 2;
constexpr HISegmentBehavior kHISegmentBehaviorSticky = 3;

// The segment's image (the view keeps its own reference); text-only clears it.
OSStatus HISegmentedViewSetSegmentImage(HIViewRef view, UInt32 segment, const HIViewImageContentInfo* image);
// The control's tracking follows the behaviour set last: momentary,
// select-one for radio, select-any for toggles and sticky.
OSStatus HISegmentedViewSetSegmentBehavior(HIViewRef view, UInt32 segment, HISegmentBehavior behavior);
HISegmentBehavior HISegmentedViewGetSegmentBehavior(HIViewRef view, UInt32 segment);
// The command is the segment's tag.
OSStatus HISegmentedViewSetSegmentCommand(HIViewRef view, UInt32 segment, UInt32 command);
UInt32 HISegmentedViewGetSegmentCommand(HIViewRef view, UInt32 segment);
