#include "Platform/Foundation/NSFileWrapper.h"

#include "Platform/Foundation/NSError.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

NS_DEFINE_CLASS(NSFileWrapper, NSObject)

namespace {

constexpr int kMaxFolderDepth = 16;

void setError(NSError** error, int code)
{
    if (error)
        *error = NSError::errorWithDomain(NSPOSIXErrorDomain, code, nullptr);
}

NSFileWrapper* readItem(const std::string& path, int depth, int* failure)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        *failure = errno;
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        if (depth >= kMaxFolderDepth) {
            *failure = ELOOP;
            return nullptr;
        }
        DIR* folder = opendir(path.c_str());
        if (!folder) {
            *failure = errno;
            return nullptr;
        }
        NSMutableDictionary* children = NSMutableDictionary::dictionary();
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            int ignored = 0;
            if (NSFileWrapper* child = readItem(path + "/" + name, depth + 1, &ignored)) {
                children->setObject(child, NSString::stringWithUTF8String(name.c_str()));
                child->release();
            }
        }
        closedir(folder);
        return NSFileWrapper::initDirectoryWithFileWrappers(children);
    }
    NSData* contents = NSData::dataWithContentsOfFile(NSString::stringWithUTF8String(path.c_str()));
    if (!contents) {
        *failure = errno ? errno : EIO;
        return nullptr;
    }
    return NSFileWrapper::initRegularFileWithContents(contents);
}

bool writeItem(const NSFileWrapper* wrapper, const std::string& path)
{
    if (wrapper->isRegularFile())
        return wrapper->regularFileContents()->writeToFile(NSString::stringWithUTF8String(path.c_str()), YES);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && unlink(path.c_str()) != 0)
        return false;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    for (id key : *wrapper->fileWrappers()) {
        auto* name = dynamic_cast<NSString*>(key);
        auto* child = dynamic_cast<NSFileWrapper*>(wrapper->fileWrappers()->objectForKey(key));
        // A name that is a path of its own would leave the folder.
        if (!name || !child || name->length() == 0 || name->qString().contains(u'/') || name->isEqualToString("."_ns) ||
            name->isEqualToString(".."_ns))
            continue;
        if (!writeItem(child, path + "/" + name->UTF8String()))
            return false;
    }
    return true;
}

}   // namespace

NSFileWrapper::~NSFileWrapper()
{
    NSRelease(m_children);
    NSRelease(m_contents);
    NSRelease(m_filename);
    NSRelease(m_preferredFilename);
}

NSFileWrapper* NSFileWrapper::initWithURL(const NSURL* url, NSFileWrapperReadingOptions, NSError** error)
{
    if (!url || !url->isFileURL()) {
        setError(error, EINVAL);
        return nullptr;
    }
    NSString* path = url->path();
    int failure = 0;
    NSFileWrapper* wrapper = readItem(path->UTF8String(), 0, &failure);
    if (!wrapper) {
        setError(error, failure);
        return nullptr;
    }
    wrapper->setFilename(path->lastPathComponent());
    wrapper->setPreferredFilename(path->lastPathComponent());
    return wrapper;
}

NSFileWrapper* NSFileWrapper::initDirectoryWithFileWrappers(const NSDictionary* childrenByPreferredName)
{
    auto* wrapper = new NSFileWrapper;
    wrapper->m_directory = true;
    wrapper->m_children = new NSMutableDictionary;
    if (childrenByPreferredName) {
        for (id key : *childrenByPreferredName) {
            auto* name = dynamic_cast<NSString*>(key);
            auto* child = dynamic_cast<NSFileWrapper*>(childrenByPreferredName->objectForKey(key));
            if (!name || !child)
                continue;
            if (!child->preferredFilename())
                child->setPreferredFilename(name);
            if (!child->filename())
                child->setFilename(name);
            wrapper->m_children->setObject(child, name);
        }
    }
    return wrapper;
}

NSFileWrapper* NSFileWrapper::initRegularFileWithContents(const NSData* contents)
{
    auto* wrapper = new NSFileWrapper;
    wrapper->m_contents = contents ? contents->copy() : new NSData;
    return wrapper;
}

void NSFileWrapper::setFilename(const NSString* name)
{
    NSString* copy = name ? name->copy() : nullptr;
    NSRelease(m_filename);
    m_filename = copy;
}

void NSFileWrapper::setPreferredFilename(const NSString* name)
{
    NSString* copy = name ? name->copy() : nullptr;
    NSRelease(m_preferredFilename);
    m_preferredFilename = copy;
}

NSString* NSFileWrapper::addFileWrapper(NSFileWrapper* child)
{
    if (!m_directory || !child || !child->preferredFilename() || child->preferredFilename()->length() == 0)
        return nullptr;
    NSString* base = child->preferredFilename();
    NSString* name = base;
    for (int n = 2; m_children->objectForKey(name); ++n) {
        NSString* extension = base->pathExtension();
        NSString* stem = base->stringByDeletingPathExtension();
        name = extension->length() ? NSString::stringWithFormat("%@ %d.%@", stem, n, extension)
                                   : NSString::stringWithFormat("%@ %d", stem, n);
    }
    child->setFilename(name);
    m_children->setObject(child, name);
    return name;
}

NSString* NSFileWrapper::addRegularFileWithContents(const NSData* contents, const NSString* preferredFilename)
{
    NSFileWrapper* child = initRegularFileWithContents(contents);
    child->setPreferredFilename(preferredFilename);
    NSString* name = addFileWrapper(child);
    child->release();
    return name;
}

BOOL NSFileWrapper::writeToURL(const NSURL* url, NSFileWrapperWritingOptions, const NSURL*, NSError** error) const
{
    if (!url || !url->isFileURL()) {
        setError(error, EINVAL);
        return NO;
    }
    errno = 0;
    if (!writeItem(this, url->path()->UTF8String())) {
        setError(error, errno ? errno : EIO);
        return NO;
    }
    return YES;
}
