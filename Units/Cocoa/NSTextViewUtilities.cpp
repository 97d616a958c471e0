/*
 * Reads a text view's storage, selection and layout, with an empty answer for a nil view.
 * textWidth and textHeight each repeat the whole walk of textSize, so a caller that wants both
 * does better to call textSize once.
 */
#include "Units/Cocoa/NSTextViewUtilities.h"

#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/NSDictionary.h"

#include <algorithm>

namespace NSTextViewUtilities {

NSRange entireRange(const NSTextView* self)
{
    return self ? self->entireRange() : NSMakeRange(0, 0);
}

NSDictionary* textAttributesForSelection(const NSTextView* self)
{
    if (!self)
        return NSDictionary::dictionary();
    NSTextStorage* storage = self->textStorage();
    const NSUInteger length = storage->length();
    // Leaving here also keeps length - 1 below from wrapping round to the largest unsigned value.
    if (length == 0)
        return NSDictionary::dictionary();
    // NSUInteger locations cannot fall below 0; past the end reads the last.
    const NSUInteger location = std::min(self->selectedRange().location, length - 1);
    return storage->attributesAtIndex(location, nullptr);
}

NSSize textSize(const NSTextView* self)
{
    NSSize size = NSMakeSize(0, 0);
    if (!self)
        return size;
    NSLayoutManager* layout = self->layoutManager();
    const NSUInteger length = self->textStorage()->length();
    const NSRect bounds = self->bounds();
    for (NSUInteger i = 0; i < length; ++i) {
        NSUInteger count = 0;
        const NSRect* rects = layout->rectArrayForCharacterRange(NSMakeRange(i, 0), NSMakeRange(0x7FFFFFFF, 0),
                                                                 self->textContainer(), &count);
        if (count == 0)
            continue;
        // The height is overwritten at each character while the width only grows: rectangles with
        // tops 0 and 14 and right edges 80 and 30, in bounds starting at 0, give width 80 and
        // height 14.
        size.height = CGFloat(NSMinY(rects[0]) - NSMinY(bounds));
        size.width = std::max(size.width, CGFloat(NSMaxX(rects[0])));
    }
    return size;
}

float textWidth(const NSTextView* self)
{
    return float(textSize(self).width);
}

float textHeight(const NSTextView* self)
{
    return float(textSize(self).height);
}

}   // namespace NSTextViewUtilities
