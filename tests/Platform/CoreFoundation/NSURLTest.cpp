/*
 * Exercises one URL object through two interfaces: the NSURL methods and the CFURL C functions,
 * which accept each other's pointers here. Most tests loop over a table, build a URL from the
 * row's input and compare the derived text with literals in the same row, so a new case is usually
 * just a new row. CF functions with Create or Copy in their name return references the test owns,
 * so these go to adoptStr, CFRef::adopt or CFRelease, while objects from NSURL methods are used
 * without a release. The tests that depend on what is on disk first create it in a temporary
 * folder.
 */
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"

#include "TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NSString* ns(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

// A null string becomes "(nil)", so a missing result can be compared as text and shows up in a
// failure message instead of crashing the run. Expected values that may be null are mapped to the
// same word at the comparison.
std::string str(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

// Takes over the caller's reference, so pass only strings from Create or Copy functions. The text
// is copied out before the release because the characters may go away with the string. Null skips
// the release, since CFRelease does not accept it.
std::string adoptStr(CFStringRef string)
{
    std::string text = str(string);
    if (string)
        CFRelease(string);
    return text;
}

// The first two fields are the input for fileURLWithPath, the others are the results expected from
// it.
struct FileCase {
    const char* path;
    bool isDirectory;
    // Also settles the expected hasDirectoryPath: a trailing slash here means a folder.
    const char* absolute;
    // Unescaped and without the trailing slash, except for the root, which stays "/".
    const char* expectedPath;
    const char* last;
    const char* extension;
};

// A '%', '#' or '?' in a file name has to be escaped, or it would read back as an escape, a
// fragment or a query: "/tmp/100%.txt" gives "100%25.txt". Non-ASCII text is escaped byte by byte
// in UTF-8, so \xC3\xA9 becomes %C3%A9. A slash at the end of the input makes a folder even when
// isDirectory is false, and the leading dot of ".hidden" does not start an extension.
const FileCase kFileCases[] = {
    {"/tmp/plain", false, "file:///tmp/plain", "/tmp/plain", "plain", ""},
    {"/tmp/a b", false, "file:///tmp/a%20b", "/tmp/a b", "a b", ""},
    {"/tmp/100%.txt", false, "file:///tmp/100%25.txt", "/tmp/100%.txt", "100%.txt", "txt"},
    {"/tmp/#hash?q=1", false, "file:///tmp/%23hash%3Fq=1", "/tmp/#hash?q=1", "#hash?q=1", ""},
    {"/tmp/\xC3\xA9t\xC3\xA9/\xC3\x9F.plist", false, "file:///tmp/%C3%A9t%C3%A9/%C3%9F.plist",
     "/tmp/\xC3\xA9t\xC3\xA9/\xC3\x9F.plist", "\xC3\x9F.plist", "plist"},
    {"/tmp/a;b=c&d+e,f(g)~!$'*@:", false,
     "file:///tmp/a;b=c&d+e,f(g)~!$'*@:", "/tmp/a;b=c&d+e,f(g)~!$'*@:", "a;b=c&d+e,f(g)~!$'*@:", ""},
    {"/tmp/[x]\"<y>\\{z}|^`", false, "file:///tmp/%5Bx%5D%22%3Cy%3E%5C%7Bz%7D%7C%5E%60", "/tmp/[x]\"<y>\\{z}|^`",
     "[x]\"<y>\\{z}|^`", ""},
    {"/tmp/folder", true, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
    {"/tmp/folder/", false, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
    {"/tmp/folder/", true, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
    {"/tmp/My App.app", true, "file:///tmp/My%20App.app/", "/tmp/My App.app", "My App.app", "app"},
    {"/", true, "file:///", "/", "/", ""},
    {"/tmp/.hidden", false, "file:///tmp/.hidden", "/tmp/.hidden", ".hidden", ""},
    {"/tmp/archive.tar.gz", false, "file:///tmp/archive.tar.gz", "/tmp/archive.tar.gz", "archive.tar.gz", "gz"},
    {"/tmp/tab\there", false, "file:///tmp/tab%09here", "/tmp/tab\there", "tab\there", ""},
};

TEST(NSURLTest, FileURLsEscapeAndUnescapePaths)
{
    for (const auto& c : kFileCases) {
        // Adds the row's input to failure messages, which would otherwise show only the line
        // inside the loop.
        SCOPED_TRACE(c.path);
        NSURL* url = NSURL::fileURLWithPath(ns(c.path), c.isDirectory);
        // An ASSERT leaves the whole test, so later rows do not run. It is used where going on
        // would dereference null.
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(str(url->absoluteString()), c.absolute);
        EXPECT_EQ(str(url->description()), c.absolute);
        EXPECT_EQ(str(url->path()), c.expectedPath);
        EXPECT_EQ(str(url->lastPathComponent()), c.last);
        EXPECT_EQ(str(url->pathExtension()), c.extension);
        EXPECT_TRUE(url->isFileURL());
        EXPECT_EQ(str(url->scheme()), "file");
        EXPECT_EQ(url->host(), nullptr);
        // Compared with the slash and not with isDirectory, because the row "/tmp/folder/" with
        // false still has to report a folder.
        EXPECT_EQ(url->hasDirectoryPath(), std::string(c.absolute).back() == '/');

        // The text reads back to the same path, through both layers.
        NSURL* again = NSURL::URLWithString(url->absoluteString());
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isEqual(url));
        EXPECT_EQ(again->hash(), url->hash());
        EXPECT_EQ(str(again->path()), c.expectedPath);
        EXPECT_EQ(adoptStr(CFURLCopyFileSystemPath(again, kCFURLPOSIXPathStyle)), c.expectedPath);

        UInt8 buffer[256];
        // The buffer must hold the longest path in the table plus its terminator, which the string
        // comparison below depends on.
        ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
        EXPECT_STREQ(reinterpret_cast<const char*>(buffer), c.expectedPath);
        // The length counts bytes, not characters. expectedPath has lost the trailing slash, so
        // for a folder such as "/tmp/folder" only the last argument can bring back the "/" that
        // the comparison with absolute needs.
        auto fromBytes = CFRef<CFURLRef>::adopt(CFURLCreateFromFileSystemRepresentation(
            nullptr, buffer, static_cast<CFIndex>(std::strlen(c.expectedPath)), url->hasDirectoryPath()));
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(str(CFURLGetString(fromBytes)), c.absolute);

        // The two layers differ for a name without an extension: pathExtension gives an empty
        // string, while the CF call gives null. The null branch therefore has nothing to release.
        CFStringRef extension = CFURLCopyPathExtension(url);
        if (*c.extension)
            EXPECT_EQ(adoptStr(extension), c.extension);
        else
            EXPECT_EQ(extension, nullptr);
    }
}

TEST(NSURLTest, CFFileSystemPathMatchesNSForm)
{
    auto url =
        CFRef<CFURLRef>::adopt(CFURLCreateWithFileSystemPath(nullptr, ns("/tmp/a b/c"), kCFURLPOSIXPathStyle, true));
    ASSERT_TRUE(url);
    EXPECT_EQ(str(CFURLGetString(url)), "file:///tmp/a%20b/c/");
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    EXPECT_EQ(adoptStr(CFURLCopyPath(url)), "/tmp/a%20b/c/");   // escaped, trailing slash kept
    EXPECT_EQ(adoptStr(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "/tmp/a b/c");
    EXPECT_EQ(adoptStr(CFURLCopyLastPathComponent(url)), "c");
    EXPECT_EQ(adoptStr(CFURLCopyScheme(url)), "file");
    EXPECT_EQ(CFURLCopyHostName(url), nullptr);
    EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());

    // The HFS path style is refused with null, not converted.
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, ns("/tmp"), kCFURLHFSPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, ns(""), kCFURLPOSIXPathStyle, false), nullptr);
    EXPECT_EQ(NSURL::fileURLWithPath(ns("")), nullptr);
    EXPECT_EQ(NSURL::fileURLWithPath(nullptr), nullptr);

    UInt8 small[5];
    // "/tmp/a b/c" takes 10 bytes plus the terminator, so 5 bytes cannot hold it. The call has to
    // report failure instead of success with a cut-off path.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, small, sizeof small));
}

TEST(NSURLTest, FileURLWithPathAsksTheFileSystem)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("url");
    // The temporary stream is destroyed at the end of this statement, which closes the file. It
    // therefore exists before the one-argument fileURLWithPath looks at the disk.
    std::ofstream(folder + "/file.txt") << "x";
    NSURL* folderURL = NSURL::fileURLWithPath(ns(folder.c_str()));
    NSURL* fileURL = NSURL::fileURLWithPath(ns((folder + "/file.txt").c_str()));
    EXPECT_TRUE(folderURL->hasDirectoryPath());
    EXPECT_FALSE(fileURL->hasDirectoryPath());
    // Holds only while makeTemporaryFolder returns a path without a trailing slash. The expected
    // URLs below also insert that path unescaped, so it must not contain characters that need
    // escaping.
    EXPECT_EQ(str(folderURL->path()), folder);

    // Has to come before the append: without a folder flag, the trailing slash in "sub%20folder/"
    // appears only because the folder is found on disk.
    mkdir((folder + "/sub folder").c_str(), 0700);
    EXPECT_EQ(str(folderURL->URLByAppendingPathComponent(ns("sub folder"))->absoluteString()),
              "file://" + folder + "/sub%20folder/");
    EXPECT_EQ(str(folderURL->URLByAppendingPathComponent(ns("file.txt"))->absoluteString()),
              "file://" + folder + "/file.txt");

    // Relative paths are taken against the current folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The explicit NO means that "some/rel" does not have to exist.
    NSURL* relative = NSURL::fileURLWithPath(ns("some/rel"), NO);
    EXPECT_EQ(str(relative->path()), std::string(cwd) + "/some/rel");
}

