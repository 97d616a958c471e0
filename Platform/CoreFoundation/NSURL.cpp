/*
 * Holds a URL as its escaped text plus offsets of its parts, found once by parse, and answers
 * questions by slicing that text. Unescaping happens only when a part is handed out, so an escaped
 * slash or dot never acts as a separator while a path is being split. URLs derived from another
 * one splice a new path into the old text and parse the result again, which means every such URL
 * passes the same checks. Methods named create or copy give the caller a reference, while their
 * counterparts without that prefix autorelease the same result.
 */
#include "Platform/CoreFoundation/NSURL.h"

#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QStringDecoder>
#include <cctype>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each ASCII character gets one of these classes and a character with none is refused by parse.
// The values are separate bits so that isPathChar can test two classes at once.
enum : uint8_t {
    kUnreserved = 1,   // ALPHA DIGIT - . _ ~
    kSubDelim = 2,   // ! $ & ' ( ) * + , ; =
    kGenDelim = 4,   // : / ? # [ ] @
    kPercent = 8,
};

struct CharTable {
    uint8_t flags[128] = {};
    constexpr CharTable()
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            flags[c] = kUnreserved;
        for (int c = 'a'; c <= 'z'; ++c)
            flags[c] = kUnreserved;
        for (int c = '0'; c <= '9'; ++c)
            flags[c] = kUnreserved;
        for (char c : std::string_view("-._~"))
            flags[static_cast<int>(c)] = kUnreserved;
        for (char c : std::string_view("!$&'()*+,;="))
            flags[static_cast<int>(c)] = kSubDelim;
        for (char c : std::string_view(":/?#[]@"))
            flags[static_cast<int>(c)] = kGenDelim;
        flags[static_cast<int>('%')] = kPercent;
    }
};
constexpr CharTable kChars;

uint8_t charFlags(unsigned char c)
{
    // Bytes from 128 up have no table entry and get 0, so they are invalid in URL text and must be
    // escaped.
    return c < 128 ? kChars.flags[c] : 0;
}

// Allowed unescaped in a path segment (RFC 3986 pchar), plus "/" between segments.
bool isPathChar(unsigned char c, bool escapeSlash)
{
    if (c == '/')
        return !escapeSlash;
    uint8_t flags = charFlags(c);
    // "%" is not in the accepted set, so a literal percent sign in a file name is escaped rather
    // than read as the start of an escape.
    return (flags & (kUnreserved | kSubDelim)) || c == ':' || c == '@';
}

// +1; nil when the bytes are not valid UTF-8.
NSString* createFromUTF8(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end of the input count as an error, instead of
    // being kept for a later call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Decoding runs when the result is converted to QString, so the type must be spelled out here;
    // with auto, hasError would be asked before anything was decoded.
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return nullptr;
    return new NSString(std::move(text));
}

// +1; nil when the escapes are bad or do not decode.
NSString* createUnescaped(std::string_view escaped)
{
    std::string bytes;
    // Bytes are unescaped first and decoded as UTF-8 afterwards, because one character can be
    // spread over several escapes.
    if (!NSURLEscaping::unescape(escaped, bytes))
        return nullptr;
    return createFromUTF8(bytes);
}

