/*
 * Puts the CFURL functions on top of NSURL. The accessors and the functions that derive one URL
 * from another test for null and pass the call on. The percent-escape functions work on plain
 * strings instead: one escapes character by character, the other gathers runs of escapes and hands
 * them to decodeRun. The two resource functions first turn the URL into a path with resourcePath,
 * then use POSIX calls and translate errno into CFURL error codes.
 */
#include "Platform/CoreFoundation/CFURL.h"

#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/NSData.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ENOTDIR counts as not found because a path that runs through a plain file names nothing. Codes
// not listed, such as EISDIR or ENOSPC, become the unknown error.
SInt32 errorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kCFURLResourceNotFoundError;
    case EACCES:
    case EPERM:
    case EROFS:
        return kCFURLResourceAccessViolationError;
    default:
        return kCFURLUnknownError;
    }
}

// Returns false in every case, so callers can write `return fail(...)`; a null errorCode is
// allowed.
Boolean fail(SInt32* errorCode, SInt32 code)
{
    if (errorCode)
        *errorCode = code;
    return false;
}

// The file behind a resource URL; false, with the error code set, for no URL,
// another scheme or a URL with no file path.
Boolean resourcePath(CFURLRef url, std::string& path, SInt32* errorCode)
{
    if (!url)
        return fail(errorCode, kCFURLImproperArgumentsError);
    if (!url->isFileURL())
        return fail(errorCode, kCFURLUnknownSchemeError);
    if (!url->fileSystemPath(path))
        return fail(errorCode, kCFURLImproperArgumentsError);
    return true;
}

std::string utf8Of(CFStringRef string)
{
    QByteArray bytes = string->qString().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Characters that may stand unescaped in a URL text: unreserved, reserved
// delimiters and "#" (RFC 3986 sections 2.2 and 2.3). "%" is not among them.
bool isLegalURLCharacter(char32_t c)
{
    if (c >= 128)
        return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating zero of its string, so without the last test the
    // character U+0000 would count as legal.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", static_cast<int>(c)) != nullptr && c != 0;
}

// The character's bytes in the encoding; false when it has none there.
bool encodeCharacter(QStringView character, CFStringEncoding encoding, QByteArray& out)
{
    if (encoding == kCFStringEncodingUTF8) {
        out = character.toUtf8();
        return true;
    }
    // `character` is one or two UTF-16 units, so the 16-byte buffer has room to spare.
    auto units = CFRef<CFStringRef>::adopt(
        CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(character.utf16()), character.size()));
    UInt8 buffer[16];
    CFIndex used = 0;
    // The 0 is the loss byte: it asks for no substitute, so conversion stops at a character the
    // encoding lacks. The count of converted units then falls short, and that is how the failure
    // is noticed.
    CFIndex converted =
        CFStringGetBytes(units, CFRangeMake(0, character.size()), encoding, 0, false, buffer, sizeof buffer, &used);
    if (converted != character.size())
        return false;
    out = QByteArray(reinterpret_cast<const char*>(buffer), used);
    return true;
}

// Bytes in a lead-byte's UTF-8 sequence; 0 for a byte that cannot lead one.
int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes one run of escapes (bytes, with the escape text they came from).
bool decodeRun(const std::vector<unsigned char>& bytes, QStringView escapes, CFStringEncoding encoding,
               CFStringRef leaveEscaped, QString& out)
{
    const QString& leave = leaveEscaped->qString();
    size_t i = 0;
    while (i < bytes.size()) {
        size_t length = 1;
        QString character;
        if (encoding == kCFStringEncodingUTF8) {
            length = static_cast<size_t>(utf8SequenceLength(bytes[i]));
            // The length test must come before the decoder is given the bytes, or a sequence cut
            // short would read past the vector.
            if (length == 0 || i + length > bytes.size())
                return false;
            // The lead byte alone does not prove the sequence; wrong continuation bytes, as in C3
            // 41, show up as a decoder error.
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            character = decoder.decode(
                QByteArrayView(reinterpret_cast<const char*>(&bytes[i]), static_cast<qsizetype>(length)));
            if (decoder.hasError())
                return false;
        } else {
            // Single-byte encodings: one byte, one character.
            auto decoded = CFRef<CFStringRef>::adopt(CFStringCreateWithBytes(nullptr, &bytes[i], 1, encoding, false));
            if (!decoded)
                return false;
            character = decoded->qString();
        }
        if (!leave.isEmpty() && leave.contains(character))
            out += escapes.mid(static_cast<qsizetype>(i * 3), static_cast<qsizetype>(length * 3));
        else
            out += character;
        i += length;
    }
    return true;
}