// A null scheme or host means the method returns nil for that text.
struct StringCase {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    const char* last;
    bool isFile;
};

// The path stops before the query and fragment, so "/a/b.html?x=1&y=%20#frag" gives "/a/b.html".
// The host leaves out user, password, port and the brackets of an IPv6 address, so "[::1]:80"
// gives "::1". "FILE" keeps its case and still counts as a file URL. For "mailto:", all the text
// after the colon is the path.
const StringCase kStringCases[] = {
    {"http://example.com/a/b.html?x=1&y=%20#frag", "http", "example.com", "/a/b.html", "b.html", false},
    {"https://user:pw@Example.COM:8080/p/", "https", "Example.COM", "/p", "p", false},
    {"http://[::1]:80/x", "http", "::1", "/x", "x", false},
    {"http://example.com", "http", "example.com", "", "", false},
    {"file://localhost/tmp/x%20y", "file", "localhost", "/tmp/x y", "x y", true},
    {"FILE:///tmp/", "FILE", nullptr, "/tmp", "tmp", true},
    {"mailto:someone@example.com", "mailto", nullptr, "someone@example.com", "someone@example.com", false},
    {"relative/path.txt", nullptr, nullptr, "relative/path.txt", "path.txt", false},
    {"/absolute/only", nullptr, nullptr, "/absolute/only", "only", false},
};

