// String tables: the text form alone, and every form a bundle reads. A table
// maps strings to strings (the text form) and fails with a reason.
#include "fuzz/FuzzSupport.h"

#include "Platform/CoreFoundation/CFStringsFile.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    std::string error;
    if (NSDictionary* table = CFStringsFile::createTable(bytes, size, &error)) {
        for (id key : *table) {
            FuzzSupport::check(dynamic_cast<NSString*>(key), "keys are strings");
            FuzzSupport::check(dynamic_cast<NSString*>(table->objectForKey(key)), "values are strings");
        }
        table->release();
    } else {
        FuzzSupport::check(!error.empty(), "a failure says why");
    }
    error.clear();
    if (NSDictionary* table = CFStringsFile::createTableInAnyForm(bytes, size, &error))
        table->release();
    else
        FuzzSupport::check(!error.empty(), "a failure says why");
    return 0;
}
