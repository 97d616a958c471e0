/*
 * Holds a tree of property-list values in one mutable dictionary, m_root, and moves it to and from
 * XML files. Setters turn a value into a Core Foundation object and store it under a flat key,
 * spreading points, sizes, rectangles, ranges and colours over several keys with dotted suffixes;
 * the typed getters rejoin those keys and look each one up through GetValue, which also follows
 * paths that start with a slash. An ordered list of child archives lives under one reserved key,
 * and m_ownList remembers which list this object may extend in place. Load needs a path set
 * beforehand and swaps the whole root, while Save takes its destination as an argument.
 */
#include "Units/TArchiverUnit.h"

#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Units/Utilities/CFUtilities.h"

#include "Platform/CoreGraphics/ImageIO.h"

#include <cstring>

using CFUtilities::CFSTR;

namespace {

// The dot is an ordinary character here: keys are split at slashes alone, so this names a single
// top-level entry.
constexpr const char* kObjectsKey = "system.objects";

// Answers a +1 dictionary. The CFType callbacks retain keys and values and compare keys by
// content, so a key string made afresh for a lookup finds the entry stored under an equal one.
CFMutableDictionaryRef newRoot()
{
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// A mutable copy of the top level when the property list is a dictionary.
CFMutableDictionaryRef rootFromPropertyList(CFPropertyListRef plist)
{
    // The copy is shallow: nested dictionaries and arrays stay the objects of the property list.
    if (plist && CFGetTypeID(plist) == CFDictionaryGetTypeID())
        return CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(plist));
    // A property list whose top level is an array, a string or another single value is refused
    // just like nil.
    return nullptr;
}

// Answers a +1 root, or nil for nil data, data that does not parse, or a top level that is no
// dictionary.
CFMutableDictionaryRef rootFromData(CFDataRef data)
{
    if (!data)
        return nullptr;
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFMutableDictionaryRef root = rootFromPropertyList(plist);
    // The copied root retains its own values, so the parsed list can go before the root is used.
    if (plist)
        CFRelease(plist);
    return root;
}

// Digits, '-' and '.' only; the empty component counts as a number.
bool isNumberText(const ShortString& text)
{
    // The empty piece passes this loop and then reads as index 0. With an array under "list", the
    // path "/list/" splits into "", "list" and "", and so selects the array's first element.
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

// The path walk of a key that begins with "/": components are the pieces
// between slashes (empty ones included). A component that names no entry of
// a dictionary is passed over; one that selects no element of an array ends
// the walk. Dictionaries and arrays become the container; any other value
// becomes the result, and whatever the last component selects is the result.
CFTypeRef walkPath(CFDictionaryRef root, const ShortString& key)
{
    // The leading slash yields an empty first component: "/a/b" becomes "", "a", "b". The empty
    // name is looked up in the root as well and is passed over when the root has no such entry.
    std::vector<ShortString> components;
    ShortString piece;
    for (unsigned char c : key) {
        if (c == '/') {
            components.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(c);
        }
    }
    // The last piece has no slash after it, so it is added here; for a key that ends in a slash it
    // is empty.
    components.push_back(piece);
    if (components.size() < 2 || CFDictionaryGetCount(root) == 0)
        return static_cast<CFTypeRef>(CFDictionaryGetValue(root, CFSTR(key)));

    // Both container and result are borrowed from the tree; nothing is retained during the walk,
    // and the caller gets a borrowed value too.
    CFTypeRef container = root;
    CFTypeRef result = nullptr;
    for (size_t k = 0; k < components.size(); ++k) {
        CFTypeRef selected = nullptr;
        if (CFGetTypeID(container) == CFArrayGetTypeID()) {
            auto array = static_cast<CFArrayRef>(container);
            // Stopping hands back the last plain value met, which need not be nil. With a string
            // under "name" and an array under "list", "/name/list/x" remembers the string, enters
            // the array from the root, fails on "x" and answers the string.
            if (!isNumberText(components[k]))
                return result;
            const SInt32 index = CFStringGetIntValue(CFSTR(components[k]));
            // Indexes count from 0; for an array of three, 0 to 2 are accepted and 3 ends the
            // walk.
            if (index < 0 || index >= CFArrayGetCount(array))
                return result;
            selected = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, index));
        } else {
            selected = static_cast<CFTypeRef>(
                CFDictionaryGetValue(static_cast<CFDictionaryRef>(container), CFSTR(components[k])));
        }
        // The container stays as it was, so "/a/zz/b" reaches the same value as "/a/b" when the
        // dictionary a has no entry zz.
        if (!selected)
            continue;
        const CFTypeID type = CFGetTypeID(selected);
        if (type == CFDictionaryGetTypeID() || type == CFArrayGetTypeID())
            container = selected;
        else
            result = selected;
        // Without this, a path that ends on a dictionary or array would merely move the container
        // and never answer it.
        if (k + 1 == components.size())
            result = selected;
    }
    return result;
}

