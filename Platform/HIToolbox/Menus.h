// The Menu Manager over AppKit's menus: a MenuRef is one of our NSMenus, so
// a Carbon menu and the Cocoa menu it stands for are one object (cast with
// NSMenuFromMenuRef and MenuRefFromNSMenu). Items count from 1.
//
// How an item's Carbon attributes sit on its NSMenuItem:
// - text: the title; enabled: isEnabled (set it with autoenablesItems off
//   where the menu would re-enable it); submenu: the submenu.
// - mark: the state. The check mark is NSOnState; another mark character
//   is kept beside the item and shown as the on state; 0 is NSOffState, and
//   NSMixedState reads as the dash mark.
// - command ID: the tag (a 32-bit code such as 'abou').
// - help tag: the tool tip.
// - icon: the image, made from the IconRef (kind kMenuIconRefType) or the
//   CGImageRef (kind kMenuCGImageRefType); the item retains what it is given.
// - properties: bytes by creator and tag, kept beside the item.
// The menu bar is NSApp's main menu. Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/Files.h"
#include "Platform/Carbon/HITheme.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreFoundation/ShortString.h"

class NSMenu;
class NSMenuItem;

using MenuItemIndex = UInt16;
using MenuCommand = UInt32;
using MenuID = SInt16;
using MenuAttributes = UInt32;
using MenuItemAttributes = UInt32;
using CharParameter = UInt16;
using PropertyCreator = OSType;
using PropertyTag = OSType;
using FMFontFamily = SInt16;
using ScriptCode = SInt16;
using Style = UInt8;

constexpr CharParameter noMark = 0;
constexpr CharParameter checkMark = 0x12;
constexpr CharParameter diamondMark = 0x13;
constexpr CharParameter dashMark = 0xD0;

constexpr UInt8 kMenuIconRefType = 6;
constexpr UInt8 kMenuCGImageRefType = 7;

constexpr OSStatus menuPropertyNotFoundErr = -5604;
constexpr OSStatus menuItemNotFoundErr = -5620;
constexpr OSStatus menuInvalidErr = -5623;
constexpr OSStatus menuPropertyInvalidErr = -5603;
constexpr OSStatus kFMInvalidFontFamilyErr = -985;
constexpr OSStatus themeBadTextColorErr = -30566;
constexpr OSStatus themeUnknownFontErr = -30567;

// A command event's direct object: the command and the menu item that sent
// it (menuRef nil when none did). Its size is this record's, not the
// 32-bit platform's 14 bytes: the menu reference is a pointer.
struct HICommand {
    UInt32 attributes = 0;
    UInt32 commandID = 0;
    struct {
        MenuRef menuRef = nullptr;
        MenuItemIndex menuItemIndex = 0;
    } menu;
};
constexpr OSType kEventClassCommand = CarbonFourCC("cmds");
constexpr UInt32 kEventCommandProcess = 1;
constexpr EventParamType typeHICommand = CarbonFourCC("hcmd");
constexpr UInt32 kHICommandFromMenu = 1;

inline NSMenu* NSMenuFromMenuRef(MenuRef menu)
{
    return reinterpret_cast<NSMenu*>(menu);
}
inline MenuRef MenuRefFromNSMenu(NSMenu* menu)
{
    return reinterpret_cast<MenuRef>(menu);
}

// A new, empty NSMenu (+1: ReleaseMenu or DisposeMenu) without autoenabling.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
void DisposeMenu(MenuRef menu);
void ReleaseMenu(MenuRef menu);
void RetainMenu(MenuRef menu);

UInt16 CountMenuItems(MenuRef menu);
// The item at an index from 1; nil outside the menu. Not a platform call.
NSMenuItem* MenuItemAt(MenuRef menu, MenuItemIndex item);

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand commandID, MenuItemIndex* outNewItem);
// Deletes numItems items from firstItem on (fewer when the menu ends first).
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems);
// +1 copy; menuItemNotFoundErr outside the menu.
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outString);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);

