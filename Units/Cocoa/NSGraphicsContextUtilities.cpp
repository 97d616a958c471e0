/*
 * Turns the current drawing context upside down about a rectangle and hands it back.
 */
#include "Units/Cocoa/NSGraphicsContextUtilities.h"

#include "Platform/AppKit/NSGraphicsContext.h"

namespace NSGraphicsContextUtilities {

CGContextRef flippedContext(NSRect rect)
{
    NSGraphicsContext* current = NSGraphicsContext::currentContext();
    CGContextRef context = current ? current->graphicsPort() : nullptr;
    if (!context)
        return nullptr;
    // The translation must precede the scaling. With y = 10 and height 20 it is 40, so y = 10
    // lands on 30 and 30 on 10.
    CGContextTranslateCTM(context, 0, CGFloat(2.0 * double(rect.origin.y) + double(rect.size.height)));
    CGContextScaleCTM(context, 1, -1);
    return context;
}

}   // namespace NSGraphicsContextUtilities
