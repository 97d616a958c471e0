/*
 * Turns bytes into UTF-16 text and back for a fixed set of codecs. The CF and NS encoding
 * constants are first mapped to a Codec; decode then dispatches on it and either fills a QString
 * or reports failure. encode walks the text, builds the bytes of each step in a small local array
 * and commits them only if they fit; without a buffer the same walk just counts. encodeAll relies
 * on that by measuring first and writing second, so both passes must get the same arguments.
 */
#include "Platform/CoreFoundation/StringEncoding.h"

#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/MacRoman.h"

#include <QChar>
#include <cstring>

namespace StringEncoding {

namespace {

constexpr bool kLittleEndianHost = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool decodeUTF8(const uint8_t* p, size_t n, QString& out)
{
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    out.clear();
    out.reserve(qsizetype(n));
    size_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            ++i;
            continue;
        }
        // minimum is the smallest code point that needs this many bytes; a lower result is an
        // overlong form. C0 80 decodes to 0, below 0x80, and is refused.
        size_t extra;
        char32_t cp;
        char32_t minimum;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
            minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
            minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // i + extra is the index of the last byte the sequence needs: E2 82 alone has n = 2 and
        // extra = 2, so it is cut short.
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t c = p[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC runs through 0x2, 0x82 and 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // U+1F600 less 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D and its low ten bits,
        // 0x200, give DE00.
        if (cp >= 0x10000) {
            out.append(QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10))));
            out.append(QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += extra + 1;
    }
    return true;
}

bool decodeUTF16(const uint8_t* p, size_t n, bool bigEndian, bool honourMark, QString& out)
{
    if (n % 2)
        return false;
    // A mark overrides the order passed in. With honourMark off, a leading FE FF or FF FE is kept
    // as an ordinary unit.
    if (honourMark && n >= 2) {
        if (p[0] == 0xFE && p[1] == 0xFF) {
            bigEndian = true;
            p += 2;
            n -= 2;
        } else if (p[0] == 0xFF && p[1] == 0xFE) {
            bigEndian = false;
            p += 2;
            n -= 2;
        }
    }
    out.resize(qsizetype(n / 2));
    QChar* d = out.data();
    for (size_t i = 0; i < n / 2; ++i) {
        uint8_t a = p[2 * i], b = p[2 * i + 1];
        d[i] = QChar(char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return true;
}

// ASCII with \uXXXX for other characters, \ooo octal bytes and \\ for a backslash.
bool decodeNonLossy(const uint8_t* p, size_t n, QString& out)
{
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        if (b >= 0x80)
            return false;
        if (b != '\\') {
            out.append(QChar(char16_t(b)));
            continue;
        }
        if (i + 1 < n && p[i + 1] == '\\') {
            out.append(QChar(u'\\'));
            ++i;
        } else if (i + 5 < n && p[i + 1] == 'u') {
            int value = 0;
            for (size_t k = 2; k < 6; ++k) {
                int h = HexDigits::value(p[i + k]);
                if (h < 0)
                    return false;
                value = value * 16 + h;
            }
            out.append(QChar(char16_t(value)));
            i += 5;
        } else if (i + 3 < n && p[i + 1] >= '0' && p[i + 1] <= '3' && p[i + 2] >= '0' && p[i + 2] <= '7' &&
                   p[i + 3] >= '0' && p[i + 3] <= '7') {
            // \351 gives 3 * 64 + 5 * 8 + 1 = 233, é. The first digit stops at 3, so the value
            // fits in one byte.
            out.append(QChar(char16_t((p[i + 1] - '0') * 64 + (p[i + 2] - '0') * 8 + (p[i + 3] - '0'))));
            i += 3;
        } else {
            // A backslash that starts no known escape stands for itself, and the bytes after it
            // are read as usual.
            out.append(QChar(u'\\'));
        }
    }
    return true;
}

// The single-byte form of a character, or -1.
int singleByte(Codec codec, char16_t c)
{
    switch (codec) {
    case Codec::ASCII:
        return c < 0x80 ? int(c) : -1;
    case Codec::Latin1:
        return c <= 0xFF ? int(c) : -1;
    case Codec::MacRoman:
        return MacRoman::fromUnicode(c);
    default:
        return -1;
    }
}

void putUnit(uint8_t* out, char16_t unit, bool bigEndian)
{
    out[0] = uint8_t(bigEndian ? unit >> 8 : unit & 0xFF);
    out[1] = uint8_t(bigEndian ? unit & 0xFF : unit >> 8);
}

}   // namespace

