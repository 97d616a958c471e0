/*
 * Converts between Core Foundation objects and ShortStrings, pointer blocks and plain numbers, and
 * adds lookups, copies and range arithmetic that accept null arguments in many places. The larger
 * helpers rest on a few small ones: ShortStrings mostly become CF strings through CFSTR, byte
 * copies go through CFDataCopyBytes, and localised texts with arguments through
 * CFStringCreateByReplacingMarkers. What a Copy or Create function answers belongs to the caller,
 * who releases or disposes of it; the CFLocalizedString pair answers autoreleased strings. Several
 * names repeat Core Foundation's own, and there a leading :: picks the platform's function.
 */
#include "Units/Utilities/CFUtilities.h"

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSBundle.h"
#include "Units/TObjectUnit.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cstdio>
#include <cstring>
#include <vector>

ShortString CFStringToShortString(CFStringRef string)
{
    ShortString result;
    if (!string)
        return result;
    const CFIndex length = CFStringGetLength(string);
    // A text of 254 units is converted here, one of 255 goes on to the truncating path below. The
    // 256 is the size of the whole buffer: a length byte and up to 255 characters.
    if (length < 255) {
        // All or nothing: the Pascal-string conversion fails on a character
        // Mac Roman cannot represent.
        if (!CFStringGetPascalString(string, result.pascal(), 256, kCFStringEncodingMacRoman))
            result.clear();
        return result;
    }
    // A long string keeps at most 254 bytes; with no loss byte the conversion
    // stops before the first unconvertible character.
    CFIndex used = 0;
    CFStringGetBytes(string, CFRangeMake(0, 254), kCFStringEncodingMacRoman, 0, false,
                     reinterpret_cast<UInt8*>(result.data()), 254, &used);
    // CFStringGetBytes writes bare characters without a length byte, so the length is set from the
    // count it reports.
    result.setLength(static_cast<size_t>(used));
    return result;
}

namespace CFUtilities {

CFStringRef CFSTR(const ShortString& text)
{
    // 255 bytes and a terminator; a zero byte inside the text ends it early.
    char buffer[256];
    std::memcpy(buffer, text.data(), text.length());
    buffer[text.length()] = '\0';
    // The caller does not own this constant string; the functions below pass it on without
    // releasing it.
    return __CFStringMakeConstantString(buffer);
}

CFStringRef CFNSTR(SInt32 number)
{
    return CFSTR(ToolboxAll::NSTR(number));
}

CFRange CFStringGetRange(CFStringRef string)
{
    // A null string gives {0, 0}, which callers can use like the range of an empty string.
    return CFRangeMake(0, string ? CFStringGetLength(string) : 0);
}

CFRange CFDataGetRange(CFDataRef data)
{
    return CFRangeMake(0, data ? CFDataGetLength(data) : 0);
}

Boolean CFStringCompare(CFStringRef a, CFStringRef b)
{
    // This overload answers equality, not order, and two null strings do not count as equal.
    if (!a || !b)
        return false;
    return ::CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

Ptr CFDataCopyBytes(CFTypeRef object)
{
    if (!object || CFGetTypeID(object) != CFDataGetTypeID())
        return nullptr;
    // From here the data is known to be of the right type, so the whole range goes to the overload
    // below, which allocates the block the caller must dispose of.
    const auto data = static_cast<CFDataRef>(object);
    return CFDataCopyBytes(data, CFDataGetRange(data));
}

Ptr CFDataCopyBytes(CFTypeRef object, CFRange range)
{
    if (!object || CFGetTypeID(object) != CFDataGetTypeID())
        return nullptr;
    // The check below compares the length with what is left after the location instead of adding
    // the two, so a huge length cannot overflow. With 10 bytes, {8, 3} is refused because 3 is
    // more than the 2 that remain, while {8, 2} passes.
    const auto data = static_cast<CFDataRef>(object);
    // A range outside the data would read past its end (the platform raises);
    // answer nil instead, as for any other unusable argument.
    if (range.location < 0 || range.length < 0 || range.length > CFDataGetLength(data) - range.location)
        return nullptr;
    // Keeps the length inside the 32-bit size that NewPtr takes.
    if (range.length > INT32_MAX)
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(range.length));
    if (block && range.length > 0)
        CFDataGetBytes(data, range, reinterpret_cast<UInt8*>(block));
    return block;
}

CFStringRef CFStringAppendPathComponent(CFStringRef path, const ShortString& component)
{
    if (!path)
        return nullptr;
    return path->stringByAppendingPathComponent(CFSTR(component));
}

}   // namespace CFUtilities

