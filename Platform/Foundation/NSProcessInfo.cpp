/*
 * Reports facts about the running process, taken from the kernel and the C library, with Qt as a
 * second source for the arguments. The command line is read once and kept for all callers, while
 * the environment, process id, host name and uptime are asked for on each call. The other state
 * shared between calls is the atomic counter behind globallyUniqueString.
 */
#include "Platform/Foundation/NSProcessInfo.h"

#include "Platform/CoreFoundation/SystemClock.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

extern char** environ;

NS_DEFINE_CLASS(NSProcessInfo, NSObject)

namespace {

// argv as the kernel keeps it: NUL-separated, NUL-ended.
NSArray* readArguments()
{
    auto* arguments = new NSMutableArray;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!text.empty()) {
        size_t start = 0;
        // Each NUL ends one argument. The seven bytes of "app", NUL, "-v", NUL give ends at 3 and
        // 6, then start is 7 and the loop stops, with no empty extra at the end. An empty argument
        // between two NULs is kept.
        while (start < text.size()) {
            size_t end = text.find('\0', start);
            if (end == std::string::npos)
                end = text.size();
            std::string bytes = text.substr(start, end - start);
            NSString* argument = NSString::stringWithUTF8String(bytes.c_str());
            if (!argument)   // not UTF-8: keep every byte rather than drop the argument
                argument = NSString::stringWithCString(bytes.c_str(), NSISOLatin1StringEncoding);
            arguments->addObject(argument);
            start = end + 1;
        }
    } else if (QCoreApplication::instance()) {
        for (const QString& argument : QCoreApplication::arguments())
            arguments->addObject(NSString::stringWithQString(argument));
    }
    // Every caller of arguments() gets this same array, so it must outlive any release and must
    // not be changed.
    arguments->makeImmortal();
    return arguments;
}

}   // namespace

NSProcessInfo* NSProcessInfo::processInfo()
{
    static NSProcessInfo* shared = new NSProcessInfo;
    return shared;
}

NSDictionary* NSProcessInfo::environment() const
{
    auto* environment = NSMutableDictionary::dictionary();
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        // Split at the first "=", so "A=b=c" gives the key A and the value "b=c".
        NSString* key = NSAutorelease(NSString::createWithBytes(*entry, equals - *entry, NSUTF8StringEncoding));
        NSString* value = NSString::stringWithUTF8String(equals + 1);
        // An entry whose name or value could not be made into a string is left out.
        if (key && value)
            environment->setObject(value, key);
    }
    return environment;
}

NSArray* NSProcessInfo::arguments() const
{
    static NSArray* arguments = readArguments();
    return arguments;
}

int NSProcessInfo::processIdentifier() const
{
    return ::getpid();
}

NSString* NSProcessInfo::processName() const
{
    return NSString::stringWithUTF8String(program_invocation_short_name);
}

NSString* NSProcessInfo::hostName() const
{
    // Zeroed, with its last byte withheld from gethostname, so the name ends in NUL even if it was
    // cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return NSString::string();
    return NSString::stringWithUTF8String(name);
}

NSString* NSProcessInfo::globallyUniqueString() const
{
    static std::atomic<uint64_t> counter{0};
    uint8_t bytes[16] = {};
    size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so it is called
    // until all 16 are filled.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // No entropy source: the clock and the counter still keep it unique here.
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            // Fills only bytes 0 to 7; the pid and counter in the text tell apart calls that see
            // the same clock value.
            uint64_t mix = static_cast<uint64_t>(now.tv_sec) * 1000000007u ^ static_cast<uint64_t>(now.tv_nsec);
            std::memcpy(bytes, &mix, sizeof mix);
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Only the marked bits change: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;   // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;   // RFC 4122 variant
    // Enough room: 36 characters of UUID, a dash, at most 11 for the pid, a dash and 16 hex digits
    // make 65, plus the NUL.
    char text[96];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X-%d-%016llX",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15], static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1) + 1));
    return NSString::stringWithUTF8String(text);
}

NSTimeInterval NSProcessInfo::systemUptime() const
{
    return SystemClock::monotonicSeconds();
}
