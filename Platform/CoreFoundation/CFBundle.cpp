/*
 * Looks up files, Info.plist values and translated strings in a bundle folder. The CF functions
 * are thin, null-tolerant wrappers over CFBundle, and locateMainBundle() picks the folder of the
 * main bundle. File lookups go through resourcePath(), which tries the languages from
 * localizationSearchOrder() before the plain folder; string lookups find their table the same way.
 * The information dictionary and the parsed tables are read on first use and kept in Caches, under
 * one mutex, until the bundle is destroyed.
 */
#include "Platform/CoreFoundation/CFBundle.h"

#include "Platform/CoreFoundation/Concatenated.h"

#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFStringsFile.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

NS_DEFINE_CLASS(CFBundle, NSObject)

namespace {

#ifdef PENDRELS_SOURCE_DIR
constexpr std::string_view kSourceFolder = PENDRELS_SOURCE_DIR;
#else
constexpr std::string_view kSourceFolder;
#endif
// Has to match this file's place in the tree: after a move the suffix test in sourceFolder() fails
// and it answers ".".
constexpr std::string_view kThisFile = "/Platform/CoreFoundation/CFBundle.cpp";

// The source tree this library was built from: given by the build, else read
// off this file's own (absolute) path.
std::string sourceFolder()
{
    if (!kSourceFolder.empty())
        return std::string(kSourceFolder);
    std::string_view file = __FILE__;
    // "/src/app/Platform/CoreFoundation/CFBundle.cpp" gives "/src/app". A path relative to the
    // tree is shorter than the suffix with its leading slash, so it falls through to ".".
    if (file.size() > kThisFile.size() && file.substr(file.size() - kThisFile.size()) == kThisFile)
        return std::string(file.substr(0, file.size() - kThisFile.size()));
    return ".";
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder "/" from becoming empty; "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "/usr/bin" gives "/usr", "/usr" gives "/", and a name without a slash gives ".".
std::string parentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string utf8(const NSString* text)
{
    return text ? std::string(text->UTF8String()) : std::string();
}

NSString* toString(const std::string& text)
{
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void addUnique(std::vector<std::string>& list, const std::string& name)
{
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

// "de_DE.UTF-8@euro" -> de_DE, de-DE, de.
void addLanguage(std::vector<std::string>& list, std::string entry)
{
    // When the sign is absent find() returns npos and substr() keeps the whole entry. Both cuts
    // come before the test for C, so "C.UTF-8" is dropped as well.
    entry = entry.substr(0, entry.find('@'));
    entry = entry.substr(0, entry.find('.'));
    if (entry.empty() || entry == "C" || entry == "POSIX")
        return;
    size_t separator = entry.find_first_of("_-");
    if (separator == std::string::npos) {
        addUnique(list, entry);
        return;
    }
    std::string language = entry.substr(0, separator), region = entry.substr(separator + 1);
    addUnique(list, language + "_" + region);
    addUnique(list, language + "-" + region);
    addUnique(list, language);
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + ":";
    return text;
}

}   // namespace

// Reached through a pointer, so the const lookup methods can fill it. The lock guards every other
// member.
struct CFBundle::Caches {
    std::mutex lock;
    bool infoRead = false;
    NSDictionary* info = nullptr;   // owned
    // A nullptr entry records that a table is missing or unreadable, so it is not searched for
    // again.
    std::map<std::string, NSDictionary*> tables;   // table and language list -> owned table, or nullptr
};

CFBundle::CFBundle(std::string folder) : m_folder(withoutTrailingSlashes(std::move(folder))), m_caches(new Caches) {}

// The dictionary may never have been read and a table entry may be nullptr, so NSRelease has to
// accept nullptr.
CFBundle::~CFBundle()
{
    NSRelease(m_caches->info);
    for (auto& [name, table] : m_caches->tables)
        NSRelease(table);
}

CFTypeID CFBundle::cfTypeID() const
{
    return kCFTypeIDBundle;
}

// Name "Menu", type ".strings" and folder "UI/" make "UI/Menu.strings", tried first as
// "de.lproj/UI/Menu.strings" for German and last directly in the bundle folder. Returns an empty
// string for an empty name or when no candidate exists.
std::string CFBundle::resourcePath(const NSString* name, const NSString* type, const NSString* subDirectory) const
{
    std::string file = utf8(name);
    if (file.empty())
        return {};
    std::string extension = utf8(type);
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    if (!extension.empty())
        file += "." + extension;
    std::string sub = withoutTrailingSlashes(utf8(subDirectory));
    if (!sub.empty())
        file = sub + "/" + file;

    for (const std::string& localization : CFBundleDetail::localizationSearchOrder()) {
        std::string candidate = m_folder + "/" + localization + ".lproj/" + file;
        if (exists(candidate))
            return candidate;
    }
    std::string candidate = m_folder + "/" + file;
    return exists(candidate) ? candidate : std::string();
}

NSDictionary* CFBundle::infoDictionary() const
{
    std::lock_guard guard(m_caches->lock);
    if (!m_caches->infoRead) {
        m_caches->infoRead = true;
        NSAutoreleaseScope pool;
        std::string path = m_folder + "/Info.plist";
        id plist = exists(path) ? NSPropertyListReadFromFile(toString(path), kCFPropertyListImmutable) : nullptr;
        // The retain keeps the dictionary beyond the autorelease scope. A missing file is no
        // error; the warning is for one that exists but does not hold a dictionary.
        if (auto* dictionary = dynamic_cast<NSDictionary*>(plist))
            m_caches->info = NSRetain(dictionary);
        else if (exists(path))
            std::printf("Warning: %s is not a property-list dictionary; the bundle has no information.\n",
                        path.c_str());
        if (!m_caches->info)
            m_caches->info = new NSDictionary;
    }
    return m_caches->info;
}

// Each path returns an owned reference. The table's entry comes first, then a non-empty `value`,
// then the key itself, and an empty string when there is no key either.
NSString* CFBundle::copyLocalizedString(const NSString* key, const NSString* value, const NSString* table) const
{
    auto fallback = [&]() -> NSString* {
        if (value && value->length() > 0)
            return NSRetain(const_cast<NSString*>(value));
        return key ? NSRetain(const_cast<NSString*>(key)) : NSRetain(NSString::string());
    };
    if (!key)
        return fallback();

    std::string tableName = table && table->length() > 0 ? utf8(table) : "Localizable";
    // With LANG=de_DE.UTF-8 the key is "Localizable", a newline and
    // "de_DE:de-DE:de:en:English:Base:". Including the languages means that a change of
    // environment selects another table, not a stale one.
    std::string cacheKey = tableName + "\n" + joined(CFBundleDetail::localizationSearchOrder());
    NSDictionary* strings = nullptr;
    {
        // Held while the table loads, so a second thread waits instead of parsing it again.
        // resourcePath() takes no lock and may be called here; infoDictionary() locks the same
        // non-recursive mutex and must not be.
        std::lock_guard guard(m_caches->lock);
        auto found = m_caches->tables.find(cacheKey);
        if (found == m_caches->tables.end()) {
            NSAutoreleaseScope pool;
            std::string path = resourcePath(toString(tableName), "strings"_ns, nullptr);
            NSDictionary* parsed = nullptr;
            if (NSData* bytes = path.empty() ? nullptr : NSData::dataWithContentsOfFile(toString(path))) {
                std::string error;
                parsed = CFStringsFile::createTableInAnyForm(bytes->bytes(), bytes->length(), &error);
                if (!parsed) {
                    std::printf("Warning: the string table %s could not be read (%s).\n", path.c_str(), error.c_str());
                    std::fflush(stdout);
                }
            }
            found = m_caches->tables.emplace(cacheKey, parsed).first;
        }
        // This reference covers the lookup below, which runs after the lock is dropped.
        strings = NSRetain(found->second);
    }
    NSString* text = strings ? dynamic_cast<NSString*>(strings->objectForKey(key)) : nullptr;
    // The text is retained before the table is released, since it may belong to the table. An
    // entry that is not a string was turned into nullptr by the cast and ends in the fallback.
    NSRetain(text);
    NSRelease(strings);
    return text ? text : fallback();
}

// --- CF functions --------------------------------------------------------------

CFTypeID CFBundleGetTypeID()
{
    return kCFTypeIDBundle;
}

CFBundleRef CFBundleGetMainBundle()
{
    // The folder is chosen on the first call; later changes to the environment do not move the
    // main bundle.
    static CFBundle* main = [] {
        auto* bundle = new CFBundle(CFBundleDetail::locateMainBundle());
        bundle->makeImmortal();
        return bundle;
    }();
    return main;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    std::string path;
    // The order matters: fileSystemPath() fills in `path` before isFolder() tests it. Equal URLs
    // still give separate bundles, each with its own caches.
    if (!bundleURL || !bundleURL->isFileURL() || !bundleURL->fileSystemPath(path) || !isFolder(path))
        return nullptr;
    return new CFBundle(path);
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    return bundle ? NSURL::createWithFileSystemPath(bundle->folder(), true) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    // Resources lie directly in the bundle folder, so both URLs are the same.
    return CFBundleCopyBundleURL(bundle);
}

CFURLRef CFBundleCopySharedSupportURL(CFBundleRef bundle)
{
    return bundle ? NSURL::createWithFileSystemPath(bundle->folder() + "/SharedSupport", true) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName)
{
    if (!bundle)
        return nullptr;
    std::string path = bundle->resourcePath(resourceName, resourceType, subDirName);
    return path.empty() ? nullptr : NSURL::createWithFileSystemPath(path, isFolder(path));
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle)
{
    return bundle ? bundle->infoDictionary() : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    return bundle && key ? bundle->infoDictionary()->objectForKey(key) : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    // The cast gives nullptr both for a missing identifier and for one that is not a string.
    return dynamic_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, "CFBundleIdentifier"_cf));
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName)
{
    // Without a bundle the choice is the same as in the fallback of copyLocalizedString().
    if (!bundle) {
        if (value && value->length() > 0)
            return NSRetain(value);
        return key ? NSRetain(key) : NSRetain(NSString::string());
    }
    return bundle->copyLocalizedString(key, value, tableName);
}

CFStringRef CFCopyLocalizedString(CFStringRef key, CFStringRef)
{
    // The key also serves as the default value, so an untranslated key comes back as it is; the
    // second parameter is ignored.
    return CFBundleCopyLocalizedString(CFBundleGetMainBundle(), key, key, nullptr);
}

namespace CFBundleDetail {

// The environment variable wins, then the installed folder if it exists, then the source tree's
// Resources folder, which is returned without a check.
std::string locateMainBundle()
{
    if (const char* given = std::getenv("PENDRELS_BUNDLE"); given && *given) {
        std::string path = given;
        // A relative path is made absolute now, so a later change of working directory does not
        // affect it. If getcwd() fails it stays relative.
        if (path[0] != '/') {
            char here[PATH_MAX];
            if (getcwd(here, sizeof here))
                path = concatenated({here, "/", path});
        }
        return withoutTrailingSlashes(path);
    }
    char executable[PATH_MAX];
    // readlink() writes no terminating null, so the string is built from the returned length. On
    // failure that is -1 and the source tree is used.
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length > 0) {
        // An executable at "/usr/bin/app" leads to "/usr/share/pendrels".
        const std::string installed =
            concatenated({parentOf(parentOf(std::string(executable, static_cast<size_t>(length)))), "/share/pendrels"});
        if (isFolder(installed))
            return installed;
    }
    return concatenated({sourceFolder(), "/Resources"});
}

std::vector<std::string> localizationSearchOrder()
{
    std::vector<std::string> order;
    std::string locale;
    // The first variable that is set and not empty decides, in the C library's order of
    // precedence.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            locale = value;
            break;
        }
    }
    // gettext ignores LANGUAGE under the C locale.
    std::string plain = locale.substr(0, locale.find('.'));
    if (!locale.empty() && plain != "C" && plain != "POSIX") {
        if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
            std::string list = languages;
            // "de:fr" is read at 0 and 3; the next start, 6, is past the size of 5 and ends the
            // loop. Empty pieces, as in "de::fr", are dropped by addLanguage().
            for (size_t start = 0; start <= list.size();) {
                size_t colon = list.find(':', start);
                if (colon == std::string::npos)
                    colon = list.size();
                addLanguage(order, list.substr(start, colon - start));
                start = colon + 1;
            }
        }
        // Comes after LANGUAGE, whose entries therefore rank higher: LANGUAGE=fr with LANG=de_DE
        // gives fr, de_DE, de-DE, de and then the defaults.
        addLanguage(order, locale);
    }
    // These are added under every locale, so the list is never empty; addUnique() skips names that
    // are already there.
    addUnique(order, "en");
    addUnique(order, "English");
    addUnique(order, "Base");
    return order;
}

}   // namespace CFBundleDetail
