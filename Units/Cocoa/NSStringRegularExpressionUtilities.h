// NSStringRegularExpressionUtilities: the capture groups of every match of
// a pattern (PCRE2, through the foundation library's TPCRERegex, UTF and
// case-sensitive, with Unicode character classes as the platform has them).
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/ShortString.h"

namespace NSStringRegularExpressionUtilities {

// The pattern (UTF-8 bytes) is matched anchored: the first match starts at
// the beginning of the receiver and each further one where the previous one
// ended, until one fails. For every match in order, the texts of groups 1
// to the last are appended (group 0, the whole match, is not); a group that
// took no part gives the empty string, so each match adds as many texts as
// the pattern has groups. An invalid pattern gives an empty array (and the
// wrapper's "Warning: PCRE failed: " line). Autoreleased.
NSArray* matchesWithExpression(const NSString* self, const ShortString& pattern);

}   // namespace NSStringRegularExpressionUtilities