// URL text must be plain ASCII. Testing that first makes the Latin-1 conversion below lossless;
// without it other characters would silently be replaced.
NSURL* createFromString(CFStringRef string)
{
    for (QChar c : string->qString())
        if (c.unicode() >= 128)
            return nullptr;
    QByteArray bytes = string->qString().toLatin1();
    return NSURL::createWithString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

CFStringRef createASCIIString(std::string_view text)
{
    return new NSString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}   // namespace

CFTypeID CFURLGetTypeID()
{
    return kCFTypeIDURL;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL)
{
    if (!URLString)
        return nullptr;
    NSURL* url = createFromString(URLString);
    // Whether the text is relative is known only once it has been parsed, so the URL is made first
    // and released again if it has no scheme and a base was given.
    if (url && baseURL && !url->hasScheme()) {
        url->release();
        return nullptr;
    }
    return url;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory)
{
    if (!filePath || pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    return NSURL::createWithFileSystemPath(utf8Of(filePath), isDirectory);
}

// The buffer needs no terminating zero, as bufLen alone sets the length. An empty path is refused.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory)
{
    if (!buffer || bufLen <= 0)
        return nullptr;
    return NSURL::createWithFileSystemPath(
        std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen)), isDirectory);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    std::string path;
    if (!url || !buffer || !url->fileSystemPath(path))
        return false;
    // The extra 1 is for the terminating zero: "/tmp" needs a maxBufLen of at least 5. The test
    // precedes the copy, so a buffer that is too small is left untouched.
    if (static_cast<CFIndex>(path.size()) + 1 > maxBufLen)
        return false;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = 0;
    return true;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle)
{
    if (!url || pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    return url->copyPath();
}

CFStringRef CFURLGetString(CFURLRef url)
{
    return url ? url->absoluteString() : nullptr;
}

CFStringRef CFURLCopyScheme(CFURLRef url)
{
    return url ? url->copyScheme() : nullptr;
}

CFStringRef CFURLCopyHostName(CFURLRef url)
{
    return url ? url->copyHost() : nullptr;
}

// The path is returned as the URL spells it, escapes included; CFURLCopyFileSystemPath is the one
// that gives the unescaped form.
CFStringRef CFURLCopyPath(CFURLRef url)
{
    return url ? createASCIIString(url->escapedPath()) : nullptr;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    return url ? url->copyLastPathComponent() : nullptr;
}

CFStringRef CFURLCopyPathExtension(CFURLRef url)
{
    if (!url)
        return nullptr;
    NSString* extension = url->copyPathExtension();
    // The URL object may answer with an empty string where this function promises nullptr. That
    // string is owned here, so it is released first.
    if (extension && extension->length() == 0) {
        extension->release();
        return nullptr;
    }
    return extension;
}

Boolean CFURLHasDirectoryPath(CFURLRef url)
{
    return url && url->hasDirectoryPath();
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory)
{
    return url ? url->createByAppendingPathComponent(pathComponent, isDirectory) : nullptr;
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    return url ? url->createByDeletingLastPathComponent() : nullptr;
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension)
{
    return url ? url->createByAppendingPathExtension(extension) : nullptr;
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url)
{
    return url ? url->createByDeletingPathExtension() : nullptr;
}

// Each character is tested for legality, then against the two caller sets, and is either copied or
// written as the %XX of its encoded bytes. With no sets given, "a b%" becomes "a%20b%25", so text
// that is already escaped gets escaped a second time.
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding)
{
    if (!originalString)
        return nullptr;
    const QString& text = originalString->qString();
    QString leave = charactersToLeaveUnescaped ? charactersToLeaveUnescaped->qString() : QString();
    QString toEscape = legalURLCharactersToBeEscaped ? legalURLCharactersToBeEscaped->qString() : QString();
    QString out;
    out.reserve(text.size());
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, since its halves cannot be encoded
        // separately. A lone surrogate goes through with length 1.
        qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        QStringView character = QStringView(text).mid(i, length);
        // 0x10000 stands in for any character made of a pair: the legality test refuses everything
        // from 128 up, so the exact code point does not matter.
        bool escape = !isLegalURLCharacter(length == 1 ? text[i].unicode() : 0x10000) || toEscape.contains(character);
        // This comes last, so a character in both sets stays unescaped.
        if (escape && !leave.isEmpty() && leave.contains(character))
            escape = false;
        if (!escape) {
            out += character;
        } else {
            if (!encodeCharacter(character, encoding, bytes))
                return nullptr;
            for (char byte : bytes) {
                // Where char is signed, a byte such as 0xC3 is negative and its shift would be
                // too. As unsigned it splits into 0xC and 0x3.
                auto b = static_cast<unsigned char>(byte);
                out += QChar('%');
                out += QChar(HexDigits::upper(b >> 4));
                out += QChar(HexDigits::upper(b));
            }
        }
        i += length;
    }
    return new NSString(std::move(out));
}

