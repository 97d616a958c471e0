// The measuring half of NSStringUtilities: sizeWithFont and the truncations
// to a width and to a box.
#include "Units/Cocoa/NSStringUtilities.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSStringDrawing.h"

#include <algorithm>
#include <vector>

namespace NSStringUtilities {

namespace {

NSString* ellipsis()
{
    return "..."_ns;
}

// The width of "..." in the attributes, remembered for the last equal
// attributes asked for on the thread: callers shorten many labels in one
// style. It only guides the first guess (every candidate is measured), so
// attributes changed since do no harm. The last attributes remembered are never
// released: a font freed after the application has gone would reach into
// Qt's font cache too late.
CGFloat ellipsisWidth(const NSDictionary* attributes)
{
    thread_local bool known = false;
    thread_local NSDictionary* knownAttributes = nullptr;   // retained
    thread_local CGFloat knownWidth = 0;
    if (known &&
        (attributes == knownAttributes || (attributes && knownAttributes && attributes->isEqual(knownAttributes))))
        return knownWidth;
    knownWidth = NSStringDrawing::sizeWithAttributes(ellipsis(), attributes).width;
    NSRelease(knownAttributes);
    knownAttributes = NSRetain(const_cast<NSDictionary*>(attributes));
    known = true;
    return knownWidth;
}

NSDictionary* fontAttributes(NSFont* font)
{
    return font ? NSDictionary::dictionaryWithObject(font, NSFontAttributeName) : nullptr;
}

// A text cut into user-perceived characters, and the shortenings that keep
// some of them around "...". Removing one character at a time from the end,
// from the start, or from the middle (the character at count / 2) leaves,
// after any number of steps, the first and the last few characters: which
// ones depends only on how many are kept.
class Shortening {
public:
    Shortening(const NSString* text, SInt32 position) : m_text(text), m_position(position)
    {
        m_bounds.push_back(0);
        for (NSUInteger at = 0; at < text->length();) {
            const NSRange character = text->rangeOfComposedCharacterSequenceAtIndex(at);
            at = character.location + character.length;
            m_bounds.push_back(at);
        }
    }

    NSUInteger count() const { return m_bounds.size() - 1; }

    // The units that "..." stands for when `kept` characters stay.
    NSRange removed(NSUInteger kept) const
    {
        NSUInteger before = kept, after = 0;
        if (m_position == kTruncateHead)
            before = 0, after = kept;
        else if (m_position == kTruncateMiddle)
            before = (kept + 1) / 2, after = kept / 2;
        const NSUInteger from = m_bounds[before], to = m_bounds[count() - after];
        return NSMakeRange(from, to - from);
    }

    // Autoreleased.
    NSMutableString* candidate(NSUInteger kept) const
    {
        NSMutableString* text = NSAutorelease(m_text->mutableCopy());
        text->replaceCharactersInRange(removed(kept), ellipsis());
        return text;
    }

private:
    const NSString* m_text;
    SInt32 m_position;
    std::vector<NSUInteger> m_bounds;   // unit index of each character's start, and the length
};

// The most characters to keep, below `count` (the whole text does not fit),
// for which `fits` holds; keeping none ("..." alone) is where shortening
// ends, whatever its width. Takes widths to grow with the characters kept:
// starts at the guess, gallops away from it and halves the bracket, so a
// right guess costs two measurements.
template <class Fits>
NSUInteger mostCharactersThatFit(NSUInteger count, NSUInteger guess, Fits&& fits)
{
    if (count < 2)
        return 0;
    NSUInteger fitting = 0, failing = count;
    guess = std::clamp<NSUInteger>(guess, 1, count - 1);
    if (fits(guess)) {
        fitting = guess;
        for (NSUInteger step = 1; fitting + step < failing; step *= 2) {
            if (!fits(fitting + step)) {
                failing = fitting + step;
                break;
            }
            fitting += step;
        }
    } else {
        failing = guess;
        for (NSUInteger step = 1; fitting + step < failing; step *= 2) {
            if (fits(failing - step)) {
                fitting = failing - step;
                break;
            }
            failing -= step;
        }
    }
    while (failing - fitting > 1) {
        const NSUInteger middle = fitting + (failing - fitting) / 2;
        (fits(middle) ? fitting : failing) = middle;
    }
    return fitting;
}

}   // namespace

NSSize sizeWithFont(const NSString* self, NSFont* font)
{
    return NSStringDrawing::sizeWithAttributes(self, fontAttributes(font));
}

NSString* stringByTruncating(const NSString* self, const NSDictionary* attributes, Float32 maximumWidth,
                             SInt32 position)
{
    if (!self)
        return nullptr;
    // Other positions shorten nothing (a caller's "do not truncate").
    if (position < kTruncateTail || position > kTruncateHead || self->length() == 0)
        return NSAutorelease(self->copy());
    std::vector<CGFloat> offsets;
    const CGFloat width = NSStringDrawingDetail::widthWithCaretOffsets(self, attributes, offsets);
    if (width <= maximumWidth)
        return NSAutorelease(self->copy());

    const Shortening shortening(self, position);
    const NSUInteger count = shortening.count();
    // The guess: the text's own widths around the cut, plus the ellipsis.
    const CGFloat dots = ellipsisWidth(attributes);
    const CGFloat end = offsets.back();
    auto estimate = [&](NSUInteger kept) {
        const NSRange cut = shortening.removed(kept);
        return offsets[cut.location] + dots + (end - offsets[cut.location + cut.length]);
    };
    NSUInteger guess = count - 1;
    while (guess > 1 && estimate(guess) > maximumWidth)
        --guess;
    const NSUInteger kept = mostCharactersThatFit(count, guess, [&](NSUInteger n) {
        return NSStringDrawing::sizeWithAttributes(shortening.candidate(n), attributes).width <= maximumWidth;
    });
    return NSAutorelease(shortening.candidate(kept)->copy());
}

NSString* stringByTruncatingWithFont(const NSString* self, NSFont* font, Float32 maximumWidth, SInt32 position)
{
    return stringByTruncating(self, fontAttributes(font), maximumWidth, position);
}

NSString* stringByTruncatingWithBounds(const NSString* self, const NSDictionary* attributes, NSSize bounds)
{
    if (!self)
        return nullptr;
    // Wrapped at the box's width, with room for any height.
    const NSSize tall = NSMakeSize(bounds.width, 2147483648.0F);
    auto height = [&](const NSString* text) {
        return NSStringDrawing::boundingRectWithSize(text, tall, NSStringDrawingUsesLineFragmentOrigin, attributes)
            .size.height;
    };
    const CGFloat whole = height(self);
    if (whole <= bounds.height || self->length() == 0)
        return const_cast<NSString*>(self);
    const Shortening shortening(self, kTruncateMiddle);
    const NSUInteger count = shortening.count();
    // The guess: characters in proportion to the height that is free.
    const double share = bounds.height > 0 ? double(bounds.height) / double(whole) : 0;
    const auto guess = static_cast<NSUInteger>(std::clamp(share, 0.0, 1.0) * double(count));
    const NSUInteger kept = mostCharactersThatFit(
        count, guess, [&](NSUInteger n) { return height(shortening.candidate(n)) <= bounds.height; });
    return shortening.candidate(kept);
}

}   // namespace NSStringUtilities
