// NSFormatter: what turns a cell's object value into text and the text a
// user typed back into a value. Abstract; NSNumberFormatter is its one kind.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

class NSFormatter : public NSObject {
    NS_DECLARE_CLASS(NSFormatter, NSObject)
public:
    // The text for the value (autoreleased); nil for a value of another kind.
    virtual NSString* stringForObjectValue(id value) const = 0;
    // getObjectValue:forString:errorDescription: reads the text into *value
    // (autoreleased, nil for no value). NO refuses the text: *value is left
    // as it was and, when given, *error says why (autoreleased).
    virtual BOOL getObjectValue(id* value, const NSString* string, NSString** error) const = 0;
};