// Ordinary characters are copied, and each unbroken run of escapes is decoded as a whole, because
// one character may span several escapes. In UTF-8 "%C3%A9" gives one character, while "%C3x%A9"
// fails: the "x" splits the sequence into two incomplete runs.
CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef, CFStringRef originalString,
                                                                    CFStringRef charactersToLeaveEscaped,
                                                                    CFStringEncoding encoding)
{
    if (!originalString)
        return nullptr;
    // With a null set the text is not examined at all, so even malformed escapes come back
    // unchanged.
    if (!charactersToLeaveEscaped)
        return CFStringCreateCopy(nullptr, originalString);
    const QString& text = originalString->qString();
    QString out;
    out.reserve(text.size());
    std::vector<unsigned char> run;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        qsizetype runStart = i;
        run.clear();
        while (i < text.size() && text[i] == u'%') {
            // Both digits must lie inside the text. "%41" passes with i = 0 and size 3, while "%4"
            // at the end fails the whole call.
            if (i + 2 >= text.size())
                return nullptr;
            int high = HexDigits::value(text[i + 1].unicode());
            int low = HexDigits::value(text[i + 2].unicode());
            if (high < 0 || low < 0)
                return nullptr;
            // For %41 this is 4 * 16 + 1 = 65. `run` and the text range from runStart to i grow in
            // step, three characters per byte, as decodeRun expects.
            run.push_back(static_cast<unsigned char>(high * 16 + low));
            i += 3;
        }
        if (!decodeRun(run, QStringView(text).mid(runStart, i - runStart), encoding, charactersToLeaveEscaped, out))
            return nullptr;
    }
    return new NSString(std::move(out));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped)
{
    return CFURLCreateStringByReplacingPercentEscapesUsingEncoding(allocator, originalString, charactersToLeaveEscaped,
                                                                   kCFStringEncodingUTF8);
}

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef, SInt32* errorCode)
{
    // The outputs are cleared before anything can fail, so a caller who looks at them after false
    // finds null pointers, not old values.
    if (resourceData)
        *resourceData = nullptr;
    if (properties)
        *properties = nullptr;
    if (errorCode)
        *errorCode = 0;
    std::string path;
    if (!resourcePath(url, path, errorCode))
        return false;

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errorCode, errorFromErrno(errno));
    std::vector<char> bytes;
    struct stat info;
    // The size only serves to reserve memory. The loop reads until end of file, so a file that
    // grows, shrinks or reports size 0 is still read to its actual end.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal has not failed and is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // close() may overwrite errno, so the value is saved first. A folder opens without
            // trouble here and fails at the read, with EISDIR, which is reported as the unknown
            // error.
            int error = errno;
            ::close(fd);
            return fail(errorCode, errorFromErrno(error));
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    // The file is read in full even when the caller passes no resourceData, so the result still
    // tells whether it is readable.
    if (resourceData)
        *resourceData = new NSData(bytes.data(), bytes.size());
    return true;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef, SInt32* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    std::string path;
    if (!resourcePath(url, path, errorCode))
        return false;

    // url can be used without a test here because resourcePath has refused a null one. An existing
    // folder counts as success, and only the last folder of the path is made: a missing parent
    // gives ENOENT, reported as not found.
    if (!dataToWrite) {
        if (url->hasDirectoryPath() && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            return fail(errorCode, errorFromErrno(errno));
        return true;
    }
    // O_TRUNC empties an existing file before the first write, so a failure further down leaves it
    // short or empty. Data of length 0 leaves an empty file. The mode is narrowed by the process's
    // umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errorCode, errorFromErrno(errno));
    auto* bytes = static_cast<const char*>(dataToWrite->bytes());
    size_t left = dataToWrite->length();
    while (left > 0) {
        // write() may take fewer bytes than offered, so the loop moves on by what was accepted
        // until nothing is left.
        ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            int error = errno;
            ::close(fd);
            return fail(errorCode, errorFromErrno(error));
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // call succeeded.
    if (::close(fd) != 0)
        return fail(errorCode, errorFromErrno(errno));
    return true;
}
