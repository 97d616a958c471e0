// PCREString: the extension group PCREStringUtilities of NSString, matching
// the receiver (the subject) against a pattern through PCRERegex::REGEX.
// Patterns are counted strings of UTF-8 bytes, matched caseless and UTF.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace PCREStringUtilities {

// Whether the pattern matches somewhere in the receiver.
BOOL regex(const NSString* self, const ShortString& pattern);
// On a match, *matches (when matches is not nil) := a new autoreleased array
// with element 0 the empty string and element i the text of group i: one
// element per group of the pattern, an empty string for a group that took no
// part. So a pattern without groups gives one element. nil without a match.
BOOL regexWithMatches(const NSString* self, const ShortString& pattern, NSMutableArray** matches);
// On a match, an autoreleased copy of the receiver in which the range of every
// group that took part is replaced by the replacement; nil without a match.
// Where groups nest or overlap, the lower-numbered (outer) group is replaced
// and the groups inside it are left to it.
NSString* stringByReplacingStringWithPattern(const NSString* self, const ShortString& pattern,
                                             const NSString* replacement);

}   // namespace PCREStringUtilities
