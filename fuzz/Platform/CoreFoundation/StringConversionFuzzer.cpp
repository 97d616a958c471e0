// Byte encodings: the input's first byte picks an encoding and the form, the
// rest is text in it. What decodes converts to every encoding, whole or in
// pieces, measured or written; single-byte tables round-trip exactly; the
// lenient decoder of outside text reads the same in pieces as whole.
#include "fuzz/FuzzSupport.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/MacRoman.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const CFStringEncoding kEncodings[] = {
    kCFStringEncodingMacRoman, kCFStringEncodingISOLatin1, kCFStringEncodingASCII,   kCFStringEncodingUTF8,
    kCFStringEncodingUTF16,    kCFStringEncodingUTF16BE,   kCFStringEncodingUTF16LE, kCFStringEncodingNonLossyASCII,
};

// Converts the whole string to `encoding` in one go and in pieces cut at
// `piece` units, and checks that measuring agrees with writing.
void convert(CFStringRef string, CFStringEncoding encoding, UInt8 lossByte, bool external, CFIndex piece)
{
    CFIndex length = CFStringGetLength(string);
    CFIndex needed = 0;
    CFIndex measured =
        CFStringGetBytes(string, CFRangeMake(0, length), encoding, lossByte, external, nullptr, 0, &needed);
    FuzzSupport::check(measured >= 0 && measured <= length, "units converted lie within the string");
    std::vector<UInt8> buffer(static_cast<size_t>(needed) + 1);
    CFIndex used = 0;
    CFIndex written =
        CFStringGetBytes(string, CFRangeMake(0, length), encoding, lossByte, external, buffer.data(), needed, &used);
    FuzzSupport::check(written == measured && used == needed, "measuring agrees with writing");

    // The first few hundred units are enough to meet every cut.
    for (CFIndex start = 0; start < std::min<CFIndex>(length, 512);) {
        UInt8 small[16];
        CFIndex got = 0;
        CFIndex units = CFStringGetBytes(string, CFRangeMake(start, std::min(piece, length - start)), encoding,
                                         lossByte, false, small, sizeof small, &got);
        FuzzSupport::check(got >= 0 && got <= static_cast<CFIndex>(sizeof small), "a piece fits its buffer");
        if (units == 0)
            break;
        start += units;
    }

    char text[64];
    CFStringGetCString(string, text, sizeof text, encoding);
    Str255 pascal;
    if (CFStringGetPascalString(string, pascal, sizeof pascal, encoding)) {
        auto back = CFRef<CFStringRef>::adopt(CFStringCreateWithPascalString(nullptr, pascal, encoding));
        FuzzSupport::check(back, "a counted string made from a string reads back");
    }
    if (CFDataRef data = CFStringCreateExternalRepresentation(nullptr, string, encoding, lossByte))
        CFRelease(data);
    CFStringGetCStringPtr(string, encoding);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    NSAutoreleaseScope pool;
    uint8_t choice = bytes[0];
    CFStringEncoding encoding = kEncodings[choice % std::size(kEncodings)];
    bool external = choice & 0x80;
    ++bytes;
    --size;

    auto string = CFRef<CFStringRef>::adopt(
        CFStringCreateWithBytes(nullptr, bytes, static_cast<CFIndex>(size), encoding, external));
    if (encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingISOLatin1) {
        // Every byte has a character, and only one.
        FuzzSupport::check(string, "single-byte text always decodes");
        std::vector<UInt8> back(size);
        CFIndex used = 0;
        CFStringGetBytes(string, CFRangeMake(0, CFStringGetLength(string)), encoding, 0, false, back.data(),
                         static_cast<CFIndex>(size), &used);
        FuzzSupport::check(static_cast<size_t>(used) == size &&
                               (size == 0 || std::memcmp(back.data(), bytes, size) == 0),
                           "single-byte text round-trips");
    }
    for (size_t i = 0; i < size; ++i)
        FuzzSupport::check(MacRoman::fromUnicode(MacRoman::toUnicode(bytes[i])) == bytes[i], "the Mac Roman table");

    CFIndex piece = 1 + (choice >> 3 & 7);
    LenientUTF8Decoder decoder;
    QString pieces;
    for (size_t at = 0; at < size; at += static_cast<size_t>(piece)) {
        decoder.decode(bytes + at, std::min(size - at, static_cast<size_t>(piece)), pieces);
        FuzzSupport::check(decoder.pendingLength() <= 3, "at most a character waits");
    }
    decoder.finish(pieces);
    FuzzSupport::check(pieces == LenientUTF8Decoder::decodeAll(bytes, size), "outside text reads the same in pieces");
    if (!string)
        return 0;

    for (CFStringEncoding target : kEncodings) {
        convert(string, target, 0, false, piece);
        convert(string, target, '?', external, piece);
    }

    // Text made from a C string stops at its first zero byte.
    std::string cText(reinterpret_cast<const char*>(bytes), size);
    if (auto made = CFRef<CFStringRef>::adopt(CFStringCreateWithCString(nullptr, cText.c_str(), encoding)))
        CFStringGetLength(made);
    return 0;
}