// Passes the path through a file URL and back, and answers the resulting POSIX path at +1; nil for
// a nil or empty path or when no URL can be made.
CFStringRef copyFilePath(CFStringRef path)
{
    if (!path || CFStringGetLength(path) == 0)
        return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return nullptr;
    CFStringRef filePath = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    return filePath;
}

// The POSIX path of a file reference (+1), nil when it names nothing.
CFStringRef copyPathOfFile(const FSRef& file)
{
    CFURLRef url = CFURLCreateFromFSRef(nullptr, &file);
    if (!url)
        return nullptr;
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    return path;
}

}   // namespace

// --- Making and ending ----------------------------------------------------------------

TArchiver::TArchiver(CFMutableDictionaryRef root) : m_root(root ? root : newRoot()) {}

TArchiver::~TArchiver()
{
    // m_root needs no nil test: the constructor and ReplaceRoot both put an empty dictionary in
    // place of nil. The path and the list may be unset.
    CFRelease(m_root);
    if (m_path)
        CFRelease(m_path);
    if (m_ownList)
        CFRelease(m_ownList);
}

TArchiver* TArchiver::Create()
{
    return new TArchiver(nullptr);
}

// Entries set or removed later leave the given dictionary alone, since its top level is copied;
// nested values are shared with it. A nil dictionary gives an empty archive.
TArchiver* TArchiver::CreateWithDictionary(CFDictionaryRef dictionary)
{
    return new TArchiver(dictionary ? CFDictionaryCreateMutableCopy(nullptr, 0, dictionary) : nullptr);
}

// Unreadable data gives an empty archive rather than nil, so the caller cannot tell it from a
// valid empty one.
TArchiver* TArchiver::CreateWithXMLData(CFDataRef data)
{
    return new TArchiver(rootFromData(data));
}

// Stores the path and reads nothing; the archive is empty until Load is called.
TArchiver* TArchiver::CreateWithPath(CFStringRef path)
{
    auto* archiver = new TArchiver(nullptr);
    archiver->SetPath(path);
    return archiver;
}

TArchiver* TArchiver::CreateWithFile(const FSRef& file)
{
    auto* archiver = new TArchiver(nullptr);
    CFStringRef path = copyPathOfFile(file);
    // SetPath takes its own reference, so the one from copyPathOfFile is released here.
    archiver->SetPath(path);
    if (path)
        CFRelease(path);
    return archiver;
}

// Destroys the object at once, as there is no reference count: the pointer must not be used
// afterwards.
void TArchiver::Release()
{
    delete this;
}

void TArchiver::SetPath(CFStringRef path)
{
    // Retaining the new path before releasing the old one keeps it alive when both are the same
    // string.
    if (path)
        CFRetain(path);
    if (m_path)
        CFRelease(m_path);
    m_path = path;
}

void TArchiver::Show() const
{
    CFShow(m_root);
}

// Counts top-level entries, not values as the callers set them: one rectangle counts as four.
SInt32 TArchiver::Count() const
{
    return m_root ? static_cast<SInt32>(CFDictionaryGetCount(m_root)) : -1;
}

// Takes over the caller's reference to root; nil means a new empty dictionary.
void TArchiver::ReplaceRoot(CFMutableDictionaryRef root)
{
    CFRelease(m_root);
    m_root = root ? root : newRoot();
    // The list belonged to the old root. Forgetting it makes the next AppendArchive begin from
    // whatever list the new root holds.
    if (m_ownList) {
        CFRelease(m_ownList);
        m_ownList = nullptr;
    }
}

// --- Setters -----------------------------------------------------------------------------

void TArchiver::SetValue(const ShortString& key, CFTypeRef value)
{
    // A nil value leaves an existing entry as it was; deleting one takes Remove. The key is stored
    // whole, slashes included, since paths are followed when reading, not when writing.
    if (value)
        CFDictionarySetValue(m_root, CFSTR(key), value);
}

