// Mac OS Roman, the platform's classic 8-bit text encoding (encoding 0), in its
// modern form: 0xDB is the euro sign and 0xF0 the Apple logo (U+F8FF, private
// use area). Bytes 0x00-0x7F are ASCII. The table maps the 256 bytes onto 256
// distinct characters, so every byte round-trips; no other character maps to
// a byte (no best-fit folding such as OHM SIGN to Omega).
#pragma once

#include <cstdint>

namespace MacRoman {

// The character of a byte; every byte has one.
char16_t toUnicode(uint8_t byte);
// The byte of a character, or -1 when Mac Roman has none.
int fromUnicode(char16_t character);

}   // namespace MacRoman
