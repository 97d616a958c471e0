// NSNumberFormatter: numbers as text in the styles of a locale, and text read
// back into numbers, through ICU's number formats (the CLDR data the platform
// uses too).
//
// Three styles: none (whole numbers, no grouping), decimal (grouping, up to
// three fraction digits) and percent (the number times 100 with the
// locale's percent sign, no fraction digits). A new formatter has no style
// and uses the current locale. Reading is lenient, as a user types: spaces
// around the number, a missing percent sign ("50" reads as 50 %) and a plain
// space where the locale spaces the sign are accepted, but the whole text
// must be one number. Empty text reads as no value (nil). A minimum and a
// maximum (nil: unbounded) refuse numbers outside them.
//
// Knowingly different from the platform: without a style only whole numbers
// are read ("3.7" is refused rather than kept while "4" is shown), and
// infinities and NaN are refused.
#pragma once

#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSFormatter.h"

class NSLocale;

enum NSNumberFormatterStyle : NSUInteger {
    NSNumberFormatterNoStyle = 0,
    NSNumberFormatterDecimalStyle = 1,
    NSNumberFormatterPercentStyle = 3,
};

class NSNumberFormatter : public NSFormatter {
    NS_DECLARE_CLASS(NSNumberFormatter, NSFormatter)
public:
    NSNumberFormatter();

    NSNumberFormatterStyle numberStyle() const { return m_style; }
    // A style not listed above counts as none.
    void setNumberStyle(NSNumberFormatterStyle style);
    // Retained; nil: no bound.
    NSNumber* minimum() const { return m_minimum; }
    void setMinimum(NSNumber* minimum);
    NSNumber* maximum() const { return m_maximum; }
    void setMaximum(NSNumber* maximum);

    // Autoreleased; nil for nil.
    NSString* stringFromNumber(const NSNumber* number) const;
    // Autoreleased; nil when the text is empty or refused.
    NSNumber* numberFromString(const NSString* string) const;

    // The text of a number; nil for anything else.
    NSString* stringForObjectValue(id value) const override;
    // An NSNumber, or nil for empty text.
    BOOL getObjectValue(id* value, const NSString* string, NSString** error) const override;

protected:
    void dealloc() override;

private:
    NSNumberFormatterStyle m_style = NSNumberFormatterNoStyle;
    NSNumber* m_minimum = nullptr;
    NSNumber* m_maximum = nullptr;
    NSLocale* m_locale;
};
