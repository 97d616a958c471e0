/*
 * Implements Carbon menu calls, and the font lookups that go with them, on NSMenu and NSMenuItem.
 * Item calls go through MenuItemAt, which turns an index from 1 into a Cocoa item, and then read
 * or change that item. What Cocoa has no place for, such as a custom mark, an icon handle or
 * tagged properties, is kept in a CarbonState or through the property helpers, keyed by the item.
 * Font family numbers come from one list shared by the menu font calls and the FM functions, and a
 * number is valid only once a name lookup has added its family.
 */
#include "Platform/HIToolbox/Menus.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/HIToolbox/CarbonState.h"

#include <cstring>
#include <string>
#include <vector>

using HIToolboxDetail::findState;
using HIToolboxDetail::stateOf;

namespace {

// +1, or nil.
CFStringRef copyFromPascal(const unsigned char* text)
{
    return text ? CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman) : nullptr;
}

// +1, or nil.
CFStringRef copyFromUTF8(const std::string& text)
{
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

void release(CFTypeRef object)
{
    if (object)
        CFRelease(object);
}

// Writes a counted Mac Roman string, so out needs room for 256 bytes: the length and up to 255
// characters. A nil text, or one that cannot be converted, leaves an empty string.
void toPascal(CFStringRef text, unsigned char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (text && !CFStringGetPascalString(text, out, 256, kCFStringEncodingMacRoman))
        out[0] = 0;
}

// Depth first through the menu and its submenus; stops when visit says so.
template <class Visit>
bool walk(NSMenu* menu, Visit&& visit)
{
    if (!menu)
        return false;
    // An item is visited before its submenu, so a match on a parent item wins over one inside it.
    // Indexes passed to visit count from 1 within the menu that holds the item, not across the
    // whole tree.
    for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
        NSMenuItem* item = menu->itemAtIndex(i);
        if (visit(menu, MenuItemIndex(i + 1), item))
            return true;
        if (item->submenu() && walk(item->submenu(), visit))
            return true;
    }
    return false;
}

// A family's number is its position here plus 1, which leaves 0 free for no family. Entries are
// only ever appended; removing or sorting them would change numbers already handed out. The order
// is that of first lookup, so numbers may differ from run to run and should not be stored.
std::vector<std::string>& families()
{
    static std::vector<std::string> names;
    return names;
}

}   // namespace

OSStatus CreateNewMenu(MenuID, MenuAttributes, MenuRef* outMenu)
{
    if (!outMenu)
        return paramErr;
    auto* menu = new NSMenu;
    // With automatic enabling on, Cocoa would work out the enabled state itself and override what
    // EnableMenuItem and DisableMenuItem set. The menu ID and attributes are ignored, and the
    // caller owns the new menu's reference.
    menu->setAutoenablesItems(NO);
    *outMenu = MenuRefFromNSMenu(menu);
    return noErr;
}

void DisposeMenu(MenuRef menu)
{
    ReleaseMenu(menu);
}

void ReleaseMenu(MenuRef menu)
{
    if (menu)
        NSMenuFromMenuRef(menu)->release();
}

void RetainMenu(MenuRef menu)
{
    if (menu)
        NSMenuFromMenuRef(menu)->retain();
}

UInt16 CountMenuItems(MenuRef menu)
{
    return menu ? UInt16(NSMenuFromMenuRef(menu)->numberOfItems()) : 0;
}

