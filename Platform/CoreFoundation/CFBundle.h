// CFBundle: a folder of resources, string tables and an optional Info.plist.
//
// A bundle here is the resource folder itself (there is no Contents/ layer):
// resources, "<lang>.lproj" folders and Info.plist sit in it, SharedSupport/
// is a sub-folder. The main bundle is the first of
//   1. the folder named by $PENDRELS_BUNDLE,
//   2. "share/pendrels" beside the executable's folder (<prefix>/bin/x ->
//      <prefix>/share/pendrels), when it exists,
//   3. "Resources" of the source tree the library was built from.
//
// Resources are looked up in the "<lang>.lproj" folders of the user's
// languages (LANGUAGE, then LC_ALL / LC_MESSAGES / LANG, as gettext reads
// them; "de_DE.UTF-8" gives de_DE, de-DE, then de), then in en.lproj,
// English.lproj and Base.lproj, then in the folder itself. Differs from the
// platform, which looks in the folder itself first.
//
// String tables are ".strings" files (CFStringsFile.h, or XML and binary
// property lists) found the same way ("Localizable" by default): only the
// first one found is read, once per bundle and language list, and kept. A key
// the table lacks answers the value argument when it is not empty, else the
// key. A broken table gives one "Warning: " line and counts as empty.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFURL.h"

#include <memory>
#include <string>
#include <vector>

class NSDictionary;

class CFBundle : public NSObject {
    NS_DECLARE_CLASS(CFBundle, NSObject)
public:
    explicit CFBundle(std::string folder);   // an absolute path without a trailing slash

    const std::string& folder() const { return m_folder; }
    // The path of the first match in the search order; empty when none.
    // `type` may be nil, empty or start with a dot; `subDirectory` may be nil.
    std::string resourcePath(const NSString* name, const NSString* type, const NSString* subDirectory) const;
    // Info.plist's dictionary, read on first use; an empty dictionary without one. Borrowed.
    NSDictionary* infoDictionary() const;
    // +1; see the header comment for the fallbacks.
    NSString* copyLocalizedString(const NSString* key, const NSString* value, const NSString* table) const;

    CFTypeID cfTypeID() const override;

protected:
    ~CFBundle() override;

private:
    struct Caches;
    std::string m_folder;
    std::unique_ptr<Caches> m_caches;
};

using CFBundleRef = CFBundle*;

CFTypeID CFBundleGetTypeID();
// Borrowed, immortal; found once per process.
CFBundleRef CFBundleGetMainBundle();
// +1; nullptr when the URL is no file URL of an existing folder.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);

// All +1.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);   // the bundle folder itself
CFURLRef CFBundleCopySharedSupportURL(CFBundleRef bundle);
// nullptr when no resource matches; `resourceType` and `subDirName` may be nil.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName);

// Borrowed.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);   // CFBundleIdentifier of Info.plist, or nil

// +1. A nil or empty table name is "Localizable".
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName);
// The platform's macro as a function: the main bundle's default table with the
// key as its own fallback. +1; the comment is for translators only.
CFStringRef CFCopyLocalizedString(CFStringRef key, CFStringRef comment);

namespace CFBundleDetail {
// Not platform calls: the main bundle's folder as it would be found now (the
// main bundle itself is found once), and the ".lproj" names searched, in order,
// for the current environment.
std::string locateMainBundle();
std::vector<std::string> localizationSearchOrder();
}   // namespace CFBundleDetail
