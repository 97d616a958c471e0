// NSFileWrapper: a file or a folder of files held in memory: regular files
// with their bytes, directories with named children. Reading follows
// symbolic links; writing a directory makes the folder and writes each
// child in it.
#pragma once

#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

class NSError;

using NSFileWrapperReadingOptions = NSUInteger;
using NSFileWrapperWritingOptions = NSUInteger;
constexpr NSFileWrapperWritingOptions NSFileWrapperWritingAtomic = 1 << 0;

class NSFileWrapper : public NSObject {
    NS_DECLARE_CLASS(NSFileWrapper, NSObject)
public:
    // +1 or nil (with an error when `error` is not nil) when nothing
    // readable is at the URL. Folders are read whole, at most 16 levels deep.
    static NSFileWrapper* initWithURL(const NSURL* url, NSFileWrapperReadingOptions options, NSError** error);
    // Children keyed by file name; the wrappers are retained and take the
    // key as their preferred file name when they have none.
    static NSFileWrapper* initDirectoryWithFileWrappers(const NSDictionary* childrenByPreferredName);
    static NSFileWrapper* initRegularFileWithContents(const NSData* contents);

    BOOL isDirectory() const { return m_directory; }
    BOOL isRegularFile() const { return !m_directory; }
    // Not retained: the children by file name (nil for a regular file).
    NSDictionary* fileWrappers() const { return m_directory ? m_children : nullptr; }
    NSData* regularFileContents() const { return m_directory ? nullptr : m_contents; }   // not retained
    NSString* filename() const { return m_filename; }
    NSString* preferredFilename() const { return m_preferredFilename; }
    void setFilename(const NSString* name);
    void setPreferredFilename(const NSString* name);
    // Adds a child under its preferred name, made unique ("name 2.png") when
    // taken; answers the name used. nil for a regular file or a child without a name.
    NSString* addFileWrapper(NSFileWrapper* child);
    NSString* addRegularFileWithContents(const NSData* contents, const NSString* preferredFilename);

    // Writes the file or folder at the URL (a folder there is replaced); NO,
    // with an error when asked, on failure. `originalContentsURL` is ignored.
    BOOL writeToURL(const NSURL* url, NSFileWrapperWritingOptions options, const NSURL* originalContentsURL,
                    NSError** error) const;

protected:
    ~NSFileWrapper() override;

private:
    NSFileWrapper() = default;

    bool m_directory = false;
    NSMutableDictionary* m_children = nullptr;   // owned
    NSData* m_contents = nullptr;   // retained
    NSString* m_filename = nullptr;
    NSString* m_preferredFilename = nullptr;
};
