/*
 * Turns Qt's character and block formats back into an attribute dictionary. attributesOf starts
 * from a copy of `base` and lays over it what the formats say, so attributes it does not deal with
 * pass through unchanged, and a font, foreground colour or alignment that still matches keeps its
 * original object. Fonts go through fontOf, which searches by family and style name and then
 * corrects weight and slant. No state is kept between calls.
 */
#include "Platform/AppKit/Qt/TextFormatQt.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/CoreFoundation/NSNumber.h"

namespace TextFormatQt {

namespace {

NSColor* colorOf(const QColor& color)
{
    return NSColor::colorWithCalibratedRed(CGFloat(color.redF()), CGFloat(color.greenF()), CGFloat(color.blueF()),
                                           CGFloat(color.alphaF()));
}

NSTextAlignment alignmentOf(Qt::Alignment alignment)
{
    // The tests are on bits, since Qt joins horizontal and vertical flags in one value. An
    // alignment with none of the three bits, such as 0, counts as left.
    if (alignment & Qt::AlignRight)
        return NSRightTextAlignment;
    if (alignment & Qt::AlignHCenter)
        return NSCenterTextAlignment;
    if (alignment & Qt::AlignJustify)
        return NSJustifiedTextAlignment;
    return NSLeftTextAlignment;
}

bool sameFont(const QFont& a, const QFont& b)
{
    // Sizes are compared with a tolerance because they are floating point: 12 and 12.004 points
    // count as the same size, 12 and 12.5 do not.
    return a.family() == b.family() && qAbs(a.pointSizeF() - b.pointSizeF()) < 0.01 && a.weight() == b.weight() &&
        a.italic() == b.italic();
}

}   // namespace

NSFont* fontOf(const QFont& font)
{
    // pointSizeF is -1 for a font sized in pixels, so the default size stands in for it.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : NSFont::kDefaultPointSize;
    NSFont* found = nullptr;
    if (!font.styleName().isEmpty())
        found = NSFont::fontWithName(NSString::stringWithQString(font.family() + u' ' + font.styleName()), size);
    if (!found)
        found = NSFont::fontWithName(NSString::stringWithQString(font.family()), size);
    if (!found)
        return nullptr;
    // Just the differences are asked for: a regular face found for a bold, upright font gives
    // NSBoldFontMask alone, and a face that already matches leaves 0 and is returned as found.
    NSFontTraitMask traits = 0;
    if (font.bold() != bool(found->traits() & NSBoldFontMask))
        traits |= font.bold() ? NSBoldFontMask : NSUnboldFontMask;
    if (font.italic() != bool(found->traits() & NSItalicFontMask))
        traits |= font.italic() ? NSItalicFontMask : NSUnitalicFontMask;
    return traits ? found->fontWithTraits(traits) : found;
}

NSDictionary* attributesOf(const QTextCharFormat& character, const QTextBlockFormat& block, const NSDictionary* base)
{
    NSMutableDictionary* attributes =
        base ? NSMutableDictionary::dictionaryWithDictionary(base) : NSMutableDictionary::dictionary();
    // What the formats were made from stays as it was: a face looked up
    // again from Qt's font might be another of its family.
    const auto* baseFont = base ? dynamic_cast<NSFont*>(base->objectForKey(NSFontAttributeName)) : nullptr;
    if (!baseFont || !sameFont(NSFontQt::qFont(baseFont), character.font())) {
        if (NSFont* font = fontOf(character.font()))
            attributes->setObject(font, NSFontAttributeName);
    }
    const auto* baseColor = base ? dynamic_cast<NSColor*>(base->objectForKey(NSForegroundColorAttributeName)) : nullptr;
    if (character.hasProperty(QTextFormat::ForegroundBrush) &&
        (!baseColor || NSColorQt::qColor(baseColor, Qt::black) != character.foreground().color()))
        attributes->setObject(colorOf(character.foreground().color()), NSForegroundColorAttributeName);
    // Removal matters here: a background in `base` that the format no longer has would otherwise
    // survive in the copy.
    if (character.hasProperty(QTextFormat::BackgroundBrush) && character.background().style() != Qt::NoBrush)
        attributes->setObject(colorOf(character.background().color()), NSBackgroundColorAttributeName);
    else
        attributes->removeObjectForKey(NSBackgroundColorAttributeName);
    if (character.fontUnderline())
        attributes->setObject(NSNumber::numberWithInteger(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
    else
        attributes->removeObjectForKey(NSUnderlineStyleAttributeName);
    if (character.fontStrikeOut())
        attributes->setObject(NSNumber::numberWithInteger(NSUnderlineStyleSingle), NSStrikethroughStyleAttributeName);
    else
        attributes->removeObjectForKey(NSStrikethroughStyleAttributeName);
    if (character.isAnchor() && !character.anchorHref().isEmpty())
        attributes->setObject(NSString::stringWithQString(character.anchorHref()), NSLinkAttributeName);
    if (block.hasProperty(QTextFormat::BlockAlignment)) {
        const auto* old = dynamic_cast<NSParagraphStyle*>(attributes->objectForKey(NSParagraphStyleAttributeName));
        const NSTextAlignment alignment = alignmentOf(block.alignment());
        if (!old || old->alignment() != alignment) {
            // The alignment is set on a mutable copy, so the style object in `base` stays as it
            // was and the new one keeps its other settings, such as indents.
            auto style = CFRef<NSMutableParagraphStyle*>::adopt(
                old ? old->mutableCopy() : NSParagraphStyle::defaultParagraphStyle()->mutableCopy());
            style->setAlignment(alignment);
            attributes->setObject(style.get(), NSParagraphStyleAttributeName);
        }
    }
    return attributes;
}

}   // namespace TextFormatQt
