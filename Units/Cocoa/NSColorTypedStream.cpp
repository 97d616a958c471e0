/*
 * Decodes an archived colour in one forward pass with no backtracking. colorWithData checks the
 * size and sets a Reader on the bytes; readColor then asks it for the header, the class chain, the
 * colour space and the components in exactly the order they were written. The Reader's position,
 * byte order and list of strings carry over from one step to the next, so no read can be moved or
 * left out. A failed step ends the decoding with nil, and a colour is made once the whole input
 * has been accepted.
 */
#include "Units/Cocoa/NSColorTypedStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tags of the stream; single bytes from -110 up are small integers.
constexpr uint8_t kInt16 = 0x81;
constexpr uint8_t kInt32 = 0x82;
constexpr uint8_t kFloat = 0x83;
constexpr uint8_t kNew = 0x84;
constexpr uint8_t kNil = 0x85;
constexpr uint8_t kEndOfObject = 0x86;
// The same byte as kSmallestInline: 0x92 read as signed is 146 - 256 = -110. Whether it means a
// string reference or a number depends on what the caller expects at that position.
constexpr uint8_t kFirstReference = 0x92;
constexpr int kSmallestInline = -110;
// Names and type strings of a colour are a few bytes; longer ones are not ours.
constexpr int64_t kLongestString = 64;

// Bounds-checked cursor over bytes it does not own, which must outlive it. Reads that fail may
// already have consumed input, so a caller has to give up rather than try another reading.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t length) : m_at(bytes), m_end(bytes + length) {}

    bool atEnd() const { return m_at == m_end; }

    std::optional<uint8_t> byte()
    {
        if (m_at == m_end)
            return std::nullopt;
        return *m_at++;
    }

    // Consumes a byte even when it does not match.
    bool expect(uint8_t value)
    {
        auto got = byte();
        return got && *got == value;
    }

    bool header()
    {
        static const char kLittle[] = "streamtyped";
        static const char kBig[] = "typedstream";
        // The remaining() test must come before the comparisons, which read 11 bytes directly.
        if (!expect(4) || !expect(11) || remaining() < 11)
            return false;
        if (std::memcmp(m_at, kLittle, 11) == 0)
            m_little = true;
        else if (std::memcmp(m_at, kBig, 11) == 0)
            m_little = false;
        else
            return false;
        m_at += 11;
        // The byte order has to be settled before this, the first number that can span several
        // bytes: E8 03 gives 0xE8 + 0x03 * 256 = 1000 in little-endian order.
        auto system = integer();
        return system && *system == 1000;
    }

    std::optional<int64_t> integer()
    {
        auto first = byte();
        if (!first)
            return std::nullopt;
        return integerAfter(*first);
    }

    // A whole number may stand for a float, as the writer shortens them.
    std::optional<double> floating()
    {
        auto first = byte();
        if (!first)
            return std::nullopt;
        if (*first != kFloat)
            return integerAfter(*first);
        auto bits = fixed(4);
        if (!bits)
            return std::nullopt;
        // The four bytes are the bit pattern of a float, so they are copied, not converted: 00 00
        // 00 3F in little-endian order is 0x3F000000, which is 0.5.
        const auto word = static_cast<uint32_t>(*bits);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }

    // A shared string: new (kept for later references) or a reference to one
    // read before.
    std::optional<std::string> sharedString()
    {
        auto first = byte();
        if (!first)
            return std::nullopt;
        if (*first == kNew) {
            auto length = integer();
            // The length comes from the data, so it is checked before the copy: zero, negative,
            // overlong and truncated strings are all refused.
            if (!length || *length <= 0 || *length > kLongestString || *length > int64_t(remaining()))
                return std::nullopt;
            std::string text(reinterpret_cast<const char*>(m_at), size_t(*length));
            m_at += *length;
            m_strings.push_back(text);
            return text;
        }
        // References count from the first string read: 0x92 is the root type "@", 0x93 the class
        // name after it. An index not yet filled is refused.
        if (*first >= kFirstReference && size_t(*first - kFirstReference) < m_strings.size())
            return m_strings[*first - kFirstReference];
        return std::nullopt;
    }

    // A new class of this name with its version; the chain is checked by the caller.
    bool newClass(const char* name)
    {
        // The first tag announces the class; sharedString then reads the name's own tag, or a
        // reference. The version must be present, but its value is not looked at.
        if (!expect(kNew))
            return false;
        auto text = sharedString();
        return text && *text == name && integer().has_value();
    }

