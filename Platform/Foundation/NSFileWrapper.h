// NSFileWrapper: a file or a folder of files held in memory: regular files
// with their bytes, symbolic links with their destination, directories with
// named children, each with its permission bits. The URL read is followed
// when it is a link; links inside a folder are read as links, so reading
// never leaves the folder. Entries that are neither files, folders nor links
// (sockets, pipes, devices) are left out. Writing a directory makes the
// folder and writes each child in it; the bits read are given back.
#pragma once

#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

class NSError;

using NSFileWrapperReadingOptions = NSUInteger;
using NSFileWrapperWritingOptions = NSUInteger;
// Everything is read at once in any case; with this option an entry of a
// folder that cannot be read fails the whole read, as on the platform
// (without it, such an entry is left out).
constexpr NSFileWrapperReadingOptions NSFileWrapperReadingImmediate = 1 << 0;
constexpr NSFileWrapperReadingOptions NSFileWrapperReadingWithoutMapping = 1 << 1;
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
    // The destination as the link holds it (a relative one stays relative).
    // Knowingly different: a path, not the platform's URL, so that a
    // relative destination is kept as it is.
    static NSFileWrapper* initSymbolicLinkWithDestination(const NSString* destination);

    BOOL isDirectory() const { return m_kind == Kind::Directory; }
    BOOL isRegularFile() const { return m_kind == Kind::RegularFile; }
    BOOL isSymbolicLink() const { return m_kind == Kind::SymbolicLink; }
    // Not retained: the children by file name (nil for a regular file or a link).
    NSDictionary* fileWrappers() const { return isDirectory() ? m_children : nullptr; }
    NSData* regularFileContents() const { return isRegularFile() ? m_contents : nullptr; }   // not retained
    NSString* symbolicLinkDestination() const { return m_linkDestination; }   // not retained; nil for others
    // NSFilePosixPermissions of what was read (not retained; empty for a
    // wrapper made in memory, which is written with the default modes).
    NSDictionary* fileAttributes() const { return m_attributes; }
    void setFileAttributes(const NSDictionary* attributes);
    NSString* filename() const { return m_filename; }
    NSString* preferredFilename() const { return m_preferredFilename; }
    void setFilename(const NSString* name);
    void setPreferredFilename(const NSString* name);
    // Adds a child under its preferred name, made unique ("name 2.png") when
    // taken; answers the name used. nil for a regular file or a child without a name.
    NSString* addFileWrapper(NSFileWrapper* child);
    NSString* addRegularFileWithContents(const NSData* contents, const NSString* preferredFilename);
    // Removes the child (looked up by identity); nothing for another wrapper.
    void removeFileWrapper(NSFileWrapper* child);

    // Writes the file or folder at the URL (a folder there gets the children
    // written into it, and keeps what the wrapper does not name); NO, with an
    // error when asked, on failure. `originalContentsURL` is ignored.
    BOOL writeToURL(const NSURL* url, NSFileWrapperWritingOptions options, const NSURL* originalContentsURL,
                    NSError** error) const;

protected:
    ~NSFileWrapper() override;

private:
    NSFileWrapper() = default;

    enum class Kind { RegularFile, Directory, SymbolicLink };
    Kind m_kind = Kind::RegularFile;
    NSMutableDictionary* m_children = nullptr;   // owned
    NSData* m_contents = nullptr;   // retained
    NSString* m_linkDestination = nullptr;
    NSDictionary* m_attributes = nullptr;   // retained
    NSString* m_filename = nullptr;
    NSString* m_preferredFilename = nullptr;
};