TEST(NSURLTest, URLWithStringParsesComponents)
{
    for (const auto& c : kStringCases) {
        SCOPED_TRACE(c.text);
        NSURL* url = NSURL::URLWithString(ns(c.text));
        ASSERT_NE(url, nullptr);
        // The text is kept exactly as given: "Example.COM" is not lowered and the trailing slash
        // stays, although path() drops it.
        EXPECT_EQ(str(url->absoluteString()), c.text);
        EXPECT_EQ(str(url->scheme()), c.scheme ? c.scheme : "(nil)");
        EXPECT_EQ(str(url->host()), c.host ? c.host : "(nil)");
        EXPECT_EQ(str(url->path()), c.path);
        EXPECT_EQ(str(url->lastPathComponent()), c.last);
        EXPECT_EQ(url->isFileURL(), c.isFile);
        auto cf = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, ns(c.text), nullptr));
        ASSERT_TRUE(cf);
        EXPECT_TRUE(CFEqual(cf, url));
    }
}

TEST(NSURLTest, InvalidStringsGiveNil)
{
    // Among the reasons for rejection are a space in the host, a '%' without two hex digits after
    // it ("%zz", "%4"), raw non-ASCII bytes, a second '#', and characters that must be escaped in
    // a URL, such as '<' or '|'.
    const char* invalid[] = {
        "",           "http://a b/",  "http://x/%zz",   "http://x/%4", "http://x/%",   "http://x/\xC3\xA9",
        "a#b#c",      "http://x/<y>", "http://x/\"q\"", "http://x/{}", "http://x/a|b", "http://x/\\",
        "line\nbreak"};
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NSURL::URLWithString(ns(text)), nullptr);
        EXPECT_EQ(CFURLCreateWithString(nullptr, ns(text), nullptr), nullptr);
    }
    EXPECT_EQ(NSURL::URLWithString(nullptr), nullptr);
}

TEST(NSURLTest, BadEscapesInAValidPathGiveNilPath)
{
    // Both escapes have two hex digits, so the URL itself is accepted. The failure comes only when
    // path() has to turn the bytes FF FE into text, whereas the file system form hands out the
    // bytes without needing a string.
    NSURL* url = NSURL::URLWithString(ns("file:///tmp/%FF%FE"));   // not UTF-8
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->path(), nullptr);
    UInt8 buffer[64];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));   // bytes are fine
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "/tmp/\xFF\xFE");
}

