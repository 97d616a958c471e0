// The byte encodings behind NSString and CFString (private to the framework):
// one decoder and one encoder, with CFStringGetBytes's rules, that every
// conversion of both APIs goes through.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFString.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace StringEncoding {

enum class Codec { Invalid, ASCII, Latin1, MacRoman, UTF8, UTF16, UTF16BE, UTF16LE, NonLossyASCII };

Codec codecForCF(CFStringEncoding encoding);
Codec codecForNS(NSStringEncoding encoding);
// Bytes in one code unit: the width of the zero terminator.
size_t unitSize(Codec codec);

// false when the bytes are not valid in the codec. For UTF-16 a leading
// byte-order mark decides the order and is dropped; without one the order is
// big-endian for an external representation, else the processor's. A UTF-8
// byte-order mark is dropped too.
bool decode(const void* bytes, size_t length, Codec codec, bool externalRepresentation, QString& out);

// What to do with a character the codec lacks.
enum class Loss {
    Stop,   // end the conversion before it
    Byte,   // write the loss byte in its place
    BestFit,   // its base letter when that converts (é -> e), else the loss byte
};

struct Encoded {
    size_t units = 0;   // UTF-16 units converted
    size_t bytes = 0;   // bytes written, or needed when measuring
};

// Converts `text` into `buffer` as far as it goes; a nil buffer measures and
// ignores the capacity. A character is never split across the capacity.
// byteOrderMark puts one (in the output's order) before UTF-16 output.
Encoded encode(QStringView text, Codec codec, Loss loss, uint8_t lossByte, bool byteOrderMark, uint8_t* buffer,
               size_t capacity);

// The whole text, or nothing when a character does not convert under Loss::Stop.
std::optional<QByteArray> encodeAll(QStringView text, Codec codec, Loss loss = Loss::Stop, uint8_t lossByte = '?',
                                    bool byteOrderMark = false);

}   // namespace StringEncoding
