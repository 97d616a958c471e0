#include "Units/PCREString.h"

#include "Units/PCRERegex.h"

#include <algorithm>
#include <vector>

namespace PCREStringUtilities {

BOOL regex(const NSString* self, const ShortString& pattern)
{
    return PCRERegex::REGEX(pattern, self);
}

BOOL regexWithMatches(const NSString* self, const ShortString& pattern, NSMutableArray** matches)
{
    PCREMatchesArray groups;
    const bool matched = PCRERegex::REGEX(pattern, self, groups);
    if (!matches)
        return matched;
    *matches = nullptr;
    if (!matched)
        return NO;
    NSMutableArray* result = NSMutableArray::arrayWithCapacity(groups.size());
    for (const PCREMatch& element : groups) {
        if (element.range.location < 0)
            result->addObject(NSString::string());
        else
            result->addObject(self->substringWithRange(NSMakeRange(static_cast<NSUInteger>(element.range.location),
                                                                   static_cast<NSUInteger>(element.range.length))));
    }
    *matches = result;
    return YES;
}

NSString* stringByReplacingStringWithPattern(const NSString* self, const ShortString& pattern,
                                             const NSString* replacement)
{
    PCREMatchesArray groups;
    if (!PCRERegex::REGEX(pattern, self, groups))
        return nullptr;
    // Groups in number order, each kept only when it overlaps none kept
    // before, so that every range still measured on the receiver is replaced
    // whole; then replaced from the end backwards.
    std::vector<CFRange> kept;
    for (size_t i = 1; i < groups.size(); ++i) {
        const CFRange r = groups[i].range;
        if (r.location < 0)
            continue;
        const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const CFRange& k) {
            // Two empty ranges at one place, or an empty one inside another, overlap too.
            return r.location < k.location + k.length + (k.length == 0) &&
                k.location < r.location + r.length + (r.length == 0);
        });
        if (!overlaps)
            kept.push_back(r);
    }
    std::sort(kept.begin(), kept.end(), [](const CFRange& a, const CFRange& b) { return a.location > b.location; });
    NSMutableString* result = self->mutableCopy();
    const NSString* text = replacement ? replacement : NSString::string();
    for (const CFRange& r : kept)
        result->replaceCharactersInRange(
            NSMakeRange(static_cast<NSUInteger>(r.location), static_cast<NSUInteger>(r.length)), text);
    return NSAutorelease(result);
}

}   // namespace PCREStringUtilities