// Each field after base is the absolute string expected from one operation applied to base itself;
// the operations are not chained.
struct DeriveCase {
    const char* base;
    // The component added is "c d", so the results also show the space being escaped.
    const char* appendComponent;   // not a folder
    const char* deleteLast;
    // Null means the operation returns nil.
    const char* appendExtension;   // with "gz"
    const char* deleteExtension;
};

const DeriveCase kDeriveCases[] = {
    {"file:///tmp/a/b.txt", "file:///tmp/a/b.txt/c%20d", "file:///tmp/a/", "file:///tmp/a/b.txt.gz", "file:///tmp/a/b"},
    {"file:///tmp/a/", "file:///tmp/a/c%20d", "file:///tmp/", "file:///tmp/a.gz/", "file:///tmp/a/"},
    {"file:///tmp/a.app/", "file:///tmp/a.app/c%20d", "file:///tmp/", "file:///tmp/a.app.gz/", "file:///tmp/a/"},
    {"file:///", "file:///c%20d", "file:///../", nullptr, "file:///"},
    {"file:///top", "file:///top/c%20d", "file:///", "file:///top.gz", "file:///top"},
    {"http://h/p?q=1#f", "http://h/p/c%20d?q=1#f", "http://h/?q=1#f", "http://h/p.gz?q=1#f", "http://h/p?q=1#f"},
    {"http://h", "http://h/c%20d", "http://h/../", nullptr, "http://h"},
    {"name", "name/c%20d", "./", "name.gz", "name"},
    {"file:///tmp/a/..", "file:///tmp/a/../c%20d", "file:///tmp/a/../../", "file:///tmp/a/...gz", "file:///tmp/a/.."},
};

TEST(NSURLTest, DerivedURLs)
{
    for (const auto& c : kDeriveCases) {
        SCOPED_TRACE(c.base);
        NSURL* url = NSURL::URLWithString(ns(c.base));
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(str(url->URLByAppendingPathComponent(ns("c d"), NO)->absoluteString()), c.appendComponent);
        EXPECT_EQ(str(url->URLByDeletingLastPathComponent()->absoluteString()), c.deleteLast);
        // Only this result may be nil for a row. The other three are dereferenced directly, so
        // each base in the table must give a URL for them.
        NSURL* withExtension = url->URLByAppendingPathExtension(ns("gz"));
        EXPECT_EQ(withExtension ? str(withExtension->absoluteString()) : "(nil)",
                  c.appendExtension ? c.appendExtension : "(nil)");
        EXPECT_EQ(str(url->URLByDeletingPathExtension()->absoluteString()), c.deleteExtension);
    }

    NSURL* folder = NSURL::fileURLWithPath(ns("/tmp/x"), YES);
    // A slash inside the component separates folders and is not escaped, while the '#' in the next
    // check becomes %23 so that it cannot start a fragment.
    EXPECT_EQ(str(folder->URLByAppendingPathComponent(ns("sub/leaf"), YES)->absoluteString()),
              "file:///tmp/x/sub/leaf/");
    EXPECT_EQ(str(folder->URLByAppendingPathComponent(ns("\xC3\xA9#"), NO)->absoluteString()),
              "file:///tmp/x/%C3%A9%23");
    EXPECT_EQ(folder->URLByAppendingPathExtension(ns("")), nullptr);
    // An extension containing a slash would add a path component, so it is refused.
    EXPECT_EQ(folder->URLByAppendingPathExtension(ns("a/b")), nullptr);

    auto cf = CFRef<CFURLRef>::adopt(CFURLCreateCopyAppendingPathComponent(nullptr, folder, ns("y"), true));
    EXPECT_EQ(str(CFURLGetString(cf)), "file:///tmp/x/y/");
    // Undoes the append above, which returns to the text of folder. The extension pair below makes
    // the same round trip and ends with an equality check.
    auto up = CFRef<CFURLRef>::adopt(CFURLCreateCopyDeletingLastPathComponent(nullptr, cf));
    EXPECT_EQ(str(CFURLGetString(up)), "file:///tmp/x/");
    auto ext = CFRef<CFURLRef>::adopt(CFURLCreateCopyAppendingPathExtension(nullptr, folder, ns("bundle")));
    EXPECT_EQ(str(CFURLGetString(ext)), "file:///tmp/x.bundle/");
    auto noExt = CFRef<CFURLRef>::adopt(CFURLCreateCopyDeletingPathExtension(nullptr, ext));
    EXPECT_TRUE(CFEqual(noExt, folder));
}

