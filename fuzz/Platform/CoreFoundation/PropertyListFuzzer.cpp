// Property lists, XML and binary, read with every mutability. Whatever reads
// is a valid list; written as XML it reads back, and writing that gives the
// same bytes again.
#include "fuzz/FuzzSupport.h"

#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"

#include <cstring>

namespace {

CFRef<CFPropertyListRef> read(CFDataRef data, CFOptionFlags options)
{
    CFErrorRef error = nullptr;
    auto plist = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateWithData(nullptr, data, options, nullptr, &error));
    // Both sides are true on failure and false on success, so a list with an error fails the
    // check, as does neither.
    FuzzSupport::check(!plist == (error != nullptr), "an error exactly when nothing is read");
    if (error) {
        CFIndex code = CFErrorGetCode(error);
        FuzzSupport::check(code == kCFPropertyListReadCorruptError || code == kCFPropertyListReadUnknownVersionError,
                           "a read error code");
        CFRelease(error);
    }
    return plist;
}

bool sameBytes(CFDataRef a, CFDataRef b)
{
    // The lengths are compared first, so memcmp stays within both buffers.
    return a->length() == b->length() && std::memcmp(a->bytes(), b->bytes(), a->length()) == 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    auto data = CFRef<CFDataRef>::adopt(new NSData(bytes, size));
    int readCount = 0;
    for (CFOptionFlags options :
         {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        auto plist = read(data, options);
        if (!plist)
            continue;
        ++readCount;
        FuzzSupport::check(CFPropertyListIsValid(plist, kCFPropertyListXMLFormat_v1_0), "a read list is valid");
        // The hash and description are thrown away: the calls only make the code walk the list.
        CFHash(plist);
        CFRelease(CFCopyDescription(plist));
        // Copies with another mutability than the list was read with: options 0, 1 and 2 give
        // copies of 1, 2 and 0.
        CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, plist, (options + 1) % 3);
        FuzzSupport::check(copy, "a read list copies");
        CFRelease(copy);

        // Binary dates may lie past what XML can spell; everything else writes.
        auto xml = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, plist));
        if (!xml)
            continue;
        auto again = read(xml, options);
        FuzzSupport::check(again, "written XML reads back");
        auto second = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, again));
        // Compares the two written forms, not the input, which may be binary or XML laid out
        // differently.
        FuzzSupport::check(second && sameBytes(xml, second), "XML read back writes the same bytes");
    }
    // Counted right after each successful read, so a list that cannot be written as XML still
    // counts. A total of 1 or 2 would mean that the mutability decided whether the same bytes were
    // accepted.
    FuzzSupport::check(readCount == 0 || readCount == 3, "every mutability reads alike");
    return 0;
}
