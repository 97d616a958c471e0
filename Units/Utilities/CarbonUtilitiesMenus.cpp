/*
 * Finds, marks and changes items of Carbon menus, and reads and sets the values, menus, texts and
 * properties of HIViews. Private helpers look up items by text or command, visit submenus and fill
 * segments; the public routines add nil checks and defaults. A view's menu text is set by finding
 * its index in the pop-up's menu and making that index the view's value. Platform statuses mostly
 * go to the shared Err, where a later call overwrites an earlier one, so after a routine with
 * several steps it speaks only for the last one recorded. Menu items and subviews are counted from
 * 1.
 */
#include "Units/Utilities/CarbonUtilitiesMenus.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreGraphics/CGImageSource.h"
#include "Platform/HIToolbox/MacWindows.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/CarbonUtilities.h"

#include <algorithm>
#include <vector>

namespace CarbonUtilities {

namespace {

// Command given to the items HIViewSetMenuWithArray appends. They share it, so only their index or
// text tells them apart.
constexpr OSType kUnknownCommand = FOUR_CHAR_CODE("????");

// The text converted and released; empty for nil.
ShortString takeShortString(CFStringRef text)
{
    // The caller hands over its reference, so the result of a Copy call can be passed directly and
    // must not be used afterwards.
    if (!text)
        return ShortString();
    const ShortString converted = CFStringToShortString(text);
    CFRelease(text);
    return converted;
}

ShortString itemText(MenuRef menu, MenuItemIndex item)
{
    CFStringRef text = nullptr;
    Err = CopyMenuItemTextAsCFString(menu, item, &text);
    // An item without text and a failed read both give the empty string; only Err tells them
    // apart.
    return Err == noErr ? takeShortString(text) : ShortString();
}

// The first item whose text equals the text ignoring case; 0 when none.
MenuItemIndex findText(MenuRef menu, CFStringRef text)
{
    if (!menu || !text)
        return 0;
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex item = 1; item <= count; ++item) {
        CFStringRef candidate = nullptr;
        Err = CopyMenuItemTextAsCFString(menu, item, &candidate);
        // An item whose text can't be had is skipped and the search goes on, so Err may hold that
        // item's failure even when a later item matches.
        if (!candidate)
            continue;
        // The whole text has to agree: "save" finds "Save" but not "Save As".
        const bool same = CFStringCompare(candidate, text, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
        CFRelease(candidate);
        if (same)
            return item;
    }
    return 0;
}

// The menu holding the first item with the command, and its index; false
// when there is none.
bool findCommand(MenuRef menu, UInt32 commandID, MenuRef& holder, MenuItemIndex& index)
{
    // Cleared first because callers pass in variables they haven't set.
    holder = nullptr;
    index = 0;
    // The 1 asks for the first match. The holder may be a submenu below the given menu, so the
    // index counts within the holder and must not be used with the menu passed in.
    Err = GetIndMenuItemWithCommandID(menu, commandID, 1, &holder, &index);
    return Err == noErr && holder && index;
}

// A pop-up's menu, read without a kind check; nil when the view keeps none.
MenuRef popUpMenu(HIViewRef view)
{
    MenuRef menu = nullptr;
    // Asks for the pop-up tag alone, while HIViewGetMenu also reads the menu of a bevel button.
    Err = GetControlData(view, kControlEntireControl, kControlPopupButtonMenuRefTag, sizeof menu, &menu, nullptr);
    return Err == noErr ? menu : nullptr;
}

void uncheck(MenuRef menu, std::vector<MenuRef>& seen)
{
    // A menu already seen is left at once, so one attached to two items is handled once and a menu
    // that contains itself can't recurse forever.
    if (!menu || std::find(seen.begin(), seen.end(), menu) != seen.end())
        return;
    seen.push_back(menu);
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex item = 1; item <= count; ++item) {
        SetItemMark(menu, item, noMark);
        // Set to nil anew for each item, so an item without a submenu ends at the nil test of the
        // next call.
        MenuRef submenu = nullptr;
        Err = GetMenuItemHierarchicalMenu(menu, item, &submenu);
        uncheck(submenu, seen);
    }
}

void setFont(MenuRef menu, FMFontFamily family, SInt16 size, std::vector<MenuRef>& seen)
{
    if (!menu || std::find(seen.begin(), seen.end(), menu) != seen.end())
        return;
    seen.push_back(menu);
    // The font belongs to a menu and not to its items, so each submenu needs its own call.
    Err = SetMenuFont(menu, family, UInt16(size));
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex item = 1; item <= count; ++item) {
        MenuRef submenu = nullptr;
        Err = GetMenuItemHierarchicalMenu(menu, item, &submenu);
        setFont(submenu, family, size, seen);
    }
}