// URLs are equal only when their text is. "/tmp/same" as file and as folder differ by the final
// slash, and an explicit "localhost" also makes a difference, even where the same place on disk is
// meant. A string with the same characters is not equal either, because it is not a URL.
TEST(NSURLTest, EqualityIsTheAbsoluteString)
{
    NSURL* a = NSURL::fileURLWithPath(ns("/tmp/same"), NO);
    NSURL* b = NSURL::URLWithString(ns("file:///tmp/same"));
    NSURL* folder = NSURL::fileURLWithPath(ns("/tmp/same"), YES);
    NSURL* host = NSURL::URLWithString(ns("file://localhost/tmp/same"));
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(folder));
    EXPECT_FALSE(a->isEqual(host));
    EXPECT_FALSE(a->isEqual(ns("file:///tmp/same")));
    EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(NSURLTest, AddingPercentEscapes)
{
    struct Case {
        const char* text;
        // Characters to keep although they would normally be escaped; null for none.
        const char* leave;
        // Characters to escape although they are legal in a URL; null for none.
        const char* escape;
        // Selects the bytes that get escaped: \xC3\xA9 in the source text gives %E9 in Latin 1 and
        // %8E in Mac Roman. ASCII has no such character, so that row fails.
        CFStringEncoding encoding;
        const char* expected;   // nullptr: fails
    };
    // By default the space and '%' are escaped but "#/?=&" are left alone, so "a b%c#d" gives
    // "a%20b%25c#d". Listing '#' in the escape field turns it into %23 as well.
    const Case cases[] = {
        {"a b%c#d/e?f=g&h", nullptr, nullptr, kCFStringEncodingUTF8, "a%20b%25c#d/e?f=g&h"},
        {"a b%c#d/e?f=g&h", nullptr, "/#?&=", kCFStringEncodingUTF8, "a%20b%25c%23d%2Fe%3Ff%3Dg%26h"},
        {"a b%c", " ", nullptr, kCFStringEncodingUTF8, "a b%25c"},
        {"<\"{}|\\^`>", nullptr, nullptr, kCFStringEncodingUTF8, "%3C%22%7B%7D%7C%5C%5E%60%3E"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", nullptr, nullptr, kCFStringEncodingUTF8,
         "%C3%A9%E2%82%AC%F0%9F%98%80"},
        {"caf\xC3\xA9", nullptr, nullptr, kCFStringEncodingISOLatin1, "caf%E9"},
        {"caf\xC3\xA9", nullptr, nullptr, kCFStringEncodingMacRoman, "caf%8E"},
        {"caf\xC3\xA9", nullptr, nullptr, kCFStringEncodingASCII, nullptr},
        {"", nullptr, nullptr, kCFStringEncodingUTF8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CFStringRef out = CFURLCreateStringByAddingPercentEscapes(nullptr, ns(c.text), c.leave ? ns(c.leave) : nullptr,
                                                                  c.escape ? ns(c.escape) : nullptr, c.encoding);
        EXPECT_EQ(adoptStr(out), c.expected ? c.expected : "(nil)");
    }
}

TEST(NSURLTest, ReplacingPercentEscapes)
{
    struct Case {
        const char* text;
        // Characters whose escapes stay in the text. With "/", the "%2f" is left as it was
        // written, including its lower-case digit.
        const char* leave;   // nullptr: replace nothing
        CFStringEncoding encoding;
        const char* expected;   // nullptr: fails
    };
    // Neighbouring escapes have to be decoded together, since "%F0%9F%98%80" is a single
    // character. "%C3%28" fails because C3 opens a two-byte sequence and 28 cannot continue it;
    // "%C3" fails because the sequence ends too early.
    const Case cases[] = {
        {"a%20b%2Fc%C3%A9", "", kCFStringEncodingUTF8, "a b/c\xC3\xA9"},
        {"a%20b%2fc%C3%A9", "/", kCFStringEncodingUTF8, "a b%2fc\xC3\xA9"},
        {"a%20b", nullptr, kCFStringEncodingUTF8, "a%20b"},
        {"%F0%9F%98%80!", "", kCFStringEncodingUTF8, "\xF0\x9F\x98\x80!"},
        {"%zz", "", kCFStringEncodingUTF8, nullptr},
        {"abc%2", "", kCFStringEncodingUTF8, nullptr},
        {"%C3", "", kCFStringEncodingUTF8, nullptr},
        {"%C3%28", "", kCFStringEncodingUTF8, nullptr},
        {"caf%E9", "", kCFStringEncodingISOLatin1, "caf\xC3\xA9"},
        {"caf%8E", "", kCFStringEncodingMacRoman, "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CFStringRef out = CFURLCreateStringByReplacingPercentEscapesUsingEncoding(
            nullptr, ns(c.text), c.leave ? ns(c.leave) : nullptr, c.encoding);
        EXPECT_EQ(adoptStr(out), c.expected ? c.expected : "(nil)");
    }

    // Adding then replacing gives the text back.
    const char* texts[] = {"plain", "100% sure", "a/b?c#d", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "%41"};
    // "%41" shows that each step works exactly once: adding gives "%2541" and replacing gives
    // "%41" again, not "A".
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto escaped = CFRef<CFStringRef>::adopt(
            CFURLCreateStringByAddingPercentEscapes(nullptr, ns(text), nullptr, nullptr, kCFStringEncodingUTF8));
        EXPECT_EQ(adoptStr(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, ""_cf)), text);
    }
}