void TArchiver::SetBooleanValue(const ShortString& key, bool value)
{
    SetValue(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void TArchiver::SetStringValue(const ShortString& key, const ShortString& value)
{
    SetValue(key, CFSTR(value));
}

void TArchiver::SetIntegerValue(const ShortString& key, SInt32 value)
{
    SetValue(key, CFUtilities::CFNumberOf(value));
}

void TArchiver::SetFloatValue(const ShortString& key, float value)
{
    SetValue(key, CFUtilities::CFNumberOf(value));
}

void TArchiver::SetDataValue(const ShortString& key, UInt32 size, const void* bytes)
{
    SetValue(key, CFUtilities::CFDataOf(size, bytes));
}

// The image is stored as PNG data. If there is no image or the encoding fails, the entry keeps its
// former value.
void TArchiver::SetImageValue(const ShortString& key, CGImageRef image)
{
    if (!image)
        return;
    auto png = CFRef<CFMutableDataRef>::adopt(CFDataCreateMutable(nullptr, 0));
    auto destination =
        CFRef<CGImageDestinationRef>::adopt(CGImageDestinationCreateWithData(png, kUTTypePNG, 1, nullptr));
    if (!destination)
        return;
    CGImageDestinationAddImage(destination, image, nullptr);
    // The PNG bytes are complete only once the destination is finalized, so the data is stored
    // after this step.
    if (!CGImageDestinationFinalize(destination))
        return;
    SetValue(key, png.get());
}

void TArchiver::SetPointValue(const ShortString& key, CGPoint point)
{
    SetFloatValue(key + ".x", point.x);
    SetFloatValue(key + ".y", point.y);
}

void TArchiver::SetSizeValue(const ShortString& key, CGSize size)
{
    SetFloatValue(key + ".width", size.width);
    SetFloatValue(key + ".height", size.height);
}

// For the key "frame" this writes "frame.origin.x", "frame.origin.y", "frame.size.width" and
// "frame.size.height". No entry named "frame" itself is made, so ContainsKey and Remove need the
// full names.
void TArchiver::SetRectValue(const ShortString& key, CGRect rect)
{
    SetPointValue(key + ".origin", rect.origin);
    SetSizeValue(key + ".size", rect.size);
}

// Both parts are stored as 32-bit integers; a location of kCFNotFound, which is -1, comes back
// unchanged.
void TArchiver::SetRangeValue(const ShortString& key, CFRange range)
{
    SetIntegerValue(key + ".location", static_cast<SInt32>(range.location));
    SetIntegerValue(key + ".length", static_cast<SInt32>(range.length));
}

void TArchiver::SetColorValue(const ShortString& key, ATSURGBAlphaColor color)
{
    SetFloatValue(key + ".red", color.red);
    SetFloatValue(key + ".green", color.green);
    SetFloatValue(key + ".blue", color.blue);
    SetFloatValue(key + ".alpha", color.alpha);
}

void TArchiver::SetArchive(const ShortString& key, const TArchiver* archive)
{
    if (archive)
        SetValue(key, archive->CFType());
}

// The array stays foreign to this object: a later AppendArchive sees that it is not m_ownList and
// extends a copy instead.
void TArchiver::SetIndexedValue(CFArrayRef array)
{
    SetValue(kObjectsKey, array);
}

// --- Getters ------------------------------------------------------------------------------

CFTypeRef TArchiver::GetValue(const ShortString& key) const
{
    // Characters are counted from 1, so key[1] is the first one. The value answered is borrowed;
    // CopyValue gives one that outlives changes to the archive.
    if (!key.empty() && key[1] == '/')
        return walkPath(m_root, key);
    return static_cast<CFTypeRef>(CFDictionaryGetValue(m_root, CFSTR(key)));
}

bool TArchiver::GetBooleanValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    return CFUtilities::CFBooleanOf(value);
}

ShortString TArchiver::GetStringValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    return CFUtilities::CFShortStringOf(value);
}

SInt32 TArchiver::GetIntegerValue(const ShortString& key) const
{
    return CFUtilities::CFIntegerOf(GetValue(key));
}

float TArchiver::GetFloatValue(const ShortString& key) const
{
    // A value that is no exact float (a double written by another tool) reads
    // as the nearest float rather than as 0.
    return CFUtilities::CFFloatOf(GetValue(key));
}

