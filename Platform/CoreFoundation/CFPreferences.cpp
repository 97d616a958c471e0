/*
 * Keeps each preference domain in memory as a dictionary and writes it to its own property-list
 * file. The public functions turn an application id into a file path, and that path is the key
 * under which the single Store holds the domain. A set changes the merged values and also records
 * the change as pending; a synchronize, the timer or the quitting application then rereads the
 * file if it changed, lays the pending changes over it and writes the result. One mutex guards all
 * domains, and the timer is handled on the main thread.
 */
#include "Platform/CoreFoundation/CFPreferences.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

const CFStringRef kCFPreferencesAnyApplication = "kCFPreferencesAnyApplication"_cf;
const CFStringRef kCFPreferencesCurrentApplication = "kCFPreferencesCurrentApplication"_cf;
// The host and user constants do not affect which file is used: the functions below leave those
// parameters unnamed.
const CFStringRef kCFPreferencesAnyHost = "kCFPreferencesAnyHost"_cf;
const CFStringRef kCFPreferencesCurrentHost = "kCFPreferencesCurrentHost"_cf;
const CFStringRef kCFPreferencesAnyUser = "kCFPreferencesAnyUser"_cf;
const CFStringRef kCFPreferencesCurrentUser = "kCFPreferencesCurrentUser"_cf;

