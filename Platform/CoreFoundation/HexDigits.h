// Hexadecimal digits as the framework's text forms write and read them: percent
// escapes, UUIDs, data descriptions, \u escapes (private to the framework).
// Included only from: Platform/CoreFoundation
#pragma once

namespace HexDigits {

// The value of an ASCII hexadecimal digit of either case; -1 for any other
// character. Takes UTF-16 units and bytes alike (pass QChar's unicode()).
constexpr int value(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The digit for the low four bits of `nibble`.
constexpr char upper(unsigned nibble)
{
    return "0123456789ABCDEF"[nibble & 15];
}
constexpr char lower(unsigned nibble)
{
    return "0123456789abcdef"[nibble & 15];
}

}   // namespace HexDigits
