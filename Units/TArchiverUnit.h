// TArchiverUnit: the keyed archiver. An archive is one mutable CF dictionary
// (the root) of property-list values: typed values under flat keys (composite
// values spread over dotted sub-keys: "frame.origin.x"), nested archives, and
// an ordered child list under "system.objects". Callers embed the root in
// property lists of their own (CFType) and rebuild objects from it later
// (TObjectUnit::AllocateFromArchive and its kin).
//
// A TArchiver is not a TObject: whoever creates one owns it and ends it with
// Release, which frees it at once. Getters never fail: a missing or mistyped
// value reads as false, 0, 0.0, the empty string or nil. A key that begins
// with "/" is a path through nested dictionaries and arrays ("/a/0/b"); any
// other key is one flat key, dots and slashes included. Main thread only.
#pragma once

#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/ATSUnicodeTypes.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <type_traits>
#include <vector>

namespace TArchiverUnit {

// The Core Graphics and ATSUI value types the archive stores, single
// precision as it stores them.
using ::ATSURGBAlphaColor;
using ::CGFloat;
using ::CGImageRef;
using ::CGPoint;
using ::CGRect;
using ::CGSize;

}   // namespace TArchiverUnit

class TArchiver {
public:
    using CGPoint = TArchiverUnit::CGPoint;
    using CGSize = TArchiverUnit::CGSize;
    using CGRect = TArchiverUnit::CGRect;
    using ATSURGBAlphaColor = TArchiverUnit::ATSURGBAlphaColor;
    using CGImageRef = TArchiverUnit::CGImageRef;

    // --- Making and ending
    // An empty root, no path, no context.
    static TArchiver* Create();
    // The root is a mutable copy of the dictionary's top level (nested values
    // shared); an empty root for nil.
    static TArchiver* CreateWithDictionary(CFDictionaryRef dictionary);
    // The data parsed as a property list; an empty root when it does not parse
    // or its top level is no dictionary.
    static TArchiver* CreateWithXMLData(CFDataRef data);
    // An empty root; the path is kept for Load and Save.
    static TArchiver* CreateWithPath(CFStringRef path);
    // An empty root; the path is the POSIX path of the file reference (nil
    // when it names nothing).
    static TArchiver* CreateWithFile(const FSRef& file);
    // Frees the archiver with its root and path.
    void Release();

    void SetPath(CFStringRef path);
    CFStringRef GetPath() const { return m_path; }
    // Handed on to every child archiver made by CopyArchive; not owned.
    void SetContext(void* context) { m_context = context; }
    void* GetContext() const { return m_context; }
    // The root, without a retain: the archiver still owns it.
    CFMutableDictionaryRef CFType() const { return m_root; }
    // The root to standard error (CFShow).
    void Show() const;
    SInt32 Count() const;

    // --- Setters (a setter replaces what the key held)
    void SetBooleanValue(const ShortString& key, bool value);
    void SetStringValue(const ShortString& key, const ShortString& value);
    void SetIntegerValue(const ShortString& key, SInt32 value);
    void SetFloatValue(const ShortString& key, float value);
    void SetDataValue(const ShortString& key, UInt32 size, const void* bytes);
    // PNG data (through ImageIO); nothing is stored for nil or an image that
    // does not encode.
    void SetImageValue(const ShortString& key, CGImageRef image);
    void SetPointValue(const ShortString& key, CGPoint point);   // key.x, key.y
    void SetSizeValue(const ShortString& key, CGSize size);   // key.width, key.height
    void SetRectValue(const ShortString& key, CGRect rect);   // key.origin.x ... key.size.height
    void SetRangeValue(const ShortString& key, CFRange range);   // key.location, key.length (32-bit)
    void SetColorValue(const ShortString& key, ATSURGBAlphaColor color);   // key.red ... key.alpha
    // The other archive's root itself, retained, not copied.
    void SetArchive(const ShortString& key, const TArchiver* archive);
    // Any property-list value, retained; nil changes nothing.
    void SetValue(const ShortString& key, CFTypeRef value);
    // A whole child list under "system.objects".
    void SetIndexedValue(CFArrayRef array);

