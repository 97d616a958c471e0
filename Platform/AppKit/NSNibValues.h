// Reading the values of an interface file's properties, for the class
// registrations (NSNib.h). Each reader takes a value the loader has already
// checked against the property's kind, so it only converts; the readers of
// a factory's "properties" dictionary check the kind themselves and give a
// default when the value is missing or of another kind (the property's
// setter then warns about it).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSColor;
class NSFont;
class NSImage;
class NSNumber;

namespace NSNibValues {

NSString* string(id value);
NSNumber* number(id value);
BOOL boolean(id value);
NSInteger integer(id value);
double real(id value);
NSRect rect(id value);
NSSize size(id value);
NSPoint point(id value);
// A Color value: the numbers in the calibrated RGB space, or the system
// colour of that name (nil for a name no colour has).
NSColor* color(id value);
// A Font value; nil when no font has the name.
NSFont* font(id value);
// The image of that name (NSImage imageNamed:).
NSImage* image(id value);
SEL selector(id value);

// From a factory's properties: the "frame" when it is 4 numbers, else the
// default; the string, number or boolean under the key, else the default.
NSRect frameIn(const NSDictionary* properties, NSRect fallback = NSRect{});
NSString* stringIn(const NSDictionary* properties, const char* key);
BOOL booleanIn(const NSDictionary* properties, const char* key, BOOL fallback);
NSInteger integerIn(const NSDictionary* properties, const char* key, NSInteger fallback);

// The value checks the loader uses, for readers of nested values.
bool isBoolean(const NSObject* value);
bool isNumbers(const NSObject* value, NSUInteger count);

template <class T>
T* as(id object)
{
    return static_cast<T*>(object);
}

// The factory of a view made with its frame (initWithFrame:).
template <class View>
id makeView(const NSDictionary* properties)
{
    return new View(frameIn(properties));
}

// A setter for a property taken by the factory.
inline void takenByFactory(id, id) {}

}   // namespace NSNibValues
