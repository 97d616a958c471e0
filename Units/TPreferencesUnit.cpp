/*
 * Moves values between callers and CFPreferences application values. Reads go through GetTypeValue
 * and stores through SetTypeValue, so key prefixing, the application identifier and change
 * counting stay in a few places. The change count ties stores and removals to Synchronize, which
 * writes through only when unlocked and something has changed. Raw data also passes an optional
 * byte swapper, before a store and after a read. SwapTypeBytes walks a container with CF applier
 * functions and keeps the key, direction and depth in file-level variables, so walks must not
 * overlap.
 */
#include "Units/TPreferencesUnit.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TArrayUnit.h"
#include "Units/TDictionaryUnit.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cstdio>
#include <cstring>

namespace {

// A value read from the store, released when the reader is done with it.
class StoredValue {
public:
    // Takes over the +1 reference of a Copy or Create call; a borrowed reference passed here would
    // be released once too often.
    explicit StoredValue(CFTypeRef value) : m_value(value) {}
    ~StoredValue()
    {
        if (m_value)
            CFRelease(m_value);
    }
    // A copy would hold the same reference and release it a second time.
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

    CFTypeRef get() const { return m_value; }
    bool is(CFTypeID type) const { return CFUtilities::CFIsType(m_value, type); }
    // Hands the reference over.
    CFTypeRef take()
    {
        CFTypeRef value = m_value;
        m_value = nullptr;
        return value;
    }

private:
    CFTypeRef m_value;
};

// SwapTypeBytes' state: one walk at a time, on the main thread.
ShortString g_currentKey;
// Applier functions get a single context pointer, and that carries the handler, so the key and
// direction travel here. A swapper called during a walk must not start another one, which would
// overwrite them.
SInt32 g_currentDirection = 0;
// Nesting walked so far; preference files are outside input, so a deeply
// nested value must not run the stack out.
int g_swapDepth = 0;
// The outermost container is not counted: 256 levels below it are walked, and a container found
// while the depth is 256 is skipped with its contents.
constexpr int kMaxSwapDepth = 256;

// Hands the swapper a throwaway copy of one data value. The key is the one given to SwapTypeBytes,
// not the dictionary entry's own, and no length is passed, so the swapper must know the layout
// from the key.
void swapDataCopy(CFDataRef data, const TPreferenceHandler* handler)
{
    Ptr scratch = CFUtilities::CFDataCopyBytes(data);
    if (!scratch)
        return;
    handler->SwapBytes(g_currentKey, g_currentDirection, scratch);
    ToolboxAll::DisposePtr(scratch);
}

}   // namespace

// --- Keys and lifetime ----------------------------------------------------------------

CFStringRef TPreferenceHandler::PlatformKey(const ShortString& key) const
{
    // Domain and key are joined with no separator: the domain "app." and the key "size" give
    // "app.size", so a wanted dot has to be part of the domain.
    return CFUtilities::CFSTR(m_domain + key);
}

void TPreferenceHandler::Deallocate()
{
    CFUtilities::CFReleaseSafe(m_applicationID);
    inherited::Deallocate();
}

// --- Stores ---------------------------------------------------------------------------

void TPreferenceHandler::SetTypeValue(const ShortString& key, CFTypeRef value)
{
    // CFPreferencesSetAppValue treats nil as a removal, so letting it through would delete the
    // stored value.
    if (!value)
        return;
    CFPreferencesSetAppValue(PlatformKey(key), value, GetApplicationID());
    ++m_changeCount;
}

void TPreferenceHandler::SetBooleanValue(const ShortString& key, bool flag)
{
    SetTypeValue(key, flag ? kCFBooleanTrue : kCFBooleanFalse);
}

void TPreferenceHandler::SetStringValue(const ShortString& key, const ShortString& text)
{
    SetTypeValue(key, CFUtilities::CFSTR(text));
}

void TPreferenceHandler::SetIntegerValue(const ShortString& key, SInt32 value)
{
    StoredValue number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    SetTypeValue(key, number.get());
}

