/*
 * Formats numbers and parses text through ICU, using a cache of formats for each thread.
 * stringFromNumber and getObjectValue do the work and both get their format from formatFor; the
 * other two conversions wrap them. Parsing trims the text, requires ICU to consume all of it,
 * makes an NSNumber and then checks the bounds. The formatter holds just the style, the bounds and
 * a locale taken when it was made.
 */
#include "Platform/Foundation/NSNumberFormatter.h"

#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSLocale.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

NS_DEFINE_CLASS(NSNumberFormatter, NSFormatter)

namespace {

// Making an ICU format loads locale data and costs far more than formatting
// (a table cell formats at every draw), so one format per locale and style is
// kept for the thread and reused.
icu::NumberFormat* formatFor(const std::string& locale, NSNumberFormatterStyle style)
{
    // The map owns the formats, so callers must not delete the returned pointer or hand it to
    // another thread. A setting changed on it would reach every formatter on this thread with the
    // same locale and style.
    thread_local std::map<std::pair<std::string, int>, std::unique_ptr<icu::NumberFormat>> formats;
    std::pair<std::string, int> key{locale, int(style)};
    auto found = formats.find(key);
    if (found != formats.end())
        return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icu::Locale::createCanonical(locale.c_str());
    std::unique_ptr<icu::NumberFormat> format(style == NSNumberFormatterPercentStyle
                                                  ? icu::NumberFormat::createPercentInstance(where, status)
                                                  : icu::NumberFormat::createInstance(where, status));
    // A failure is cached as a null entry: later calls find the key and return null at once,
    // without trying ICU again. Callers must therefore check for null.
    if (U_FAILURE(status))
        format.reset();
    if (format) {
        format->setLenient(true);
        // Integer-only parsing stops at the decimal separator. In an English locale "3.7" ends at
        // index 1 of 3, and getObjectValue then refuses it because text is left over.
        if (style == NSNumberFormatterNoStyle) {
            format->setGroupingUsed(false);
            format->setMaximumFractionDigits(0);
            format->setParseIntegerOnly(true);
        }
    }
    return formats.emplace(std::move(key), std::move(format)).first->second.get();
}

NSString* toNSString(const icu::UnicodeString& text)
{
    // An ICU buffer need not end in NUL, so the length goes with it; both sides count UTF-16
    // units.
    return NSString::stringWithCharacters(reinterpret_cast<const UniChar*>(text.getBuffer()),
                                          static_cast<NSUInteger>(text.length()));
}

}   // namespace

NSNumberFormatter::NSNumberFormatter() : m_locale(NSRetain(NSLocale::currentLocale())) {}

void NSNumberFormatter::dealloc()
{
    NSRelease(m_minimum);
    NSRelease(m_maximum);
    NSRelease(m_locale);
    NSFormatter::dealloc();
}

void NSNumberFormatter::setNumberStyle(NSNumberFormatterStyle style)
{
    // Reduced here to the three known values, so formatFor never makes a cache entry for an
    // unknown style.
    m_style = style == NSNumberFormatterDecimalStyle || style == NSNumberFormatterPercentStyle
        ? style
        : NSNumberFormatterNoStyle;
}

void NSNumberFormatter::setMinimum(NSNumber* minimum)
{
    assignRetained(m_minimum, minimum);
}

void NSNumberFormatter::setMaximum(NSNumber* maximum)
{
    assignRetained(m_maximum, maximum);
}

NSString* NSNumberFormatter::stringFromNumber(const NSNumber* number) const
{
    if (!number)
        return nullptr;
    icu::NumberFormat* format = formatFor(m_locale->localeIdentifier()->UTF8String(), m_style);
    if (!format)
        return number->stringValue();
    icu::UnicodeString text;
    // Integers go in as int64 because a double holds whole numbers exactly only up to 2^53:
    // 9007199254740993 would come out ending in 2.
    if (number->isFloatType())
        format->format(number->doubleValue(), text);
    else
        format->format(static_cast<int64_t>(number->longLongValue()), text);
    return toNSString(text);
}

NSNumber* NSNumberFormatter::numberFromString(const NSString* string) const
{
    id value = nullptr;
    // Empty and refused text both end as nil here; a caller that must tell them apart needs
    // getObjectValue.
    if (!getObjectValue(&value, string, nullptr))
        return nullptr;
    return static_cast<NSNumber*>(value);
}

NSString* NSNumberFormatter::stringForObjectValue(id value) const
{
    if (!value || !value->isKindOfClass(NSNumber::classObject()))
        return nullptr;
    return stringFromNumber(static_cast<NSNumber*>(value));
}

BOOL NSNumberFormatter::getObjectValue(id* value, const NSString* string, NSString** error) const
{
    // Refusing leaves *value untouched and sets *error only if the caller asked for it.
    auto refuse = [error](NSString* why) {
        if (error)
            *error = why;
        return NO;
    };
    const QString text = string ? string->qString().trimmed() : QString();
    if (text.isEmpty()) {
        if (value)
            *value = nullptr;
        return YES;
    }
    icu::NumberFormat* format = formatFor(m_locale->localeIdentifier()->UTF8String(), m_style);
    if (!format)
        return refuse(NSString::stringWithUTF8String("The number format of this locale is not available."));
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(source, result, position);
    // The error index stays at -1 on success, but ICU also succeeds on a leading part: "12abc"
    // stops at 2 of 5, so the end position is checked too.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return refuse(NSString::stringWithUTF8String("The text is not a number."));
    UErrorCode status = U_ZERO_ERROR;
    NSNumber* number = nullptr;
    // Whole numbers that fit stay integers and keep all their digits. A fraction, such as the 0.5
    // that "50%" gives in percent style, takes the double branch.
    if (result.getType() == icu::Formattable::kLong || result.getType() == icu::Formattable::kInt64) {
        number = NSNumber::numberWithLongLong(result.getInt64(status));
    } else {
        const double real = result.getDouble(status);
        if (!std::isfinite(real))
            return refuse(NSString::stringWithUTF8String("The text is not a number."));
        number = NSNumber::numberWithDouble(real);
    }
    if (U_FAILURE(status))
        return refuse(NSString::stringWithUTF8String("The text is not a number."));
    // Both bounds are inclusive and compare the value, not the text typed: in percent style "50"
    // is 0.5, so a maximum of 1 allows up to 100 %.
    if (m_minimum && number->compare(m_minimum) == NSOrderedAscending)
        return refuse(
            NSString::stringWithFormat("The number is less than the minimum, %@.", stringFromNumber(m_minimum)));
    if (m_maximum && number->compare(m_maximum) == NSOrderedDescending)
        return refuse(
            NSString::stringWithFormat("The number is greater than the maximum, %@.", stringFromNumber(m_maximum)));
    // Written only after every check has passed.
    if (value)
        *value = number;
    return YES;
}
