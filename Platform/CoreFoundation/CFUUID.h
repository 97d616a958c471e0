// CFUUID: 128-bit universally unique identifiers (RFC 4122).
//
// CFUUIDCreate makes random (version 4) identifiers from the kernel's random
// source. Two UUID objects are equal when their bytes are; unlike the
// platform, equal identifiers are not folded into one object, except those
// from CFUUIDGetConstantUUIDWithBytes.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <array>

struct CFUUIDBytes {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

class NSCFUUID : public NSObject {
    NS_DECLARE_CLASS(NSCFUUID, NSObject)
public:
    explicit NSCFUUID(const std::array<UInt8, 16>& bytes) : m_bytes(bytes) {}

    const std::array<UInt8, 16>& bytes() const { return m_bytes; }

    BOOL isEqual(const NSObject* other) const override;   // same bytes
    NSUInteger hash() const override;
    // "<CFUUID 0x...> 68753A44-4D6F-1226-9C60-0050E4C00067"
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

protected:
    ~NSCFUUID() override;

private:
    std::array<UInt8, 16> m_bytes;
};

using CFUUIDRef = const NSCFUUID*;

CFTypeID CFUUIDGetTypeID();

// All +1.
CFUUIDRef CFUUIDCreate(CFAllocatorRef allocator);   // random, version 4
CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef allocator, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14, UInt8 byte15);
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
// Reads 8-4-4-4-12 hexadecimal digits in either case, optionally in braces;
// nullptr for anything else.
CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef allocator, CFStringRef string);
// Upper-case 8-4-4-4-12 form: "68753A44-4D6F-1226-9C60-0050E4C00067".
CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid);

// Borrowed: one immortal object per distinct value for the life of the process.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15);

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