void TPreferenceHandler::SetFloatValue(const ShortString& key, float value)
{
    StoredValue number(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
    SetTypeValue(key, number.get());
}

void TPreferenceHandler::SetFontValue(const ShortString& key, const NSFont* font)
{
    // As a message to nil would: no name, and a size of 0.
    SetTypeValue(key + ".name", font ? font->fontName() : nullptr);
    SetFloatValue(key + ".size", font ? static_cast<float>(font->pointSize()) : 0.0f);
}

void TPreferenceHandler::SetColorValue(const ShortString& key, ATSURGBAlphaColor color)
{
    SetFloatValue(key + ".red", color.red);
    SetFloatValue(key + ".green", color.green);
    SetFloatValue(key + ".blue", color.blue);
    SetFloatValue(key + ".alpha", color.alpha);
}

void TPreferenceHandler::SetDataValue(const ShortString& key, void* bytes, UInt32 size)
{
    if (!bytes && size > 0)
        return;
    // CFDataCreate copies the bytes, so the swap must come first. The caller's buffer is left in
    // its swapped form.
    if (bytes)
        SwapBytes(key, TPreferencesUnit::kSwapBeforeStore, bytes);
    StoredValue data(CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(size)));
    SetTypeValue(key, data.get());
}

void TPreferenceHandler::SetArrayValue(const ShortString& key, CFTypeRef value)
{
    if (!value)
        return;
    StoredValue stored(GetTypeValue(key));
    // A value of another kind (an edited file) gives way to a new array.
    auto array = stored.is(CFArrayGetTypeID()) ? static_cast<CFArrayRef>(stored.get()) : nullptr;
    // Elements are compared by value, since CF arrays made with the type callbacks use CFEqual.
    // Adding b to [a, b] returns here and counts no change.
    if (array && CFArrayContainsValue(array, CFRangeMake(0, CFArrayGetCount(array)), value))
        return;
    // An array from the store is immutable, so the addition is made on a mutable copy that
    // replaces it whole. The capacity of 0 sets no limit.
    CFMutableArrayRef updated =
        array ? CFArrayCreateMutableCopy(nullptr, 0, array) : CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(updated, value);
    SetTypeValue(key, updated);
    CFRelease(updated);
}

void TPreferenceHandler::ArchiveObject(const ShortString& key, TObject* object)
{
    if (!object)
        return;
    TArchiver* archiver = object->CopyArchive();
    if (!archiver)
        return;
    SetTypeValue(key, archiver->CFType());
    archiver->Release();
}

void TPreferenceHandler::RemoveValue(const ShortString& key)
{
    // Calls the store directly because SetTypeValue drops nil, and here nil is what removes the
    // key.
    CFPreferencesSetAppValue(PlatformKey(key), nullptr, GetApplicationID());
    ++m_changeCount;
}

bool TPreferenceHandler::ToggleBooleanValue(const ShortString& key)
{
    // A missing value reads as false, so the first toggle stores true.
    SetBooleanValue(key, !GetBooleanValue(key));
    return GetBooleanValue(key);
}

// --- Reads ----------------------------------------------------------------------------

CFTypeRef TPreferenceHandler::GetTypeValue(const ShortString& key) const
{
    return CFPreferencesCopyAppValue(PlatformKey(key), GetApplicationID());
}

bool TPreferenceHandler::ContainsValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    return value.get() != nullptr;
}

bool TPreferenceHandler::GetBooleanValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    // The two CFBoolean values are shared constants, so comparing pointers is enough. A stored
    // number 0 or the string "NO" is neither nil nor that constant and reads as true.
    return value.get() && value.get() != kCFBooleanFalse;
}

SInt32 TPreferenceHandler::GetIntegerValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    if (value.is(CFStringGetTypeID()))
        return CFStringGetIntValue(static_cast<CFStringRef>(value.get()));
    return CFUtilities::CFIntegerOf(value.get());
}

float TPreferenceHandler::GetFloatValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    return CFUtilities::CFFloatOf(value.get());
}

ShortString TPreferenceHandler::GetStringValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    return value.is(CFStringGetTypeID()) ? CFUtilities::PCFSTR(static_cast<CFStringRef>(value.get())) : ShortString();
}