namespace CFUtilities {

// --- Localised texts ---------------------------------------------------------

CFStringRef CFCopyLocalizedString(const ShortString& key)
{
    // The key is also passed as the default value, so a text missing from the table reads as its
    // key.
    const CFStringRef text = CFSTR(key);
    return CFBundleCopyLocalizedString(CFBundleGetMainBundle(), text, text, nullptr);
}

CFMutableStringRef CFCopyLocalizedString(const ShortString& key, std::initializer_list<CFStringRef> arguments)
{
    const CFStringRef localized = CFCopyLocalizedString(key);
    if (!localized)
        return nullptr;
    // The localised text is only the template: it is released once the markers are replaced, and
    // the caller owns the new mutable string.
    CFMutableStringRef result = CFStringCreateByReplacingMarkers(localized, arguments);
    ::CFRelease(localized);
    return result;
}

// Replaces ^1, ^2 and so on by the arguments, counted from 1. The text is scanned once and the
// result is built apart from it, so a marker inside an inserted argument is not expanded again.
// With the arguments A and B, "^2 of ^1, ^3" becomes "B of A, ^3".
CFMutableStringRef CFStringCreateByReplacingMarkers(CFStringRef text, std::initializer_list<CFStringRef> arguments,
                                                    CFStringRef nilText)
{
    // A null text is read as an empty one, so the answer is then an empty string, not null.
    const QString& source = text ? text->qString() : QString();
    const qsizetype count = static_cast<qsizetype>(arguments.size());
    QString result;
    result.reserve(source.size());
    qsizetype at = 0;
    while (at < source.size()) {
        const QChar unit = source.at(at);
        // Takes in the whole run of digits, so ^12 is marker twelve and not marker one followed by
        // a 2.
        qsizetype digits = at + 1;
        while (digits < source.size() && source.at(digits) >= u'0' && source.at(digits) <= u'9')
            ++digits;
        const qsizetype length = digits - (at + 1);
        // Decimal without a leading zero, and short enough not to overflow.
        if (unit != u'^' || length == 0 || length > 9 || source.at(at + 1) == u'0') {
            // Just this one unit is copied and the scan resumes right behind it. So in "^^1" the
            // first caret stays as text and the second still starts a marker.
            result.append(unit);
            ++at;
            continue;
        }
        const qsizetype number = source.mid(at + 1, length).toLongLong();
        // A leading zero was refused above, so the number is at least 1 and the index cannot fall
        // below 0.
        CFStringRef argument = number <= count ? arguments.begin()[number - 1] : nullptr;
        if (!argument)
            argument = number <= count ? nilText : nullptr;
        // A null argument inside the list has become nilText by now. A number past the end of the
        // list, or a null argument without a nilText, leaves the marker as it was written.
        if (argument)
            result.append(argument->qString());
        else
            result.append(QStringView(source).mid(at, digits - at));
        at = digits;
    }
    return new NSMutableString(result);
}

CFStringRef CFLocalizedString(const ShortString& key)
{
    // The copy is owned, and the autorelease hands that ownership to the pool: a caller that keeps
    // the text must retain it.
    return TObjectUnit::CFAutorelease(CFCopyLocalizedString(key));
}

CFStringRef CFLocalizedString(const ShortString& key, std::initializer_list<CFStringRef> arguments)
{
    return TObjectUnit::CFAutorelease(static_cast<CFStringRef>(CFCopyLocalizedString(key, arguments)));
}

// --- Collections -----------------------------------------------------------

void CFDictionaryCreateIndexedCopy(CFDictionaryRef dictionary, CFMutableArrayRef& keys, CFMutableArrayRef& values)
{
    // Both arrays are made before the count is looked at, so a null or empty dictionary gives two
    // empty arrays, and the caller has two objects to release in either case.
    keys = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    values = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    const CFIndex count = dictionary ? CFDictionaryGetCount(dictionary) : 0;
    if (count == 0)
        return;
    std::vector<const void*> keyList(static_cast<size_t>(count)), valueList(static_cast<size_t>(count));
    // Keys and values are filled in matching order, so index i of one array belongs to index i of
    // the other. The pairs themselves come in no particular order.
    CFDictionaryGetKeysAndValues(dictionary, keyList.data(), valueList.data());
    for (CFIndex i = 0; i < count; ++i) {
        CFArrayAppendValue(keys, keyList[static_cast<size_t>(i)]);
        CFArrayAppendValue(values, valueList[static_cast<size_t>(i)]);
    }
}

CFMutableArrayRef CFArrayCreateCopyFromSet(CFSetRef set)
{
    // The type callbacks make the array retain its members, so they outlive the set. A null or
    // empty set gives an empty array.
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    const CFIndex count = set ? CFSetGetCount(set) : 0;
    if (count == 0)
        return array;
    // Every member is copied; no 16-bit limit on the count.
    std::vector<const void*> members(static_cast<size_t>(count));
    CFSetGetValues(set, members.data());
    for (const void* member : members)
        CFArrayAppendValue(array, member);
    return array;
}

CFMutableSetRef CFSetCreateCopyFromArray(CFArrayRef array)
{
    // These callbacks compare members by CFEqual, so equal ones collapse: an array of a, b, a
    // gives a set of two. A null array gives an empty set.
    CFMutableSetRef set = CFSetCreateMutable(nullptr, 0, &kCFTypeSetCallBacks);
    CFSetAddArray(set, array);
    return set;
}

void CFSetAddArray(CFMutableSetRef set, CFArrayRef array)
{
    if (!set || !array)
        return;
    const CFIndex count = CFArrayGetCount(array);
    // CFSetAddValue leaves the set alone when it already holds an equal value, so the earlier
    // member stays.
    for (CFIndex i = 0; i < count; ++i)
        CFSetAddValue(set, CFArrayGetValueAtIndex(array, i));
}

CFComparisonResult CFArrayCompareAlphaOrder(const void* a, const void* b, void*)
{
    const auto first = static_cast<CFTypeRef>(a);
    const auto second = static_cast<CFTypeRef>(b);
    if (!first || !second || CFGetTypeID(first) != CFStringGetTypeID() || CFGetTypeID(second) != CFStringGetTypeID())
        return kCFCompareLessThan;
    // Without options the comparison is literal, neither caseless nor localised: "Z" sorts before
    // "a".
    return ::CFStringCompare(static_cast<CFStringRef>(first), static_cast<CFStringRef>(second), 0);
}

Boolean CFDictionaryGetPointerValue(CFDictionaryRef dictionary, CFTypeRef key, void* buffer, CFIndex capacity)
{
    if (!dictionary || !key)
        return false;
    // The cast to CFTypeRef selects this namespace's CFDataGetBytes, which checks the type and the
    // size. A missing key, a value that is not data and data larger than the buffer therefore all
    // answer false.
    return CFDataGetBytes(static_cast<CFTypeRef>(CFDictionaryGetValue(dictionary, key)), buffer, capacity);
}

// --- Strings -----------------------------------------------------------------

Boolean CFStringFind(CFStringRef text, CFStringRef part)
{
    if (!text || !part)
        return false;
    // A match counts by its length, so an empty part is never found.
    return ::CFStringFind(text, part, 0).length > 0;
}

Boolean CFStringFind(CFStringRef text, const ShortString& part)
{
    return CFStringFind(text, CFSTR(part));
}

Boolean CFStringFind(CFStringRef text, std::initializer_list<CFStringRef> parts)
{
    // The first part found ends the search; an empty list answers false.
    for (CFStringRef part : parts) {
        if (CFStringFind(text, part))
            return true;
    }
    return false;
}

SInt32 CFStringFindAndReplace(CFMutableStringRef text, CFStringRef find, CFStringRef replacement)
{
    if (!text || !find || !replacement)
        return 0;
    // Works on the whole text and answers the number of replacements made, so 0 means the text is
    // unchanged.
    return static_cast<SInt32>(::CFStringFindAndReplace(text, find, replacement, CFStringGetRange(text), 0));
}

Boolean CFURLCompareCFURLRefs(CFURLRef a, CFURLRef b)
{
    if (!a || !b)
        return false;
    // Only the URL strings are compared: two spellings of one location, such as with and without a
    // trailing slash, differ.
    return CFStringCompare(CFURLGetString(a), CFURLGetString(b));
}

void CFStringAppendLine(CFMutableStringRef text, CFStringRef line)
{
    if (!text)
        return;
    // A null line still adds the line end, which gives an empty line.
    if (line)
        CFStringAppend(text, line);
    CFStringAppend(text, CFSTR("\n"));
}

void CFStringWriteLn(CFMutableStringRef text, const ShortString& line)
{
    if (!text)
        return;
    ShortString withEnd = line;
    withEnd += '\n';   // dropped when the line already holds 255 bytes
    CFStringAppend(text, CFSTR(withEnd));
}

CFStringRef CFStringCreateWithShortString(const ShortString& text)
{
    // The conversion goes by the length byte, so a zero byte inside the text does not end it early
    // as it does in CFSTR.
    return CFStringCreateWithPascalString(nullptr, text.pascal(), kCFStringEncodingMacRoman);
}

CFStringRef CFStringCreateWithInteger(SInt32 number)
{
    return CFStringCreateWithShortString(ToolboxAll::NSTR(number));
}

CFStringRef CFStringCreateFromNumber(CFNumberRef number)
{
    // The %@ format uses the number's own description, so no numeric type has to be chosen and a
    // fraction is not cut to an integer.
    return CFStringCreateWithFormat(nullptr, nullptr, "%@"_cf, number);
}

SInt32 CFNumberGetValue(CFNumberRef number)
{
    // Also the answer for a null number, which a caller cannot tell from a real zero;
    // CFExactIntegerOf keeps the two apart.
    SInt32 value = 0;
    if (number)
        ::CFNumberGetValue(number, kCFNumberSInt32Type, &value);   // a lossy answer still fills the value
    return value;
}

ShortString CFStringToShortStringRange(CFStringRef text, CFRange range)
{
    ShortString result;
    if (!text || range.location < 0 || range.length < 0 || range.length > 255)
        return result;
    // The whole string as a counted string in a block of range.length + 1
    // bytes: a string longer than that does not fit and gives nothing.
    ShortString converted;
    if (!CFStringGetPascalString(text, converted.pascal(), range.length + 1, kCFStringEncodingMacRoman))
        return result;
    // Positions past the converted text would be whatever the block held.
    const CFIndex last = range.length < static_cast<CFIndex>(converted.length())
        ? range.length
        : static_cast<CFIndex>(converted.length());
    for (CFIndex position = range.location; position <= last; ++position)
        result += static_cast<char>(converted[static_cast<size_t>(position)]);
    return result;
}

SInt32 CFStringConstrainIndex(CFStringRef text, SInt32& index)
{
    // The order of the two tests matters. An empty or null text first turns an index of 0 into -1,
    // and the second test lifts it back to 0. With 5 characters, 9 becomes 4 and -3 becomes 0. The
    // caller's variable is changed as well as returned.
    const CFIndex length = text ? CFStringGetLength(text) : 0;
    if (index >= length)
        index = static_cast<SInt32>(length - 1);
    if (index < 0)
        index = 0;
    return index;
}

// --- Line endings --------------------------------------------------------------

namespace {

bool isLineEnding(UniChar unit)
{
    // The whole unit: a character such as U+010D must not pass for a CR.
    return unit == 13 || unit == 10;
}

}   // namespace

Boolean CFStringIsLineEnding(CFStringRef text)
{
    // No text at all counts as a line ending; otherwise the first character alone decides.
    if (!text || CFStringGetLength(text) == 0)
        return true;
    return isLineEnding(CFStringGetCharacterAtIndex(text, 0));
}

UniChar CFStringGetLineEnding(CFStringRef text)
{
    if (!text)
        return 0;
    // The first CR or LF decides, so a text with CR LF pairs answers 13, the CR.
    for (const QChar c : text->qStringView()) {
        if (isLineEnding(c.unicode()))
            return c.unicode();
    }
    return 0;
}

Boolean CFStringLineBreakOffset(CFStringRef text, UInt32 index)
{
    // The bound is checked first because CFStringGetCharacterAtIndex needs an index below the
    // length.
    if (!text || static_cast<CFIndex>(index) >= CFStringGetLength(text))
        return false;
    return isLineEnding(CFStringGetCharacterAtIndex(text, static_cast<CFIndex>(index)));
}

// --- Resource paths -------------------------------------------------------------

CFStringRef CFBundleGetResourcePath(const ShortString& name)
{
    NSString* folder = NSBundle::mainBundle()->resourcePath();
    // Only the path is put together; whether anything exists there is not checked.
    return folder ? folder->stringByAppendingPathComponent(CFSTR(name)) : nullptr;
}

CFStringRef CFBundleCopyResourcePath(const ShortString& name)
{
    // The local pool collects the temporary strings made on the way. The path may be one of them,
    // so it is retained before the drain; the other way round it could be gone before it is
    // returned.
    auto* pool = new NSAutoreleasePool;
    CFStringRef path = CFBundleGetResourcePath(name);
    if (path)
        ::CFRetain(path);
    pool->drain();
    return path;
}

// --- Ranges and limits -------------------------------------------------------------

void CFRangeShow(CFRange range)
{
    std::printf("%ld, %ld\n", static_cast<long>(range.location), static_cast<long>(range.length));
    // Flushed so that the line shows at once, also when standard output is a pipe or a file and
    // fully buffered.
    std::fflush(stdout);
}

Boolean CFRangeEmpty(CFRange range)
{
    return (range.location > 0 || range.length > 0) && range.length >= range.location;
}

Boolean CFRangeValidBounds(CFRange range, UInt32 bound)
{
    if (range.location < 0)
        return false;
    // Comparing the end with the location also refuses a negative length: {5, -2} ends at 3,
    // before its start. A range may end exactly at the bound, so {3, 2} is valid for 5.
    const CFIndex end = range.location + range.length;
    return end >= range.location && end <= static_cast<CFIndex>(bound);
}

CFRange CFRangeConstrain(CFRange range, UInt32 bound)
{
    // With a bound of 10, {8, 5} is shortened to {8, 2}. For {12, 3} the length first comes out as
    // -2, and the next test raises it to 0.
    if (range.location + range.length > static_cast<CFIndex>(bound))
        range.length = static_cast<CFIndex>(bound) - range.location;
    if (range.length < 0)
        range.length = 0;
    if (range.location < 0)
        range.location = 0;
    return range;
}

CFLimit CFLimitMake(SInt32 first, SInt32 second)
{
    return CFLimit{first, second};
}

CFLimitFloat CFLimitFloatMake(Float32 first, Float32 second)
{
    return CFLimitFloat{first, second};
}

Boolean CFLimitEmpty(CFLimit limit)
{
    // Only {0, 0} counts as empty; equal ends such as {5, 5} do not.
    return limit.first == 0 && limit.second == 0;
}

Boolean CFLimitFloatEmpty(CFLimitFloat limit)
{
    return limit.first == 0 && limit.second == 0;
}

// --- Contents copies -----------------------------------------------------------------

Ptr CFStringCopyUnicodeString(CFStringRef text)
{
    if (!text)
        return nullptr;
    const CFIndex length = CFStringGetLength(text);
    // Each UTF-16 unit takes two bytes, so this limit keeps the doubled length within 32 bits.
    if (length > INT32_MAX / 2)
        return nullptr;
    // The block holds bare UTF-16 units without a terminator. Its size is the only record of the
    // length, and CFStringCopyData reads it back with GetPtrSize.
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(length * 2));
    if (block && length > 0)
        CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(block));
    return block;
}

