/*
 * Copies, slices and overwrites blocks of the ToolboxAll pointer allocator, and converts numbers,
 * four-character codes, UTF-16 text and colours between representations. The range copies and the
 * text readers learn a block's length from the allocator rather than from the caller, so they
 * refuse an address it does not recognise. Blocks handed out belong to the caller, and failure
 * shows as nil, an empty string or no write. Initialize seeds the generator that GetRandomNumber
 * draws from, so it has to run first.
 */
#include "Units/Utilities/CarbonUtilities.h"

#include "Platform/CoreFoundation/CFString.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace CarbonUtilities {

SInt32 Err = 0;

namespace {

// -1 marks an address that is no allocated block, which keeps it apart from 0, the size of an
// empty block.
SInt32 blockSize(const void* block)
{
    return IsPointerAllocated(block) ? ToolboxAll::GetPtrSize(block) : -1;
}

}   // namespace

void Initialize()
{
    // The same clock seed as ToolboxAll's; the random-number routines of this
    // unit must not depend on which unit started first.
    ToolboxAll::Initialize();
}

// --- Memory blocks

Boolean IsPointerAllocated(const void* address)
{
    return address && ToolboxAll::IsPointerValid(address);
}

Boolean IsObjectValid(const void* address)
{
    return address != nullptr;
}

// A handle that fails the validity test is left in the variable unchanged; only a disposed one is
// set to nil.
void ReleaseHandle(Handle& variable)
{
    if (IsHandleValid(variable)) {
        DisposeHandle(variable);
        variable = nullptr;
    }
}

Ptr NewPtrCopy(const void* address, SInt32 count)
{
    // A nil address is accepted with a count of 0, which asks for an empty block.
    if (count < 0 || (count > 0 && !address))
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(UInt32(count));
    if (block)
        BlockMove(address, block, count);
    return block;
}

Ptr NewPtrCopyRange(const void* block, SInt32 offset, SInt32 count)
{
    const SInt32 size = blockSize(block);
    // Testing the offset first keeps size - offset from going negative, and subtracting avoids the
    // overflow that offset + count could cause.
    if (size < 0 || offset < 0 || count < 0 || offset > size || count > size - offset)
        return nullptr;
    return NewPtrCopy(static_cast<const char*>(block) + offset, count);
}

Ptr CloneObject(const void* block)
{
    const SInt32 size = blockSize(block);
    return size < 0 ? nullptr : NewPtrCopy(block, size);
}

Ptr CopyPointer(const void* block)
{
    return CloneObject(block);
}

void WriteByteRange(void* destination, const void* source, SInt32 offset, SInt32 count)
{
    const SInt32 size = blockSize(destination);
    if (size < 0 || offset < 0 || count <= 0 || offset >= size || !source)
        return;
    // Clips at the block's end: 5 bytes at offset 8 of a 10-byte block write only 2.
    BlockMove(source, static_cast<char*>(destination) + offset, std::min(count, size - offset));
}

void CopyByteRange(const void* source, SInt32 offset, SInt32 count, void* destination)
{
    const SInt32 size = blockSize(source);
    if (size < 0 || offset < 0 || count <= 0 || offset >= size || !destination)
        return;
    count = std::min(count, size - offset);
    // Only a destination the allocator knows can be measured; for any other memory the caller must
    // guarantee room for the count.
    if (const SInt32 room = blockSize(destination); room >= 0)
        count = std::min(count, room);
    BlockMove(static_cast<const char*>(source) + offset, destination, count);
}

// --- Numbers, text and codes

