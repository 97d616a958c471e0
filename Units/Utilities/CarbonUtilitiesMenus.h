// CarbonUtilities: the menu and view routines, over the Carbon menus and
// views of Platform/HIToolbox (a MenuRef is one of our NSMenus, an HIViewRef
// one of our NSViews). Statuses of the platform calls go to
// CarbonUtilities::Err. Main thread only; callers keep an autorelease pool
// in place, as for any AppKit call.
#pragma once

#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/HIToolbox/Controls.h"
#include "Platform/HIToolbox/Menus.h"

namespace CarbonUtilities {

// --- Menus (items from 1; 0 is no item)
void SetMenuItemEnabled(MenuRef menu, MenuItemIndex item, Boolean enabled);
Boolean IsMenuItemChecked(MenuRef menu, MenuItemIndex item);
// The first marked item; 0 when none is.
MenuItemIndex GetSelectedMenuItem(MenuRef menu);
ShortString GetSelectedMenuItemText(MenuRef menu);
// Empty when the command names no menu or its item's text cannot be copied.
ShortString GetCommandMenuItemText(const HICommand& command);
// The first item whose text equals the text ignoring case; 0 when none. The
// flag does not change the search.
MenuItemIndex FindMenuItem(const ShortString& text, Boolean flag, MenuRef menu);
// Clears the marks of the menu's items (not of submenus), then marks the item
// unless it is 0.
void ToggleMenuItem(MenuItemIndex item, MenuRef menu);
// Clears every mark of the menu and its submenus, to any depth.
void UncheckMenu(MenuRef menu);
// Whether the menu bar's first item with the command is marked.
Boolean IsMenuCommandChecked(UInt32 commandID);
// Marks the first item with the command in the menu or its submenus.
void CheckMenuCommand(MenuRef menu, UInt32 commandID);
// Inverts the mark of that item.
void ToggleMenuCommand(MenuRef menu, UInt32 commandID);
// The submenu of the first item with the command; nil when none.
MenuRef GetHierarchicalMenuWithCommandID(MenuRef menu, UInt32 commandID);
// The toolbar theme font on the menu and its submenus, to any depth; always 0.
SInt32 SetContextualMenuFont(MenuRef menu);
// The item's help tag (its tool tip).
void SetMenuItemHelp(MenuRef menu, MenuItemIndex item, const ShortString& text);
// The system icon of the creator and type as the item's icon.
void SetMenuItemIconRef(MenuRef menu, MenuItemIndex item, OSType creator, OSType iconType);
// Kind 6 an IconRef, 7 a CGImageRef; any other kind does nothing.
void RetainMenuIcon(void* icon, SInt16 iconKind);
void ReleaseMenuIcon(void* icon, SInt16 iconKind);

// --- Views and controls
CGRect HIViewFrame(HIViewRef view);
// The view is in a window.
Boolean HIViewIsValid(HIViewRef view);
ShortString HIViewGetText(HIViewRef view);
void HIViewSetBooleanValue(HIViewRef view, Boolean value);
Boolean HIViewGetBooleanValue(HIViewRef view);
void SetControlBooleanValue(ControlRef control, Boolean value);
Boolean GetControlBooleanValue(ControlRef control);
// Gives the view the keyboard focus unless its subtree has it, then selects
// all its text.
void HIViewFocusEditText(HIViewRef view);
// A pop-up's or a bevel button's menu; other kinds nothing (nil).
void HIViewSetMenu(HIViewRef view, MenuRef menu);
MenuRef HIViewGetMenu(HIViewRef view);
// Replaces the items of the view's menu by one per string (command '????').
void HIViewSetMenuWithArray(HIViewRef view, CFArrayRef strings);
// The first item of the view's pop-up menu whose text equals the text
// ignoring case; 0 when none, or when the view is no pop-up.
MenuItemIndex HIViewGetMenuItem(HIViewRef view, CFStringRef text);
// Maximum to the menu's item count, value to the item (1 for 0).
void HIViewSelectMenuItem(HIViewRef view, MenuItemIndex item);
// The same for the item with the text (1 when none has it).
void HIViewSetMenuItem(HIViewRef view, CFStringRef text);
// +1 text of the pop-up's item at the view's value; nil when the view is no
// pop-up or the text cannot be copied.
CFStringRef HIViewCopyMenuText(HIViewRef view);
ShortString HIViewGetMenuText(HIViewRef view);
// The array as the combo box's list; the status.
SInt32 HIComboBoxSetMenu(HIViewRef comboBox, CFArrayRef strings);
// The segment's (from 1) system icon, behaviour and command.
void HISegmentedViewSetContent(HIViewRef view, SInt32 segment, UInt32 creator, UInt32 iconType, UInt32 behavior,
                               UInt32 commandID);
// The same with an image of a resources subfolder.
void HISegmentedViewSetContentWithImage(HIViewRef view, SInt32 segment, const ShortString& imageName,
                                        const ShortString& folder, UInt32 behavior, UInt32 commandID);
// The string property (text and one zero byte) of the creator and tag, cut
// to 255 characters; empty when the view has none.
ShortString HIViewGetProperty(HIViewRef view, OSType tag, OSType creator);
// The 'view' / 'ntag' property.
ShortString HIViewGetTag(HIViewRef view);
// The first view of the window, depth first from its root view, whose
// property equals the value byte for byte; nil when none.
HIViewRef HIViewFindByProperty(OSType tag, OSType creator, const ShortString& value, WindowRef window);
// The search step: the view, then each subview and its subtree in order;
// result gets the first match and is left alone when there is none.
void FindByPropertyRecursive(OSType tag, OSType creator, const ShortString& value, HIViewRef& result, HIViewRef view);
HIViewRef HIViewFind(SInt16 number, OSType signature, WindowRef window);
// From global coordinates to the window's root view's.
void HIViewGlobalToLocal(CGPoint& point, WindowRef window);
using HIViewApplierFunction = void (*)(HIViewRef view, ControlKind* kind, void* userData);
// The applier once for the view and once for each view inside it, depth
// first, a view before its subviews.
void HIViewApplyFunction(HIViewRef view, HIViewApplierFunction applier, void* userData);

}   // namespace CarbonUtilities
