// Comparing and finding text with the platform's options (private to the
// framework). Options are CF's kCFCompare... bits; NSString's map onto them.
//
// Literal comparison orders UTF-16 units. Non-literal comparison and search
// treat canonically equivalent text as equal (é and e + U+0301), matching
// whole characters only. Case-insensitive means simple Unicode case folding;
// width-insensitive folds the full-width ASCII forms; diacritic-insensitive
// drops combining marks after decomposition. Numeric comparison orders runs
// of ASCII digits by value. Localized comparison is the process locale's
// collation (QString::localeAwareCompare).
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFString.h"

#include <QStringView>
#include <utility>
#include <vector>

namespace StringCompare {

CFOptionFlags fromNSOptions(NSStringCompareOptions options);

CFComparisonResult compare(QStringView a, QStringView b, CFOptionFlags options);

// Looks for `needle` within text[location, location + length); false when it
// is absent or empty. The range found is in the text's indexes.
bool find(QStringView text, QStringView needle, qsizetype location, qsizetype length, CFOptionFlags options,
          qsizetype* foundLocation, qsizetype* foundLength);

// Every non-overlapping occurrence of `needle` within text[location,
// location + length), as find would give them one after the other (from the
// end with kCFCompareBackwards, one at most when anchored), in text order.
// Whether the text needs decomposing is decided once for the whole range, so
// the cost grows with the text and the hits, not their product.
std::vector<std::pair<qsizetype, qsizetype>> findAll(QStringView text, QStringView needle, qsizetype location,
                                                     qsizetype length, CFOptionFlags options);

}   // namespace StringCompare
