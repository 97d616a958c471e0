/*
 * Wraps a CFBundle, which does the real lookup of resources, strings and Info.plist values, and
 * converts its results to Foundation objects. The wrapper keeps one retain on the CFBundle for its
 * whole life. Results made here, or received at +1, are autoreleased, while the info dictionary
 * and what is read from it are passed on as borrowed.
 */
#include "Platform/Foundation/NSBundle.h"

#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSBundle, NSObject)

namespace {

NSString* toString(const std::string& text)
{
    // The length is passed explicitly and counts UTF-8 bytes, not characters.
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

NSString* stringOrNil(const std::string& text)
{
    // An empty path from the resource lookup means no match, which callers expect as nil.
    return text.empty() ? nullptr : toString(text);
}

NSURL* fileURL(const std::string& path, bool isDirectory)
{
    return path.empty() ? nullptr : NSAutorelease(NSURL::createWithFileSystemPath(path, isDirectory));
}

}   // namespace

NSBundle::NSBundle(CFBundleRef bundle) : m_bundle(NSRetain(bundle)) {}

NSBundle::~NSBundle()
{
    NSRelease(m_bundle);
}

NSBundle* NSBundle::mainBundle()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // they all get the same wrapper.
    static NSBundle* main = [] {
        auto* bundle = new NSBundle(CFBundleGetMainBundle());
        bundle->makeImmortal();
        return bundle;
    }();
    return main;
}

NSBundle* NSBundle::bundleWithPath(const NSString* path)
{
    if (!path)
        return nullptr;
    // Both Create results are adopted, so they are released on every way out. The NSBundle takes
    // its own retain in the constructor, which keeps the CFBundle alive after the local reference
    // goes.
    auto url = CFRef<CFURLRef>::adopt(CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true));
    auto bundle = CFRef<CFBundleRef>::adopt(url ? CFBundleCreate(nullptr, url) : nullptr);
    return bundle ? NSAutorelease(new NSBundle(bundle.get())) : nullptr;
}

NSString* NSBundle::bundlePath() const
{
    return toString(m_bundle->folder());
}

NSString* NSBundle::resourcePath() const
{
    return bundlePath();
}

NSString* NSBundle::sharedSupportPath() const
{
    // Only joins the path: whether the folder exists is not checked, so a non-nil result does not
    // prove it is there.
    return toString(m_bundle->folder() + "/SharedSupport");
}

NSURL* NSBundle::bundleURL() const
{
    return fileURL(m_bundle->folder(), true);
}

NSURL* NSBundle::resourceURL() const
{
    return bundleURL();
}

NSString* NSBundle::pathForResource(const NSString* name, const NSString* type) const
{
    return pathForResource(name, type, nullptr);
}

NSString* NSBundle::pathForResource(const NSString* name, const NSString* type, const NSString* directory) const
{
    return stringOrNil(m_bundle->resourcePath(name, type, directory));
}

NSURL* NSBundle::URLForResource(const NSString* name, const NSString* extension) const
{
    return URLForResource(name, extension, nullptr);
}

NSURL* NSBundle::URLForResource(const NSString* name, const NSString* extension, const NSString* subdirectory) const
{
    // The Copy call returns a +1 reference; autoreleasing it here gives callers the same ownership
    // as the path methods.
    return NSAutorelease(const_cast<NSURL*>(CFBundleCopyResourceURL(m_bundle, name, extension, subdirectory)));
}

NSDictionary* NSBundle::infoDictionary() const
{
    return m_bundle->infoDictionary();
}

NSString* NSBundle::bundleIdentifier() const
{
    return const_cast<NSString*>(CFBundleGetIdentifier(m_bundle));
}

id NSBundle::objectForInfoDictionaryKey(const NSString* key) const
{
    return key ? m_bundle->infoDictionary()->objectForKey(key) : nullptr;
}

NSString* NSBundle::localizedStringForKey(const NSString* key, const NSString* value, const NSString* tableName) const
{
    return NSAutorelease(m_bundle->copyLocalizedString(key, value, tableName));
}

NSString* NSLocalizedString(const NSString* key, const NSString*)
{
    return NSBundle::mainBundle()->localizedStringForKey(key, NSString::string(), nullptr);
}
