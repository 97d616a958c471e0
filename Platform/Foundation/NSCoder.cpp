/*
 * Integers are coded as NSNumber objects in a dictionary, one per key, and both coders read them
 * back through the same lookup. The archiver fills a mutable dictionary of its own, while the
 * unarchiver holds on to one it is given and raises on any attempt to encode. A lookup that finds
 * nothing gives 0, so a caller that must tell a coded 0 from an absent value has to ask
 * containsValueForKey.
 */
#include "Platform/Foundation/NSCoder.h"

#include "Platform/CoreFoundation/NSNumber.h"

namespace {

int64_t numberFor(const NSDictionary* values, const NSString* key)
{
    // A null key never reaches the dictionary; it takes the same path as a missing one, because
    // dynamic_cast passes null through.
    auto* number = dynamic_cast<const NSNumber*>(key ? values->objectForKey(key) : nullptr);
    return number ? number->longLongValue() : 0;
}

}   // namespace

NS_DEFINE_CLASS(NSCoder, NSObject)
NS_DEFINE_CLASS(NSKeyedArchiver, NSCoder)
NS_DEFINE_CLASS(NSKeyedUnarchiver, NSCoder)

NSKeyedArchiver::NSKeyedArchiver() : m_values(new NSMutableDictionary) {}

void NSKeyedArchiver::dealloc()
{
    m_values->release();
    NSCoder::dealloc();
}

void NSKeyedArchiver::encodeInt32(int32_t value, const NSString* key)
{
    m_values->setObject(NSNumber::numberWithInt(value), key);
}

void NSKeyedArchiver::encodeInt64(int64_t value, const NSString* key)
{
    m_values->setObject(NSNumber::numberWithLongLong(value), key);
}

int32_t NSKeyedArchiver::decodeInt32ForKey(const NSString* key) const
{
    // Narrowing keeps the low 32 bits: 4294967297 stored by encodeInt64 reads back here as 1.
    return static_cast<int32_t>(numberFor(m_values, key));
}

int64_t NSKeyedArchiver::decodeInt64ForKey(const NSString* key) const
{
    return numberFor(m_values, key);
}

BOOL NSKeyedArchiver::containsValueForKey(const NSString* key) const
{
    // Also YES for a value that is not a number, although the decode methods give 0 for it.
    return key && m_values->objectForKey(key) != nullptr;
}

// A null dictionary is replaced by an empty one, so lookups need no null check. Either way this
// object owns one reference, which dealloc gives up.
NSKeyedUnarchiver::NSKeyedUnarchiver(const NSDictionary* values)
    : m_values(values ? NSRetain(values) : new NSDictionary)
{
}

void NSKeyedUnarchiver::dealloc()
{
    NSRelease(m_values);
    NSCoder::dealloc();
}

void NSKeyedUnarchiver::encodeInt32(int32_t, const NSString*)
{
    NSException::raise(NSInvalidArgumentException,
                       "*** -[NSKeyedUnarchiver encodeInt32:forKey:]: unarchiver cannot encode");
}

void NSKeyedUnarchiver::encodeInt64(int64_t, const NSString*)
{
    NSException::raise(NSInvalidArgumentException,
                       "*** -[NSKeyedUnarchiver encodeInt64:forKey:]: unarchiver cannot encode");
}

int32_t NSKeyedUnarchiver::decodeInt32ForKey(const NSString* key) const
{
    return static_cast<int32_t>(numberFor(m_values, key));
}

int64_t NSKeyedUnarchiver::decodeInt64ForKey(const NSString* key) const
{
    return numberFor(m_values, key);
}

BOOL NSKeyedUnarchiver::containsValueForKey(const NSString* key) const
{
    return key && m_values->objectForKey(key) != nullptr;
}
