// The text forms of points, sizes and rectangles (window frames and positions
// in settings files): whatever the text, reading gives numbers, and writing
// what was read and reading it again gives the same numbers, bit for bit
// (NaN as NaN), for each of the three forms.
#include "fuzz/FuzzSupport.h"

#include "Platform/AppKit/NSGeometryStrings.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <cmath>
#include <cstring>

namespace {

bool same(CGFloat a, CGFloat b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

bool same(NSRect a, NSRect b)
{
    return same(a.origin.x, b.origin.x) && same(a.origin.y, b.origin.y) && same(a.size.width, b.size.width) &&
        same(a.size.height, b.size.height);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    auto text = CFRef<CFStringRef>::adopt(
        new NSString(QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size))));
    const NSRect rect = NSRectFromString(text);
    FuzzSupport::check(same(NSRectFromString(NSStringFromRect(rect)), rect), "a rectangle that does not read back");
    const NSPoint point = NSPointFromString(text);
    const NSPoint pointAgain = NSPointFromString(NSStringFromPoint(point));
    FuzzSupport::check(same(pointAgain.x, point.x) && same(pointAgain.y, point.y), "a point that does not read back");
    const NSSize extent = NSSizeFromString(text);
    const NSSize extentAgain = NSSizeFromString(NSStringFromSize(extent));
    FuzzSupport::check(same(extentAgain.width, extent.width) && same(extentAgain.height, extent.height),
                       "a size that does not read back");
    // The first numbers of a rectangle are its origin, as of a point.
    FuzzSupport::check(same(point.x, rect.origin.x) && same(point.y, rect.origin.y),
                       "a point read otherwise than a rectangle's origin");
    return 0;
}