// The first image of the resource in the subfolder of the main bundle's
// resources, +1; nil when any step fails. (The image loading of the Cocoa
// layer does the same; this layer is below it.)
CGImageRef copyResourceImage(const ShortString& name, const ShortString& folder)
{
    // With no separate type given, the name must carry its extension.
    CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR(name), nullptr, CFSTR(folder));
    if (!url)
        return nullptr;
    CGImageSourceRef source = CGImageSourceCreateWithURL(url, nullptr);
    CFRelease(url);
    if (!source)
        return nullptr;
    CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
    // The image stands on its own reference, so the source can go; only the image is left for the
    // caller to release.
    CFRelease(source);
    return image;
}

void setSegment(HIViewRef view, SInt32 segment, const HIViewImageContentInfo& content, UInt32 behavior,
                UInt32 commandID)
{
    // The three calls run whatever the earlier ones return: a segment whose image could not be
    // loaded still gets its behavior and command.
    Err = HISegmentedViewSetSegmentImage(view, UInt32(segment), &content);
    Err = HISegmentedViewSetSegmentBehavior(view, UInt32(segment), behavior);
    Err = HISegmentedViewSetSegmentCommand(view, UInt32(segment), commandID);
}

}   // namespace

// --- Menus

void SetMenuItemEnabled(MenuRef menu, MenuItemIndex item, Boolean enabled)
{
    // Item 0 stands for the menu as a whole in these calls.
    if (enabled)
        EnableMenuItem(menu, item);
    else
        DisableMenuItem(menu, item);
}

Boolean IsMenuItemChecked(MenuRef menu, MenuItemIndex item)
{
    CharParameter mark = noMark;
    GetItemMark(menu, item, &mark);
    // Any mark counts as checked, a dash as well as a check mark.
    return mark != noMark;
}

MenuItemIndex GetSelectedMenuItem(MenuRef menu)
{
    // Looks at this menu's own items only, and the first marked one wins even if several are
    // marked.
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex item = 1; item <= count; ++item)
        if (IsMenuItemChecked(menu, item))
            return item;
    return 0;
}

ShortString GetSelectedMenuItemText(MenuRef menu)
{
    const MenuItemIndex item = GetSelectedMenuItem(menu);
    // Without the test, index 0 for "nothing marked" would be passed on as an item number.
    return item ? itemText(menu, item) : ShortString();
}

ShortString GetCommandMenuItemText(const HICommand& command)
{
    return command.menu.menuRef ? itemText(command.menu.menuRef, command.menu.menuItemIndex) : ShortString();
}

MenuItemIndex FindMenuItem(const ShortString& text, Boolean, MenuRef menu)
{
    return findText(menu, CFSTR(text));
}

void ToggleMenuItem(MenuItemIndex item, MenuRef menu)
{
    // Works like a set of radio buttons: all marks at this level are cleared, then one is set.
    // With item 1 marked, passing 3 leaves only 3 marked, passing 3 again changes nothing, and
    // passing 0 leaves none. Submenus keep their marks, unlike with UncheckMenu.
    const UInt16 count = CountMenuItems(menu);
    for (MenuItemIndex i = 1; i <= count; ++i)
        SetItemMark(menu, i, noMark);
    if (item)
        CheckMenuItem(menu, item, true);
}