NSFont* TPreferenceHandler::GetFontValue(const ShortString& key) const
{
    StoredValue name(GetTypeValue(key + ".name"));
    NSFont* font = nullptr;
    // A missing size reads as 0, which the font lookup takes as the default size.
    if (name.is(CFStringGetTypeID()))
        font = NSFont::fontWithName(static_cast<CFStringRef>(name.get()), GetFloatValue(key + ".size"));
    return font ? font : NSFont::systemFontOfSize(NSFont::kDefaultPointSize);
}

TPreferenceHandler::ATSURGBAlphaColor TPreferenceHandler::GetColorValue(const ShortString& key) const
{
    // Each component is read on its own. With only key.red stored, as 1.0, the result is 1, 0, 0,
    // 0, so a missing alpha means fully transparent.
    return ATSURGBAlphaColor{GetFloatValue(key + ".red"), GetFloatValue(key + ".green"), GetFloatValue(key + ".blue"),
                             GetFloatValue(key + ".alpha")};
}

bool TPreferenceHandler::CopyDataValue(const ShortString& key, void* buffer, UInt32 bufferSize) const
{
    StoredValue value(GetTypeValue(key));
    if (!value.is(CFDataGetTypeID()))
        return false;
    auto data = static_cast<CFDataRef>(value.get());
    const CFIndex length = CFDataGetLength(data);
    // The file decides the stored length, so it must not decide how much of
    // the caller's memory is written.
    if (length > static_cast<CFIndex>(bufferSize) || (length > 0 && !buffer))
        return false;
    // The swapper expects the caller's record, so its scratch block is that
    // big even when the stored data is shorter.
    Ptr scratch = ToolboxAll::NewPtr(bufferSize);
    if (!scratch)
        return false;
    // Clears the tail: with a 16-byte buffer and 12 stored bytes, the swapper sees bytes 12 to 15
    // as zero instead of leftovers.
    std::memset(scratch, 0, bufferSize);
    if (length > 0)
        std::memcpy(scratch, CFDataGetBytePtr(data), static_cast<size_t>(length));
    SwapBytes(key, TPreferencesUnit::kSwapAfterRead, scratch);
    // Only the stored length goes back: in that case the caller's last 4 bytes keep their old
    // contents, even if the swapper changed the scratch ones.
    if (length > 0)
        std::memcpy(buffer, scratch, static_cast<size_t>(length));
    ToolboxAll::DisposePtr(scratch);
    return true;
}

CFTypeRef TPreferenceHandler::GetArrayValue(const ShortString& key, SInt32 index) const
{
    StoredValue value(GetTypeValue(key));
    if (!value.is(CFArrayGetTypeID()))
        return nullptr;
    auto array = static_cast<CFArrayRef>(value.get());
    // CFArrayGetValueAtIndex requires an index in range, so it is tested first: an array of 3
    // accepts 0 to 2.
    if (index < 0 || index >= CFArrayGetCount(array))
        return nullptr;
    // The store may hand out a copy that only this read holds: it lives until
    // the next drain, so the element stays valid for the caller meanwhile.
    CFTypeRef element = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, index));
    // take() empties the wrapper, so its destructor cannot release the array before the drain
    // does.
    TObjectUnit::CFAutorelease(value.take());
    return element;
}

TTypeDictionary* TPreferenceHandler::CopyDictionary(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    if (!value.is(CFDictionaryGetTypeID()))
        return nullptr;
    return TTypeDictionary::Create(static_cast<CFDictionaryRef>(value.get()));
}

TTypeArray* TPreferenceHandler::CopyArray(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    if (!value.is(CFArrayGetTypeID()))
        return nullptr;
    return TTypeArray::Create(static_cast<CFArrayRef>(value.get()));
}

TArchiver* TPreferenceHandler::CopyArchive(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    if (!value.get())
        return nullptr;
    if (!value.is(CFDictionaryGetTypeID())) {
        std::printf("Warning: The key %.*s could not be copied as an archive because it's not a dictionary type.\n",
                    static_cast<int>(key.length()), key.data());
        std::fflush(stdout);
        return nullptr;
    }
    return TArchiver::CreateWithDictionary(static_cast<CFDictionaryRef>(value.get()));
}

