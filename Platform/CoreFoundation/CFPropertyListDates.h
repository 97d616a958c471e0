// The dates of XML property lists: ISO 8601 text in UTC, to the second, on the
// proleptic Gregorian calendar, for any year a CFAbsoluteTime can reach.
// Private to the framework.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

#include <cstddef>
#include <string_view>

namespace CFPropertyListDetail {

// "YYYY-MM-DDTHH:MM:SSZ" (the year may carry a sign or more digits).
bool parseISODate(std::string_view text, CFAbsoluteTime& out);

// Writes the date in that form, the fraction dropped; answers the length.
constexpr size_t kISODateCapacity = 40;
size_t formatISODate(CFAbsoluteTime time, char (&buffer)[kISODateCapacity]);

}   // namespace CFPropertyListDetail
