/*
 * Expands a printf-style UTF-16 format and its argument list into a QString in three passes. The
 * first parses the directives, the second reads their arguments from a copy of the list into a
 * vector, and the third copies the literal text and renders each conversion in its place. Parsing
 * comes before fetching because a va_list can only be read forwards with the right type at each
 * step, while a positional format may name its arguments in any order. Without positions, the
 * second and third passes must take width, precision and value in the same sequence, since a
 * running index alone ties a directive to its arguments.
 */
#include "Platform/CoreFoundation/StringFormat.h"

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/StringEncoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace StringFormat {

namespace {

enum class Length { None, hh, h, l, ll, j, z, t, L };

// The C type an argument has in the variable argument list. Integer types stay apart even where
// they have the same size, so that va_arg is always given the type the conversion names.
enum class Kind {
    None,
    Int,
    Long,
    LongLong,
    IntMax,
    Size,
    PtrDiff,
    Double,
    LongDouble,
    CString,
    WideString,
    UniString,
    Pointer,
    Object
};

// One fetched argument. `kind` tells which field was filled; the others keep their zero defaults.
// All integer kinds share `integer`, so their original width is restored later from the
// directive's length.
struct Argument {
    Kind kind = Kind::None;
    long long integer = 0;
    double real = 0;
    long double longReal = 0;
    const void* pointer = nullptr;
};

// One parsed conversion, covering [begin, end) of the format. Width and precision are either
// numbers written in the format or, when the matching position field is 0 or more, values still to
// be taken from the arguments.
struct Directive {
    qsizetype begin = 0;   // in the format, for conversions we do not know
    qsizetype end = 0;
    int position = 0;   // 1-based; 0 = the next argument
    std::string flags;
    int width = -1;
    int widthPosition = -1;   // -1: none; 0: the next argument; n: argument n
    int precision = -1;
    int precisionPosition = -1;
    Length length = Length::None;
    char16_t conversion = 0;
};

// Decides how many bytes the conversion consumes, so fetching and rendering both depend on it.
// None means that no value argument is taken.
Kind kindOf(const Directive& directive)
{
    switch (directive.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        switch (directive.length) {
        case Length::l:
            return Kind::Long;
        case Length::ll:
        case Length::L:
            return Kind::LongLong;
        case Length::j:
            return Kind::IntMax;
        case Length::z:
            return Kind::Size;
        case Length::t:
            return Kind::PtrDiff;
        // hh and h end up here as well: a char or short passed through `...` is promoted to int
        // and must be read as one.
        default:
            return Kind::Int;
        }
    case 'c':
    case 'C':
        return Kind::Int;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return directive.length == Length::L ? Kind::LongDouble : Kind::Double;
    case 's':
        return directive.length == Length::l ? Kind::WideString : Kind::CString;
    case 'S':
        return Kind::UniString;
    case '@':
        return Kind::Object;
    case 'p':
    case 'n':
        return Kind::Pointer;
    default:
        return Kind::None;
    }
}

// The list is taken by reference so that each call continues where the one before stopped.
Argument fetch(Kind kind, va_list& list)
{
    Argument a;
    a.kind = kind;
    switch (kind) {
    case Kind::Int:
        a.integer = va_arg(list, int);
        break;
    case Kind::Long:
        a.integer = va_arg(list, long);
        break;
    case Kind::LongLong:
        a.integer = va_arg(list, long long);
        break;
    case Kind::IntMax:
        a.integer = static_cast<long long>(va_arg(list, intmax_t));
        break;
    case Kind::Size:
        // A size above the signed range turns negative here; truncatedUnsigned casts it back
        // before printing.
        a.integer = static_cast<long long>(va_arg(list, size_t));
        break;
    case Kind::PtrDiff:
        a.integer = static_cast<long long>(va_arg(list, ptrdiff_t));
        break;
    case Kind::Double:
        a.real = va_arg(list, double);
        break;
    case Kind::LongDouble:
        a.longReal = va_arg(list, long double);
        break;
    case Kind::CString:
        a.pointer = va_arg(list, const char*);
        break;
    case Kind::WideString:
        a.pointer = va_arg(list, const wchar_t*);
        break;
    case Kind::UniString:
        a.pointer = va_arg(list, const UniChar*);
        break;
    case Kind::Object:
        a.pointer = va_arg(list, const NSObject*);
        break;
    case Kind::Pointer:
        a.pointer = va_arg(list, const void*);
        break;
    case Kind::None:
        break;
    }
    return a;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads decimal digits and leaves i behind them; 0 with i unmoved when there are none. Once the
// value reaches 100000000 further digits are skipped but not added, so the result is at most
// 999999999 and fits an int: "1234567890123" gives 123456789.
int readNumber(QStringView f, qsizetype& i)
{
    long value = 0;
    while (i < f.size() && isDigit(f[i])) {
        if (value < 100000000)
            value = value * 10 + (f[i].unicode() - u'0');
        ++i;
    }
    return int(value);
}

// `*` or `*n$` at i; -1 when there is none.
int readStar(QStringView f, qsizetype& i)
{
    if (i >= f.size() || f[i] != u'*')
        return -1;
    qsizetype j = i + 1;
    int n = readNumber(f, j);
    // The digits count only when a '$' follows: "*3$" returns 3 and moves past the '$'. Otherwise
    // just the star is consumed and 0 stands for the next argument.
    if (j > i + 1 && j < f.size() && f[j] == u'$') {
        i = j + 1;
        return n;
    }
    i = i + 1;
    return 0;
}

// Parses the conversion that starts at the '%' at `i`; false when the format ends inside it.
bool parse(QStringView f, qsizetype i, Directive& directive)
{
    directive.begin = i++;
    // Looks ahead with j, because leading digits may be a position or a width. In "%2$@" the '$'
    // confirms position 2; in "%20d" there is none, so i stays put and the digits are read again
    // below as width 20.
    qsizetype j = i;
    int n = readNumber(f, j);
    if (j > i && j < f.size() && f[j] == u'$' && n > 0) {
        directive.position = n;
        i = j + 1;
    }
    // Flags go before the width so that a leading zero is taken as a flag: "%08d" has flag '0' and
    // width 8.
    while (i < f.size() && QStringView(u"-+ #0'").contains(f[i]))
        directive.flags += char(f[i++].unicode());
    directive.widthPosition = readStar(f, i);
    if (directive.widthPosition < 0 && i < f.size() && isDigit(f[i]))
        directive.width = readNumber(f, i);
    if (i < f.size() && f[i] == u'.') {
        ++i;
        directive.precisionPosition = readStar(f, i);
        // A '.' without digits gives precision 0, as in C, which differs from the -1 of no
        // precision at all.
        if (directive.precisionPosition < 0)
            directive.precision = readNumber(f, i);
    }
    if (i < f.size()) {
        switch (f[i].unicode()) {
        case 'h':
            directive.length = Length::h;
            if (++i < f.size() && f[i] == u'h') {
                directive.length = Length::hh;
                ++i;
            }
            break;
        case 'l':
            directive.length = Length::l;
            if (++i < f.size() && f[i] == u'l') {
                directive.length = Length::ll;
                ++i;
            }
            break;
        case 'q':
            directive.length = Length::ll;
            ++i;
            break;
        case 'j':
            directive.length = Length::j;
            ++i;
            break;
        case 'z':
            directive.length = Length::z;
            ++i;
            break;
        case 't':
            directive.length = Length::t;
            ++i;
            break;
        case 'L':
            directive.length = Length::L;
            ++i;
            break;
        default:
            break;
        }
    }
    // The text ran out before a conversion character, as in "100%" or "%5l".
    if (i >= f.size())
        return false;
    directive.conversion = f[i].unicode();
    directive.end = i + 1;
    return true;
}

// Pads with spaces to `width` UTF-16 units. Longer text is not cut, and a width of -1 leaves the
// text alone.
QString pad(QString text, int width, bool left)
{
    if (width > text.size()) {
        QString fill(width - text.size(), u' ');
        text = left ? text + fill : fill + text;
    }
    return text;
}

// Rebuilds a plain C directive for snprintf, with stars replaced by their values and the position
// dropped. "%2$-*1$d" with a width argument of 8 becomes "%-8lld" when `length` is "ll". The
// conversion must be an ASCII letter snprintf knows, which render ensures by calling this for
// numbers only.
std::string cFormat(const Directive& directive, int width, int precision, const char* length)
{
    std::string out = "%" + directive.flags;
    if (width >= 0)
        out += std::to_string(width);
    if (precision >= 0)
        out += "." + std::to_string(precision);
    out += length;
    out += char(directive.conversion);
    return out;
}

// The type T has to match the length modifier cFormat put in the format: "ll" for the 64-bit
// integers, "L" for long double, none for double.
template <class T>
QString printOne(const std::string& format, T value)
{
    char small[128];
    int size = std::snprintf(small, sizeof small, format.c_str(), value);
    if (size < 0)
        return QString();
    // snprintf returns the length without the terminator, so a result of exactly 128 did not fit
    // and takes the second, exactly sized call.
    if (size_t(size) < sizeof small)
        return QString::fromLatin1(small, size);
    std::string large(size_t(size) + 1, '\0');
    std::snprintf(large.data(), large.size(), format.c_str(), value);
    return QString::fromLatin1(large.data(), size);
}

// Bytes from %s and %c: UTF-8, or Mac Roman when they are not valid UTF-8.
QString fromCBytes(const char* bytes, size_t length)
{
    QString text;
    if (StringEncoding::decode(bytes, length, StringEncoding::Codec::UTF8, false, text))
        return text;
    // A lone %c byte of 0x80 or more is not valid UTF-8 on its own, so it is read as Mac Roman
    // here.
    StringEncoding::decode(bytes, length, StringEncoding::Codec::MacRoman, false, text);
    return text;
}

// Cuts a value back to the width its directive names, since everything is then printed as long
// long. For %hhd, 300 becomes 44.
long long truncatedSigned(long long v, Length length)
{
    switch (length) {
    case Length::hh:
        return static_cast<signed char>(v);
    case Length::h:
        return static_cast<short>(v);
    case Length::None:
        return static_cast<int>(v);
    default:
        return v;
    }
}

// The unsigned counterpart. An int of -1 is stored sign-extended, so %u has to cut it to 32 bits
// to print 4294967295 rather than the 64-bit maximum.
unsigned long long truncatedUnsigned(long long v, Length length)
{
    switch (length) {
    case Length::hh:
        return static_cast<unsigned char>(v);
    case Length::h:
        return static_cast<unsigned short>(v);
    case Length::None:
        return static_cast<unsigned int>(v);
    case Length::l:
        return static_cast<unsigned long>(v);
    case Length::z:
        return static_cast<size_t>(v);
    default:
        return static_cast<unsigned long long>(v);
    }
}

// Writes one conversion. `width` and `precision` are already resolved from any stars, with -1 for
// none. Numbers go through snprintf, which applies all the flags; text, characters, pointers and
// objects go through pad, which honours only '-'.
QString render(const Directive& directive, const Argument& a, int width, int precision)
{
    const bool left = directive.flags.find('-') != std::string::npos;
    switch (directive.conversion) {
    case 'd':
    case 'i':
        return printOne(cFormat(directive, width, precision, "ll"), truncatedSigned(a.integer, directive.length));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return printOne(cFormat(directive, width, precision, "ll"), truncatedUnsigned(a.integer, directive.length));
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // Tests the kind that was really fetched, not this directive's length: in a positional
        // format another directive may name the same argument with a different type.
        if (a.kind == Kind::LongDouble)
            return printOne(cFormat(directive, width, precision, "L"), a.longReal);
        return printOne(cFormat(directive, width, precision, ""), a.real);
    case 'c': {
        if (directive.length == Length::l)
            return pad(QString(QChar(char16_t(a.integer))), width, left);
        char byte = static_cast<char>(a.integer);
        return pad(fromCBytes(&byte, 1), width, left);
    }
    case 'C':
        return pad(QString(QChar(char16_t(a.integer))), width, left);
    case 's': {
        if (!a.pointer)
            return pad(QStringLiteral("(null)"), width, left);
        if (a.kind == Kind::WideString) {
            const auto* w = static_cast<const wchar_t*>(a.pointer);
            // With a precision the scan stops after that many characters, so the string needs no
            // terminator within them.
            size_t n = precision >= 0 ? wcsnlen(w, size_t(precision)) : wcslen(w);
            return pad(QString::fromWCharArray(w, qsizetype(n)), width, left);
        }
        const auto* s = static_cast<const char*>(a.pointer);
        size_t n = precision >= 0 ? strnlen(s, size_t(precision)) : strlen(s);
        return pad(fromCBytes(s, n), width, left);
    }
    case 'S': {
        if (!a.pointer)
            return pad(QStringLiteral("(null)"), width, left);
        const auto* u = static_cast<const UniChar*>(a.pointer);
        qsizetype n = 0;
        while (u[n] && (precision < 0 || n < precision))
            ++n;
        return pad(QString(reinterpret_cast<const QChar*>(u), n), width, left);
    }
    case 'p':
        return pad(QStringLiteral("0x") + QString::number(quintptr(a.pointer), 16), width, left);
    case '@': {
        if (!a.pointer)
            return pad(QStringLiteral("(null)"), width, left);
        // The description is owned here and released once its text is held in `text`.
        NSString* description = static_cast<const NSObject*>(a.pointer)->copyDescription();
        QString text = description ? description->qString() : QStringLiteral("(null)");
        NSRelease(description);
        return pad(text, width, left);
    }
    default:
        return QString();
    }
}

}   // namespace

QString format(QStringView f, va_list arguments)
{
    std::vector<Directive> directives;
    bool positional = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] != u'%')
            continue;
        Directive directive;
        // An unfinished directive ends the parsing. It is not recorded, so the last append below
        // copies it as literal text.
        if (!parse(f, i, directive))
            break;
        // One numbered directive switches the whole format to positional mode.
        positional = positional || directive.position > 0;
        // The loop's own increment then lands on the character after the conversion. This also
        // keeps the second '%' of "%%" from starting a new directive.
        i = directive.end - 1;
        directives.push_back(std::move(directive));
    }

    // Fetch every argument once, in argument order, with the type its conversion names.
    std::vector<Argument> args;
    va_list list;
    va_copy(list, arguments);
    if (positional) {
        // Slot n - 1 holds the type of argument n. The table is completed before anything is
        // fetched, because reaching an argument means reading all those before it.
        std::vector<Kind> kinds;
        auto want = [&](int position, Kind kind) {
            if (position <= 0 || kind == Kind::None)
                return;
            // Numbers that no directive names are read as int: "%3$@" alone gives the kinds Int,
            // Int, Object.
            if (size_t(position) > kinds.size())
                kinds.resize(size_t(position), Kind::Int);
            // When several directives name one argument, the last one decides its type.
            kinds[size_t(position) - 1] = kind;
        };
        for (const Directive& directive : directives) {
            want(directive.widthPosition, Kind::Int);
            want(directive.precisionPosition, Kind::Int);
            want(directive.position, kindOf(directive));
        }
        for (Kind kind : kinds)
            args.push_back(fetch(kind, list));
    } else {
        // C's order for unnumbered arguments: star width, star precision, then the value. "%*.*f"
        // takes int, int, double.
        for (const Directive& directive : directives) {
            if (directive.widthPosition == 0)
                args.push_back(fetch(Kind::Int, list));
            if (directive.precisionPosition == 0)
                args.push_back(fetch(Kind::Int, list));
            if (kindOf(directive) != Kind::None)
                args.push_back(fetch(kindOf(directive), list));
        }
    }
    va_end(list);

    QString out;
    out.reserve(f.size() + 16 * qsizetype(directives.size()));
    qsizetype literalStart = 0;
    size_t next = 0;
    // Finds a fetched argument by number, or the next one in turn. The result is null past the
    // end, and for an unnumbered request in a positional format, which has no place in the
    // sequence.
    auto argument = [&](int position) -> const Argument* {
        if (positional && position <= 0)
            return nullptr;
        size_t index = positional ? size_t(position - 1) : next++;
        return index < args.size() ? &args[index] : nullptr;
    };
    for (const Directive& directive : directives) {
        out += f.mid(literalStart, directive.begin - literalStart);
        literalStart = directive.end;
        // A copy, because a negative width argument may add a flag to it.
        Directive adjusted = directive;
        int width = directive.width;
        int precision = directive.precision;
        if (directive.widthPosition >= 0) {
            const Argument* w = argument(directive.widthPosition);
            width = w ? int(w->integer) : -1;
            if (width < 0 && w) {
                adjusted.flags += '-';   // a negative width argument left-justifies
                width = -width;
            }
        }
        if (directive.precisionPosition >= 0) {
            const Argument* p = argument(directive.precisionPosition);
            // A negative precision argument counts as none, as in C.
            precision = p && p->integer >= 0 ? int(p->integer) : -1;
        }
        // Tested only after the stars were taken, so that `next` stays in step with what was
        // fetched.
        if (directive.conversion == u'%') {
            out += u'%';
            continue;
        }
        if (kindOf(directive) == Kind::None) {
            out += f.mid(directive.begin, directive.end - directive.begin);   // not a conversion we know: keep it
            continue;
        }
        const Argument* a = argument(directive.position);
        if (!a)
            continue;
        // %n still uses up its argument, which keeps later ones aligned, but nothing is stored
        // through the pointer.
        if (directive.conversion != u'n')
            out += render(adjusted, *a, width, precision);
    }
    out += f.mid(literalStart);
    return out;
}

}   // namespace StringFormat