TEST(NSURLTest, ResourceDataReadAndWrite)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("res");
    // The space in the name makes the path pass through its escaped form and back before the file
    // is opened.
    auto file = CFRef<CFURLRef>::adopt(
        CFURLCreateWithFileSystemPath(nullptr, ns((folder + "/data file.bin").c_str()), kCFURLPOSIXPathStyle, false));
    // The zero bytes and 0xFF show that content is handled by length and not as text.
    const UInt8 bytes[] = {0, 1, 2, 'x', 0xFF};
    auto data = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, sizeof bytes));
    // Starts at a value other than 0, so the check below proves that the call stored its result.
    SInt32 error = 99;
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(file, data, nullptr, &error));
    EXPECT_EQ(error, 0);

    CFDataRef read = nullptr;
    // A marker that is not a real object. It shows that the call sets the output to null when
    // there are no properties, and it must never be dereferenced or released.
    CFDictionaryRef properties = reinterpret_cast<CFDictionaryRef>(1);
    ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, file, &read, &properties, nullptr, &error));
    // Owns the first result, while read stays a plain pointer to it. The variable can then be
    // reused for the next read, whose result is released by hand.
    auto readOwned = CFRef<CFDataRef>::adopt(read);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(properties, nullptr);
    EXPECT_TRUE(CFEqual(read, data));

    // Writing again replaces the content.
    auto shorter = CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, bytes, 2));
    // Two bytes over the earlier five: a length of 2 afterwards shows that no old bytes remain at
    // the end. Null is accepted here for the error output.
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(file, shorter, nullptr, nullptr));
    ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, file, &read, nullptr, nullptr, nullptr));
    EXPECT_EQ(CFDataGetLength(read), 2);
    CFRelease(read);

    // The parent folder "none" does not exist, so writing fails as well as reading; the write does
    // not create missing folders.
    auto missing = CFRef<CFURLRef>::adopt(
        CFURLCreateWithFileSystemPath(nullptr, ns((folder + "/none/x").c_str()), kCFURLPOSIXPathStyle, false));
    // Set to a marker again, to show that a failed read clears the output and does not leave the
    // old pointer behind.
    read = reinterpret_cast<CFDataRef>(1);
    EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, missing, &read, nullptr, nullptr, &error));
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(error, kCFURLResourceNotFoundError);
    EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(missing, data, nullptr, &error));
    EXPECT_EQ(error, kCFURLResourceNotFoundError);

    auto web = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, ns("http://example.com/x"), nullptr));
    // The scheme decides the outcome here: an http URL is refused with its own error code,
    // distinct from the one for a missing file.
    EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, web, &read, nullptr, nullptr, &error));
    EXPECT_EQ(error, kCFURLUnknownSchemeError);

    // nil data on a folder URL makes the folder.
    auto newFolder = CFRef<CFURLRef>::adopt(
        CFURLCreateWithFileSystemPath(nullptr, ns((folder + "/made").c_str()), kCFURLPOSIXPathStyle, true));
    // The folder flag given when newFolder was created matters, since it is what marks the URL as
    // a folder.
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(newFolder, nullptr, nullptr, &error));
    struct stat info;
    // An ASSERT, because info is only filled in when stat succeeds.
    ASSERT_EQ(stat((folder + "/made").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}   // namespace