    // --- Getters
    CFTypeRef GetValue(const ShortString& key) const;
    bool GetBooleanValue(const ShortString& key) const;
    ShortString GetStringValue(const ShortString& key) const;
    // 0 when missing, not a number, or not exactly a 32-bit integer.
    SInt32 GetIntegerValue(const ShortString& key) const;
    // 0.0 when missing or not a number; the number read as a 32-bit float when
    // exact, else read as a 64-bit float and narrowed to single precision.
    float GetFloatValue(const ShortString& key) const;
    // Copies the stored bytes into the buffer and answers true. false, and
    // nothing copied, when missing, not data, or longer than bufferSize.
    bool GetDataValue(const ShortString& key, void* buffer, UInt32 bufferSize) const;
    template <class Record>
    requires std::is_trivially_copyable_v<Record>
    bool GetDataValue(const ShortString& key, Record& record) const
    {
        return GetDataValue(key, &record, sizeof(Record));
    }
    CGPoint GetPointValue(const ShortString& key) const;
    CGSize GetSizeValue(const ShortString& key) const;
    CGRect GetRectValue(const ShortString& key) const;
    CFRange GetRangeValue(const ShortString& key) const;
    ATSURGBAlphaColor GetColorValue(const ShortString& key) const;
    // A new image (+1) decoded from the stored data; nil when nothing decodes.
    CGImageRef CopyImageValue(const ShortString& key) const;
    CFTypeRef CopyValue(const ShortString& key) const;   // +1
    // New copies (+1) of a stored string; nil when missing or not a string.
    CFStringRef CopyStringValue(const ShortString& key) const;
    CFMutableStringRef CopyMutableStringValue(const ShortString& key) const;
    bool IsStringValue(const ShortString& key) const;
    bool IsNumberValue(const ShortString& key) const;
    bool IsDataValue(const ShortString& key) const;
    // An entry under exactly this key (no path lookup).
    bool ContainsKey(const ShortString& key) const;
    void Remove(const ShortString& key);

    // --- Child archives
    // A new archiver (+1, the caller releases it) of the dictionary under the
    // key or at the index of the child list, with this archiver's context;
    // nil when there is none or it is no dictionary.
    TArchiver* CopyArchive(const ShortString& key) const;
    TArchiver* CopyArchive(SInt32 index) const;
    // Appends the other archive's root itself (retained) to the child list.
    void AppendArchive(const TArchiver* archive);
    // The child list, or nil (also when "system.objects" holds no array).
    CFArrayRef GetIndexedObjects() const;
    CFTypeRef GetIndexedValue(SInt32 index) const;
    // The child list's highest index; -1 without one.
    SInt32 Limit() const;
    void RemoveArchivedObjects();

    // --- Files (XML property lists)
    // +1, or nil when the root holds what a property list cannot.
    CFDataRef CopyXMLData() const;
    // 0 on success; -1 when the path makes no file URL; -3 when the root makes
    // no XML data; -2 when the file cannot be written. Always written
    // atomically (a temporary file renamed over the target), whatever is asked.
    SInt32 Save(CFStringRef path, bool atomically);
    SInt32 Save(CFStringRef path) { return Save(path, false); }
    SInt32 Save() { return Save(m_path, false); }
    SInt32 Save(bool atomically) { return Save(m_path, atomically); }
    // To the file reference's path; -1 when it names nothing.
    SInt32 Save(const FSRef& file);
    // Reads the file at the archiver's path: 0 on success; -1 when there is no
    // path or the file cannot be read (root unchanged), or it is no property
    // list dictionary (the root is then empty).
    SInt32 Load();
    // The file reference of the archiver's path; all zero when there is no
    // path or no such file.
    FSRef GetFile() const;

    TArchiver(const TArchiver&) = delete;
    TArchiver& operator=(const TArchiver&) = delete;

private:
    explicit TArchiver(CFMutableDictionaryRef root);
    ~TArchiver();

    void ReplaceRoot(CFMutableDictionaryRef root);

    CFMutableDictionaryRef m_root;
    void* m_context = nullptr;
    CFStringRef m_path = nullptr;
    // The child list this archiver made (retained), which it may extend in
    // place; a list from elsewhere is copied before it is changed.
    CFMutableArrayRef m_ownList = nullptr;
};
