#include "Units/Cocoa/Controls/UFlippedView.h"

#include "Platform/AppKit/NSNib.h"
#include "Platform/CoreFoundation/NSNumber.h"

NS_DEFINE_CLASS(NSFlippedView, NSView)

namespace {

// The "frame" of the description, when it is four numbers; else the zero rectangle.
NSRect frameOf(const NSDictionary* properties)
{
    auto* frame = dynamic_cast<NSArray*>(properties ? properties->objectForKey("frame"_ns) : nullptr);
    if (!frame || frame->count() != 4)
        return NSRect{};
    CGFloat values[4] = {};
    for (NSUInteger i = 0; i < 4; ++i) {
        auto* number = dynamic_cast<NSNumber*>(frame->objectAtIndex(i));
        if (!number)
            return NSRect{};
        values[i] = CGFloat(number->doubleValue());
    }
    return NSMakeRect(values[0], values[1], values[2], values[3]);
}

}   // namespace

// Interface files make it like a plain view; its setters are NSView's.
NS_NIB_CLASS(NSFlippedView,
             {"NSFlippedView",
              [](const NSDictionary* properties) -> id { return new NSFlippedView(frameOf(properties)); },
              {}});