void UncheckMenu(MenuRef menu)
{
    // The list of visited menus lasts for one call, so the next call visits them all again.
    std::vector<MenuRef> seen;
    uncheck(menu, seen);
}

Boolean IsMenuCommandChecked(UInt32 commandID)
{
    MenuRef holder;
    MenuItemIndex index;
    // A nil menu makes the platform search from the root menu, which covers the menu bar. The mark
    // is read only after a successful find.
    return findCommand(nullptr, commandID, holder, index) && IsMenuItemChecked(holder, index);
}

void CheckMenuCommand(MenuRef menu, UInt32 commandID)
{
    MenuRef holder;
    MenuItemIndex index;
    // The nil test keeps the search within a given menu, since nil would widen it to the menu bar.
    if (menu && findCommand(menu, commandID, holder, index))
        CheckMenuItem(holder, index, true);
}

void ToggleMenuCommand(MenuRef menu, UInt32 commandID)
{
    MenuRef holder;
    MenuItemIndex index;
    // Any existing mark counts as on, so an item marked with a dash loses it here and gets a check
    // mark on the next call.
    if (menu && findCommand(menu, commandID, holder, index))
        CheckMenuItem(holder, index, !IsMenuItemChecked(holder, index));
}

MenuRef GetHierarchicalMenuWithCommandID(MenuRef menu, UInt32 commandID)
{
    MenuRef holder;
    MenuItemIndex index;
    if (!menu || !findCommand(menu, commandID, holder, index))
        return nullptr;
    MenuRef submenu = nullptr;
    // Asked of the holder, since the command may sit in a submenu. No reference is added to the
    // result here.
    Err = GetMenuItemHierarchicalMenu(holder, index, &submenu);
    return submenu;
}

SInt32 SetContextualMenuFont(MenuRef menu)
{
    // Room for a Pascal string: a length byte and up to 255 characters. Zeroed, it reads as the
    // empty name if the theme font can't be had.
    unsigned char name[256] = {0};
    SInt16 size = 0;
    Style style = normal;
    Err = GetThemeFont(kThemeToolbarFont, smSystemScript, name, &size, &style);
    const FMFontFamily family = FMGetFontFamilyFromName(name);
    std::vector<MenuRef> seen;
    // Only family and size are applied; the theme font's style is not. The result is 0 in every
    // case, so failures show only in Err.
    setFont(menu, family, size, seen);
    return 0;
}

void SetMenuItemHelp(MenuRef menu, MenuItemIndex item, const ShortString& text)
{
    HMHelpContentRec help{};
    help.version = 0;
    help.tagSide = kHMDefaultSide;
    help.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    help.content[kHMMinimumContentIndex].u.tagCFString = CFSTR(text);
    // Declares that there is no expanded help, so only the short text above is offered.
    help.content[kHMMaximumContentIndex].contentType = kHMNoContent;
    Err = HMSetMenuItemHelpContent(menu, item, &help);
}

void SetMenuItemIconRef(MenuRef menu, MenuItemIndex item, OSType creator, OSType iconType)
{
    IconRef icon = nullptr;
    Err = GetIconRef(kOnSystemDisk, creator, iconType, &icon);
    if (!icon)
        return;
    Err = SetMenuItemIconHandle(menu, item, kMenuIconRefType, icon);
    // Gives back the reference from GetIconRef once the item has been set; Err then holds the
    // status of this release.
    Err = ReleaseIconRef(icon);
}

void RetainMenuIcon(void* icon, SInt16 iconKind)
{
    // The kind alone decides how the untyped pointer is cast, so it must match the icon. Other
    // kinds are left alone, and ReleaseMenuIcon handles the same two, so paired calls balance.
    if (iconKind == kMenuIconRefType)
        Err = AcquireIconRef(static_cast<IconRef>(icon));
    else if (iconKind == kMenuCGImageRefType)
        CGImageRetain(static_cast<CGImageRef>(icon));
}