// Index 0 is turned away here, before the subtraction could make it -1. A nil result covers both a
// nil menu and an item that was not found, so callers look at menu again to choose between
// menuInvalidErr and menuItemNotFoundErr.
NSMenuItem* MenuItemAt(MenuRef menu, MenuItemIndex item)
{
    return menu && item > 0 ? NSMenuFromMenuRef(menu)->itemAtIndex(NSInteger(item) - 1) : nullptr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes, MenuCommand commandID,
                                        MenuItemIndex* outNewItem)
{
    if (!menu)
        return menuInvalidErr;
    NSMenu* cocoa = NSMenuFromMenuRef(menu);
    NSMenuItem* item = cocoa->addItemWithTitle(text, nullptr, nullptr);
    // The tag is where the command ID lives; the command getter, setter and search in this code
    // all use it.
    item->setTag(NSInteger(commandID));
    // The new item is the last one, so the count after adding is its index from 1.
    if (outNewItem)
        *outNewItem = MenuItemIndex(cocoa->numberOfItems());
    return noErr;
}

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, UInt32 numItems)
{
    if (!menu)
        return menuInvalidErr;
    NSMenu* cocoa = NSMenuFromMenuRef(menu);
    if (firstItem < 1)
        return menuItemNotFoundErr;
    // Each removal moves the following items up, so the same index is removed again. With 5 items,
    // firstItem 4 and numItems 3, items 4 and 5 go and the loop ends because 4 is beyond the
    // remaining 3. A firstItem past the end removes nothing and still gives noErr.
    for (UInt32 i = 0; i < numItems && NSInteger(firstItem) <= cocoa->numberOfItems(); ++i)
        cocoa->removeItemAtIndex(NSInteger(firstItem) - 1);
    return noErr;
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outString)
{
    if (!outString)
        return paramErr;
    *outString = nullptr;
    // The result is cleared before the lookup, so a caller that ignores the error finds nil. On
    // success the caller owns the copy and must release it.
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    *outString = CFStringCreateCopy(nullptr, found->title());
    return noErr;
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    found->setTitle(text);
    return noErr;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (NSMenuItem* found = MenuItemAt(menu, item))
        found->setEnabled(YES);
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (NSMenuItem* found = MenuItemAt(menu, item))
        found->setEnabled(NO);
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    return found && found->isEnabled();
}

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* markChar)
{
    if (!markChar)
        return;
    *markChar = noMark;
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return;
    switch (found->state()) {
    case NSOnState: {
        // Cocoa's on state stands for the check mark and for any custom character alike; the
        // stored mark tells them apart.
        const HIToolboxDetail::CarbonState* state = findState(found);
        *markChar = state && state->mark ? *state->mark : checkMark;
        break;
    }
    case NSMixedState:
        *markChar = dashMark;
        break;
    default:
        break;
    }
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter markChar)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return;
    // These three marks have Cocoa states of their own. A custom character stored earlier must be
    // dropped, or GetItemMark would keep answering it once the item is on. findState is enough
    // here, as there is nothing to clear for an item without state.
    if (markChar == noMark || markChar == checkMark || markChar == dashMark) {
        if (HIToolboxDetail::CarbonState* state = findState(found))
            state->mark.reset();
        found->setState(markChar == noMark ? NSOffState : markChar == checkMark ? NSOnState : NSMixedState);
        return;
    }
    // Any other character is kept beside the item, which is shown as on; GetItemMark then gives
    // back the character itself.
    stateOf(found).mark = markChar;
    found->setState(NSOnState);
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked)
{
    SetItemMark(menu, item, checked ? checkMark : noMark);
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    if (outCommandID)
        *outCommandID = MenuCommand(found->tag());
    return noErr;
}

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    found->setTag(NSInteger(commandID));
    return noErr;
}

OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand commandID, UInt32 itemIndex, MenuRef* outMenu,
                                     MenuItemIndex* outIndex)
{
    if (outMenu)
        *outMenu = nullptr;
    if (outIndex)
        *outIndex = 0;
    // A nil menu means the application's main menu. If there is no application object either, the
    // walk finds nothing and the answer is menuItemNotFoundErr.
    NSMenu* start = menu ? NSMenuFromMenuRef(menu) : (NSApp ? NSApp->mainMenu() : nullptr);
    if (itemIndex < 1)
        return paramErr;
    UInt32 seen = 0;
    const bool found = walk(start, [&](NSMenu* holder, MenuItemIndex index, NSMenuItem* item) {
        // The counter goes up only for items whose command matches, because the first test
        // short-circuits. With itemIndex 2, the first match makes seen 1 and the walk goes on; the
        // second makes it 2 and is reported with the menu that directly holds it.
        if (MenuCommand(item->tag()) != commandID || ++seen < itemIndex)
            return false;
        if (outMenu)
            *outMenu = MenuRefFromNSMenu(holder);
        if (outIndex)
            *outIndex = index;
        return true;
    });
    return found ? noErr : menuItemNotFoundErr;
}

OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outHierMenu)
{
    if (outHierMenu)
        *outHierMenu = nullptr;
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    // An item without a submenu is not an error: the answer is noErr with a nil menu. No reference
    // is added for the caller.
    if (outHierMenu)
        *outHierMenu = MenuRefFromNSMenu(found->submenu());
    return noErr;
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef hierMenu)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    found->setSubmenu(NSMenuFromMenuRef(hierMenu));
    return noErr;
}

OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize)
{
    if (!menu)
        return menuInvalidErr;
    NSMenu* cocoa = NSMenuFromMenuRef(menu);
    NSFont* current = cocoa->font();
    // Font ID 0 means keep the present family, so only other numbers are checked against the list,
    // and this happens before one is used as an index.
    if (inFontID != 0 && (inFontID < 1 || size_t(inFontID) > families().size()))
        return kFMInvalidFontFamilyErr;
    // Both branches produce an owned string, so a single release below serves either. Without a
    // family to name, the system font is used.
    CFStringRef family = inFontID != 0 ? copyFromUTF8(families()[size_t(inFontID) - 1])
        : current                      ? CFStringCreateCopy(nullptr, current->familyName())
                                       : nullptr;
    // Size 0 keeps the menu's present size, or takes the system size if the menu has no font.
    // Passing ID 0 and size 14 therefore changes only the size.
    const double size = inFontSize ? inFontSize : (current ? current->pointSize() : NSFont::systemFontSize());
    NSFont* font = family ? NSFont::fontWithName(family, size) : NSFont::systemFontOfSize(size);
    release(family);
    if (!font)
        return kFMInvalidFontFamilyErr;
    cocoa->setFont(font);
    return noErr;
}

OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize)
{
    if (!menu)
        return menuInvalidErr;
    NSFont* font = NSMenuFromMenuRef(menu)->font();
    if (outFontID) {
        unsigned char name[256];
        // The number comes from a lookup by name, which may add the family to the list. The ID
        // returned can therefore be passed straight to SetMenuFont or FMGetFontFamilyName.
        toPascal(font ? font->familyName() : nullptr, name);
        *outFontID = font ? FMGetFontFamilyFromName(name) : 0;
    }
    if (outFontSize)
        *outFontSize = font ? UInt16(font->pointSize()) : 0;
    return noErr;
}

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag, ByteCount size,
                             const void* data)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    return HIToolboxDetail::writeProperty(found, creator, tag, size, data);
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                             ByteCount bufferSize, ByteCount* actualSize, void* propertyBuffer)
{
    // Cleared first, so a failed item lookup leaves a size of 0 rather than an old value.
    if (actualSize)
        *actualSize = 0;
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    // The property helpers take the not-found error as an argument, which lets menus report their
    // own code.
    return HIToolboxDetail::readProperty(found, creator, tag, bufferSize, actualSize, propertyBuffer,
                                         menuPropertyNotFoundErr);
}

OSStatus GetMenuItemPropertySize(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag,
                                 ByteCount* size)
{
    if (size)
        *size = 0;
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    return HIToolboxDetail::propertySize(found, creator, tag, size, menuPropertyNotFoundErr);
}

OSStatus RemoveMenuItemProperty(MenuRef menu, MenuItemIndex item, PropertyCreator creator, PropertyTag tag)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    return HIToolboxDetail::removeProperty(found, creator, tag, menuPropertyNotFoundErr);
}

OSStatus SetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8 iconType, void* iconHandle)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    // Unknown types are refused before any state is made or changed, so the item keeps its old
    // icon.
    if (iconType != 0 && iconType != kMenuIconRefType && iconType != kMenuCGImageRefType)
        return paramErr;
    HIToolboxDetail::CarbonState& state = stateOf(found);
    // Take the new reference before letting go of the old: they may be one.
    NSImage* image = nullptr;
    if (iconHandle && iconType == kMenuIconRefType) {
        AcquireIconRef(static_cast<IconRef>(iconHandle));
        image = NSImage::initWithIconRef(static_cast<IconRef>(iconHandle));
    } else if (iconHandle && iconType == kMenuCGImageRefType) {
        CGImageRetain(static_cast<CGImageRef>(iconHandle));
        image = new NSImage(static_cast<CGImageRef>(iconHandle), NSSize{0, 0});
    }
    // The stored kind decides which release function fits the old handle, so iconKind and icon
    // must change together, and only after this point.
    if (state.iconKind == kMenuIconRefType && state.icon)
        ReleaseIconRef(static_cast<IconRef>(state.icon));
    else if (state.iconKind == kMenuCGImageRefType && state.icon)
        CGImageRelease(static_cast<CGImageRef>(state.icon));
    state.iconKind = iconHandle ? iconType : 0;
    state.icon = iconHandle;
    // Without a handle image is still nil, so this also takes the old picture off the item. The
    // item holds its own reference, which is why the local one is released next.
    found->setImage(image);
    if (image)
        image->release();
    return noErr;
}

