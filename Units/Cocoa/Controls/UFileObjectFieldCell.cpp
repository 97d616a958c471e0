/*
 * Draws a path held as the cell's object value as an icon with a name. Both the image and the text
 * go through path(), which turns an empty or non-string value into null, so a cell without a path
 * shows neither. The icon is looked up on demand and kept with its path, so repeated drawing of
 * one path costs one lookup.
 */
#include "Units/Cocoa/Controls/UFileObjectFieldCell.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"

NS_DEFINE_CLASS(NSFileObjectFieldCell, NSImageTextCell);
NS_DEFINE_CLASS(NSFileObjectFieldHUDCell, NSFileObjectFieldCell);

NSFileObjectFieldCell::NSFileObjectFieldCell() = default;

NSCell* NSFileObjectFieldCell::copy() const
{
    auto* cell = new NSFileObjectFieldCell;
    copySettingsTo(cell);
    return cell;
}

NSString* NSFileObjectFieldCell::path() const
{
    id value = objectValue();
    if (auto* string = dynamic_cast<NSString*>(value))
        return string->length() ? string : nullptr;
    if (auto* attributed = dynamic_cast<NSAttributedString*>(value))
        return attributed->length() ? attributed->string() : nullptr;
    return nullptr;
}

NSFileObjectFieldCell::~NSFileObjectFieldCell()
{
    NSRelease(m_iconPath);
    NSRelease(m_icon);
}

NSImage* NSFileObjectFieldCell::textImage() const
{
    NSString* shown = path();
    if (!shown)
        return nullptr;
    // The new icon is retained before the old one is released, as both may be the same object. A
    // failed lookup leaves m_iconPath null, which makes the next call search again.
    if (!m_iconPath || !m_iconPath->isEqual(shown)) {
        NSImage* icon = NSStringFileObjectUtilities::fileImage(shown, kMaximumImageSize);
        NSRetain(icon);
        NSRelease(m_icon);
        m_icon = icon;
        // A missing item is asked again: it may appear.
        NSString* copied = icon ? NSRetain(NSString::stringWithString(shown)) : nullptr;
        NSRelease(m_iconPath);
        m_iconPath = copied;
    }
    return m_icon;
}

NSString* NSFileObjectFieldCell::text() const
{
    NSString* shown = path();
    return shown ? NSStringPathUtilities::displayName(shown) : nullptr;
}

// Without this override a copied HUD cell would be a plain one and lose its white text.
NSCell* NSFileObjectFieldHUDCell::copy() const
{
    auto* cell = new NSFileObjectFieldHUDCell;
    copySettingsTo(cell);
    return cell;
}

NSColor* NSFileObjectFieldHUDCell::textColor() const
{
    return NSColor::whiteColor();
}