namespace {

constexpr const char* kDefaultApplicationID = "org.pendrels.Pendrels";
constexpr const char* kGlobalDomain = ".GlobalPreferences";
constexpr CFTimeInterval kWriteDelay = 0.5;

NSString* toString(const std::string& text)
{
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// What identifies one version of a file: a write by rename makes a new inode.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const
    {
        // Two missing files compare equal because the other fields keep their defaults, so a
        // domain without a file is not reread at each synchronize.
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
            modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat info {};
    // Any failure of stat, not just a missing file, counts as the file not existing.
    if (stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

bool makeFolders(const std::string& folder)
{
    // Starts at 1 to skip the leading slash: "/a/b" tries "/a", then "/b" under it as the whole
    // string, when find answers npos. A folder that is already there is the normal case, hence the
    // EEXIST test.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string prefix = folder.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Both dictionaries are made on first use and live as long as the process, since a domain is not
// removed from the map.
struct Domain {
    std::string path;
    bool loaded = false;
    FileStamp stamp;   // of the file as last read or written
    NSMutableDictionary* values = nullptr;   // the file's values with the unsaved changes applied
    NSMutableDictionary* pending = nullptr;   // unsaved changes: key -> value, or kCFNull for a removal
};

class Store {
public:
    static Store& shared()
    {
        static Store* store = new Store;   // never destroyed: the quit hook may run late
        return *store;
    }

    CFPropertyListRef copyValue(CFStringRef key, const std::string& path)
    {
        std::lock_guard guard(m_lock);
        Domain& domain = loaded(path);
        // Retained while the lock is held, as a set on another thread could otherwise release the
        // value first. The file is not checked here, so what another process wrote shows up only
        // after a reread.
        return NSRetain(domain.values->objectForKey(key));
    }

    void setValue(CFStringRef key, CFPropertyListRef value, const std::string& path)
    {
        NSObject* stored = nullptr;
        if (value) {
            // A copy, so a caller's later change to a mutable value does not reach the store.
            stored = const_cast<NSObject*>(CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable));
            if (!stored) {
                std::printf("Warning: the preference %s is not a property-list value; it was not stored.\n",
                            key->UTF8String());
                std::fflush(stdout);
                return;
            }
        }
        {
            std::lock_guard guard(m_lock);
            Domain& domain = loaded(path);
            if (stored)
                domain.values->setObject(stored, key);
            else
                domain.values->removeObjectForKey(key);
            // A removal needs its own record: with no entry here, a reread would bring the key
            // back from the file. Property lists have no null, so the marker cannot be confused
            // with a stored value.
            domain.pending->setObject(stored ? stored : static_cast<const NSObject*>(kCFNull), key);
        }
        NSRelease(stored);
        // Must follow the end of the block above, because scheduleWrite takes the same
        // non-recursive mutex.
        scheduleWrite();
    }

    bool synchronize(const std::string& path)
    {
        std::lock_guard guard(m_lock);
        return synchronize(loaded(path));
    }

    NSArray* copyKeys(const std::string& path)
    {
        std::lock_guard guard(m_lock);
        Domain& domain = loaded(path);
        if (domain.values->count() == 0)
            return nullptr;
        NSAutoreleaseScope pool;
        // The retain happens before the pool closes, so the array outlives it.
        return NSRetain(domain.values->allKeys());
    }

    void writePending()
    {
        std::lock_guard guard(m_lock);
        // Cleared under the lock before writing, so a set that comes afterwards arms the timer
        // again. A domain whose write fails keeps its pending changes for a later attempt.
        m_writeScheduled = false;
        for (auto& [path, domain] : m_domains) {
            if (domain.pending->count() > 0)
                synchronize(domain);
        }
    }

private:
    // Call with m_lock held. The reference stays valid while other domains are added, because
    // std::map does not move its elements.
    Domain& loaded(const std::string& path)
    {
        Domain& domain = m_domains[path];
        if (!domain.loaded) {
            domain.path = path;
            domain.values = new NSMutableDictionary;
            domain.pending = new NSMutableDictionary;
            read(domain);
            domain.loaded = true;
        }
        return domain;
    }

    // The file's values, then the unsaved changes over them.
    void read(Domain& domain)
    {
        NSAutoreleaseScope pool;
        domain.values->removeAllObjects();
        // Stamped before reading: if the file is replaced in between, the stamp no longer matches
        // and the next synchronize reads it again.
        domain.stamp = stampOf(domain.path);
        if (domain.stamp.exists) {
            id plist = NSPropertyListReadFromFile(toString(domain.path), kCFPropertyListImmutable);
            // The cast also fails for nil, so an unreadable file and a list whose root is not a
            // dictionary take the same path.
            if (auto* dictionary = dynamic_cast<NSDictionary*>(plist)) {
                domain.values->addEntriesFromDictionary(dictionary);
            } else {
                std::string aside = domain.path + ".corrupt";
                if (std::rename(domain.path.c_str(), aside.c_str()) == 0)
                    std::printf("Warning: the preferences file %s could not be read; it was moved to %s.\n",
                                domain.path.c_str(), aside.c_str());
                else
                    std::printf("Warning: the preferences file %s could not be read nor moved aside (%s).\n",
                                domain.path.c_str(), std::strerror(errno));
                std::fflush(stdout);
                // The file has normally gone from this path by now; without a new stamp the next
                // synchronize would see a change and reread.
                domain.stamp = stampOf(domain.path);
            }
        }
        // With a=1 and b=2 in the file and pending a=3 and b=kCFNull, the values end up as a=3
        // alone.
        for (id key : *domain.pending) {
            id change = domain.pending->objectForKey(key);
            if (change == kCFNull)
                domain.values->removeObjectForKey(key);
            else
                domain.values->setObject(change, key);
        }
    }

    // Call with m_lock held; the public overload and writePending take it.
    bool synchronize(Domain& domain)
    {
        // The write below replaces the whole file, so keys added by another process must be merged
        // in first or they would be lost.
        if (!(stampOf(domain.path) == domain.stamp))
            read(domain);
        if (domain.pending->count() == 0)
            return true;
        NSAutoreleaseScope pool;
        std::string folder = domain.path.substr(0, domain.path.rfind('/'));
        // Returning here leaves the pending changes in place, so the next synchronize tries them
        // again.
        if (!makeFolders(folder) || !NSPropertyListWriteToFile(domain.values, toString(domain.path), YES))
            return false;
        domain.pending->removeAllObjects();
        // Our own write changes the file too; the new stamp keeps it from being taken for someone
        // else's.
        domain.stamp = stampOf(domain.path);
        return true;
    }

    // Called without the lock held.
    void scheduleWrite()
    {
        if (!QCoreApplication::instance())
            return;   // no main loop: only synchronize writes
        if (!CFRunLoopIsMainThread()) {
            // Runs this function again on the main thread, the one place where m_timer may be
            // touched.
            CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] { scheduleWrite(); });
            return;
        }
        {
            std::lock_guard guard(m_lock);
            // The first change of a batch sets the deadline and later ones do not push it back:
            // sets at 0, 0.2 and 0.4 seconds are all due at 0.5.
            if (m_writeScheduled)
                return;
            m_writeScheduled = true;
        }
        if (!m_timer) {
            // One timer for the life of the process, re-armed for each batch of changes.
            m_timer = new CFRunLoopTimer(
                CFRunLoopTimer::kNever, 0, [this](CFRunLoopTimerRef) { writePending(); }, false);
            CFRunLoopAddTimer(CFRunLoopGetMain(), m_timer, kCFRunLoopDefaultMode);
            // Connected in the branch that creates the timer, so the quit hook is installed once.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] { writePending(); });
        }
        m_timer->setNextFireDate(CFAbsoluteTimeGetCurrent() + kWriteDelay);
    }

    std::mutex m_lock;
    std::map<std::string, Domain> m_domains;
    bool m_writeScheduled = false;
    CFRunLoopTimerRef m_timer = nullptr;   // main thread only
};

std::mutex g_identifierLock;
NSString* g_currentApplicationID = nullptr;   // set by CFPreferencesSetCurrentApplicationID

std::string currentApplicationID()
{
    {
        std::lock_guard guard(g_identifierLock);
        // The text is copied into the returned string under the lock, before another thread can
        // release the identifier.
        if (g_currentApplicationID)
            return g_currentApplicationID->UTF8String();
    }
    CFStringRef identifier = CFBundleGetIdentifier(CFBundleGetMainBundle());
    return identifier && identifier->length() > 0 ? identifier->UTF8String() : kDefaultApplicationID;
}

std::string domainName(CFStringRef applicationID)
{
    // Compared by content, so an equal string built by the caller selects the same domain; nil
    // means the current application.
    if (!applicationID || applicationID->isEqualToString(kCFPreferencesCurrentApplication))
        return currentApplicationID();
    if (applicationID->isEqualToString(kCFPreferencesAnyApplication))
        return kGlobalDomain;
    return applicationID->UTF8String();
}

}   // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    if (!key)
        return nullptr;
    CFPropertyListRef value = Store::shared().copyValue(key, CFPreferencesDetail::domainFilePath(applicationID));
    // When the domain is itself the global one, a second lookup would only repeat the first.
    if (!value && domainName(applicationID) != kGlobalDomain)
        value = Store::shared().copyValue(key, CFPreferencesDetail::domainFilePath(kCFPreferencesAnyApplication));
    return value;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    if (key)
        Store::shared().setValue(key, value, CFPreferencesDetail::domainFilePath(applicationID));
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID)
{
    return Store::shared().synchronize(CFPreferencesDetail::domainFilePath(applicationID));
}

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID, CFStringRef, CFStringRef)
{
    return key ? Store::shared().copyValue(key, CFPreferencesDetail::domainFilePath(applicationID)) : nullptr;
}