CFDataRef CFStringCopyData(CFStringRef text)
{
    Ptr block = CFStringCopyUnicodeString(text);
    if (!block)
        return nullptr;
    // CFDataCreate copies the bytes, so the block can be disposed of right after.
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(block), ToolboxAll::GetPtrSize(block));
    ToolboxAll::DisposePtr(block);
    return data;
}

Ptr CFStringCopyCString(CFStringRef text, CFStringEncoding encoding)
{
    // An empty text answers null, just like a null text or one too long for the 32-bit block size.
    const CFIndex length = text ? CFStringGetLength(text) : 0;
    if (length == 0 || length >= INT32_MAX)
        return nullptr;
    Ptr block = ToolboxAll::NewPtr(static_cast<UInt32>(length + 1));
    if (block && !CFStringGetCString(text, block, length + 1, encoding))
        ToolboxAll::ReleasePtr(block);
    return block;
}

void CFDataAppendData(CFMutableDataRef target, CFTypeRef data)
{
    if (!target)
        return;
    // The bytes are copied out before the target grows, so target and data may be the same object.
    Ptr block = CFDataCopyBytes(data);
    if (!block)
        return;
    CFDataAppendBytes(target, reinterpret_cast<const UInt8*>(block), ToolboxAll::GetPtrSize(block));
    ToolboxAll::DisposePtr(block);
}

