// NSData / NSMutableData / CFData: byte buffers.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <vector>

class NSMutableData;

class NSData : public NSObject {
    NS_DECLARE_CLASS(NSData, NSObject)
public:
    NSData() = default;
    NSData(const void* bytes, NSUInteger length);   // copies the bytes
    explicit NSData(std::vector<UInt8> bytes) : m_bytes(std::move(bytes)) {}

    // Convenience factories: autoreleased.
    static NSData* data();
    static NSData* dataWithBytes(const void* bytes, NSUInteger length);
    static NSData* dataWithData(const NSData* other);
    // nil when the file cannot be read.
    static NSData* dataWithContentsOfFile(const NSString* path);

    // nil-free: an empty data answers a valid pointer to no bytes.
    const void* bytes() const { return m_bytes.data(); }
    NSUInteger length() const { return m_bytes.size(); }
    void getBytes(void* buffer, NSRange range) const;   // raises NSRangeException past the end
    NSData* subdataWithRange(NSRange range) const;   // autoreleased; raises NSRangeException past the end
    BOOL isEqualToData(const NSData* other) const;

    // Atomically: written to a temporary file in the same folder, then renamed
    // over the target, so readers never see a partial file. NO on any failure.
    BOOL writeToFile(const NSString* path, BOOL atomically) const;

    // An immutable data's copy is itself, retained; +1 either way.
    virtual NSData* copy() const;
    NSMutableData* mutableCopy() const;   // +1

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    // The platform's form: "<00010203 04050607>".
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

protected:
    ~NSData() override;

    std::vector<UInt8> m_bytes;
};

class NSMutableData : public NSData {
    NS_DECLARE_CLASS(NSMutableData, NSData)
public:
    NSMutableData() = default;
    NSMutableData(const void* bytes, NSUInteger length) : NSData(bytes, length) {}
    explicit NSMutableData(std::vector<UInt8> bytes) : NSData(std::move(bytes)) {}

    static NSMutableData* data();
    static NSMutableData* dataWithCapacity(NSUInteger capacity);
    static NSMutableData* dataWithLength(NSUInteger length);   // zero-filled
    static NSMutableData* dataWithBytes(const void* bytes, NSUInteger length);
    static NSMutableData* dataWithData(const NSData* other);

    void* mutableBytes() { return m_bytes.data(); }
    void setLength(NSUInteger length);   // new bytes are zero
    void increaseLengthBy(NSUInteger extraLength);
    void appendBytes(const void* bytes, NSUInteger length);
    void appendData(const NSData* other);
    // Raise NSRangeException when the range passes the end.
    void replaceBytesInRange(NSRange range, const void* bytes);   // same length
    void replaceBytesInRange(NSRange range, const void* bytes, NSUInteger length);
    void resetBytesInRange(NSRange range);   // zero-fills
    void setData(const NSData* other);

    NSData* copy() const override;   // +1, an immutable copy
};

using CFDataRef = const NSData*;
using CFMutableDataRef = NSMutableData*;

CFTypeID CFDataGetTypeID();
// All +1.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef data);
// The capacity is a hint only (0 = unlimited), as on the platform.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef data);

CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);
void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength);
// Replaces the range's bytes with `newLength` bytes (the data grows or shrinks).
void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* newBytes, CFIndex newLength);
void CFDataDeleteBytes(CFMutableDataRef data, CFRange range);

namespace NSDataDetail {
// The bytes of a regular file of at most `limit` bytes, autoreleased; nil
// for anything else (a folder, a FIFO or device, which are never waited on,
// a larger file) and when it cannot be read. For files a user was sent.
NSData* dataOfRegularFile(const NSString* path, size_t limit);
}   // namespace NSDataDetail
