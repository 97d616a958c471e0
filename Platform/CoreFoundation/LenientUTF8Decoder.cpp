#include "Platform/CoreFoundation/LenientUTF8Decoder.h"

#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <cstring>

namespace {

// What a lead byte asks of the bytes after it: how many, and the range of the
// first of them (Unicode's table of well-formed UTF-8 byte sequences).
struct Lead {
    size_t following = 0;   // 0: not the lead of a multi-byte character
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

Lead leadOf(uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};   // U+D800-DFFF are not characters
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};   // nothing above U+10FFFF
    return {};
}

enum class Sequence { Complete, Incomplete, Invalid };

// The character whose lead is bytes[0], with `available` bytes in all.
Sequence check(const uint8_t* bytes, size_t available, const Lead& lead)
{
    for (size_t k = 1; k <= lead.following; ++k) {
        if (k >= available)
            return Sequence::Incomplete;
        const uint8_t low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
        if (bytes[k] < low || bytes[k] > high)
            return Sequence::Invalid;
    }
    return Sequence::Complete;
}

}   // namespace

size_t LenientUTF8Decoder::decodeSome(const uint8_t* bytes, size_t length, bool final, QString& out)
{
    // A byte gives at most one UTF-16 unit (four bytes give two), so the
    // text never needs more room than the bytes have.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(length));
    char16_t* write = reinterpret_cast<char16_t*>(out.data()) + start;
    size_t i = 0;
    while (i < length) {
        const uint8_t byte = bytes[i];
        if (byte < 0x80) {
            *write++ = byte;
            ++i;
            continue;
        }
        const Lead lead = leadOf(byte);
        const Sequence sequence = lead.following ? check(bytes + i, length - i, lead) : Sequence::Invalid;
        if (sequence == Sequence::Incomplete && !final)
            break;   // the next piece completes or refutes it
        if (sequence != Sequence::Complete) {
            *write++ = byte;   // ISO Latin 1: the byte is its own code point
            ++i;
            continue;
        }
        char32_t code = byte & (0x3F >> lead.following);
        for (size_t k = 1; k <= lead.following; ++k)
            code = (code << 6) | (bytes[i + k] & 0x3F);
        if (code >= 0x10000) {
            *write++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *write++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *write++ = char16_t(code);
        }
        i += lead.following + 1;
    }
    out.resize(qsizetype(write - reinterpret_cast<char16_t*>(out.data())));
    return i;
}

void LenientUTF8Decoder::decode(const void* bytes, size_t length, QString& out)
{
    const auto* piece = static_cast<const uint8_t*>(bytes);
    if (length == 0)
        return;
    if (m_pendingLength > 0) {
        // The held-back bytes with enough of the piece to settle them: no
        // character is longer than four bytes, so three more always do.
        uint8_t joined[6];
        const size_t taken = std::min<size_t>(length, 3);
        std::memcpy(joined, m_pending, m_pendingLength);
        std::memcpy(joined + m_pendingLength, piece, taken);
        const size_t joinedLength = m_pendingLength + taken;
        const size_t used = decodeSome(joined, joinedLength, false, out);
        if (used < m_pendingLength) {
            // Still incomplete: only when the whole piece was taken.
            m_pendingLength = joinedLength - used;
            std::memmove(m_pending, joined + used, m_pendingLength);
            return;
        }
        const size_t consumed = used - m_pendingLength;
        m_pendingLength = 0;
        piece += consumed;
        length -= consumed;
    }
    const size_t used = decodeSome(piece, length, false, out);
    m_pendingLength = length - used;
    std::memcpy(m_pending, piece + used, m_pendingLength);
}

void LenientUTF8Decoder::finish(QString& out, bool dropIncomplete)
{
    if (m_pendingLength > 0 && !dropIncomplete)
        decodeSome(m_pending, m_pendingLength, true, out);
    m_pendingLength = 0;
}

QString LenientUTF8Decoder::decodeAll(const void* bytes, size_t length)
{
    QString text;
    decodeSome(static_cast<const uint8_t*>(bytes), length, true, text);
    return text;
}

NSString* LenientUTF8Decoder::createString(const void* bytes, size_t length)
{
    return new NSString(decodeAll(bytes, length));
}

size_t LenientUTF8Decoder::incompleteTail(const void* bytes, size_t length, size_t* missing)
{
    const auto* text = static_cast<const uint8_t*>(bytes);
    if (missing)
        *missing = 0;
    // The last lead byte, behind at most three continuation bytes.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const size_t at = length - back;
        if ((text[at] & 0xC0) == 0x80)
            continue;
        const Lead lead = leadOf(text[at]);
        if (!lead.following || check(text + at, back, lead) != Sequence::Incomplete)
            return 0;
        if (missing)
            *missing = lead.following + 1 - back;
        return back;
    }
    return 0;
}
