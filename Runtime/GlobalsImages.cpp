/*
 * Turns views into image data and holds the tab bar's images and gloss drawing. ViewImageOfType
 * takes a view through cached image, resized image and encoded data, and gives up with null at the
 * first step that yields nothing. LoadTabBarImages fills the shared TabBarImages, whose fields own
 * their images. CGContextDrawGlossGradient keeps no state and leaves the context as it found it.
 */
#include "Runtime/Globals.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesImages.h"

#include <cmath>

namespace Globals {

NSThemeTabBarImages TabBarImages;

NSData* ViewImageOfType(NSView* view, CFStringRef type, float scale)
{
    // NaN fails the first scale test and infinity the second, so the divisions below get a finite,
    // positive number.
    if (!view || !(scale > 0) || !std::isfinite(scale))
        return nullptr;
    // The layer caches a view's display at one pixel per point.
    auto cached = CFRef<CGImageRef>::adopt(view->copyImageOfRect(view->bounds()));
    if (!cached)
        return nullptr;
    // A cached image of 200 by 100 pixels gives 100 by 50 at scale 2, and 400 by 200 at scale 0.5.
    const CGSize size =
        CGSizeMake(CGFloat(double(CGImageGetWidth(cached)) / scale), CGFloat(double(CGImageGetHeight(cached)) / scale));
    auto resized = CFRef<CGImageRef>::adopt(CGUtilities::CGImageCreateCopyWithSize(cached, size));
    if (!resized)
        return nullptr;
    return NSAutorelease(const_cast<NSData*>(CGUtilities::CGImageCopyData(resized, type)));
}

void LoadTabBarImages()
{
    CGImageRef* const fields[] = {&TabBarImages.background,       &TabBarImages.unselectedLeft,
                                  &TabBarImages.unselectedMiddle, &TabBarImages.unselectedRight,
                                  &TabBarImages.selectedLeft,     &TabBarImages.selectedMiddle,
                                  &TabBarImages.selectedRight};
    const char* const names[] = {"/Tabs/background.png",        "/Tabs/unselected_left.png",
                                 "/Tabs/unselected_middle.png", "/Tabs/unselected_right.png",
                                 "/Tabs/selected_left.png",     "/Tabs/selected_middle.png",
                                 "/Tabs/selected_right.png"};
    // Fields and names pair up by index, so both lists must keep the same order and length.
    for (size_t i = 0; i < std::size(fields); ++i) {
        CGImageRef loaded = CGUtilities::CGImageLoadFromResource(ShortString(names[i]));
        // CGImageRelease accepts null, so an empty field needs no test; a repeated call gives up
        // the earlier image here.
        CGImageRelease(*fields[i]);
        *fields[i] = loaded;
    }
}

void CGContextDrawGlossGradient(CGContextRef context, CGRect rect, ATSURGBAlphaColor start, ATSURGBAlphaColor end,
                                float alpha, bool flipped)
{
    const CGFloat w = rect.size.width, h = rect.size.height;
    CGContextSaveGState(context);
    CGContextSetAlpha(context, alpha);
    // The flip comes before the fills so that it applies to the gradient and the overlays alike.
    if (flipped)
        CGUtilities::CGContextFlipVertically(context, rect);
    CGUtilities::CGContextFillRectWithGradient(context, rect, start, end, false);
    // The overlays start at x 0 whatever the origin: callers pass their bounds.
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.1f);
    CGContextFillRect(context, CGRectMake(0, CGRectGetMidY(rect), w, h / 2));
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.2f);
    CGContextFillRect(context, CGRectMake(0, 0, w, 1));
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.9f);
    CGContextFillRect(context, CGRectMake(0, h - 1, w, 1));
    CGContextRestoreGState(context);
}

}   // namespace Globals