std::string utf8Of(const NSString* string)
{
    QByteArray bytes = string->qString().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool isDirectoryOnDisk(const std::string& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as a folder; a failed call counts
    // as not a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string currentFolder()
{
    std::string buffer(4096, '\0');
    // ERANGE means the buffer was too small, so it doubles and tries again; any other failure
    // falls back to the root folder.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    // The buffer is cut at the terminating zero, or the padding behind it would end up in the
    // path.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

}   // namespace

namespace NSURLEscaping {

// Works byte by byte on UTF-8, so a character outside ASCII becomes one escape for each of its
// bytes. The input must be unescaped text, since an existing escape would have its "%" escaped
// again.
std::string escapePath(std::string_view bytes, bool escapeSlash)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (isPathChar(c, escapeSlash)) {
            out += ch;
        } else {
            out += '%';
            out += HexDigits::upper(c >> 4);
            out += HexDigits::upper(c);
        }
    }
    return out;
}

// On failure out holds what was decoded up to the bad escape, so callers must use it only when the
// result is true.
bool unescape(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" has size 3 and passes at index 0, while "%4"
        // fails.
        if (i + 2 >= text.size())
            return false;
        int high = HexDigits::value(text[i + 1]);
        int low = HexDigits::value(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return true;
}

}   // namespace NSURLEscaping

NS_DEFINE_CLASS(NSURL, NSObject, NS_METHOD(NSURL, "absoluteString", absoluteString), NS_METHOD(NSURL, "path", path),
                NS_METHOD(NSURL, "lastPathComponent", lastPathComponent))

NSURL::NSURL(std::string text) : m_text(std::move(text)) {}

NSURL::~NSURL()
{
    NSRelease(m_string);
}

bool NSURL::parse()
{
    const std::string& s = m_text;
    if (s.empty())
        return false;
    bool sawFragment = false;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        uint8_t flags = charFlags(c);
        if (!flags)
            return false;
        if (c == '%' && (i + 2 >= s.size() || HexDigits::value(s[i + 1]) < 0 || HexDigits::value(s[i + 2]) < 0))
            return false;
        if (c == '#') {
            // "#" is no valid character inside a fragment, so a second one makes the whole text
            // invalid.
            if (sawFragment)
                return false;
            sawFragment = true;
        }
    }

    auto endOf = [&](size_t from, const char* stops) {
        size_t end = s.find_first_of(stops, from);
        return end == std::string::npos ? s.size() : end;
    };

    size_t pos = 0;
    // The colon ends a scheme only when it comes before any "/", "?" or "#"; in "a/b:c" the search
    // stops at the slash and the colon stays in the path.
    size_t colon = endOf(0, ":/?#");
    if (colon < s.size() && s[colon] == ':' && colon > 0 && std::isalpha(static_cast<unsigned char>(s[0]))) {
        bool valid = true;
        for (size_t i = 1; i < colon && valid; ++i) {
            char c = s[i];
            valid = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }
        // A bad scheme name is not an error: pos stays 0 and the text is cut as a relative URL, so
        // "1a:b" is all path.
        if (valid) {
            m_scheme = {0, colon, true};
            pos = colon + 1;
        }
    }
    if (s.compare(pos, 2, "//") == 0) {
        pos += 2;
        size_t end = endOf(pos, "/?#");
        m_authority = {pos, end - pos, true};
        pos = end;
    }
    size_t end = endOf(pos, "?#");
    // The path is marked present even with length 0, so its start is a valid place for
    // createWithPath to insert a new one.
    m_path = {pos, end - pos, true};
    pos = end;
    if (pos < s.size() && s[pos] == '?') {
        end = endOf(pos + 1, "#");
        m_query = {pos + 1, end - pos - 1, true};
        pos = end;
    }
    if (pos < s.size() && s[pos] == '#')
        m_fragment = {pos + 1, s.size() - pos - 1, true};

    m_string = new NSString(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())));
    return true;
}

NSURL* NSURL::createWithString(std::string_view text)
{
    auto* url = new NSURL(std::string(text));
    if (!url->parse()) {
        // Releasing gives up the only reference, so a rejected text leaves no half-parsed object
        // behind.
        url->release();
        return nullptr;
    }
    return url;
}

// A relative path is placed under the current folder at the time of the call, so later folder
// changes do not affect the URL. The flag can only add a trailing slash; false does not remove one
// that the path already has.
NSURL* NSURL::createWithFileSystemPath(std::string_view path, bool isDirectory)
{
    if (path.empty())
        return nullptr;
    std::string absolute;
    if (path.front() != '/') {
        absolute = currentFolder();
        if (absolute.empty() || absolute.back() != '/')
            absolute += '/';
    }
    absolute += path;
    if (isDirectory && absolute.back() != '/')
        absolute += '/';
    return createWithString("file://" + NSURLEscaping::escapePath(absolute));
}