void ReleaseMenuIcon(void* icon, SInt16 iconKind)
{
    if (iconKind == kMenuIconRefType)
        Err = ReleaseIconRef(static_cast<IconRef>(icon));
    else if (iconKind == kMenuCGImageRefType)
        CGImageRelease(static_cast<CGImageRef>(icon));
}

// --- Views and controls

CGRect HIViewFrame(HIViewRef view)
{
    // The frame is in the coordinates of the view's parent; a failed call leaves the zero
    // rectangle.
    HIRect frame = CGRectZero;
    Err = HIViewGetFrame(view, &frame);
    return frame;
}

Boolean HIViewIsValid(HIViewRef view)
{
    // Valid here means placed in a window: an existing view that has not been embedded yet gives
    // false.
    return HIViewGetWindow(view) != nullptr;
}

ShortString HIViewGetText(HIViewRef view)
{
    return takeShortString(HIViewCopyText(view));
}

void HIViewSetBooleanValue(HIViewRef view, Boolean value)
{
    Err = HIViewSetValue(view, value ? 1 : 0);
}

Boolean HIViewGetBooleanValue(HIViewRef view)
{
    // Only 1 is true, so a check box in its mixed state, value 2, reads as false.
    return HIViewGetValue(view) == 1;
}

void SetControlBooleanValue(ControlRef control, Boolean value)
{
    SetControl32BitValue(control, value ? 1 : 0);
}

Boolean GetControlBooleanValue(ControlRef control)
{
    return GetControl32BitValue(control) == 1;
}

void HIViewFocusEditText(HIViewRef view)
{
    // Focus is moved only when it is elsewhere. Asking for the next part while the view already
    // has it could move it on.
    if (!HIViewSubtreeContainsFocus(view))
        Err = SetKeyboardFocus(HIViewGetWindow(view), view, kControlFocusNextPart);
    // From 0 to 32767, the largest 16-bit signed number, so the selection spans the text without
    // its length being read first.
    const ControlEditTextSelectionRec all{0, 32767};
    Err = SetControlData(view, kControlEntireControl, kControlEditTextSelectionTag, sizeof all, &all);
}

void HIViewSetMenu(HIViewRef view, MenuRef menu)
{
    ControlKind kind{};
    Err = GetControlKind(view, &kind);
    if (Err != noErr)
        return;
    // The tag's value is the menu reference itself, so its address and size are passed. A view of
    // neither kind is left unchanged, with Err at noErr from the kind check.
    if (kind.kind == kControlKindPopupButton)
        Err = SetControlData(view, kControlEntireControl, kControlPopupButtonMenuRefTag, sizeof menu, &menu);
    else if (kind.kind == kControlKindBevelButton)
        Err = SetControlData(view, kControlEntireControl, kControlBevelButtonMenuRefTag, sizeof menu, &menu);
}

MenuRef HIViewGetMenu(HIViewRef view)
{
    ControlKind kind{};
    Err = GetControlKind(view, &kind);
    if (Err != noErr)
        return nullptr;
    // Chosen by kind, as the two controls keep their menu under different tags. For another kind
    // the result is nil while Err stays noErr.
    ResType tag;
    if (kind.kind == kControlKindPopupButton)
        tag = kControlPopupButtonMenuRefTag;
    else if (kind.kind == kControlKindBevelButton)
        tag = kControlBevelButtonMenuRefTag;
    else
        return nullptr;
    MenuRef menu = nullptr;
    Err = GetControlData(view, kControlEntireControl, tag, sizeof menu, &menu, nullptr);
    return Err == noErr ? menu : nullptr;
}

