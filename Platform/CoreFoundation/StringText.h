// Text rules shared by NSString and the CF string functions (private to the
// framework): Foundation's capitalization and leading-number readers.
// Included only from: Platform/CoreFoundation
#pragma once

#include <QString>
#include <QStringView>

namespace StringText {

// A word is a run of characters between white space; its first character
// goes to title case and the rest to lower case.
QString capitalized(QStringView text);

// The leading "[+-]digits" after white space; 0 when there are no digits,
// clamped to [minimum, maximum] on overflow.
long long leadingInteger(QStringView text, long long minimum, long long maximum);

// The leading "[+-]digits[.digits][e[+-]digits]" after white space, read in
// the C locale whatever the process locale; 0.0 when there is none.
double leadingDouble(QStringView text);

}   // namespace StringText
