// TPreferencesUnit: typed access to the application's preferences in the
// user-defaults store (CFPreferences application values), every key stored
// under the handler's domain prefix. Stores and removals count as changes;
// Synchronize writes the store through only when there are any, so a second
// process sees a value once the writer has synchronized.
//
// Compound values spread over derived keys: a font as key.name (string) and
// key.size (32-bit float); a colour as key.red, key.green, key.blue and
// key.alpha (32-bit floats); an archived object as its archive dictionary.
//
// Preference files are outside input: every read checks the kind it finds
// and answers the defaults (false, 0, 0.0, empty, nil, the 12-point system
// font, four zero components, an untouched buffer) for a missing value or one
// of another kind. Main thread only.
#pragma once

#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/TArchiverUnit.h"
#include "Units/TObjectUnit.h"

#include <type_traits>

class TTypeArray;
class TTypeDictionary;

// Called on the bytes of a data value: the key without the domain, the
// direction (TPreferencesUnit::kSwapBeforeStore or kSwapAfterRead) and the
// bytes, which it may change in place.
using ByteSwapperCallback = void (*)(const ShortString& key, SInt32 direction, void* bytes);

class TPreferenceHandler;
// The same as a method; declared for callers, taken by no operation.
using TPreferenceHandlerByteSwapperCallback = void (TPreferenceHandler::*)(const ShortString& key, SInt32 direction,
                                                                           void* bytes);

class TPreferenceHandler : public TObject {
    T_CLASS(TPreferenceHandler, TObject)
public:
    using ATSURGBAlphaColor = TArchiverUnit::ATSURGBAlphaColor;
    static constexpr size_t kMaxDomainLength = 63;

    // Releases the application identifier.
    void Deallocate() override;
    // TObject's archive operations stay reachable beside the keyed ones below.
    using TObject::ArchiveObject;
    using TObject::CopyArchive;

    // --- Stores: each stored value counts one change.
    // The store keeps its own reference; nil stores and counts nothing.
    void SetTypeValue(const ShortString& key, CFTypeRef value);
    void SetBooleanValue(const ShortString& key, bool flag);
    void SetStringValue(const ShortString& key, const ShortString& text);
    void SetIntegerValue(const ShortString& key, SInt32 value);
    void SetFloatValue(const ShortString& key, float value);
    // key.name and key.size. A nil font stores only a size of 0.
    void SetFontValue(const ShortString& key, const NSFont* font);
    // key.red, key.green, key.blue, key.alpha, in that order.
    void SetColorValue(const ShortString& key, ATSURGBAlphaColor color);
    // The byte swapper runs first on the caller's own buffer (direction 1),
    // then a copy of the size bytes is stored. nil bytes store nothing.
    void SetDataValue(const ShortString& key, void* bytes, UInt32 size);
    // Adds the value to the array under the key unless an equal one is there
    // already, so the array is a set in insertion order. A stored value that
    // is no array is replaced by a new array. nil adds nothing.
    void SetArrayValue(const ShortString& key, CFTypeRef value);
    // The object's archive dictionary; nil stores nothing.
    void ArchiveObject(const ShortString& key, TObject* object);
    // Counts one change even when nothing was stored.
    void RemoveValue(const ShortString& key);
    // Stores the negation of GetBooleanValue; answers the value read afresh.
    bool ToggleBooleanValue(const ShortString& key);

