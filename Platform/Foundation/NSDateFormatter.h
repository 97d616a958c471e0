// NSDateFormatter: dates as text in the styles of a locale, through ICU's
// date formats (icu::DateFormat::createDateTimeInstance), which hold the same
// CLDR patterns the platform uses.
//
// Only the style-based form is covered: a date style and a time style, each
// none, short, medium, long or full; a part whose style is none is left out,
// and with both none the text is empty. A new formatter uses the current
// locale and the system time zone.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"

class NSLocale;
class NSTimeZone;

enum NSDateFormatterStyle : NSUInteger {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
    NSDateFormatterLongStyle = 3,
    NSDateFormatterFullStyle = 4,
};

class NSDateFormatter : public NSObject {
    NS_DECLARE_CLASS(NSDateFormatter, NSObject)
public:
    NSDateFormatter();

    NSDateFormatterStyle dateStyle() const { return m_dateStyle; }
    NSDateFormatterStyle timeStyle() const { return m_timeStyle; }
    // A value above full counts as none.
    void setDateStyle(NSDateFormatterStyle style) { m_dateStyle = style; }
    void setTimeStyle(NSDateFormatterStyle style) { m_timeStyle = style; }

    NSLocale* locale() const { return m_locale; }
    void setLocale(NSLocale* locale);   // nil: the current locale
    NSTimeZone* timeZone() const { return m_timeZone; }
    void setTimeZone(NSTimeZone* timeZone);   // nil: the system time zone

    // With relative formatting, a date part of short to full style names the
    // day relative to today where the locale has a word for it ("Today",
    // "Yesterday", "Tomorrow": ICU's relative date formats, as the platform's).
    // Off in a new formatter. The class answers respondsToSelector for
    // "setDoesRelativeDateFormatting:".
    BOOL doesRelativeDateFormatting() const { return m_relative; }
    void setDoesRelativeDateFormatting(BOOL relative) { m_relative = relative; }

    // Autoreleased; nil for a nil date.
    NSString* stringFromDate(const NSDate* date) const;

protected:
    void dealloc() override;

private:
    NSDateFormatterStyle m_dateStyle = NSDateFormatterNoStyle;
    NSDateFormatterStyle m_timeStyle = NSDateFormatterNoStyle;
    bool m_relative = false;
    NSLocale* m_locale;
    NSTimeZone* m_timeZone;
};
