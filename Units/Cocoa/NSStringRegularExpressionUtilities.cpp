#include "Units/Cocoa/NSStringRegularExpressionUtilities.h"

#include "Units/PCRERegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace NSStringRegularExpressionUtilities {

NSArray* matchesWithExpression(const NSString* self, const ShortString& pattern)
{
    NSMutableArray* texts = NSMutableArray::array();
    if (!self)
        return texts;
    // Made with an empty pattern, so the pattern is compiled once, with our options.
    TPCRERegex* regex = TPCRERegex::Create(ShortString());
    // UCP: \w, \d and \b know every script, as the platform's expressions do.
    regex->SetOptions(PCRE2_UTF | PCRE2_UCP | PCRE2_ANCHORED);
    regex->SetExpression(pattern);
    regex->SetRepeat(true);
    PCREMatchesArray groups;
    if (regex->IsCompiled() && regex->MatchWithSubject(self, groups)) {
        for (size_t i = 1; i < groups.size(); ++i) {
            const CFRange range = groups[i].range;
            if (range.location < 0)
                texts->addObject(NSString::string());
            else
                texts->addObject(self->substringWithRange(
                    NSMakeRange(static_cast<NSUInteger>(range.location), static_cast<NSUInteger>(range.length))));
        }
    }
    PCRERegex::RegexMatchesRelease(groups);
    TObjectUnit::ReleaseObject(regex);
    return texts;
}

}   // namespace NSStringRegularExpressionUtilities
