// printf formatting with the platform's additions, for stringWithFormat and
// CFStringCreateWithFormat (private to the framework and NSLog). Understood: the C
// conversions d i u x X o c s f F e E g G a A p n (n writes nothing) with
// flags, width, precision (both also as *) and the length modifiers hh h l ll
// q j z t L; %@ (an object's description, "(null)" for nil), %C (a UTF-16
// unit), %S (a zero-terminated UTF-16 string), %% and positional arguments
// (%2$@, *1$). %s and %c take UTF-8 bytes, read as Mac Roman when they are not
// valid UTF-8. %p writes 0x and lower-case hex, 0x0 for nil, as the platform.
// Included only from: Platform/CoreFoundation, Platform/Foundation
#pragma once

#include <QString>
#include <QStringView>
#include <cstdarg>

namespace StringFormat {

// Reads the arguments from a copy of `arguments`; the caller's list is left as it was.
QString format(QStringView format, va_list arguments);

}   // namespace StringFormat