void HIViewSetMenuWithArray(HIViewRef view, CFArrayRef strings)
{
    MenuRef menu = HIViewGetMenu(view);
    if (!menu)
        return;
    // The old items go first, so the strings replace them; a nil array just empties the menu. The
    // view's value and maximum are not touched here, so select an item afterwards through
    // HIViewSelectMenuItem.
    Err = DeleteMenuItems(menu, 1, CountMenuItems(menu));
    const CFIndex count = strings ? CFArrayGetCount(strings) : 0;
    for (CFIndex i = 0; i < count; ++i)
        Err = AppendMenuItemTextWithCFString(menu, static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, i)), 0,
                                             kUnknownCommand, nullptr);
}

MenuItemIndex HIViewGetMenuItem(HIViewRef view, CFStringRef text)
{
    return findText(popUpMenu(view), text);
}

void HIViewSelectMenuItem(HIViewRef view, MenuItemIndex item)
{
    // The maximum goes first because a control limits its value to it: after a menu grows from 3
    // to 5 items, choosing item 5 would otherwise stop at 3.
    Err = HIViewSetMaximum(view, CountMenuItems(HIViewGetMenu(view)));
    Err = HIViewSetValue(view, item ? item : 1);
}

void HIViewSetMenuItem(HIViewRef view, CFStringRef text)
{
    // A text that isn't found gives index 0, which HIViewSelectMenuItem turns into item 1, so an
    // unknown text selects the first item.
    HIViewSelectMenuItem(view, HIViewGetMenuItem(view, text));
}

CFStringRef HIViewCopyMenuText(HIViewRef view)
{
    MenuRef menu = popUpMenu(view);
    if (!menu)
        return nullptr;
    CFStringRef text = nullptr;
    // The value serves as the item index, cut to the 16 bits an index holds: 3 stays 3, and 65539
    // would also give 3. On success the caller owns the text.
    Err = CopyMenuItemTextAsCFString(menu, MenuItemIndex(GetControl32BitValue(view) & 0xFFFF), &text);
    return Err == noErr ? text : nullptr;
}

ShortString HIViewGetMenuText(HIViewRef view)
{
    return takeShortString(HIViewCopyMenuText(view));
}

SInt32 HIComboBoxSetMenu(HIViewRef comboBox, CFArrayRef strings)
{
    // The status is returned directly and Err is left as it was.
    return SetControlData(comboBox, kControlEntireControl, kHIComboBoxListTag, sizeof strings, &strings);
}

void HISegmentedViewSetContent(HIViewRef view, SInt32 segment, UInt32 creator, UInt32 iconType, UInt32 behavior,
                               UInt32 commandID)
{
    HIViewImageContentInfo content{};
    content.contentType = kControlContentIconRef;
    // The record starts zeroed, so when no icon is found the reference stays nil and the release
    // below is skipped.
    Err = GetIconRef(kOnSystemDisk, creator, iconType, &content.u.iconRef);
    setSegment(view, segment, content, behavior, commandID);
    if (content.u.iconRef)
        ReleaseIconRef(content.u.iconRef);
}

void HISegmentedViewSetContentWithImage(HIViewRef view, SInt32 segment, const ShortString& imageName,
                                        const ShortString& folder, UInt32 behavior, UInt32 commandID)
{
    HIViewImageContentInfo content{};
    content.contentType = kControlContentCGImageRef;
    content.u.imageRef = copyResourceImage(imageName, folder);
    setSegment(view, segment, content, behavior, commandID);
    // Released only after the segment calls, which still use the image.
    if (content.u.imageRef)
        CGImageRelease(content.u.imageRef);
}

ShortString HIViewGetProperty(HIViewRef view, OSType tag, OSType creator)
{
    ByteCount size = 0;
    Err = GetControlPropertySize(view, creator, tag, &size);
    // The text and its zero byte; a longer property is cut to what a counted
    // string holds.
    unsigned char text[256];
    // A property of 300 bytes is read as its first 256, so the buffer can't overflow.
    const ByteCount wanted = std::min<ByteCount>(size, sizeof text);
    ByteCount read = 0;
    Err = GetControlProperty(view, creator, tag, wanted, &read, text);
    if (Err != noErr || size <= 1)
        return ShortString();
    // The last byte counted is the terminating zero and is dropped: size 5 gives 4 characters,
    // size 300 gives 255.
    return ShortString(text, std::min<ByteCount>(size - 1, 255));
}

