/*
 * Converts between dates written like 2001-01-01T00:00:00Z and seconds counted from that moment.
 * Each direction splits the time into a day number and a second of the day. The day functions
 * count from 1970, so a fixed number of days is taken off or added between the two.
 */
#include "Platform/CoreFoundation/CFPropertyListDates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace CFPropertyListDetail {

namespace {

// daysFromCivil(2001, 1, 1) shows it: 5 * 146097 + 306 - 719468 = 11323.
constexpr int64_t kDaysFrom1970To2001 = 11323;

// H. Hinnant's civil-date algorithms.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years run from March here, which puts a leap day last; January and February belong to the
    // year before.
    year -= month <= 2;
    // Division cuts toward zero, so 399 is taken off to round negative years down: year -1 falls
    // in era -1, as its year 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes out leap days before dividing. On the era's last day, 146096 - 100 + 4 - 1 = 145999,
    // which gives year 399 and not 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0: day 306 gives 1532 / 153 = 10, January.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

}   // namespace

bool parseISODate(std::string_view text, CFAbsoluteTime& out)
{
    size_t pos = 0;
    auto number = [&](int64_t& value, size_t minDigits, size_t maxDigits) {
        size_t start = pos;
        value = 0;
        while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        return pos - start >= minDigits;
    };
    auto expect = [&](char c) { return pos < text.size() && text[pos++] == c; };
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    int64_t year, month, day, hour, minute, second;
    // The terms run left to right, each starting where the last one stopped. Nine digits of year
    // keep the seconds well within 64 bits.
    if (!number(year, 4, 9) || !expect('-') || !number(month, 2, 2) || !expect('-') || !number(day, 2, 2) ||
        !expect('T') || !number(hour, 2, 2) || !expect(':') || !number(minute, 2, 2) || !expect(':') ||
        !number(second, 2, 2) || !expect('Z'))
        return false;
    if (negative)
        year = -year;
    int64_t days = daysFromCivil(year, month, day) - kDaysFrom1970To2001;
    out = static_cast<CFAbsoluteTime>(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

size_t formatISODate(CFAbsoluteTime time, char (&buffer)[kISODateCapacity])
{
    auto whole = static_cast<int64_t>(std::floor(time));
    // Rounds down before 2001 too: -0.5 becomes second -1, then day -1 and second 86399, written
    // 2000-12-31T23:59:59Z.
    int64_t days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
    auto secondOfDay = static_cast<int>(whole - days * 86400);
    int64_t year;
    int month, day;
    civilFromDays(days + kDaysFrom1970To2001, year, month, day);
    char* out = buffer;
    if (year < 0) {
        *out++ = '-';
        year = -year;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, year).ptr;
    // Pads to the four digits parseISODate() asks for, so year 5 becomes 0005.
    for (auto width = end - digits; width < 4; ++width)
        *out++ = '0';
    out = std::copy(digits, end, out);
    auto two = [&](char separator, int value) {
        *out++ = separator;
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
    };
    two('-', month);
    two('-', day);
    two('T', secondOfDay / 3600);
    two(':', secondOfDay / 60 % 60);
    two(':', secondOfDay % 60);
    *out++ = 'Z';
    // No terminating zero is written, so the caller needs this length.
    return static_cast<size_t>(out - buffer);
}

}   // namespace CFPropertyListDetail