float StringToFloat(const ShortString& text)
{
    const std::string_view all = text.view().substr(0, 31);
    size_t at = 0;
    // from_chars accepts neither leading blanks nor a plus sign, so both are consumed here. Text
    // after the number is ignored: " +2.5x" gives 2.5.
    while (at < all.size() && (all[at] == ' ' || all[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < all.size() && (all[at] == '+' || all[at] == '-'))
        negative = all[at++] == '-';
    float value = 0;
    const char* begin = all.data() + at;
    if (std::from_chars(begin, all.data() + all.size(), value).ec != std::errc())
        return 0;
    return negative ? -value : value;
}

ShortString GetMemoryString(SInt32 byteCount)
{
    if (byteCount < 1024)
        return NSTR(byteCount) + 'b';
    // Each division drops the fraction: 2000000 becomes 1953, then "1M".
    SInt32 n = byteCount / 1024;
    if (n > 1024)
        return NSTR(n / 1024) + 'M';
    return NSTR(n) + 'k';
}

SInt32 GetRandomNumber(SInt32 minimum, SInt32 maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    // Uniform over the whole span (up to 2^32 values) from 62 random bits of
    // the C library's generator (31 a call), drawing again above the last
    // whole multiple of the span so that no value is favoured.
    const UInt64 span = UInt64(SInt64(maximum) - SInt64(minimum)) + 1;
    constexpr UInt64 kBits = UInt64(1) << 62;
    const UInt64 limit = kBits - kBits % span;
    UInt64 r;
    do {
        r = (UInt64(unsigned(std::rand()) & 0x7FFFFFFFu) << 31) | (unsigned(std::rand()) & 0x7FFFFFFFu);
    } while (r >= limit);
    return SInt32(SInt64(minimum) + SInt64(r % span));
}

float RoundDown(float value)
{
    // Gives the nearest multiple of 0.5, not the one below: 1.3 gives 1.5. With the default
    // rounding mode ties go to the even half-step, so 1.25 gives 1.0.
    return float(std::nearbyint(double(value) * 2) / 2);
}

Boolean FloatEquals(double a, double b, double tolerance)
{
    // The comparison is strict, so a tolerance of 0 is false even for equal values, as is any NaN.
    return std::fabs(a - b) < tolerance;
}

UInt32 FCCToInteger(const ShortString& code)
{
    UInt32 value = 0;
    // The first character lands in the high byte, and a short code is padded with zero bytes: "AB"
    // gives 0x41420000.
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | (i < code.length() ? UInt32(code[i + 1]) : 0u);
    return value;
}

ShortString FCCToString(UInt32 code)
{
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return ShortString(bytes, 4);
}

CFRange CFDataGetRange(CFDataRef data)
{
    return CFRange{0, data ? CFDataGetLength(data) : 0};
}

UniChar* CreateUnicodeString(CFStringRef string)
{
    if (!string)
        return nullptr;
    const CFIndex length = CFStringGetLength(string);
    // Keeps the byte count within SInt32, the type in which block sizes are read back.
    if (length > INT32_MAX / 2)
        return nullptr;
    auto* characters = reinterpret_cast<UniChar*>(ToolboxAll::NewPtr(UInt32(length * 2)));
    if (characters)
        CFStringGetCharacters(string, CFRange{0, length}, characters);
    return characters;
}

Ptr CreateUnicodeStringP(const ShortString& text, CFStringEncoding encoding)
{
    CFStringRef string = CFStringCreateWithPascalString(nullptr, text.pascal(), encoding);
    if (!string)
        return nullptr;
    Ptr block = reinterpret_cast<Ptr>(CreateUnicodeString(string));
    CFRelease(string);
    return block;
}

ShortString UnicodeStringToShortString(const void* block)
{
    const SInt32 size = blockSize(block);
    if (size < 0)
        return ShortString();
    // The block carries no terminator, so its size alone gives the number of units; an odd last
    // byte is dropped.
    CFStringRef string = CFStringCreateWithCharacters(nullptr, static_cast<const UniChar*>(block), size / 2);
    if (!string)
        return ShortString();
    const ShortString text = CFStringToShortString(string);
    CFRelease(string);
    return text;
}

// --- Colours

RGBColor SetRGBColor(SInt32 red, SInt32 green, SInt32 blue)
{
    // Keeps the low 16 bits without clamping: 65536 becomes 0 and -1 becomes 65535.
    return RGBColor{UInt16(red), UInt16(green), UInt16(blue)};
}

Boolean CompareRGBColor(RGBColor a, RGBColor b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

ATSURGBAlphaColor RGBColorToATSUColor(RGBColor color)
{
    return ATSURGBAlphaColor{float(color.red / 65535.0), float(color.green / 65535.0), float(color.blue / 65535.0),
                             1.0f};
}

namespace {

// Truncated toward zero, low 16 bits; a value no integer holds gives 0.
UInt16 component16(float value)
{
    const double scaled = std::trunc(double(value) * 65535.0);
    // Written as a negated test so that NaN also ends up at 0; the bound lies below 2^63, which
    // keeps the integer cast defined. Values above 1 wrap: 2.0 scales to 131070 and gives 65534.
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    return UInt16(UInt64(SInt64(scaled)));
}

}   // namespace

RGBColor ATSUColorToRGBColor(ATSURGBAlphaColor color)
{
    return RGBColor{component16(color.red), component16(color.green), component16(color.blue)};
}

}   // namespace CarbonUtilities