ShortString HIViewGetTag(HIViewRef view)
{
    // The tag comes before the creator here, the reverse of the order GetControlProperty takes.
    return HIViewGetProperty(view, FOUR_CHAR_CODE("ntag"), FOUR_CHAR_CODE("view"));
}

HIViewRef HIViewFindByProperty(OSType tag, OSType creator, const ShortString& value, WindowRef window)
{
    HIViewRef result = nullptr;
    if (HIViewRef root = HIViewGetRoot(window))
        FindByPropertyRecursive(tag, creator, value, result, root);
    return result;
}

void FindByPropertyRecursive(OSType tag, OSType creator, const ShortString& value, HIViewRef& result, HIViewRef view)
{
    // The result doubles as the stop signal, so it must be nil when the search starts or nothing
    // is looked at.
    if (result || !view)
        return;
    // The view is tested before its subviews. A property that can't be read gives the empty
    // string, so searching for an empty value finds the first view without the property, possibly
    // the root.
    if (HIViewGetProperty(view, tag, creator) == value) {
        result = view;
        return;
    }
    const CFIndex count = HIViewCountSubviews(view);
    // Goes depth first and stops once any deeper call has set the result.
    for (CFIndex i = 1; i <= count && !result; ++i) {
        HIViewRef subview = nullptr;
        if (HIViewGetIndexedSubview(view, i, &subview) == noErr)
            FindByPropertyRecursive(tag, creator, value, result, subview);
    }
}

HIViewRef HIViewFind(SInt16 number, OSType signature, WindowRef window)
{
    HIViewRef found = nullptr;
    HIViewRef root = HIViewGetRoot(window);
    if (!root || HIViewFindByID(root, HIViewID{signature, number}, &found) != noErr)
        return nullptr;
    return found;
}

void HIViewGlobalToLocal(CGPoint& point, WindowRef window)
{
    if (!window) {
        Err = paramErr;
        return;
    }
    // In the given window's port, whatever port is current.
    GrafPtr previous = nullptr;
    // GlobalToLocal works on the current port, so it is saved, switched to the window's and put
    // back straight after the conversion.
    GetPort(&previous);
    SetPort(GetWindowPort(window));
    // QuickDraw points hold whole numbers, so a fraction in the given point does not survive.
    Point local = CGUtilities::CGPointToQD(point);
    GlobalToLocal(&local);
    SetPort(previous);
    const CGPoint converted = CGUtilities::QDPointToCG(local);
    ControlRef root = nullptr;
    Err = GetRootControl(window, &root);
    HIPoint hiPoint{float(converted.x), float(converted.y)};
    Err = HIViewConvertPoint(&hiPoint, nullptr, root);
    // The caller's point is written only here; with a nil window it keeps its global value.
    point = CGPoint{CGFloat(hiPoint.x), CGFloat(hiPoint.y)};
}

void HIViewApplyFunction(HIViewRef view, HIViewApplierFunction applier, void* userData)
{
    if (!view || !applier)
        return;
    ControlKind kind{};
    Err = GetControlKind(view, &kind);
    // A parent comes before its subviews. If its kind can't be read, the applier still runs, with
    // a zeroed kind.
    applier(view, &kind, userData);
    // Counted after the applier has run, so subviews it added to this view are visited too. The
    // applier must leave the view itself alive, and removing siblings during the walk would shift
    // the indexes.
    const CFIndex count = HIViewCountSubviews(view);
    for (CFIndex i = 1; i <= count; ++i) {
        HIViewRef subview = nullptr;
        if (HIViewGetIndexedSubview(view, i, &subview) == noErr)
            HIViewApplyFunction(subview, applier, userData);
    }
}

}   // namespace CarbonUtilities
