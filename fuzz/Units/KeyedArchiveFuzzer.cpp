// Keyed archives as files bring them: the data is read as a property list,
// every getter is asked for every key of the root (keys that begin with "/"
// walk paths), the children are taken apart, and objects are re-created from
// the archive and archived again.
#include "fuzz/FuzzSupport.h"

#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/FoundationLibrary.h"
#include "Units/TArchiverUnit.h"
#include "Units/TObjectUnit.h"

#include <vector>

namespace {

// Both caps bound the work one input can ask for, since each key costs a full round of getters and
// each child an archive and an object. Keys that are not strings are skipped and do not count
// towards the 64.
constexpr size_t kMostKeys = 64;
constexpr SInt32 kMostChildren = 16;

// Plain getters have their answers dropped, since surviving the call is the test. The Copy ones
// hand over a reference, so each non-null result is released here; otherwise a long run would pile
// them up.
void askEveryGetter(const TArchiver* archiver, const ShortString& key)
{
    archiver->GetValue(key);
    archiver->GetBooleanValue(key);
    archiver->GetStringValue(key);
    archiver->GetIntegerValue(key);
    archiver->GetFloatValue(key);
    UInt8 buffer[64];
    // The size passed along tells the getter where this buffer ends, whatever length the archived
    // data has.
    archiver->GetDataValue(key, buffer, sizeof buffer);
    archiver->GetPointValue(key);
    archiver->GetSizeValue(key);
    archiver->GetRectValue(key);
    archiver->GetRangeValue(key);
    archiver->GetColorValue(key);
    if (TArchiver::CGImageRef image = archiver->CopyImageValue(key))
        CFRelease(image);
    if (CFTypeRef value = archiver->CopyValue(key))
        CFRelease(value);
    if (CFStringRef text = archiver->CopyStringValue(key))
        CFRelease(text);
    if (CFMutableStringRef text = archiver->CopyMutableStringValue(key))
        CFRelease(text);
    archiver->IsStringValue(key);
    archiver->IsNumberValue(key);
    archiver->IsDataValue(key);
    archiver->ContainsKey(key);
    if (TArchiver* child = archiver->CopyArchive(key))
        child->Release();
}

}   // namespace

void FuzzSupport::setUp()
{
    FoundationLibrary::Initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    {
        NSAutoreleaseScope pool;
        auto data = CFRef<CFDataRef>::adopt(new NSData(bytes, size));
        TArchiver* archiver = TArchiver::CreateWithXMLData(data);
        // This must hold even when the bytes are no property list, because the loop below
        // dereferences CFType() without asking again.
        FuzzSupport::check(archiver && archiver->CFType(), "an archive always has a root");

        std::vector<ShortString> keys;
        for (id key : *archiver->CFType()) {
            if (keys.size() == kMostKeys)
                break;
            if (auto* text = dynamic_cast<NSString*>(key))
                keys.emplace_back(text->UTF8String());
        }
        for (const ShortString& key : keys)
            askEveryGetter(archiver, key);
        // A fixed path, so that walking into a nested list is tried even when no key of the input
        // begins with "/".
        askEveryGetter(archiver, "/system.objects/0/system.class");

        // The limit is an index, not a count: -1 means no children and skips the loop, 2 gives
        // children 0, 1 and 2, and 40 stops after child 15.
        SInt32 limit = archiver->Limit();
        FuzzSupport::check(limit >= -1, "the child list's highest index");
        for (SInt32 i = 0; i <= limit && i < kMostChildren; ++i) {
            archiver->GetIndexedValue(i);
            if (TArchiver* child = archiver->CopyArchive(i))
                child->Release();
            if (TObject* object = TObjectUnit::AllocateFromArchive(archiver, static_cast<UInt32>(i), nullptr))
                object->Release();
        }
        // The round trip: the root object is archived into a second archive, which is written out
        // as XML and let go before the object it came from.
        if (TObject* object = TObjectUnit::AllocateFromArchive(archiver)) {
            TArchiver* again = object->CopyArchive();
            if (CFDataRef xml = again->CopyXMLData())
                CFRelease(xml);
            again->Release();
            object->Release();
        }
        if (CFDataRef xml = archiver->CopyXMLData())
            CFRelease(xml);
        archiver->Release();
    }
    // Runs after the block, when the pool has drained, so that objects left in this table do not
    // pile up from one input to the next.
    TObjectUnit::DumpAutoreleaseTable();
    return 0;
}
