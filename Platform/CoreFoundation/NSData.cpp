/*
 * Holds bytes in a vector behind an immutable class, whose copy is itself retained, and a mutable
 * one, whose copy duplicates the bytes. Files are read through descriptors into that vector, with
 * interrupted calls repeated, and written either in place or by way of a temporary file. Methods
 * that take a range check it before they touch the bytes. The CF functions at the end work on the
 * same objects; those that take a signed length count a negative one as zero.
 */
#include "Platform/CoreFoundation/NSData.h"

#include "Platform/CoreFoundation/HexDigits.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QString>
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

NS_DEFINE_CLASS(NSData, NSObject, NS_METHOD(NSData, "isEqualToData:", isEqualToData))
NS_DEFINE_CLASS(NSMutableData, NSData)

namespace {

void checkRange(const char* method, NSRange range, NSUInteger length)
{
    // Subtracts instead of adding location and length, since the sum could wrap around to a small
    // number. For 10 bytes, {4, 6} passes because 6 is not above 10 - 4, and {10, 0} passes as an
    // empty range at the end.
    if (range.location > length || range.length > length - range.location)
        NSException::raise(NSRangeException, "*** -[NSData %s]: range {%lu, %lu} exceeds data length %lu", method,
                           range.location, range.length, length);
}

bool writeAll(int fd, const UInt8* bytes, size_t length)
{
    // write() may take fewer bytes than asked, so the pointer and the remaining length move on by
    // what it took. A false result can come after part of the data has been written.
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// The process umask without changing it (Linux 4.7+ reports it); 022 otherwise.
mode_t currentUmask()
{
    // umask() reports the mask only by setting a new one, which would affect files that other
    // threads create in the meantime; reading /proc avoids that.
    FILE* status = std::fopen("/proc/self/status", "r");
    mode_t mask = 022;
    if (!status)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value;
        // The value is octal text, hence %o: "0022" gives 022, the same mask as the fallback.
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

}   // namespace

NSData::NSData(const void* bytes, NSUInteger length)
{
    // With a zero length the pointer is not read, so it may be null.
    if (length > 0) {
        const auto* start = static_cast<const UInt8*>(bytes);
        m_bytes.assign(start, start + length);
    }
}

NSData::~NSData() = default;

NSData* NSData::data()
{
    return NSAutorelease(new NSData);
}

NSData* NSData::dataWithBytes(const void* bytes, NSUInteger length)
{
    return NSAutorelease(new NSData(bytes, length));
}

NSData* NSData::dataWithData(const NSData* other)
{
    return other ? dataWithBytes(other->bytes(), other->length()) : data();
}

NSData* NSData::dataWithContentsOfFile(const NSString* path)
{
    if (!path)
        return nullptr;
    int fd = ::open(path->fileSystemRepresentation(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto result = new NSData;
    // The size serves only to reserve space; when fstat fails, reading goes on without it.
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        result->m_bytes.reserve(static_cast<size_t>(info.st_size));
    // Read to the end rather than trusting st_size: files in /proc report 0.
    UInt8 buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {   // a folder, or a read error
            ::close(fd);
            result->release();
            return nullptr;
        }
        if (count == 0)
            break;
        result->m_bytes.insert(result->m_bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return NSAutorelease(result);
}

NSData* NSDataDetail::dataOfRegularFile(const NSString* path, size_t limit)
{
    if (!path)
        return nullptr;
    // Non-blocking, so that opening a FIFO returns at once; the check that
    // follows is on what was opened, not on a name that may change.
    const int fd = ::open(path->fileSystemRepresentation(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || size_t(info.st_size) > limit) {
        ::close(fd);
        return nullptr;
    }
    std::vector<UInt8> bytes;
    bytes.reserve(size_t(info.st_size));
    UInt8 buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // The test for an error comes first, so a count of -1 is never cast to a huge size. With a
        // limit of 100 and 90 bytes held, a read of 20 ends here before it is stored, while a read
        // of 10 is accepted.
        if (count < 0 || bytes.size() + size_t(count) > limit) {   // an error, or it grew past the limit
            ::close(fd);
            return nullptr;
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return NSAutorelease(new NSData(std::move(bytes)));
}

void NSData::getBytes(void* buffer, NSRange range) const
{
    checkRange("getBytes:range:", range, length());
    if (range.length > 0)
        std::memcpy(buffer, m_bytes.data() + range.location, range.length);
}

NSData* NSData::subdataWithRange(NSRange range) const
{
    checkRange("subdataWithRange:", range, length());
    // An empty range at the end yields a pointer just past the last byte, which a zero length
    // leaves unread.
    return dataWithBytes(m_bytes.data() + range.location, range.length);
}

BOOL NSData::isEqualToData(const NSData* other) const
{
    return other && (other == this || m_bytes == other->m_bytes);
}

BOOL NSData::writeToFile(const NSString* path, BOOL atomically) const
{
    if (!path)
        return NO;
    std::string target = path->fileSystemRepresentation();
    if (target.empty())
        return NO;
    if (!atomically) {
        // O_TRUNC empties an existing target at once, so a write that fails later leaves it with
        // partial content.
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return NO;
        bool ok = writeAll(fd, m_bytes.data(), m_bytes.size());
        // close() stands first so that it runs even after a failed write; it can also report an
        // error that write() did not.
        return ::close(fd) == 0 && ok;
    }
    // A temporary file beside the target, so the rename stays on one file system.
    size_t slash = target.rfind('/');
    // For "a/b.txt" the folder is "a/" and the temporary name starts as "a/.b.txt.XXXXXX". A
    // target without a slash has an empty folder, which puts the temporary file in the current
    // directory.
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    // mkstemp replaces the X characters in the string itself, so `temporary` afterwards holds the
    // real name that rename and unlink need.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return NO;
    // mkstemp makes the file 0600; give it what a plain create would.
    ::fchmod(fd, 0666 & ~currentUmask());
    // The data are synced before the rename, so that a crash does not leave the target name on a
    // file whose content never reached the disk.
    bool ok = writeAll(fd, m_bytes.data(), m_bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename replaces the target in one step: a reader opening it finds the old content or the
    // new, not a mixture. After any failure the target is untouched and the temporary file is
    // removed.
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

NSData* NSData::copy() const
{
    // Sharing works because these bytes do not change; NSMutableData has its own copy() for that
    // reason.
    return NSRetain(const_cast<NSData*>(this));
}

NSMutableData* NSData::mutableCopy() const
{
    return new NSMutableData(bytes(), length());
}

BOOL NSData::isEqual(const NSObject* other) const
{
    // The cast gives null for nil and for objects of other classes, so both compare as unequal.
    // Mutable and immutable data with the same bytes are equal.
    auto data = dynamic_cast<const NSData*>(other);
    return data && isEqualToData(data);
}

NSUInteger NSData::hash() const
{
    // FNV-1a over at most the first 80 bytes; long data differ early enough.
    uint64_t hash = 14695981039346656037ULL;
    size_t count = std::min<size_t>(m_bytes.size(), 80);
    for (size_t i = 0; i < count; ++i) {
        hash ^= m_bytes[i];
        hash *= 1099511628211ULL;
    }
    // Mixing in the length helps to separate data that share their first 80 bytes. Equal data get
    // equal hashes, but the hash of mutable data changes with its bytes, so leave them alone while
    // the object is a key in a hashed collection.
    return static_cast<NSUInteger>(hash ^ m_bytes.size());
}

NSString* NSData::copyDescription() const
{
    QString text;
    // Room for the brackets, two digits a byte and a space for every four bytes. Eight bytes
    // reserve 2 + 16 + 2 = 20 and use 19, as no space follows the last group.
    text.reserve(static_cast<qsizetype>(2 + m_bytes.size() * 2 + m_bytes.size() / 4));
    text.append(u'<');
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            text.append(u' ');
        text.append(QChar(HexDigits::lower(m_bytes[i] >> 4)));
        text.append(QChar(HexDigits::lower(m_bytes[i])));
    }
    text.append(u'>');
    // Not autoreleased: the caller owns the string.
    return new NSString(std::move(text));
}

CFTypeID NSData::cfTypeID() const
{
    return kCFTypeIDData;
}

// --- NSMutableData -------------------------------------------------------------

NSMutableData* NSMutableData::data()
{
    return NSAutorelease(new NSMutableData);
}

NSMutableData* NSMutableData::dataWithCapacity(NSUInteger capacity)
{
    auto data = new NSMutableData;
    // Only reserves memory; the length stays 0, unlike dataWithLength, which creates that many
    // zero bytes.
    data->m_bytes.reserve(capacity);
    return NSAutorelease(data);
}

NSMutableData* NSMutableData::dataWithLength(NSUInteger length)
{
    auto data = new NSMutableData;
    data->m_bytes.resize(length);
    return NSAutorelease(data);
}

NSMutableData* NSMutableData::dataWithBytes(const void* bytes, NSUInteger length)
{
    return NSAutorelease(new NSMutableData(bytes, length));
}

NSMutableData* NSMutableData::dataWithData(const NSData* other)
{
    return other ? dataWithBytes(other->bytes(), other->length()) : data();
}

void NSMutableData::setLength(NSUInteger length)
{
    // Growing adds zero bytes and shrinking cuts the tail. Growth may move the buffer, so pointers
    // into it must be fetched again.
    m_bytes.resize(length);
}

void NSMutableData::increaseLengthBy(NSUInteger extraLength)
{
    m_bytes.resize(m_bytes.size() + extraLength);
}

void NSMutableData::appendBytes(const void* bytes, NSUInteger length)
{
    if (length == 0)
        return;
    const auto* start = static_cast<const UInt8*>(bytes);
    // The bytes may lie inside this data; copy them before the buffer grows.
    std::vector<UInt8> incoming(start, start + length);
    m_bytes.insert(m_bytes.end(), incoming.begin(), incoming.end());
}

void NSMutableData::appendData(const NSData* other)
{
    // Appending an object to itself works, because appendBytes copies its input before growing.
    if (other)
        appendBytes(other->bytes(), other->length());
}

void NSMutableData::replaceBytesInRange(NSRange range, const void* bytes)
{
    replaceBytesInRange(range, bytes, range.length);
}

void NSMutableData::replaceBytesInRange(NSRange range, const void* bytes, NSUInteger length)
{
    checkRange("replaceBytesInRange:withBytes:length:", range, this->length());
    const auto* start = static_cast<const UInt8*>(bytes);
    // The new bytes may lie inside this buffer, so they are copied before the erase shifts it.
    std::vector<UInt8> incoming;
    if (length > 0)
        incoming.assign(start, start + length);
    auto first = m_bytes.begin() + static_cast<ptrdiff_t>(range.location);
    // erase returns the position after the removed bytes, which is where the insert belongs.
    // Replacing {1, 2} in 0 1 2 3 4 with the single byte 9 leaves 0 3 4, then 0 9 3 4.
    first = m_bytes.erase(first, first + static_cast<ptrdiff_t>(range.length));
    m_bytes.insert(first, incoming.begin(), incoming.end());
}

void NSMutableData::resetBytesInRange(NSRange range)
{
    checkRange("resetBytesInRange:", range, length());
    if (range.length > 0)
        std::memset(m_bytes.data() + range.location, 0, range.length);
}

void NSMutableData::setData(const NSData* other)
{
    // assign must not be given a range from the vector it is filling, so setting data to itself
    // stops here.
    if (other == this)
        return;
    if (other)
        m_bytes.assign(static_cast<const UInt8*>(other->bytes()),
                       static_cast<const UInt8*>(other->bytes()) + other->length());
    else
        m_bytes.clear();
}

NSData* NSMutableData::copy() const
{
    // Duplicates the bytes, since the receiver can still change; the result is +1.
    return new NSData(bytes(), length());
}

// --- CFData --------------------------------------------------------------------

CFTypeID CFDataGetTypeID()
{
    return kCFTypeIDData;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length)
{
    // Without the test, a negative length would become an enormous unsigned count.
    return new NSData(bytes, length > 0 ? static_cast<NSUInteger>(length) : 0);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data)
{
    return data->copy();
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex)
{
    // The capacity is ignored and sets no limit on growth.
    return new NSMutableData;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data)
{
    return data->mutableCopy();
}

CFIndex CFDataGetLength(CFDataRef data)
{
    return static_cast<CFIndex>(data->length());
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    return static_cast<const UInt8*>(data->bytes());
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data)
{
    return static_cast<UInt8*>(data->mutableBytes());
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer)
{
    // CFRange fields are signed, so negative values have to be ruled out here as well as a range
    // past the end.
    assert(range.location >= 0 && range.length >= 0 && range.location + range.length <= CFDataGetLength(data) &&
           "range within the data");
    if (range.length > 0)
        std::memcpy(buffer, CFDataGetBytePtr(data) + range.location, static_cast<size_t>(range.length));
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length)
{
    if (length > 0)
        data->appendBytes(bytes, static_cast<NSUInteger>(length));
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length)
{
    // A negative length empties the data.
    data->setLength(length > 0 ? static_cast<NSUInteger>(length) : 0);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength)
{
    // A negative amount is ignored and does not shrink the data.
    if (extraLength > 0)
        data->increaseLengthBy(static_cast<NSUInteger>(extraLength));
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* newBytes, CFIndex newLength)
{
    assert(range.location >= 0 && range.length >= 0 && range.location + range.length <= CFDataGetLength(data) &&
           "range within the data");
    // The casts rely on the check above having excluded negatives. A newLength of zero or less
    // inserts nothing, so the range is simply removed.
    data->replaceBytesInRange(
        NSMakeRange(static_cast<NSUInteger>(range.location), static_cast<NSUInteger>(range.length)), newBytes,
        newLength > 0 ? static_cast<NSUInteger>(newLength) : 0);
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range)
{
    // The null pointer is never read, because it comes with a length of 0; only the erase takes
    // effect.
    CFDataReplaceBytes(data, range, nullptr, 0);
}
