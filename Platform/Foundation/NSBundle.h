// NSBundle over CFBundle (Platform/CoreFoundation/CFBundle.h, which says where
// the main bundle is and in what order resources and string tables are found).
#pragma once

#include "Platform/CoreFoundation/CFBundle.h"

class NSDictionary;
class NSURL;

class NSBundle : public NSObject {
    NS_DECLARE_CLASS(NSBundle, NSObject)
public:
    explicit NSBundle(CFBundleRef bundle);   // retains it

    static NSBundle* mainBundle();   // the shared instance, immortal
    // Autoreleased; nil when the path is not an existing folder.
    static NSBundle* bundleWithPath(const NSString* path);

    // Autoreleased. The resource folder is the bundle folder itself.
    NSString* bundlePath() const;
    NSString* resourcePath() const;
    NSString* sharedSupportPath() const;
    NSURL* bundleURL() const;
    NSURL* resourceURL() const;

    // nil when nothing matches. `type` may be nil or empty (then `name` holds
    // any extension); `directory` is a sub-folder of the resources.
    NSString* pathForResource(const NSString* name, const NSString* type) const;
    NSString* pathForResource(const NSString* name, const NSString* type, const NSString* directory) const;
    NSURL* URLForResource(const NSString* name, const NSString* extension) const;
    NSURL* URLForResource(const NSString* name, const NSString* extension, const NSString* subdirectory) const;

    NSDictionary* infoDictionary() const;   // borrowed; empty without Info.plist
    NSString* bundleIdentifier() const;   // borrowed; nil when Info.plist gives none
    id objectForInfoDictionaryKey(const NSString* key) const;   // borrowed

    // Autoreleased. A key the table lacks gives `value` when it is not empty,
    // else the key. A nil table is "Localizable".
    NSString* localizedStringForKey(const NSString* key, const NSString* value, const NSString* tableName) const;

    CFBundleRef cfBundle() const { return m_bundle; }

protected:
    ~NSBundle() override;

private:
    CFBundleRef m_bundle;
};

// The platform's macro as a function: the main bundle's default table, an
// empty value (so a missing key gives the key). Autoreleased.
NSString* NSLocalizedString(const NSString* key, const NSString* comment);