private:
    size_t remaining() const { return size_t(m_end - m_at); }

    std::optional<int64_t> integerAfter(uint8_t first)
    {
        if (first == kInt16) {
            auto value = fixed(2);
            // Narrowing to the signed type of the same width restores the sign: FF FF becomes -1,
            // not 65535.
            return value ? std::optional<int64_t>(int16_t(uint16_t(*value))) : std::nullopt;
        }
        if (first == kInt32) {
            auto value = fixed(4);
            return value ? std::optional<int64_t>(int32_t(uint32_t(*value))) : std::nullopt;
        }
        const int value = int8_t(first);
        if (value < kSmallestInline)
            return std::nullopt;   // a tag where a number belongs
        return value;
    }

    std::optional<uint64_t> fixed(size_t count)
    {
        if (remaining() < count)
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint64_t part = m_at[i];
            // Byte i is the i-th lowest in little-endian order and the i-th highest in big-endian
            // order.
            value |= m_little ? part << (8 * i) : part << (8 * (count - 1 - i));
        }
        m_at += count;
        return value;
    }

    // m_at never passes m_end, which keeps the subtraction in remaining() from going negative.
    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_little = true;
    // In order of first appearance, since references are indexes into it; references themselves
    // add no entry.
    std::vector<std::string> m_strings;
};

NSColor* readColor(Reader& in)
{
    if (!in.header())
        return nullptr;
    auto root = in.sharedString();
    if (!root || *root != "@" || !in.expect(kNew))
        return nullptr;
    if (!in.newClass("NSColor") || !in.newClass("NSObject") || !in.expect(kNil))
        return nullptr;
    auto spaceType = in.sharedString();
    // The number is read only after its type string proves to be "c"; otherwise space stays empty
    // and the next test refuses the data.
    auto space = spaceType && *spaceType == "c" ? in.integer() : std::nullopt;
    if (!space || *space < 1 || *space > 4)
        return nullptr;
    const bool rgb = *space <= 2;
    auto componentTypes = in.sharedString();
    if (!componentTypes || *componentTypes != (rgb ? "ffff" : "ff"))
        return nullptr;
    double components[4];
    const size_t count = rgb ? 4 : 2;
    for (size_t i = 0; i < count; ++i) {
        auto value = in.floating();
        // Tested before the clamp, which would let a NaN through.
        if (!value || !std::isfinite(*value))
            return nullptr;
        components[i] = std::clamp(*value, 0.0, 1.0);
    }
    // Trailing bytes after the object are refused too.
    if (!in.expect(kEndOfObject) || !in.atEnd())
        return nullptr;
    switch (*space) {
    case 1:
        return NSColor::colorWithCalibratedRed(components[0], components[1], components[2], components[3]);
    case 2:
        return NSColor::colorWithDeviceRed(components[0], components[1], components[2], components[3]);
    case 3:
        return NSColor::colorWithCalibratedWhite(components[0], components[1]);
    // Can only be 4, as the range was checked above.
    default:
        return NSColor::colorWithDeviceWhite(components[0], components[1]);
    }
}

}   // namespace

namespace NSColorTypedStream {

NSColor* colorWithData(const NSData* data)
{
    if (!data || data->length() > kMaximumLength)
        return nullptr;
    Reader in(static_cast<const uint8_t*>(data->bytes()), data->length());
    return readColor(in);
}

}   // namespace NSColorTypedStream