TObject* TPreferenceHandler::AllocateFromArchive(const ShortString& key, void* params) const
{
    TArchiver* archiver = CopyArchive(key);
    if (!archiver)
        return nullptr;
    TObject* object = TObjectUnit::AllocateFromArchive(archiver, params);
    archiver->Release();
    return object;
}

void TPreferenceHandler::ShowValue(const ShortString& key) const
{
    StoredValue value(GetTypeValue(key));
    CFShow(value.get());
}

// --- Control --------------------------------------------------------------------------

void TPreferenceHandler::SetDomain(const ShortString& domain)
{
    // A domain of 70 characters keeps its first 63. Values stored under an earlier domain are not
    // moved, so reads after a change look only under the new prefix.
    m_domain = domain.length() > kMaxDomainLength ? ShortString(domain.data(), kMaxDomainLength) : domain;
}

void TPreferenceHandler::Synchronize()
{
    // Returning before the reset keeps the count, so the first call after unlocking still writes.
    if (m_locked)
        return;
    if (m_changeCount > 0)
        CFPreferencesAppSynchronize(GetApplicationID());
    m_changeCount = 0;
}

void TPreferenceHandler::SetApplicationID(CFStringRef identifier)
{
    CFUtilities::CFRetainAndRelease(m_applicationID, identifier);
}

CFStringRef TPreferenceHandler::GetApplicationID() const
{
    return m_applicationID ? m_applicationID : kCFPreferencesCurrentApplication;
}

void TPreferenceHandler::SwapBytes(const ShortString& key, SInt32 direction, void* bytes) const
{
    if (m_byteSwapper)
        m_byteSwapper(key, direction, bytes);
}

void TPreferenceHandler::SwapTypeBytes(const ShortString& key, CFTypeRef value, SInt32 direction) const
{
    g_currentKey = key;
    g_currentDirection = direction;
    g_swapDepth = 0;
    auto* context = const_cast<TPreferenceHandler*>(this);
    // The kind of the outermost container picks the walker, and each walker descends only into its
    // own kind. A value that is neither, even plain data, is left alone.
    if (CFUtilities::CFIsType(value, CFDictionaryGetTypeID()))
        CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(value), TPreferencesUnit::SwapDictionaryBytes, context);
    else if (CFUtilities::CFIsType(value, CFArrayGetTypeID())) {
        auto array = static_cast<CFArrayRef>(value);
        CFArrayApplyFunction(array, CFRangeMake(0, CFArrayGetCount(array)), TPreferencesUnit::SwapArrayBytes, context);
    }
}

// --- Walkers --------------------------------------------------------------------------

namespace TPreferencesUnit {

void SwapDictionaryBytes(const void* key, const void* value, void* context)
{
    auto* handler = static_cast<const TPreferenceHandler*>(context);
    auto object = static_cast<CFTypeRef>(value);
    // An array inside a dictionary matches neither test, so data within it is not visited.
    if (CFUtilities::CFIsType(object, CFDictionaryGetTypeID())) {
        if (g_swapDepth >= kMaxSwapDepth)
            return;
        ++g_swapDepth;
        CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(object), SwapDictionaryBytes, context);
        // Undone on the way out, so the count measures depth and not the number of dictionaries:
        // siblings all start at the same level.
        --g_swapDepth;
    } else if (CFUtilities::CFIsType(object, CFDataGetTypeID())) {
        swapDataCopy(static_cast<CFDataRef>(object), handler);
    }
}

void SwapArrayBytes(const void* value, void* context)
{
    auto* handler = static_cast<const TPreferenceHandler*>(context);
    auto object = static_cast<CFTypeRef>(value);
    // Mirror of the dictionary walker: a dictionary inside an array is passed over.
    if (CFUtilities::CFIsType(object, CFArrayGetTypeID())) {
        if (g_swapDepth >= kMaxSwapDepth)
            return;
        ++g_swapDepth;
        auto array = static_cast<CFArrayRef>(object);
        CFArrayApplyFunction(array, CFRangeMake(0, CFArrayGetCount(array)), SwapArrayBytes, context);
        --g_swapDepth;
    } else if (CFUtilities::CFIsType(object, CFDataGetTypeID())) {
        swapDataCopy(static_cast<CFDataRef>(object), handler);
    }
}

}   // namespace TPreferencesUnit