    // --- Reads: each reads its own copy from the store.
    // +1, or nil.
    CFTypeRef GetTypeValue(const ShortString& key) const;
    bool ContainsValue(const ShortString& key) const;
    // false when absent or the false value; true for any other value.
    bool GetBooleanValue(const ShortString& key) const;
    // A number that is exactly a 32-bit integer; a string's leading decimal
    // integer; else 0.
    SInt32 GetIntegerValue(const ShortString& key) const;
    // A number read as a 32-bit float when exact, else read exactly as a
    // 64-bit float and narrowed; else 0.0.
    float GetFloatValue(const ShortString& key) const;
    // A string's Mac Roman bytes; else empty.
    ShortString GetStringValue(const ShortString& key) const;
    // Autoreleased (Cocoa pool): the font of the stored name and size (a
    // missing size gives the default 12 points); the 12-point system font when
    // no name is stored or no such font is installed.
    NSFont* GetFontValue(const ShortString& key) const;
    // Missing components are 0.0.
    ATSURGBAlphaColor GetColorValue(const ShortString& key) const;
    // When data of at most bufferSize bytes is stored: the byte swapper (when
    // set) runs on a scratch copy (direction 2; the copy is bufferSize bytes,
    // zero past the stored ones), the stored bytes go to the buffer, and the
    // answer is true. Otherwise false and the buffer is untouched.
    bool CopyDataValue(const ShortString& key, void* buffer, UInt32 bufferSize) const;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool CopyDataValue(const ShortString& key, Record& record) const
    {
        return CopyDataValue(key, &record, sizeof(Record));
    }
    // The element at the index of the stored array, not retained for the
    // caller (valid until the unit's next autorelease drain); nil when nothing
    // is stored, the value is no array, or the index is outside it.
    CFTypeRef GetArrayValue(const ShortString& key, SInt32 index) const;
    // New containers (the caller owns them) made from the stored dictionary /
    // array; nil when nothing is stored or the value is of another kind.
    TTypeDictionary* CopyDictionary(const ShortString& key) const;
    TTypeArray* CopyArray(const ShortString& key) const;
    // A new archiver (the caller releases it) over the stored dictionary; nil
    // when nothing is stored, and nil after a warning line when the value is
    // no dictionary.
    TArchiver* CopyArchive(const ShortString& key) const;
    // The object re-created from the stored archive (retain count 1), or nil.
    TObject* AllocateFromArchive(const ShortString& key, void* params = nullptr) const;
    // The stored value to standard error (CFShow).
    void ShowValue(const ShortString& key) const;

    // --- Control
    // Cut to 63 characters.
    void SetDomain(const ShortString& domain);
    const ShortString& GetDomain() const { return m_domain; }
    // When unlocked and there are changes: writes the application's
    // preferences through, then clears the change count.
    void Synchronize();
    // While locked, Synchronize does nothing and the changes stay counted.
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    // Retained; nil goes back to the current application.
    void SetApplicationID(CFStringRef identifier);
    // kCFPreferencesCurrentApplication when none is set.
    CFStringRef GetApplicationID() const;
    // nil removes it.
    void SetByteSwapperCallback(ByteSwapperCallback swapper) { m_byteSwapper = swapper; }
    ByteSwapperCallback GetByteSwapperCallback() const { return m_byteSwapper; }
    // Stores and removals since the last write-through.
    SInt32 GetChangeCount() const { return m_changeCount; }
    // The byte swapper on the bytes, when one is set.
    void SwapBytes(const ShortString& key, SInt32 direction, void* bytes) const;
    // Runs SwapBytes on scratch copies of the data values inside a dictionary
    // (nested dictionaries too) or an array (nested arrays too); the stored
    // values do not change.
    void SwapTypeBytes(const ShortString& key, CFTypeRef value, SInt32 direction) const;

private:
    // The domain and the key as one constant string (cut at 255 bytes).
    CFStringRef PlatformKey(const ShortString& key) const;

    ShortString m_domain;
    SInt32 m_changeCount = 0;
    ByteSwapperCallback m_byteSwapper = nullptr;
    bool m_locked = false;
    CFStringRef m_applicationID = nullptr;
};

namespace TPreferencesUnit {

// The directions handed to a byte swapper.
constexpr SInt32 kSwapBeforeStore = 1;
constexpr SInt32 kSwapAfterRead = 2;

// SwapTypeBytes' walkers, as CF applier functions; the context is the
// handler. They use the unit's current key and direction.
void SwapDictionaryBytes(const void* key, const void* value, void* context);
void SwapArrayBytes(const void* value, void* context);

}   // namespace TPreferencesUnit
