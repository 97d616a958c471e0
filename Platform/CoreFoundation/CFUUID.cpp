/*
 * Makes, parses, prints and compares 16-byte UUID objects. Each way of making one gathers a Bytes
 * array, ordered as the digit pairs are in the text, and hands it to the NSCFUUID constructor;
 * nothing here changes the bytes afterwards. Random creation alone sets version and variant bits,
 * while values from bytes or text are kept as given. Constants go through a mutex-guarded table
 * that shares one object per value.
 */
#include "Platform/CoreFoundation/CFUUID.h"

#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QRandomGenerator>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/random.h>

namespace {

using Bytes = std::array<UInt8, 16>;

// Positions of the dashes in the 36-character text form.
bool isDashPosition(size_t i)
{
    // Counted in characters, dashes included: 8 digits put the first dash at 8, and each group of
    // 4 plus its dash adds 5, giving 13, 18 and 23.
    return i == 8 || i == 13 || i == 18 || i == 23;
}

Bytes fromRecord(const CFUUIDBytes& b)
{
    return {b.byte0, b.byte1, b.byte2,  b.byte3,  b.byte4,  b.byte5,  b.byte6,  b.byte7,
            b.byte8, b.byte9, b.byte10, b.byte11, b.byte12, b.byte13, b.byte14, b.byte15};
}

std::string textOf(const Bytes& bytes)
{
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        // The same dashes counted in bytes: 4 bytes make the first 8 digits, then 2 bytes make
        // each group of 4.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // High digit first, so 0x4D gives "4" then "D". The second call passes the whole byte and
        // relies on upper using just its low four bits.
        text += HexDigits::upper(bytes[i] >> 4);
        text += HexDigits::upper(bytes[i]);
    }
    return text;
}

}   // namespace

NS_DEFINE_CLASS(NSCFUUID, NSObject)

NSCFUUID::~NSCFUUID() = default;

BOOL NSCFUUID::isEqual(const NSObject* other) const
{
    if (other == this)
        return YES;
    // The cast gives null both for a null pointer and for an object of another class, so either
    // compares unequal.
    auto* uuid = dynamic_cast<const NSCFUUID*>(other);
    return uuid && uuid->m_bytes == m_bytes;
}

NSUInteger NSCFUUID::hash() const
{
    // With an 8-byte NSUInteger the two reads cover all 16 bytes, so equal UUIDs hash alike, as
    // isEqual requires. Without the multiplier, a value with two equal halves would hash to 0.
    NSUInteger first, second;
    std::memcpy(&first, m_bytes.data(), sizeof first);
    std::memcpy(&second, m_bytes.data() + 8, sizeof second);
    return first ^ (second * 31);
}

NSString* NSCFUUID::copyDescription() const
{
    return NSRetain(
        NSString::stringWithFormat("<CFUUID %p> %s", static_cast<const void*>(this), textOf(m_bytes).c_str()));
}

CFTypeID NSCFUUID::cfTypeID() const
{
    return kCFTypeIDUUID;
}

CFTypeID CFUUIDGetTypeID()
{
    return kCFTypeIDUUID;
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef)
{
    Bytes bytes;
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so each round continues after those already
    // filled. A failure, an interrupted call included, ends the loop and leaves the work to the
    // fallback.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < bytes.size())   // no getrandom (old kernel, seccomp): Qt's system source
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // Keeps the low four random bits and fixes the high four: 0xA7 becomes 0x47, so the third text
    // group begins with 4.
    bytes[6] = static_cast<UInt8>((bytes[6] & 0x0F) | 0x40);   // version 4
    // Fixes the top two bits: 0x12 becomes 0x92 and 0xFF becomes 0xBF, so the fourth group begins
    // with 8, 9, A or B.
    bytes[8] = static_cast<UInt8>((bytes[8] & 0x3F) | 0x80);   // RFC 4122 variant
    return new NSCFUUID(bytes);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3, UInt8 byte4,
                                UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14, UInt8 byte15)
{
    return new NSCFUUID(Bytes{byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10, byte11,
                              byte12, byte13, byte14, byte15});
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes)
{
    return new NSCFUUID(fromRecord(bytes));
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef string)
{
    if (!string)
        return nullptr;
    QStringView text(string->qString());
    // The size test comes first, so front and back are not called on an empty view. A single brace
    // is left in place and fails the length check below.
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
        text = text.mid(1, 36);
    if (text.size() != 36)
        return nullptr;
    Bytes bytes{};
    size_t nibble = 0;
    // i walks the characters and nibble just the digits: 36 characters less 4 dashes leave 32
    // digits, so nibble / 2 stays within 0 to 15.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (isDashPosition(static_cast<size_t>(i))) {
            if (c != u'-')
                return nullptr;
            continue;
        }
        int value = HexDigits::value(c);
        if (value < 0)
            return nullptr;
        // An even nibble is the high half: "6" then "8" gives 0x60, then 0x68. The OR depends on
        // bytes starting zeroed.
        bytes[nibble / 2] = static_cast<UInt8>(bytes[nibble / 2] | (nibble % 2 ? value : value << 4));
        ++nibble;
    }
    return new NSCFUUID(bytes);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid)
{
    if (!uuid)
        return nullptr;
    return new NSString(QString::fromLatin1(textOf(uuid->bytes())));
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15)
{
    static std::mutex lock;
    static auto* constants = new std::map<Bytes, NSCFUUID*>;   // lives for the process
    Bytes bytes{byte0, byte1, byte2,  byte3,  byte4,  byte5,  byte6,  byte7,
                byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15};
    // Held over both lookup and insertion, so two threads asking for the same new value cannot
    // make two objects.
    std::lock_guard guard(lock);
    // A new value gets a null entry here, and the reference lets the assignment below fill it in
    // the map without a second lookup.
    NSCFUUID*& slot = (*constants)[bytes];
    if (!slot) {
        slot = new NSCFUUID(bytes);
        // The table and its callers share this pointer without a retain, so the object must
        // outlive them.
        slot->makeImmortal();
    }
    return slot;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    // uuid must not be null: unlike CFUUIDCreateString, this has no result that could stand for
    // failure.
    const Bytes& b = uuid->bytes();
    return CFUUIDBytes{b[0], b[1], b[2],  b[3],  b[4],  b[5],  b[6],  b[7],
                       b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}