NSURL* NSURL::URLWithString(const NSString* string)
{
    if (!string)
        return nullptr;
    // Any character outside Latin-1 is invalid anyway; toLatin1 maps it to '?',
    // so test for it first.
    for (QChar c : string->qString())
        if (c.unicode() >= 128)
            return nullptr;
    QByteArray bytes = string->qString().toLatin1();
    return NSAutorelease(createWithString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

NSURL* NSURL::fileURLWithPath(const NSString* path)
{
    if (!path)
        return nullptr;
    std::string bytes = utf8Of(path);
    if (bytes.empty())
        return nullptr;
    // This joined path serves only the disk check; createWithFileSystemPath gets the original
    // bytes and makes them absolute itself.
    std::string absolute = bytes.front() == '/' ? bytes : currentFolder() + "/" + bytes;
    return NSAutorelease(createWithFileSystemPath(bytes, isDirectoryOnDisk(absolute)));
}

NSURL* NSURL::fileURLWithPath(const NSString* path, BOOL isDirectory)
{
    if (!path)
        return nullptr;
    return NSAutorelease(createWithFileSystemPath(utf8Of(path), isDirectory));
}

NSString* NSURL::absoluteString() const
{
    // Returned without an extra reference: the URL owns the string and releases it in its
    // destructor.
    return m_string;
}

NSString* NSURL::copyScheme() const
{
    if (!m_scheme.present)
        return nullptr;
    std::string_view scheme = part(m_scheme);
    return new NSString(QString::fromLatin1(scheme.data(), static_cast<qsizetype>(scheme.size())));
}

NSString* NSURL::copyHost() const
{
    if (!m_authority.present)
        return nullptr;
    std::string_view host = part(m_authority);
    size_t at = host.rfind('@');
    // User information goes first because it may hold a colon itself, which would confuse the
    // search for the port: "u:p@h:80" becomes "h:80" and then "h".
    if (at != std::string_view::npos)
        host.remove_prefix(at + 1);
    // An IPv6 address is full of colons, so its end is found by the bracket: "[::1]:80" gives
    // "::1", without brackets or port.
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        host = host.substr(1, close == std::string_view::npos ? host.size() - 1 : close - 1);
    } else {
        size_t portColon = host.rfind(':');
        if (portColon != std::string_view::npos)
            host = host.substr(0, portColon);
    }
    return host.empty() ? nullptr : createUnescaped(host);
}

bool NSURL::fileSystemPath(std::string& out) const
{
    std::string_view path = escapedPath();
    // One trailing slash, the mark of a folder, is dropped, but "/" alone stays. This happens
    // before unescaping, so an escaped slash at the end is kept.
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return NSURLEscaping::unescape(path, out);
}

NSString* NSURL::copyPath() const
{
    std::string bytes;
    if (!fileSystemPath(bytes))
        return nullptr;
    // File names need not be UTF-8, so this can be nil for a URL whose fileSystemPath succeeds.
    return createFromUTF8(bytes);
}

// Returns the segment still escaped, as a view into the URL's own text that must not outlive it.
// start counts from the beginning of the whole URL, so callers subtract m_path.start to get an
// offset in the path. For the path "/a/b/" the segment is "b" and that offset is 3. An empty path
// and "/" come back unchanged.
std::string_view NSURL::lastSegment(size_t* start) const
{
    std::string_view path = escapedPath();
    *start = m_path.start;
    if (path.empty() || path == "/")
        return path;
    if (path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return path;
    *start += slash + 1;
    return path.substr(slash + 1);
}

NSString* NSURL::copyLastPathComponent() const
{
    size_t start;
    // The segment is split off before unescaping, so "a%2Fb" is one component and comes back as
    // "a/b".
    return createUnescaped(lastSegment(&start));
}

NSString* NSURL::copyPathExtension() const
{
    size_t start;
    std::string_view segment = lastSegment(&start);
    size_t dot = segment.rfind('.');
    // A dot at the start marks a hidden file, not an extension. These cases give an empty string,
    // whereas an extension with undecodable escapes gives nil.
    if (dot == std::string_view::npos || dot == 0 || segment == "/" || segment == "..")
        return new NSString;
    return createUnescaped(segment.substr(dot + 1));
}

NSString* NSURL::scheme() const
{
    return NSAutorelease(copyScheme());
}

NSString* NSURL::host() const
{
    return NSAutorelease(copyHost());
}

NSString* NSURL::path() const
{
    return NSAutorelease(copyPath());
}

NSString* NSURL::lastPathComponent() const
{
    return NSAutorelease(copyLastPathComponent());
}

NSString* NSURL::pathExtension() const
{
    return NSAutorelease(copyPathExtension());
}

BOOL NSURL::isFileURL() const
{
    std::string_view scheme = part(m_scheme);
    // Scheme names ignore case, so "FILE" matches as well; the length test comes before the
    // characters are read.
    return m_scheme.present && scheme.size() == 4 && std::tolower(scheme[0]) == 'f' && std::tolower(scheme[1]) == 'i' &&
        std::tolower(scheme[2]) == 'l' && std::tolower(scheme[3]) == 'e';
}

BOOL NSURL::hasDirectoryPath() const
{
    std::string_view path = escapedPath();
    return !path.empty() && path.back() == '/';
}

// Keeps everything before and after the path, including query and fragment. newPath must already
// be escaped. It may be a view into this URL's text, since it is copied before the new URL is
// built.
NSURL* NSURL::createWithPath(std::string_view newPath) const
{
    std::string text = m_text.substr(0, m_path.start);
    text += newPath;
    text += std::string_view(m_text).substr(m_path.start + m_path.length);
    return createWithString(text);
}

NSURL* NSURL::createByAppendingPathComponent(const NSString* component, bool isDirectory) const
{
    if (!component)
        return nullptr;
    std::string escaped = NSURLEscaping::escapePath(utf8Of(component));
    std::string path(escapedPath());
    if (path.empty() && m_authority.present)
        path = "/";
    // One separator, added only when neither side brings it.
    if (!path.empty() && path.back() != '/' && (escaped.empty() || escaped.front() != '/'))
        path += '/';
    path += escaped;
    if (isDirectory && (path.empty() || path.back() != '/'))
        path += '/';
    return createWithPath(path);
}

NSURL* NSURL::createByDeletingLastPathComponent() const
{
    std::string_view path = escapedPath();
    // With nothing to remove, the parent is expressed by a "..", made absolute when there is an
    // authority to separate it from.
    if (path.empty())
        return createWithPath(m_authority.present ? "/../" : "../");
    if (path == "/")
        return createWithPath("/../");
    size_t start;
    std::string_view segment = lastSegment(&start);
    // Removing a ".." would move down instead of up, so another one is added: "/a/.." becomes
    // "/a/../../".
    if (segment == "..") {
        std::string longer(path);
        if (longer.back() != '/')
            longer += '/';
        return createWithPath(longer + "../");
    }
    size_t offset = start - m_path.start;
    // The path is a single relative segment, whose parent is the current folder; an empty path
    // would not say so.
    if (offset == 0)
        return createWithPath("./");
    // The cut falls after the slash, so "/a/b" gives "/a/" and the result is marked as a folder.
    return createWithPath(path.substr(0, offset));
}

NSURL* NSURL::createByAppendingPathExtension(const NSString* extension) const
{
    if (!extension || extension->length() == 0)
        return nullptr;
    std::string bytes = utf8Of(extension);
    if (bytes.find('/') != std::string::npos)
        return nullptr;
    size_t start;
    std::string_view segment = lastSegment(&start);
    if (segment.empty() || segment == "/")
        return nullptr;
    // This is the end of the segment, before any trailing slash: for "/a/b/" it is 3 + 1 = 4, so
    // adding "txt" gives "/a/b.txt/".
    size_t offset = start - m_path.start + segment.size();
    std::string path(escapedPath());
    path.insert(offset, "." + NSURLEscaping::escapePath(bytes));
    return createWithPath(path);
}

NSURL* NSURL::createByDeletingPathExtension() const
{
    size_t start;
    std::string_view segment = lastSegment(&start);
    size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || segment == "/" || segment == "..")
        return NSRetain(const_cast<NSURL*>(this));
    size_t offset = start - m_path.start;
    std::string path(escapedPath());
    // Only the extension goes, and a trailing slash survives: in "/a/b.txt/" the offset is 3 and
    // the dot 1, so four characters are erased from 4, leaving "/a/b/".
    path.erase(offset + dot, segment.size() - dot);
    return createWithPath(path);
}

NSURL* NSURL::URLByAppendingPathComponent(const NSString* component) const
{
    if (!component)
        return nullptr;
    if (!isFileURL())
        return NSAutorelease(createByAppendingPathComponent(component, false));
    // The platform asks the file system whether the new item is a folder.
    NSURL* candidate = createByAppendingPathComponent(component, false);
    if (!candidate)
        return nullptr;
    std::string bytes;
    // The disk is asked only when the component did not end in a slash already, and with the
    // unescaped path, since the escaped one would name a different file.
    if (!candidate->hasDirectoryPath() && candidate->fileSystemPath(bytes) && isDirectoryOnDisk(bytes)) {
        // The first candidate is still owned here and must be released before its pointer is
        // overwritten.
        candidate->release();
        candidate = createByAppendingPathComponent(component, true);
    }
    return NSAutorelease(candidate);
}

NSURL* NSURL::URLByAppendingPathComponent(const NSString* component, BOOL isDirectory) const
{
    return NSAutorelease(createByAppendingPathComponent(component, isDirectory));
}

NSURL* NSURL::URLByDeletingLastPathComponent() const
{
    return NSAutorelease(createByDeletingLastPathComponent());
}

NSURL* NSURL::URLByAppendingPathExtension(const NSString* extension) const
{
    return NSAutorelease(createByAppendingPathExtension(extension));
}

NSURL* NSURL::URLByDeletingPathExtension() const
{
    return NSAutorelease(createByDeletingPathExtension());
}

BOOL NSURL::isEqual(const NSObject* other) const
{
    if (other == this)
        return YES;
    auto* url = dynamic_cast<const NSURL*>(other);
    // Compares the escaped text exactly, so URLs that differ only in the case of the scheme or in
    // a trailing slash are unequal.
    return url && url->m_text == m_text;
}

NSUInteger NSURL::hash() const
{
    // Hashes the same text that isEqual compares, so equal URLs get equal hashes; the two must
    // change together.
    return std::hash<std::string>{}(m_text);
}

NSString* NSURL::copyDescription() const
{
    // The caller receives a reference of its own, so the shared string is retained instead of
    // copied.
    return NSRetain(m_string);
}

CFTypeID NSURL::cfTypeID() const
{
    return kCFTypeIDURL;
}