CFDataRef CFDataCreateWithDataRange(CFAllocatorRef allocator, CFTypeRef data, CFRange range)
{
    // The type and range checks are those of CFDataCopyBytes; what fails there gives null here.
    Ptr block = CFDataCopyBytes(data, range);
    if (!block)
        return nullptr;
    CFDataRef copy = CFDataCreate(allocator, reinterpret_cast<const UInt8*>(block), ToolboxAll::GetPtrSize(block));
    ToolboxAll::DisposePtr(block);
    return copy;
}

bool CFExactIntegerOf(CFTypeRef value, SInt32& out)
{
    // Zeroed first, so that every refusal leaves 0 behind and not the caller's old value.
    out = 0;
    if (!CFIsType(value, CFNumberGetTypeID()))
        return false;
    SInt32 number = 0;
    // The platform answers false when the conversion would lose something, so 3.5 or a number
    // beyond 32 bits is refused here, while this namespace's CFNumberGetValue takes the
    // approximation.
    if (!::CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number))
        return false;
    out = number;
    return true;
}

Float32 CFFloatOf(CFTypeRef value)
{
    if (!CFIsType(value, CFNumberGetTypeID()))
        return 0.0f;
    const auto number = static_cast<CFNumberRef>(value);
    Float32 single = 0.0f;
    if (::CFNumberGetValue(number, kCFNumberFloat32Type, &single))
        return single;
    // Reached when the number did not pass into a single without loss: it is read as a double and
    // the cast rounds it.
    Float64 wide = 0.0;
    if (::CFNumberGetValue(number, kCFNumberFloat64Type, &wide))
        return static_cast<Float32>(wide);
    return 0.0f;
}

Boolean CFDataGetBytes(CFTypeRef object, void* buffer, CFIndex capacity)
{
    if (!object || CFGetTypeID(object) != CFDataGetTypeID())
        return false;
    const auto data = static_cast<CFDataRef>(object);
    const CFIndex length = CFDataGetLength(data);
    // All or nothing: data larger than the buffer is refused before a byte is written. Empty data
    // answers true even with a null buffer, and shorter data leaves the rest of the buffer as it
    // was.
    if (length > capacity || (length > 0 && !buffer))
        return false;
    if (length > 0)
        ::CFDataGetBytes(data, CFRangeMake(0, length), static_cast<UInt8*>(buffer));
    return true;
}

}   // namespace CFUtilities