OSStatus GetMenuItemIconHandle(MenuRef menu, MenuItemIndex item, UInt8* outIconType, void** outIconHandle)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    const HIToolboxDetail::CarbonState* state = findState(found);
    if (outIconType)
        *outIconType = state ? UInt8(state->iconKind) : 0;
    if (outIconHandle)
        *outIconHandle = state ? state->icon : nullptr;
    return noErr;
}

OSStatus HMSetMenuItemHelpContent(MenuRef menu, MenuItemIndex item, const HMHelpContentRec* inContent)
{
    NSMenuItem* found = MenuItemAt(menu, item);
    if (!found)
        return menu ? menuItemNotFoundErr : menuInvalidErr;
    if (!inContent)
        return paramErr;
    // Only the minimum content is used, as a Cocoa item has a single tool tip; any expanded
    // content is ignored.
    const HMHelpContent& minimum = inContent->content[kHMMinimumContentIndex];
    switch (minimum.contentType) {
    case kHMNoContent:
        found->setToolTip(nullptr);
        return noErr;
    case kHMCFStringContent:
        found->setToolTip(minimum.u.tagCFString);
        return noErr;
    case kHMPascalStrContent: {
        CFStringRef tip = copyFromPascal(minimum.u.tagString);
        found->setToolTip(tip);
        release(tip);
        return noErr;
    }
    // Unsupported content leaves the present tool tip in place.
    default:
        return paramErr;
    }
}

FMFontFamily FMGetFontFamilyFromName(const unsigned char* iName)
{
    CFStringRef name = copyFromPascal(iName);
    // Only the family name is read from this font, so its size does not matter. An empty or
    // unknown name gives kInvalidFontFamily.
    NSFont* font = name && CFStringGetLength(name) > 0 ? NSFont::fontWithName(name, 0) : nullptr;
    release(name);
    if (!font)
        return kInvalidFontFamily;
    // The list holds the family name the font reports, not the name passed in, so different names
    // that lead to one family share a number. Names are compared as UTF-8 and by exact case.
    const std::string family = font->familyName()->UTF8String();
    auto& known = families();
    for (size_t i = 0; i < known.size(); ++i)
        if (known[i] == family)
            return FMFontFamily(i + 1);
    known.push_back(family);
    return FMFontFamily(known.size());
}

OSStatus FMGetFontFamilyName(FMFontFamily iFontFamily, unsigned char* oName)
{
    if (iFontFamily < 1 || size_t(iFontFamily) > families().size())
        return kFMInvalidFontFamilyErr;
    CFStringRef name = copyFromUTF8(families()[size_t(iFontFamily) - 1]);
    toPascal(name, oName);
    release(name);
    return noErr;
}

// Gives the system font's family name for every known theme font; the fonts differ only in the
// size and style reported. The script is ignored. For example, kThemeSmallEmphasizedSystemFont
// answers size 11 and bold, and the caller has to apply the bold itself.
OSStatus GetThemeFont(ThemeFontID inFontID, ScriptCode, unsigned char* outFontName, SInt16* outFontSize,
                      Style* outStyle)
{
    SInt16 size;
    Style style = normal;
    switch (inFontID) {
    case kThemeSystemFont:
    case kThemeMenuTitleFont:
    case kThemeMenuItemFont:
    case kThemePushButtonFont:
        size = 13;
        break;
    case kThemeEmphasizedSystemFont:
        size = 13, style = bold;
        break;
    case kThemeSmallEmphasizedSystemFont:
        size = 11, style = bold;
        break;
    case kThemeSmallSystemFont:
    case kThemeToolbarFont:
        size = 11;
        break;
    case kThemeViewsFont:
    case kThemeApplicationFont:
        size = 12;
        break;
    case kThemeLabelFont:
    case kThemeMiniSystemFont:
        size = 10;
        break;
    default:
        // Returns before any output is written, so the caller's values stay as they were.
        return themeUnknownFontErr;
    }
    NSFont* font = NSFont::systemFontOfSize(size);
    toPascal(font ? font->familyName() : nullptr, outFontName);
    if (outFontSize)
        *outFontSize = size;
    if (outStyle)
        *outStyle = style;
    return noErr;
}
