// NSCoder and the keyed coders, for classes that code themselves by key
// (NSCoding) and copy themselves (NSCopying).
//
// Knowingly smaller than the platform: only integer values are coded, and the
// keyed archiver's product is the dictionary of coded values itself (an
// NSNumber per key), not archive data; NSKeyedUnarchiver reads such a
// dictionary. Zones are ignored, as on the platform today.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cstdint>

struct NSZone;

class NSCoder : public NSObject {
    NS_DECLARE_CLASS(NSCoder, NSObject)
public:
    virtual BOOL allowsKeyedCoding() const { return NO; }
    virtual void encodeInt32(int32_t value, const NSString* key) = 0;
    virtual void encodeInt64(int64_t value, const NSString* key) = 0;
    // 0 for a missing key, or a value of another kind.
    virtual int32_t decodeInt32ForKey(const NSString* key) const = 0;
    virtual int64_t decodeInt64ForKey(const NSString* key) const = 0;
    virtual BOOL containsValueForKey(const NSString* key) const = 0;
};

// Codes into a dictionary; decodeXXX reads back what was coded.
class NSKeyedArchiver : public NSCoder {
    NS_DECLARE_CLASS(NSKeyedArchiver, NSCoder)
public:
    NSKeyedArchiver();
    BOOL allowsKeyedCoding() const override { return YES; }
    void encodeInt32(int32_t value, const NSString* key) override;
    void encodeInt64(int64_t value, const NSString* key) override;
    int32_t decodeInt32ForKey(const NSString* key) const override;
    int64_t decodeInt64ForKey(const NSString* key) const override;
    BOOL containsValueForKey(const NSString* key) const override;
    // The coded values so far; valid while the archiver lives.
    NSDictionary* encodedValues() const { return m_values; }

protected:
    void dealloc() override;
    NSMutableDictionary* m_values;
};

// Reads a dictionary of coded values (retained); encoding into it raises
// NSInvalidArgumentException, as coding into an unarchiver does.
class NSKeyedUnarchiver : public NSCoder {
    NS_DECLARE_CLASS(NSKeyedUnarchiver, NSCoder)
public:
    explicit NSKeyedUnarchiver(const NSDictionary* values);
    BOOL allowsKeyedCoding() const override { return YES; }
    void encodeInt32(int32_t value, const NSString* key) override;
    void encodeInt64(int64_t value, const NSString* key) override;
    int32_t decodeInt32ForKey(const NSString* key) const override;
    int64_t decodeInt64ForKey(const NSString* key) const override;
    BOOL containsValueForKey(const NSString* key) const override;

protected:
    void dealloc() override;
    const NSDictionary* m_values;
};

// The protocols, as interfaces.
class NSCoding {
public:
    virtual void encodeWithCoder(NSCoder* coder) const = 0;

protected:
    ~NSCoding() = default;
};

class NSCopying {
public:
    // +1.
    virtual id copyWithZone(NSZone* zone) const = 0;

protected:
    ~NSCopying() = default;
};
