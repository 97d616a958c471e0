/*
 * Reads and writes preference values for one domain, with registered defaults as an in-memory
 * fallback. The typed getters go through objectForKey and then convert by the class they find; the
 * typed setters box their value and go through setObject. Stored values live in CFPreferences, so
 * only the registered dictionaries belong to the instances, and one lock shared by all instances
 * guards them.
 */
#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <mutex>

NS_DEFINE_CLASS(NSUserDefaults, NSObject)

namespace {

// The registered defaults of all instances are guarded together.
std::mutex& registeredLock()
{
    // A local static is built on first use, and the language makes that construction thread-safe.
    static std::mutex lock;
    return lock;
}

template <class T>
T* valueAs(id value)
{
    // Gives null both for a null value and for one of another class, so getters need no separate
    // check for a missing key.
    return dynamic_cast<T*>(value);
}

}   // namespace

// A suite name is copied and the shared constant is retained, so the destructor's single release
// balances either case.
NSUserDefaults::NSUserDefaults(const NSString* suiteName)
    : m_domain(suiteName ? suiteName->copy() : NSRetain(const_cast<NSString*>(kCFPreferencesCurrentApplication))),
      m_registered(new NSMutableDictionary)
{
}

NSUserDefaults::~NSUserDefaults()
{
    NSRelease(m_domain);
    NSRelease(m_registered);
}

NSUserDefaults* NSUserDefaults::standardUserDefaults()
{
    static NSUserDefaults* shared = [] {
        auto* defaults = new NSUserDefaults(nullptr);
        // The shared instance lives as long as the process, even if a caller releases it once too
        // often.
        defaults->makeImmortal();
        return defaults;
    }();
    return shared;
}

id NSUserDefaults::objectForKey(const NSString* key) const
{
    if (!key)
        return nullptr;
    // The copied value is owned here, and autoreleasing hands it over. The lock is not held for
    // this lookup, as it guards only the registered defaults.
    if (CFPropertyListRef value = CFPreferencesCopyAppValue(key, m_domain))
        return NSAutorelease(const_cast<NSObject*>(value));
    std::lock_guard guard(registeredLock());
    // Retained while the lock is held; otherwise a registerDefaults on another thread could
    // replace the entry and free the value before the caller gets it.
    return NSAutorelease(NSRetain(m_registered->objectForKey(key)));
}

void NSUserDefaults::setObject(const NSObject* value, const NSString* key)
{
    if (key)
        CFPreferencesSetAppValue(key, value, m_domain);
}

void NSUserDefaults::removeObjectForKey(const NSString* key)
{
    setObject(nullptr, key);
}

NSString* NSUserDefaults::stringForKey(const NSString* key) const
{
    // A stored number 5 comes back as "5"; an array or data value gives nil.
    id value = objectForKey(key);
    if (auto* string = valueAs<NSString>(value))
        return string;
    if (auto* number = valueAs<NSNumber>(value))
        return number->stringValue();
    return nullptr;
}

NSArray* NSUserDefaults::arrayForKey(const NSString* key) const
{
    return valueAs<NSArray>(objectForKey(key));
}

NSDictionary* NSUserDefaults::dictionaryForKey(const NSString* key) const
{
    return valueAs<NSDictionary>(objectForKey(key));
}

NSData* NSUserDefaults::dataForKey(const NSString* key) const
{
    return valueAs<NSData>(objectForKey(key));
}

NSInteger NSUserDefaults::integerForKey(const NSString* key) const
{
    id value = objectForKey(key);
    if (auto* number = valueAs<NSNumber>(value))
        return number->integerValue();
    if (auto* string = valueAs<NSString>(value))
        return string->integerValue();
    return 0;
}

float NSUserDefaults::floatForKey(const NSString* key) const
{
    // Takes the conversions of doubleForKey and then narrows, so precision beyond a float is lost.
    return static_cast<float>(doubleForKey(key));
}

double NSUserDefaults::doubleForKey(const NSString* key) const
{
    id value = objectForKey(key);
    // The stored class picks the conversion: the number 2.5 is read directly, the string "2.5" is
    // parsed, and a missing key falls through to 0.
    if (auto* number = valueAs<NSNumber>(value))
        return number->doubleValue();
    if (auto* string = valueAs<NSString>(value))
        return string->doubleValue();
    return 0.0;
}

BOOL NSUserDefaults::boolForKey(const NSString* key) const
{
    id value = objectForKey(key);
    if (auto* number = valueAs<NSNumber>(value))
        return number->boolValue();
    if (auto* string = valueAs<NSString>(value))
        return string->boolValue();
    return NO;
}

void NSUserDefaults::setInteger(NSInteger value, const NSString* key)
{
    setObject(NSNumber::numberWithInteger(value), key);
}

void NSUserDefaults::setFloat(float value, const NSString* key)
{
    setObject(NSNumber::numberWithFloat(value), key);
}

void NSUserDefaults::setDouble(double value, const NSString* key)
{
    setObject(NSNumber::numberWithDouble(value), key);
}

void NSUserDefaults::setBool(BOOL value, const NSString* key)
{
    setObject(NSNumber::numberWithBool(value), key);
}

void NSUserDefaults::registerDefaults(const NSDictionary* defaults)
{
    if (!defaults)
        return;
    std::lock_guard guard(registeredLock());
    m_registered->addEntriesFromDictionary(defaults);
}

BOOL NSUserDefaults::synchronize()
{
    return CFPreferencesAppSynchronize(m_domain);
}

NSDictionary* NSUserDefaults::dictionaryRepresentation() const
{
    NSMutableDictionary* result = NSMutableDictionary::dictionary();
    {
        // The inner block frees the lock before the slower preference calls below.
        std::lock_guard guard(registeredLock());
        result->addEntriesFromDictionary(m_registered);
    }
    // Later entries overwrite earlier ones, so this order gives the suite's own values the last
    // word, matching the precedence of objectForKey.
    for (CFStringRef domain : {kCFPreferencesAnyApplication, static_cast<CFStringRef>(m_domain)}) {
        auto keys = CFRef<CFArrayRef>::adopt(
            CFPreferencesCopyKeyList(domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
        if (!keys)
            continue;
        for (id key : *keys.get()) {
            auto value = CFRef<CFPropertyListRef>::adopt(CFPreferencesCopyValue(
                static_cast<CFStringRef>(key), domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
            // A key may be removed between listing and reading, in which case it adds nothing.
            if (value)
                result->setObject(value.get(), key);
        }
    }
    return result;
}