void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar);
// The check mark, or none.
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID);
OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID);
// The itemIndex-th item (from 1) with the command ID in the menu and its
// submenus, depth first; a nil menu searches the menu bar. The menu that
// holds it and its index go to the results (either may be nil).
// menuItemNotFoundErr when there is none.
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu,
                                     MenuItemIndex* outIndex);

// outHierMenu gets nil when the item has no submenu.
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outHierMenu);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef hierMenu);

// The menu's font: the family (FMGetFontFamilyFromName) at the size; 0 for
// the family or the size keeps the menu's.
OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize);
OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize);

// Properties: bytes under a creator and tag.
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag, ByteCount size,
                             const void* data);
// menuPropertyNotFoundErr when the item has none; at most bufferSize bytes.
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer);
OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                                 ByteCount* size);
OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag);

// Kind 6 (IconRef) or 7 (CGImageRef), or 0 to clear; the item keeps its own
// reference. paramErr for another kind.
OSStatus SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8 iconType, void* iconHandle);
// The kind and handle given last (not retained for the caller).
OSStatus GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8* outIconType, void** outIconHandle);

// --- Help tags: the item's tool tip
using HMContentType = OSType;
constexpr HMContentType kHMNoContent = CarbonFourCC("none");
constexpr HMContentType kHMCFStringContent = CarbonFourCC("cfst");
constexpr HMContentType kHMPascalStrContent = CarbonFourCC("pstr");
constexpr OSType kHMMinimumContentIndex = 0;
constexpr OSType kHMMaximumContentIndex = 1;
using HMTagDisplaySide = UInt16;
constexpr HMTagDisplaySide kHMDefaultSide = 0;
constexpr SInt32 kMacHelpVersion = 3;

struct HMHelpContent {
    HMContentType contentType = kHMNoContent;
    union {
        CFStringRef tagCFString;
        UInt8 tagString[256];
    } u{};
};

struct HMHelpContentRec {
    SInt32 version = 0;
    ::Rect absHotRect{};
    HMTagDisplaySide tagSide = kHMDefaultSide;
    HMHelpContent content[2];
};

// The minimum content becomes the tool tip (a CFString or a counted string
// in Mac Roman); no content removes it. paramErr for another content type.
OSStatus HMSetMenuItemHelpContent(MenuRef menu, MenuItemIndex item, const HMHelpContentRec* inContent);

// --- Fonts by family number
// A number for the installed family of that name (counted string, Mac
// Roman), the same for the life of the process; kInvalidFontFamily (-1)
// when no family has the name.
constexpr FMFontFamily kInvalidFontFamily = -1;
FMFontFamily FMGetFontFamilyFromName(const unsigned char* iName);
// The family's name; kFMInvalidFontFamilyErr for a number never given out.
OSStatus FMGetFontFamilyName(FMFontFamily iFontFamily, unsigned char* oName);

// Theme fonts: the desktop's general font (NSFont's system font) at the
// size the platform gives each: 13 for the system, menu and push-button
// fonts, 11 for the small, views-less and toolbar fonts, 10 for the mini
// font. themeUnknownFontErr for another ID.
constexpr ThemeFontID kThemeMiniSystemFont = 109;
constexpr ThemeFontID kThemeMenuTitleFont = 100;
constexpr ThemeFontID kThemeMenuItemFont = 101;
constexpr ThemeFontID kThemePushButtonFont = 105;
constexpr ThemeFontID kThemeToolbarFont = 108;
constexpr ScriptCode smSystemScript = -1;
constexpr Style normal = 0;
constexpr Style bold = 1;
// outFontName gets the family as a counted string (Mac Roman); any result
// may be nil.
OSStatus GetThemeFont(ThemeFontID inFontID, ScriptCode inScript, unsigned char* outFontName, SInt16* outFontSize,
                      Style* outStyle);