Codec codecForCF(CFStringEncoding encoding)
{
    switch (encoding) {
    case kCFStringEncodingMacRoman:
        return Codec::MacRoman;
    case kCFStringEncodingASCII:
        return Codec::ASCII;
    case kCFStringEncodingISOLatin1:
        return Codec::Latin1;
    case kCFStringEncodingUTF8:
        return Codec::UTF8;
    case kCFStringEncodingUnicode:
        return Codec::UTF16;
    case kCFStringEncodingUTF16BE:
        return Codec::UTF16BE;
    case kCFStringEncodingUTF16LE:
        return Codec::UTF16LE;
    case kCFStringEncodingNonLossyASCII:
        return Codec::NonLossyASCII;
    default:
        return Codec::Invalid;
    }
}

Codec codecForNS(NSStringEncoding encoding)
{
    // Going through the CF constant keeps one table for both APIs; an encoding that table does not
    // list comes out as Codec::Invalid.
    return codecForCF(CFStringConvertNSStringEncodingToEncoding(encoding));
}

size_t unitSize(Codec codec)
{
    return codec == Codec::UTF16 || codec == Codec::UTF16BE || codec == Codec::UTF16LE ? 2 : 1;
}

bool decode(const void* bytes, size_t length, Codec codec, bool externalRepresentation, QString& out)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p && length)
        return false;
    switch (codec) {
    case Codec::ASCII:
        // The check runs over all bytes before out is assigned, so a failure leaves out untouched.
        for (size_t i = 0; i < length; ++i)
            if (p[i] >= 0x80)
                return false;
        out = QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(length));
        return true;
    case Codec::Latin1:
        out = QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(length));
        return true;
    case Codec::MacRoman: {
        out.resize(qsizetype(length));
        QChar* d = out.data();
        for (size_t i = 0; i < length; ++i)
            d[i] = QChar(MacRoman::toUnicode(p[i]));
        return true;
    }
    case Codec::UTF8:
        return decodeUTF8(p, length, out);
    case Codec::UTF16:
        // The order passed here holds only when no mark is found: big-endian for external data,
        // otherwise the host's.
        return decodeUTF16(p, length, externalRepresentation || !kLittleEndianHost, true, out);
    case Codec::UTF16BE:
        return decodeUTF16(p, length, true, false, out);
    case Codec::UTF16LE:
        return decodeUTF16(p, length, false, false, out);
    case Codec::NonLossyASCII:
        return decodeNonLossy(p, length, out);
    case Codec::Invalid:
        break;
    }
    return false;
}

