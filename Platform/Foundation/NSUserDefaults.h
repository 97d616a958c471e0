// NSUserDefaults over CFPreferences (Platform/CoreFoundation/CFPreferences.h:
// where values are kept and when they are written).
//
// A read looks in the suite's domain, then in the any-application domain,
// then in the registered defaults (in memory only, never written).
// The typed getters convert as the platform does: strings and numbers convert
// into each other, anything else gives 0, NO or nil.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSArray;
class NSData;
class NSDictionary;
class NSMutableDictionary;

class NSUserDefaults : public NSObject {
    NS_DECLARE_CLASS(NSUserDefaults, NSObject)
public:
    // The defaults of an application domain; nil is the current application.
    explicit NSUserDefaults(const NSString* suiteName);

    static NSUserDefaults* standardUserDefaults();   // the current application's, immortal

    id objectForKey(const NSString* key) const;   // autoreleased
    void setObject(const NSObject* value, const NSString* key);   // nil removes
    void removeObjectForKey(const NSString* key);

    NSString* stringForKey(const NSString* key) const;   // a number gives its stringValue
    NSArray* arrayForKey(const NSString* key) const;
    NSDictionary* dictionaryForKey(const NSString* key) const;
    NSData* dataForKey(const NSString* key) const;
    NSInteger integerForKey(const NSString* key) const;
    float floatForKey(const NSString* key) const;
    double doubleForKey(const NSString* key) const;
    BOOL boolForKey(const NSString* key) const;   // strings: YES, true or a non-zero number

    void setInteger(NSInteger value, const NSString* key);
    void setFloat(float value, const NSString* key);
    void setDouble(double value, const NSString* key);
    void setBool(BOOL value, const NSString* key);

    // Adds to (and replaces entries of) the registered defaults.
    void registerDefaults(const NSDictionary* defaults);
    BOOL synchronize();
    // Registered defaults, then the any-application domain, then the suite's
    // own values over them; autoreleased.
    NSDictionary* dictionaryRepresentation() const;

protected:
    ~NSUserDefaults() override;

private:
    NSString* m_domain;   // the application id handed to CFPreferences
    NSMutableDictionary* m_registered;
};
