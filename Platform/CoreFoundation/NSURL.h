// NSURL / CFURL: an absolute or relative URL kept as its escaped text.
//
// The text is parsed once into scheme, authority, path, query and fragment
// (RFC 3986 generic syntax). File URLs are written as the platform writes
// them: "file:///path" without "localhost", every byte of the UTF-8 path that
// is not allowed in a path segment percent-escaped ("/tmp/a b#?" becomes
// "file:///tmp/a%20b%23%3F"), a trailing slash for a folder. The CF functions
// are in CFURL.h. There are no base URLs: relative file paths are made
// absolute against the current folder when the URL is made.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <string>
#include <string_view>

class NSArray;
class NSCFError;
class NSData;
using CFErrorRef = NSCFError*;

// Bookmark creation and resolution options (both are accepted and ignored:
// there is no sandbox to grant access in).
constexpr NSUInteger NSURLBookmarkCreationWithSecurityScope = 0x800;
constexpr NSUInteger NSURLBookmarkResolutionWithSecurityScope = 0x400;

class NSURL : public NSObject {
    NS_DECLARE_CLASS(NSURL, NSObject)
public:
    // Convenience factories: autoreleased.
    // nil for nil, the empty string, or text that is no valid URL (characters
    // outside the URL set such as spaces or non-ASCII, a bad "%" escape, a
    // second "#").
    static NSURL* URLWithString(const NSString* string);
    // A file URL of the path (relative paths against the current folder); a
    // folder gets a trailing slash, told by looking at the file system. nil
    // for nil or the empty path.
    static NSURL* fileURLWithPath(const NSString* path);
    static NSURL* fileURLWithPath(const NSString* path, BOOL isDirectory);

    // +1 forms behind the factories and the CF functions; nullptr on failure.
    static NSURL* createWithString(std::string_view text);
    // `path` is a file-system representation (UTF-8 bytes, any byte allowed).
    static NSURL* createWithFileSystemPath(std::string_view path, bool isDirectory);

    NSString* absoluteString() const;   // borrowed: the URL's own text
    NSString* scheme() const;   // autoreleased; nil without a scheme
    NSString* host() const;   // autoreleased, unescaped; nil when there is none or it is empty
    // Unescaped path without its trailing slash ("/" stays); the empty string
    // for a URL without path; nil when the escapes are not valid UTF-8.
    NSString* path() const;
    NSString* lastPathComponent() const;   // autoreleased, unescaped; "/" for the root
    NSString* pathExtension() const;   // autoreleased, unescaped; empty when none
    BOOL isFileURL() const;   // the scheme is "file"
    BOOL hasDirectoryPath() const;   // the path ends with "/"

    // Derived URLs: autoreleased. The component is escaped as a path (a "/"
    // in it separates folders). On a file URL the one-argument form looks at
    // the file system to tell whether the result is a folder.
    NSURL* URLByAppendingPathComponent(const NSString* component) const;
    NSURL* URLByAppendingPathComponent(const NSString* component, BOOL isDirectory) const;
    // Always ends with "/"; the root gives "/../", as the platform does.
    NSURL* URLByDeletingLastPathComponent() const;
    // nil for an empty or invalid extension or a URL without last component.
    NSURL* URLByAppendingPathExtension(const NSString* extension) const;
    NSURL* URLByDeletingPathExtension() const;

    // +1 forms of the accessors above, for the CF functions (no pool needed).
    NSString* copyScheme() const;
    NSString* copyHost() const;
    NSString* copyPath() const;
    NSString* copyLastPathComponent() const;
    NSString* copyPathExtension() const;

    // Raw parts for CFURL.cpp: escaped text as stored.
    const std::string& text() const { return m_text; }
    bool hasScheme() const { return m_scheme.present; }
    std::string_view escapedPath() const { return part(m_path); }
    // The unescaped path bytes without trailing slash; false on a bad escape.
    bool fileSystemPath(std::string& out) const;

    // +1 derived forms (nullptr on failure), shared with CFURL.cpp.
    NSURL* createByAppendingPathComponent(const NSString* component, bool isDirectory) const;
    NSURL* createByDeletingLastPathComponent() const;
    NSURL* createByAppendingPathExtension(const NSString* extension) const;
    NSURL* createByDeletingPathExtension() const;

    // --- File identity and bookmarks (NSURLBookmarks.cpp) ---

    // "file:///.file/id=<device>.<inode>" of the item a file URL names (links
    // followed), autoreleased: two are equal exactly when they name one file.
    // nil when the URL is no file URL or nothing stands at its path.
    NSURL* fileReferenceURL() const;
    // Our own bookmark data, autoreleased: an XML property list with the format
    // version, the item's absolute path and its device and inode. nil, with a
    // +1 error at *error (may be nullptr), when the URL is no file URL or
    // nothing stands at its path. Options, keys and relativeTo are ignored.
    NSData* bookmarkDataWithOptions(NSUInteger options, const NSArray* keys, const NSURL* relativeTo,
                                    CFErrorRef* error) const;
    // The file URL of the bookmarked path, autoreleased, when something stands
    // there; *isStale (may be nullptr) is set when that is not the bookmarked
    // file (another device or inode). nil, with *isStale set and a +1 error,
    // when nothing stands there; nil, not stale, for data that is no bookmark
    // of a version we read. Options and relativeTo are ignored.
    static NSURL* URLByResolvingBookmarkData(const NSData* data, NSUInteger options, const NSURL* relativeTo,
                                             BOOL* isStale, CFErrorRef* error);
    // No sandbox: access needs no grant. Start answers YES; a start and its
    // stop change nothing.
    BOOL startAccessingSecurityScopedResource() const;
    void stopAccessingSecurityScopedResource() const;

    BOOL isEqual(const NSObject* other) const override;   // same absolute string
    NSUInteger hash() const override;
    NSString* copyDescription() const override;   // the absolute string
    CFTypeID cfTypeID() const override;

protected:
    ~NSURL() override;

private:
    struct Span {
        size_t start = 0;
        size_t length = 0;
        bool present = false;
    };

    explicit NSURL(std::string text);
    bool parse();
    std::string_view part(const Span& span) const { return std::string_view(m_text).substr(span.start, span.length); }
    // The last path segment (escaped) without a trailing slash; its start in m_text.
    std::string_view lastSegment(size_t* start) const;
    // The URL with the path replaced.
    NSURL* createWithPath(std::string_view newPath) const;

    std::string m_text;
    NSString* m_string = nullptr;   // m_text as a string, owned
    Span m_scheme;
    Span m_authority;
    Span m_path;
    Span m_query;
    Span m_fragment;
};

namespace NSURLEscaping {

// Percent-escapes every byte that may not stand in a URL path ("/" kept
// unless `escapeSlash`), with upper-case hex digits.
std::string escapePath(std::string_view bytes, bool escapeSlash = false);
// Replaces every %XX; false on a "%" not followed by two hex digits.
bool unescape(std::string_view text, std::string& out);

}   // namespace NSURLEscaping
