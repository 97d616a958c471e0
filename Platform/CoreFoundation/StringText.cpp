/*
 * Capitalizes text and reads numbers from the front of strings. Both number readers skip white
 * space, take the longest prefix that fits their grammar and ignore what follows, so neither
 * reports an error. The integer reader accumulates the value itself to clamp it, while the double
 * reader collects the accepted characters as ASCII and leaves the conversion to strtod_l.
 */
#include "Platform/CoreFoundation/StringText.h"

#include <QChar>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace StringText {

namespace {

qsizetype skipSpaces(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Created on the first call and kept for the life of the process.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}   // namespace

QString capitalized(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // Joins a surrogate pair so that case mapping sees the whole character; an unpaired
        // surrogate passes through as a single unit.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const bool space = QChar::isSpace(c);
        // Only white space starts a new word: "o'NEIL-smith" becomes "O'neil-smith".
        const char32_t mapped = space ? c : wordStart ? QChar::toTitleCase(c) : QChar::toLower(c);
        if (QChar::requiresSurrogates(mapped)) {
            out += QChar(QChar::highSurrogate(mapped));
            out += QChar(QChar::lowSurrogate(mapped));
        } else {
            out += QChar(char16_t(mapped));
        }
        wordStart = space;
        i += width;
    }
    return out;
}

long long leadingInteger(QStringView s, long long minimum, long long maximum)
{
    qsizetype i = skipSpaces(s);
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    // The largest magnitude allowed for the sign. Adding 1 before negating avoids overflow when
    // `minimum` is the lowest long long.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(-(minimum + 1)) + 1 : static_cast<unsigned long long>(maximum);
    unsigned long long value = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const unsigned digit = s[i].unicode() - u'0';
        // Checks before multiplying. With a limit of 2147483647 and a value of 214748364, digit 7
        // passes and 8 overflows.
        if (overflow || value > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (overflow)
        return negative ? minimum : maximum;
    // Subtracts in unsigned arithmetic, so the magnitude of the lowest long long needs no signed
    // negation.
    return negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
}

double leadingDouble(QStringView s)
{
    qsizetype i = skipSpaces(s);
    std::string text;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            text += char(s[i++].unicode());
        return i - start;
    };
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        text += char(s[i++].unicode());
    qsizetype mantissa = digits();
    if (i < s.size() && s[i] == u'.') {
        text += '.';
        ++i;
        mantissa += digits();
    }
    // A sign or point without any digit is no number; "5." and ".5" both are.
    if (mantissa == 0)
        return 0.0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        const size_t kept = text.size();
        text += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
            text += char(s[i++].unicode());
        if (digits() == 0)
            text.resize(kept);   // "1e" is the number 1 followed by a letter
    }
    // strtod_l: the process locale may use a decimal comma.
    return strtod_l(text.c_str(), nullptr, cLocale());
}

}   // namespace StringText