bool TArchiver::GetDataValue(const ShortString& key, void* buffer, UInt32 bufferSize) const
{
    CFTypeRef value = GetValue(key);
    return CFUtilities::CFDataGetBytes(value, buffer, bufferSize);
}

TArchiver::CGPoint TArchiver::GetPointValue(const ShortString& key) const
{
    return CGPoint{GetFloatValue(key + ".x"), GetFloatValue(key + ".y")};
}

TArchiver::CGSize TArchiver::GetSizeValue(const ShortString& key) const
{
    return CGSize{GetFloatValue(key + ".width"), GetFloatValue(key + ".height")};
}

TArchiver::CGRect TArchiver::GetRectValue(const ShortString& key) const
{
    return CGRect{GetPointValue(key + ".origin"), GetSizeValue(key + ".size")};
}

CFRange TArchiver::GetRangeValue(const ShortString& key) const
{
    return CFRangeMake(GetIntegerValue(key + ".location"), GetIntegerValue(key + ".length"));
}

TArchiver::ATSURGBAlphaColor TArchiver::GetColorValue(const ShortString& key) const
{
    return ATSURGBAlphaColor{GetFloatValue(key + ".red"), GetFloatValue(key + ".green"), GetFloatValue(key + ".blue"),
                             GetFloatValue(key + ".alpha")};
}

TArchiver::CGImageRef TArchiver::CopyImageValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    if (!CFUtilities::CFIsType(value, CFDataGetTypeID()))
        return nullptr;
    // The data may be in any format ImageIO reads, not just the PNG that SetImageValue writes. The
    // first image is answered at +1.
    auto source = CFRef<CGImageSourceRef>::adopt(CGImageSourceCreateWithData(static_cast<CFDataRef>(value), nullptr));
    return source ? CGImageSourceCreateImageAtIndex(source, 0, nullptr) : nullptr;
}

CFTypeRef TArchiver::CopyValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    return value ? CFRetain(value) : nullptr;
}

CFStringRef TArchiver::CopyStringValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    // A value of another type, such as a number, answers nil and is not converted to text.
    return CFUtilities::CFIsType(value, CFStringGetTypeID())
        ? CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value))
        : nullptr;
}

CFMutableStringRef TArchiver::CopyMutableStringValue(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    // The 0 sets no limit on the length of the mutable copy.
    return CFUtilities::CFIsType(value, CFStringGetTypeID())
        ? CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(value))
        : nullptr;
}

bool TArchiver::IsStringValue(const ShortString& key) const
{
    return CFUtilities::CFIsType(GetValue(key), CFStringGetTypeID());
}

bool TArchiver::IsNumberValue(const ShortString& key) const
{
    return CFUtilities::CFIsType(GetValue(key), CFNumberGetTypeID());
}

bool TArchiver::IsDataValue(const ShortString& key) const
{
    return CFUtilities::CFIsType(GetValue(key), CFDataGetTypeID());
}

// Looks for the whole key at the top level, so a path that GetValue can follow is not found here.
bool TArchiver::ContainsKey(const ShortString& key) const
{
    return CFDictionaryContainsKey(m_root, CFSTR(key));
}

void TArchiver::Remove(const ShortString& key)
{
    CFDictionaryRemoveValue(m_root, CFSTR(key));
}

// --- Child archives --------------------------------------------------------------------

TArchiver* TArchiver::CopyArchive(const ShortString& key) const
{
    CFTypeRef value = GetValue(key);
    if (!CFUtilities::CFIsType(value, CFDictionaryGetTypeID()))
        return nullptr;
    // The child copies the top level of the stored dictionary, so entries set on it do not reach
    // this archive until it is stored again.
    TArchiver* child = CreateWithDictionary(static_cast<CFDictionaryRef>(value));
    child->SetContext(m_context);
    return child;
}

TArchiver* TArchiver::CopyArchive(SInt32 index) const
{
    CFTypeRef value = GetIndexedValue(index);
    if (!CFUtilities::CFIsType(value, CFDictionaryGetTypeID()))
        return nullptr;
    TArchiver* child = CreateWithDictionary(static_cast<CFDictionaryRef>(value));
    child->SetContext(m_context);
    return child;
}