Encoded encode(QStringView text, Codec codec, Loss loss, uint8_t lossByte, bool byteOrderMark, uint8_t* buffer,
               size_t capacity)
{
    Encoded result;
    if (codec == Codec::Invalid)
        return result;
    const bool utf16 = unitSize(codec) == 2;
    const bool bigEndian = codec == Codec::UTF16BE || (codec == Codec::UTF16 && !kLittleEndianHost);
    // No room for the mark means nothing is converted, and both counts stay 0. Empty text gets no
    // mark.
    if (utf16 && byteOrderMark && !text.isEmpty()) {
        if (buffer) {
            if (capacity < 2)
                return result;
            putUnit(buffer, 0xFEFF, bigEndian);
        }
        result.bytes = 2;
    }
    const char16_t* units = text.utf16();
    const size_t n = size_t(text.size());
    size_t i = 0;
    while (i < n) {
        char16_t c = units[i];
        size_t consumed = 1;
        // A valid pair is taken as one character, so a single-byte codec writes one replacement
        // for it, not two.
        if (isHigh(c) && i + 1 < n && isLow(units[i + 1]))
            consumed = 2;
        uint8_t bytes[6];
        size_t length = 0;
        bool converted = true;
        switch (codec) {
        case Codec::ASCII:
        case Codec::Latin1:
        case Codec::MacRoman: {
            int b = consumed == 1 ? singleByte(codec, c) : -1;
            if (b < 0)
                converted = false;
            else
                bytes[length++] = uint8_t(b);
            break;
        }
        case Codec::UTF8:
            if (c < 0x80) {
                bytes[length++] = uint8_t(c);
            } else if (c < 0x800) {
                bytes[length++] = uint8_t(0xC0 | (c >> 6));
                bytes[length++] = uint8_t(0x80 | (c & 0x3F));
            } else if (consumed == 2) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
                // 80.
                char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
                bytes[length++] = uint8_t(0xF0 | (cp >> 18));
                bytes[length++] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
                bytes[length++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
                bytes[length++] = uint8_t(0x80 | (cp & 0x3F));
            } else if (isHigh(c) || isLow(c)) {
                converted = false;   // a lone surrogate is no character
            } else {
                bytes[length++] = uint8_t(0xE0 | (c >> 12));
                bytes[length++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
                bytes[length++] = uint8_t(0x80 | (c & 0x3F));
            }
            break;
        case Codec::UTF16:
        case Codec::UTF16BE:
        case Codec::UTF16LE:
            consumed = 1;
            putUnit(bytes, c, bigEndian);
            length = 2;
            break;
        case Codec::NonLossyASCII:
            consumed = 1;
            if (c == u'\\') {
                bytes[length++] = '\\';
                bytes[length++] = '\\';
            } else if (c < 0x80) {
                bytes[length++] = uint8_t(c);
            } else {
                bytes[length++] = '\\';
                bytes[length++] = 'u';
                for (int shift = 12; shift >= 0; shift -= 4)
                    bytes[length++] = uint8_t(HexDigits::lower(c >> shift));
            }
            break;
        case Codec::Invalid:
            break;
        }
        if (!converted) {
            // The switch has ended, so this break leaves the while loop, with i still at the
            // character that failed.
            if (loss == Loss::Stop)
                break;
            // For UTF-8 only a lone surrogate gets here; under Loss::Byte it takes the loss byte
            // below instead.
            if (codec == Codec::UTF8 && loss == Loss::BestFit) {
                bytes[length++] = 0xEF;   // U+FFFD
                bytes[length++] = 0xBF;
                bytes[length++] = 0xBD;
            } else {
                int fit = -1;
                if (loss == Loss::BestFit && consumed == 1) {
                    // é decomposes to e and U+0301, and its first unit, e, is tried in the codec.
                    // Surrogate pairs, and characters whose first unit does not convert either,
                    // get the loss byte.
                    QString decomposition = QChar(c).decomposition();
                    if (!decomposition.isEmpty())
                        fit = singleByte(codec, decomposition.at(0).unicode());
                }
                bytes[length++] = fit >= 0 ? uint8_t(fit) : lossByte;
            }
        }
        if (buffer) {
            // The bytes of one step go in whole or not at all. Stopping here leaves i unadvanced,
            // so units and bytes agree on what was written.
            if (result.bytes + length > capacity)
                break;
            std::memcpy(buffer + result.bytes, bytes, length);
        }
        result.bytes += length;
        i += consumed;
    }
    result.units = i;
    return result;
}

std::optional<QByteArray> encodeAll(QStringView text, Codec codec, Loss loss, uint8_t lossByte, bool byteOrderMark)
{
    // encode would return 0 units here, which for empty text equals the size and would pass as
    // success.
    if (codec == Codec::Invalid)
        return std::nullopt;
    Encoded measured = encode(text, codec, loss, lossByte, byteOrderMark, nullptr, 0);
    if (measured.units != size_t(text.size()))
        return std::nullopt;
    // Left uninitialized because the second pass, run with the same arguments, fills exactly the
    // measured bytes, any mark included.
    QByteArray bytes(qsizetype(measured.bytes), Qt::Uninitialized);
    encode(text, codec, loss, lossByte, byteOrderMark, reinterpret_cast<uint8_t*>(bytes.data()), measured.bytes);
    return bytes;
}

}   // namespace StringEncoding
