/*
 * Turns dates into text with ICU formats chosen by locale, time zone and two styles. The formatter
 * object holds only settings; stringFromDate translates them to ICU styles, fetches a matching
 * format from a per-thread cache and runs the date through it. A changed setting therefore needs
 * no invalidation, as the next call simply looks up another key.
 */
#include "Platform/Foundation/NSDateFormatter.h"

#include "Platform/Foundation/NSLocale.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

// Sent by name with an object argument: nil is NO, anything else YES.
id setRelativeByName(id self, id relative, id)
{
    static_cast<NSDateFormatter*>(self)->setDoesRelativeDateFormatting(relative != nullptr);
    return nullptr;
}

}   // namespace

NS_DEFINE_CLASS(NSDateFormatter, NSObject, NSMethodEntry{"setDoesRelativeDateFormatting:", &setRelativeByName})

namespace {

icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style)
{
    switch (style) {
    case NSDateFormatterShortStyle:
        return icu::DateFormat::kShort;
    case NSDateFormatterMediumStyle:
        return icu::DateFormat::kMedium;
    case NSDateFormatterLongStyle:
        return icu::DateFormat::kLong;
    case NSDateFormatterFullStyle:
        return icu::DateFormat::kFull;
    default:
        return icu::DateFormat::kNone;
    }
}

// Making an ICU format loads locale data and costs far more than formatting, so
// one format per locale, zone and styles is kept for the thread and reused.
using FormatKey = std::tuple<std::string, std::string, int, int>;

// The map keeps ownership, so callers must not delete the result or pass it to another thread.
// Having one map per thread also avoids locking, since an ICU format must not be used by two
// threads at once. Entries stay until the thread ends.
icu::DateFormat* formatFor(const std::string& locale, const std::string& zone, icu::DateFormat::EStyle date,
                           icu::DateFormat::EStyle time)
{
    thread_local std::map<FormatKey, std::unique_ptr<icu::DateFormat>> formats;
    // The relative flag is part of the date value, so relative and plain formats of one style get
    // separate entries.
    FormatKey key{locale, zone, date, time};
    auto found = formats.find(key);
    if (found != formats.end())
        return found->second.get();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(date, time, icu::Locale::createCanonical(locale.c_str())));
    if (format) {
        // The format takes ownership of the zone object. For an ID it does not know, ICU returns a
        // zone with GMT's offset rather than null.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        // A relative day starts the text, as on the platform: "Today", not "today".
        UErrorCode status = U_ZERO_ERROR;
        if (date & icu::DateFormat::kRelative)
            format->setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    }
    // A null format is stored too, so a combination ICU could not make is not tried again on this
    // thread.
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

}   // namespace

NSDateFormatter::NSDateFormatter()
    : m_locale(NSRetain(NSLocale::currentLocale())),
      m_timeZone(NSRetain(NSTimeZone::systemTimeZone()))
{
}

void NSDateFormatter::dealloc()
{
    NSRelease(m_locale);
    NSRelease(m_timeZone);
    NSObject::dealloc();
}

void NSDateFormatter::setLocale(NSLocale* locale)
{
    // The new locale is retained before the old one is released; otherwise setting the same object
    // again could free it in between.
    NSLocale* old = m_locale;
    m_locale = NSRetain(locale ? locale : NSLocale::currentLocale());
    NSRelease(old);
}

void NSDateFormatter::setTimeZone(NSTimeZone* timeZone)
{
    NSTimeZone* old = m_timeZone;
    m_timeZone = NSRetain(timeZone ? timeZone : NSTimeZone::systemTimeZone());
    NSRelease(old);
}

NSString* NSDateFormatter::stringFromDate(const NSDate* date) const
{
    if (!date)
        return nullptr;
    icu::DateFormat::EStyle dateStyle = icuStyle(m_dateStyle);
    const icu::DateFormat::EStyle timeStyle = icuStyle(m_timeStyle);
    if (dateStyle == icu::DateFormat::kNone && timeStyle == icu::DateFormat::kNone)
        return NSString::string();
    // The flag is or-ed into the style: ICU's kShort is 3 and kRelative 128, so a short relative
    // date is requested as 131.
    if (m_relative && dateStyle != icu::DateFormat::kNone)
        dateStyle = static_cast<icu::DateFormat::EStyle>(dateStyle | icu::DateFormat::kRelative);
    icu::DateFormat* format =
        formatFor(m_locale->localeIdentifier()->UTF8String(), m_timeZone->name()->UTF8String(), dateStyle, timeStyle);
    if (!format)
        return NSString::string();
    icu::UnicodeString text;
    // NSDate counts seconds from the start of 2001, UDate milliseconds from the start of 1970. A
    // reference time of 0 becomes 978307200000.
    const UDate when = (date->timeIntervalSinceReferenceDate() + kCFAbsoluteTimeIntervalSince1970) * 1000.0;
    format->format(when, text);
    // The length is passed along because getBuffer does not promise a terminating null. The cast
    // is between two 16-bit types that both hold UTF-16 units.
    return NSString::stringWithCharacters(reinterpret_cast<const UniChar*>(text.getBuffer()),
                                          static_cast<NSUInteger>(text.length()));
}