void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID, CFStringRef,
                           CFStringRef)
{
    // Setting has no fallback domain, so the application form already acts on exactly one.
    CFPreferencesSetAppValue(key, value, applicationID);
}

Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef, CFStringRef)
{
    return CFPreferencesAppSynchronize(applicationID);
}

CFArrayRef CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef, CFStringRef)
{
    return Store::shared().copyKeys(CFPreferencesDetail::domainFilePath(applicationID));
}

void CFPreferencesSetCurrentApplicationID(CFStringRef identifier)
{
    // A private copy, so later changes to a mutable identifier have no effect. Domains already
    // loaded stay in the store under their old paths, and their pending changes are still written
    // there.
    NSString* copy = identifier ? identifier->copy() : nullptr;
    std::lock_guard guard(g_identifierLock);
    NSRelease(g_currentApplicationID);
    g_currentApplicationID = copy;
}

namespace CFPreferencesDetail {

std::string domainFilePath(CFStringRef applicationID)
{
    std::string folder;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, and HOME is used
    // instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "") + "/.config";
    }
    std::string name = domainName(applicationID);
    for (char& c : name) {
        // For example, "../x" becomes ".._x.plist" within the Pendrels folder.
        if (c == '/')
            c = '_';   // a domain never reaches outside the folder
    }
    return folder + "/Pendrels/" + name + ".plist";
}

void writePendingChanges()
{
    Store::shared().writePending();
}

}   // namespace CFPreferencesDetail