void TArchiver::AppendArchive(const TArchiver* archive)
{
    if (!archive)
        return;
    // Reads the entry afresh, because SetIndexedValue, Remove or a plain SetValue may have changed
    // it since the last append.
    auto list = static_cast<CFTypeRef>(CFDictionaryGetValue(m_root, CFSTR(kObjectsKey)));
    if (!m_ownList || list != m_ownList) {
        // A list from a file or from another archive is shared: extend a copy.
        if (m_ownList)
            CFRelease(m_ownList);
        // An entry that is missing or no array gives way to a new empty list.
        m_ownList = CFUtilities::CFIsType(list, CFArrayGetTypeID())
            ? CFArrayCreateMutableCopy(nullptr, 0, static_cast<CFArrayRef>(list))
            : CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        // The dictionary adds its own reference and m_ownList keeps the first. That keeps the list
        // alive even after its entry is removed, so no other list can take its address and pass
        // the comparison above. Further appends then go into the same list without copying.
        CFDictionarySetValue(m_root, CFSTR(kObjectsKey), m_ownList);
    }
    CFArrayAppendValue(m_ownList, archive->CFType());
}

CFArrayRef TArchiver::GetIndexedObjects() const
{
    auto list = static_cast<CFTypeRef>(CFDictionaryGetValue(m_root, CFSTR(kObjectsKey)));
    return CFUtilities::CFIsType(list, CFArrayGetTypeID()) ? static_cast<CFArrayRef>(list) : nullptr;
}

CFTypeRef TArchiver::GetIndexedValue(SInt32 index) const
{
    CFArrayRef list = GetIndexedObjects();
    if (!list || index < 0 || index >= CFArrayGetCount(list))
        return nullptr;
    return static_cast<CFTypeRef>(CFArrayGetValueAtIndex(list, index));
}

// The last valid index, not the count: three objects give 2, and an empty or absent list gives -1,
// so a loop from 0 up to this value runs zero times.
SInt32 TArchiver::Limit() const
{
    CFArrayRef list = GetIndexedObjects();
    return list ? static_cast<SInt32>(CFArrayGetCount(list)) - 1 : -1;
}

void TArchiver::RemoveArchivedObjects()
{
    // m_ownList stays set, but it no longer equals the missing entry, so the next AppendArchive
    // starts a new list.
    Remove(kObjectsKey);
}

// --- Files -------------------------------------------------------------------------------

CFDataRef TArchiver::CopyXMLData() const
{
    return CFPropertyListCreateXMLData(nullptr, m_root);
}

// Answers 0 when written, -1 for an unusable path, -3 when the root cannot be turned into XML and
// -2 when writing fails. The second argument has no effect, and m_path is neither used nor
// changed.
SInt32 TArchiver::Save(CFStringRef path, bool)
{
    CFStringRef filePath = copyFilePath(path);
    if (!filePath)
        return -1;
    CFDataRef data = CopyXMLData();
    if (!data) {
        CFRelease(filePath);
        return -3;
    }
    // Always atomic: a reader (or a crash) never meets a half-written archive.
    const bool written = data->writeToFile(filePath, true);
    CFRelease(data);
    CFRelease(filePath);
    return written ? 0 : -2;
}

SInt32 TArchiver::Load()
{
    if (!m_path || CFStringGetLength(m_path) == 0)
        return -1;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, m_path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return -1;
    CFDataRef data = nullptr;
    const bool read = CFURLCreateDataAndPropertiesFromResource(nullptr, url, &data, nullptr, nullptr, nullptr);
    CFRelease(url);
    // Up to this point a failure leaves the present contents untouched.
    if (!read || !data) {
        if (data)
            CFRelease(data);
        return -1;
    }
    CFMutableDictionaryRef root = rootFromData(data);
    CFRelease(data);
    // Data that was read but holds no dictionary still replaces the root, with an empty one, and
    // Load then answers -1.
    ReplaceRoot(root);
    // The reference now belongs to ReplaceRoot; root is merely tested for nil here.
    return root ? 0 : -1;
}

SInt32 TArchiver::Save(const FSRef& file)
{
    CFStringRef path = copyPathOfFile(file);
    if (!path)
        return -1;
    const SInt32 result = Save(path, false);
    CFRelease(path);
    return result;
}

// Answers a zeroed reference when no path is set or the path cannot be resolved to a file.
FSRef TArchiver::GetFile() const
{
    FSRef file{};
    if (!m_path || CFStringGetLength(m_path) == 0)
        return file;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, m_path, kCFURLPOSIXPathStyle, false);
    if (!url)
        return file;
    // Clears whatever the failed call may have left in the reference.
    if (!CFURLGetFSRef(url, &file))
        file = FSRef{};
    CFRelease(url);
    return file;
}
