// LenientUTF8Decoder: not a platform API. Reads bytes that should be UTF-8 but
// come from outside (the output of scripts and commands) without ever failing:
// every well-formed UTF-8 character is read as UTF-8, and each byte that is
// not part of one stands for itself as ISO Latin 1 ("caf\xC3\xA9 \xFF" reads
// "café ÿ"), so nothing is lost and Latin-1 text still reads right. NUL bytes
// are characters like any other. Well-formed means Unicode's table of UTF-8
// byte sequences: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF. A byte-order mark is kept as U+FEFF.
//
// Bytes may arrive in pieces: a character cut between two pieces is held
// back (at most 3 bytes) and completed by the next one, so the text does not
// depend on where the pieces were cut.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

class NSString;

class LenientUTF8Decoder {
public:
    // Appends the characters of the piece to `out`; a character incomplete at
    // the end of the piece waits for the next piece.
    void decode(const void* bytes, size_t length, QString& out);
    // Ends the text. A character still incomplete is appended as its Latin-1
    // bytes, or dropped with `dropIncomplete` (for text that was cut short there).
    void finish(QString& out, bool dropIncomplete = false);
    // Bytes held back for the next piece.
    size_t pendingLength() const { return m_pendingLength; }

    // The whole text of `bytes` at once.
    static QString decodeAll(const void* bytes, size_t length);
    // The same as a new string (+1).
    static NSString* createString(const void* bytes, size_t length);

    // How many bytes at the end of `bytes` begin a UTF-8 character that is
    // not complete yet (0-3), and in `missing` how many more it needs. For
    // cutting a text at a character.
    static size_t incompleteTail(const void* bytes, size_t length, size_t* missing = nullptr);

private:
    // Decodes bytes[0, length); returns where an incomplete last character
    // begins (length when there is none), or decodes it as Latin-1 with `final`.
    static size_t decodeSome(const uint8_t* bytes, size_t length, bool final, QString& out);

    uint8_t m_pending[3] = {};
    size_t m_pendingLength = 0;
};
