// The counted string (Str255): a length byte followed by up to 255 bytes of
// text, as the classic Toolbox and Pascal short strings keep it. Positions
// count from 1: s[1] is the first character and s[0] is the length byte.
//
// The bytes carry no encoding of their own; the routines that turn them into
// CFStrings say which one they use. Everything that would pass 255 bytes
// (construction, concatenation) is cut at 255, as Pascal short strings are.
#pragma once

#include <cassert>
#include <compare>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

class ShortString {
public:
    static constexpr size_t kMaxLength = 255;

    constexpr ShortString() = default;
    // Implicit, so that literals and std::strings pass where a counted string is
    // expected, as string literals do in Pascal. nil gives the empty string.
    ShortString(const char* text) : ShortString(text ? std::string_view(text) : std::string_view()) {}
    ShortString(std::string_view text) { assign(text.data(), text.size()); }
    ShortString(const std::string& text) : ShortString(std::string_view(text)) {}
    ShortString(const void* bytes, size_t length) { assign(static_cast<const char*>(bytes), length); }

    // From a length-prefixed buffer (ConstStr255Param); nil gives the empty string.
    static ShortString fromPascal(const unsigned char* pascal)
    {
        return pascal ? ShortString(pascal + 1, pascal[0]) : ShortString();
    }

    size_t length() const { return m_bytes[0]; }
    size_t size() const { return m_bytes[0]; }
    bool empty() const { return m_bytes[0] == 0; }
    // Sets the length byte only, as Pascal's SetLength on a short string does:
    // bytes beyond the old length keep what was last written there (zero in a
    // fresh string). Lengths above 255 are cut to 255.
    void setLength(size_t length)
    {
        m_bytes[0] = static_cast<unsigned char>(length > kMaxLength ? kMaxLength : length);
    }
    void clear() { m_bytes[0] = 0; }

    // 0 is the length byte, 1..255 the characters (also past the current length,
    // so a string can be filled first and given its length after).
    unsigned char& operator[](size_t position)
    {
        assert(position <= kMaxLength && "counted-string position out of range");
        return m_bytes[position];
    }
    unsigned char operator[](size_t position) const
    {
        assert(position <= kMaxLength && "counted-string position out of range");
        return m_bytes[position];
    }

    // The first character; not zero-terminated.
    char* data() { return reinterpret_cast<char*>(m_bytes + 1); }
    const char* data() const { return reinterpret_cast<const char*>(m_bytes + 1); }
    // The length byte, for the platform's Pascal-string calls (256-byte buffer).
    unsigned char* pascal() { return m_bytes; }
    const unsigned char* pascal() const { return m_bytes; }

    const unsigned char* begin() const { return m_bytes + 1; }
    const unsigned char* end() const { return m_bytes + 1 + length(); }

    std::string_view view() const { return std::string_view(data(), length()); }
    std::string str() const { return std::string(data(), length()); }
    explicit operator std::string() const { return str(); }

    // Appends what fits; the rest is dropped.
    ShortString& append(const char* bytes, size_t count)
    {
        const size_t room = kMaxLength - length();
        const size_t n = count < room ? count : room;
        if (n)
            std::memmove(m_bytes + 1 + length(), bytes, n);
        m_bytes[0] = static_cast<unsigned char>(length() + n);
        return *this;
    }
    ShortString& operator+=(const ShortString& other) { return append(other.data(), other.length()); }
    ShortString& operator+=(char c) { return append(&c, 1); }

    friend ShortString operator+(ShortString a, const ShortString& b) { return a += b; }
    friend ShortString operator+(ShortString a, char c) { return a += c; }
    friend ShortString operator+(char c, const ShortString& b)
    {
        ShortString a;
        a += c;
        return a += b;
    }

    // Byte-wise: the bytes compare as unsigned values, and a proper prefix
    // orders first.
    friend bool operator==(const ShortString& a, const ShortString& b)
    {
        return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
    }
    friend std::strong_ordering operator<=>(const ShortString& a, const ShortString& b)
    {
        const size_t common = a.length() < b.length() ? a.length() : b.length();
        const int c = common ? std::memcmp(a.data(), b.data(), common) : 0;
        if (c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        return a.length() <=> b.length();
    }

private:
    void assign(const char* bytes, size_t count)
    {
        m_bytes[0] = 0;
        append(bytes, count);
    }

    unsigned char m_bytes[kMaxLength + 1] = {};
};

// Writes the bytes as they are (test failure messages, debug output).
std::ostream& operator<<(std::ostream& stream, const ShortString& text);

template <>
struct std::hash<ShortString> {
    size_t operator()(const ShortString& text) const noexcept { return std::hash<std::string_view>()(text.view()); }
};

// The platform's pointers to a counted string's length byte (CFString.h
// declares the same; ShortString::pascal() gives one).
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
