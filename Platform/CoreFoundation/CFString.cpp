/*
 * Puts CoreFoundation's string calls on top of NSString and NSMutableString objects whose text is
 * a QString. Calls that take bytes turn the encoding id into a codec, decode to a QString and wrap
 * it in a new object at +1; calls that give bytes borrow a view of the text and encode from it.
 * Searching, comparing, formatting and number parsing go to the StringCompare, StringFormat and
 * StringText helpers. Arguments are checked here, before they reach the object's own methods: nil
 * strings and bad ranges end in a plain return value or no change. The functions keep no state
 * between calls beyond what the string objects hold.
 */
#include "Platform/CoreFoundation/CFString.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/StringCompare.h"
#include "Platform/CoreFoundation/StringEncoding.h"
#include "Platform/CoreFoundation/StringFormat.h"
#include "Platform/CoreFoundation/StringText.h"

#include <QStringList>
#include <climits>
#include <cstring>

using StringEncoding::Codec;

namespace {

// Marks an NSStringEncoding that carries a CF encoding value with no row in kEncodings. The flag
// is added in one direction and stripped in the other, so both converters must use the same bit.
constexpr NSUInteger kNSEncodingFlag = 0x80000000UL;

struct EncodingPair {
    CFStringEncoding cf;
    NSStringEncoding ns;
};

// Searched from the top in both directions, so each value should occur once per column.
// kCFStringEncodingUTF16 needs no row of its own because it has the same value, 0x0100, as
// kCFStringEncodingUnicode.
constexpr EncodingPair kEncodings[] = {
    {kCFStringEncodingMacRoman, NSMacOSRomanStringEncoding},
    {kCFStringEncodingASCII, NSASCIIStringEncoding},
    {kCFStringEncodingISOLatin1, NSISOLatin1StringEncoding},
    {kCFStringEncodingUTF8, NSUTF8StringEncoding},
    {kCFStringEncodingUnicode, NSUnicodeStringEncoding},
    {kCFStringEncodingNonLossyASCII, NSNonLossyASCIIStringEncoding},
    {kCFStringEncodingUTF16BE, NSUTF16BigEndianStringEncoding},
    {kCFStringEncodingUTF16LE, NSUTF16LittleEndianStringEncoding},
};

// Borrows the text without copying it. The view is good only while the string lives and stays
// unchanged, so copy out of it before calling a mutator. A nil string reads as empty, which lets
// callers rely on their length checks alone.
QStringView view(CFStringRef string)
{
    return string ? string->qStringView() : QStringView();
}

// The part of `range` that lies inside a text of `length` units.
bool clamp(CFRange range, qsizetype length, qsizetype* location, qsizetype* size)
{
    // A location equal to the length is accepted and gives an empty part; one beyond it fails and
    // leaves the outputs unset. The length is cut by subtraction, never by adding location and
    // length, so a huge length cannot overflow. For 5 units, {3, 10} becomes location 3, size 2.
    if (range.location < 0 || range.length < 0 || range.location > length)
        return false;
    *location = range.location;
    *size = std::min<qsizetype>(range.length, length - range.location);
    return true;
}

// The strict counterpart of clamp, for calls that change the text: a range running past the end is
// refused, not shortened. For 5 units, {3, 2} passes and {3, 10} does not. The location is tested
// before the subtraction, so the remainder is not negative there.
bool validRange(CFRange range, qsizetype length)
{
    return range.location >= 0 && range.length >= 0 && range.location <= length &&
        range.length <= length - range.location;
}

// The new object carries one reference, which passes to the caller and serves as the +1 of the
// Create functions.
CFStringRef created(QString text)
{
    return new NSString(std::move(text));
}

// Shared by the C string, Pascal string and byte buffer creators. A failed decode gives nil rather
// than a partial string.
CFStringRef createdFromBytes(const void* bytes, size_t length, CFStringEncoding encoding, bool external)
{
    QString text;
    if (!StringEncoding::decode(bytes, length, StringEncoding::codecForCF(encoding), external, text))
        return nullptr;
    return created(std::move(text));
}

// NSString's options for CF's: literal unless kCFCompareNonliteral.
NSStringCompareOptions nsOptions(CFStringCompareFlags flags)
{
    // The other flags pass through with their values unchanged. The nonliteral bit has to be
    // removed because the NS side expresses the choice the opposite way, through NSLiteralSearch:
    // flags of 0 become NSLiteralSearch alone, and kCFCompareNonliteral alone becomes 0.
    NSStringCompareOptions options = flags & ~CFStringCompareFlags(kCFCompareNonliteral);
    if (!(flags & kCFCompareNonliteral))
        options |= NSLiteralSearch;
    return options;
}

// Looks at one unit only. Treating CR LF as a single terminator is left to CFStringGetLineBounds.
bool isLineTerminator(QChar c)
{
    char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

}   // namespace

// --- Encodings -------------------------------------------------------------

NSStringEncoding CFStringConvertEncodingToNSStringEncoding(CFStringEncoding encoding)
{
    for (const auto& pair : kEncodings)
        if (pair.cf == encoding)
            return pair.ns;
    // For example, a CF value of 0x0500 has no row and becomes 0x80000500. The invalid id is taken
    // out first: with the flag it would stay 0xFFFFFFFF, and converting that back would give
    // 0x7FFFFFFF, which looks like a real encoding.
    return encoding == kCFStringEncodingInvalidId ? 0 : NSStringEncoding(encoding) | kNSEncodingFlag;
}

CFStringEncoding CFStringConvertNSStringEncodingToEncoding(NSStringEncoding encoding)
{
    for (const auto& pair : kEncodings)
        if (pair.ns == encoding)
            return pair.cf;
    // Undoes the flagging, so 0x80000500 gives 0x0500 again. The upper bound matters where
    // NSStringEncoding is wider than 32 bits, since the cast would silently drop the high bits.
    if ((encoding & kNSEncodingFlag) && encoding <= 0xFFFFFFFFUL)
        return CFStringEncoding(encoding & ~kNSEncodingFlag);
    return kCFStringEncodingInvalidId;
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding)
{
    // Available means that a codec exists here. An encoding can convert to an NSStringEncoding and
    // back and still be unavailable.
    return StringEncoding::codecForCF(encoding) != Codec::Invalid;
}

CFStringEncoding CFStringGetSystemEncoding()
{
    return kCFStringEncodingMacRoman;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    CFIndex perUnit;
    switch (StringEncoding::codecForCF(encoding)) {
    case Codec::UTF8:
        perUnit = 3;
        break;   // a surrogate pair takes 4 bytes for 2 units
    case Codec::UTF16:
    case Codec::UTF16BE:
    case Codec::UTF16LE:
        perUnit = 2;
        break;
    case Codec::NonLossyASCII:
        perUnit = 6;
        break;
    case Codec::ASCII:
    case Codec::Latin1:
    case Codec::MacRoman:
        perUnit = 1;
        break;
    default:
        return kCFNotFound;
    }
    // Dividing the limit instead of multiplying the length keeps the test itself from overflowing.
    // With 3 bytes per unit, lengths up to LONG_MAX / 3 pass. A negative length is also answered
    // with kCFNotFound.
    if (length < 0 || length > LONG_MAX / perUnit)
        return kCFNotFound;
    return length * perUnit;
}

// --- Creating --------------------------------------------------------------

CFTypeID CFStringGetTypeID()
{
    return kCFTypeIDString;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    return createdFromBytes(cStr, std::strlen(cStr), encoding, false);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding)
{
    if (!pStr)
        return nullptr;
    // The first byte is the count, so the text has at most 255 bytes and may contain zero bytes.
    // The bytes 3, 'a', 'b', 'c' give "abc".
    return createdFromBytes(pStr + 1, pStr[0], encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation)
{
    // A null pointer is accepted only with a count of 0. The sign check must come before the cast
    // to size_t, which would turn a negative count into a huge one.
    if (numBytes < 0 || (!bytes && numBytes))
        return nullptr;
    return createdFromBytes(bytes, size_t(numBytes), encoding, isExternalRepresentation);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars)
{
    // A missing buffer or a count of zero or less gives an empty string here, not nil as a bad
    // count does in CFStringCreateWithBytes.
    if (numChars <= 0 || !chars)
        return created(QString());
    return created(QString(reinterpret_cast<const QChar*>(chars), numChars));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Variadic arguments can only be handed on as a va_list, so the work is done in the va_list
    // form. va_end must follow that call on every path.
    CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, arguments);
    va_end(arguments);
    return result;
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format, va_list arguments)
{
    if (!format)
        return nullptr;
    return created(StringFormat::format(view(format), arguments));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString)
{
    return theString ? theString->copy() : nullptr;
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range)
{
    qsizetype location, size;
    // A range that runs past the end is shortened: {3, 10} on "abcde" gives "de". A location
    // beyond the end gives nil, while one exactly at the end gives an empty string.
    if (!str || !clamp(range, view(str).size(), &location, &size))
        return nullptr;
    return created(view(str).mid(location, size).toString());
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    return new NSMutableString;
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString)
{
    // A nil source gives an empty mutable string, whereas CFStringCreateCopy answers nil with nil.
    return new NSMutableString(theString ? theString->qString() : QString());
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte)
{
    if (!theString)
        return nullptr;
    Codec codec = StringEncoding::codecForCF(encoding);
    // A lossByte of 0 means stop at the first character the encoding lacks, so zero cannot itself
    // be the substitute. The byte-order mark is asked for only with plain UTF-16, because the BE
    // and LE encodings already name their order.
    auto bytes = StringEncoding::encodeAll(view(theString), codec,
                                           lossByte ? StringEncoding::Loss::Byte : StringEncoding::Loss::Stop, lossByte,
                                           codec == Codec::UTF16);
    if (!bytes)
        return nullptr;
    return CFDataCreate(alloc, reinterpret_cast<const UInt8*>(bytes->constData()), bytes->size());
}

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef theString, CFStringRef separatorString)
{
    if (!theString || !separatorString)
        return nullptr;
    const QString& text = theString->qString();
    const QString& separator = separatorString->qString();
    // An empty separator is handled apart and gives the whole string as a single piece. Otherwise
    // neighbouring separators leave empty pieces: "a,,b" split at "," gives "a", "" and "b".
    QStringList pieces = separator.isEmpty() ? QStringList{text} : text.split(separator, Qt::KeepEmptyParts);
    auto* array = new NSMutableArray;
    for (const QString& piece : pieces) {
        CFStringRef element = created(piece);
        array->addObject(element);
        // The array keeps its own reference to the element, so the one from created() is given up
        // here. Without this every piece would leak.
        CFRelease(element);
    }
    // The caller gets an immutable copy at +1, and the mutable array used for building is released
    // afterwards.
    NSArray* result = array->copy();
    array->release();
    return result;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef theArray, CFStringRef separatorString)
{
    QString out;
    const CFIndex count = theArray ? CFArrayGetCount(theArray) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        // The separator is added by position, before the element is looked at, so a null element
        // still leaves its separator in the result.
        if (i && separatorString)
            out += separatorString->qString();
        // Elements are used as NSObject pointers, so an array holding raw pointers must not be
        // passed. Elements that are not strings contribute their description.
        auto* element = static_cast<const NSObject*>(CFArrayGetValueAtIndex(theArray, i));
        if (!element)
            continue;
        CFStringRef text = element->copyDescription();   // a string's description is itself
        if (text) {
            out += text->qString();
            CFRelease(text);
        }
    }
    return created(std::move(out));
}

// --- Reading ---------------------------------------------------------------

CFIndex CFStringGetLength(CFStringRef theString)
{
    return theString ? CFIndex(theString->length()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx)
{
    QStringView text = view(theString);
    // A nil string has an empty view, so each index falls outside it and gives 0.
    return idx >= 0 && idx < text.size() ? text[idx].unicode() : 0;
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer)
{
    qsizetype location, size;
    if (!buffer || !clamp(range, view(theString).size(), &location, &size) || !size)
        return;
    // The offset counts units but memcpy counts bytes, hence the multiplication. The buffer needs
    // room for the clamped size, and no terminator is written.
    std::memcpy(buffer, view(theString).data() + location, size_t(size) * sizeof(UniChar));
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString)
{
    return theString ? reinterpret_cast<const UniChar*>(theString->qString().utf16()) : nullptr;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0)
        return false;
    Codec codec = StringEncoding::codecForCF(encoding);
    // The terminator is one code unit of the encoding, not always one byte. "abc" needs 3 + 1 = 4
    // bytes in UTF-8 and 6 + 2 = 8 in UTF-16.
    const size_t terminator = StringEncoding::unitSize(codec);
    auto bytes = theString ? StringEncoding::encodeAll(view(theString), codec) : std::nullopt;
    // The text is encoded in full before the buffer is touched, so a text that does not fit is
    // never left there cut short.
    if (!bytes || size_t(bytes->size()) + terminator > size_t(bufferSize)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, bytes->constData(), size_t(bytes->size()));
    std::memset(buffer + bytes->size(), 0, terminator);
    return true;
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0)
        return false;
    auto bytes =
        theString ? StringEncoding::encodeAll(view(theString), StringEncoding::codecForCF(encoding)) : std::nullopt;
    // The count must fit in one byte, and it takes one byte of the buffer itself. A text of 255
    // bytes therefore needs a bufferSize of 256, the size of Str255.
    if (!bytes || bytes->size() > 255 || bytes->size() + 1 > bufferSize) {
        buffer[0] = 0;
        return false;
    }
    buffer[0] = UInt8(bytes->size());
    std::memcpy(buffer + 1, bytes->constData(), size_t(bytes->size()));
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
{
    // A mutable string is refused because a later change would leave the caller's pointer with
    // outdated text.
    if (!theString || theString->isKindOfClass(NSMutableString::classObject()))
        return nullptr;
    // Only encodings with one-byte units can be handed out as a char pointer. An encoding with
    // wider units gets nullptr.
    if (StringEncoding::unitSize(StringEncoding::codecForCF(encoding)) != 1)
        return nullptr;
    NSStringEncoding ns = CFStringConvertEncodingToNSStringEncoding(encoding);
    if (ns == NSUTF8StringEncoding && !theString->canBeConvertedToEncoding(ns))
        return nullptr;   // UTF8String would have replaced a lone surrogate
    return theString->cStringUsingEncoding(ns);
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen)
{
    qsizetype location = 0, size = 0;
    Codec codec = StringEncoding::codecForCF(encoding);
    if (!theString || codec == Codec::Invalid || !clamp(range, view(theString).size(), &location, &size)) {
        if (usedBufLen)
            *usedBufLen = 0;
        return 0;
    }
    // The return value counts units consumed, while usedBufLen counts bytes produced, so a caller
    // converting in pieces advances its range by the return value. With enough room, "aéb" to
    // ASCII gives 3 units and "a?b" when lossByte is '?', but 1 unit and "a" when it is 0. A
    // maxBufLen of zero or less is passed on as 0, since a negative value would become a huge
    // size_t.
    auto result = StringEncoding::encode(
        view(theString).mid(location, size), codec, lossByte ? StringEncoding::Loss::Byte : StringEncoding::Loss::Stop,
        lossByte, isExternalRepresentation && codec == Codec::UTF16, buffer, maxBufLen > 0 ? size_t(maxBufLen) : 0);
    if (usedBufLen)
        *usedBufLen = CFIndex(result.bytes);
    return CFIndex(result.units);
}

SInt32 CFStringGetIntValue(CFStringRef str)
{
    return SInt32(StringText::leadingInteger(view(str), INT32_MIN, INT32_MAX));
}

double CFStringGetDoubleValue(CFStringRef str)
{
    return StringText::leadingDouble(view(str));
}

void CFStringGetLineBounds(CFStringRef theString, CFRange range, CFIndex* lineBeginIndex, CFIndex* lineEndIndex,
                           CFIndex* contentsEndIndex)
{
    QStringView text = view(theString);
    const qsizetype n = text.size();
    qsizetype location, size;
    if (!clamp(range, n, &location, &size))
        return;
    // Inside a CR LF pair, the line is the one the pair ends.
    auto pairStart = [&](qsizetype i) {
        // Steps back from the LF to the CR, so that the scans below do not take the CR as the end
        // of an earlier line. The bounds tests come first because i may equal n.
        return i > 0 && i < n && text[i] == u'\n' && text[i - 1] == u'\r' ? i - 1 : i;
    };
    if (lineBeginIndex) {
        // Walks back until the unit before begin is a terminator or the text starts. In
        // "ab\r\ncd", location 3 (the LF) first moves to 2 and then walks back to 0.
        qsizetype begin = pairStart(location);
        while (begin > 0 && !isLineTerminator(text[begin - 1]))
            --begin;
        *lineBeginIndex = begin;
    }
    // The end is sought from the last unit in the range, not from the one after it, so a range
    // that stops just behind a terminator does not take in the next line. In "ab\r\ncd", {0, 4}
    // starts at 3, moves to the CR at 2 and gives a contents end of 2 and a line end of 4.
    qsizetype k = pairStart(size > 0 ? location + size - 1 : location);
    while (k < n && !isLineTerminator(text[k]))
        ++k;
    if (contentsEndIndex)
        *contentsEndIndex = k;
    if (lineEndIndex) {
        qsizetype end = k;
        // The line end lies behind the terminator, which is two units for CR LF and one otherwise.
        // On a last line without a terminator, both ends equal the text length.
        if (k < n)
            end = text[k] == u'\r' && k + 1 < n && text[k + 1] == u'\n' ? k + 2 : k + 1;
        *lineEndIndex = end;
    }
}

// --- Comparing and finding ---------------------------------------------------

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags compareOptions)
{
    // Nil sorts before any string, even an empty one, and two nils are equal.
    if (!theString1 || !theString2)
        return theString1 == theString2 ? kCFCompareEqualTo : theString1 ? kCFCompareGreaterThan : kCFCompareLessThan;
    return StringCompare::compare(view(theString1), view(theString2), compareOptions);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions)
{
    qsizetype location, size;
    if (!theString1 || !theString2 || !clamp(rangeToCompare, view(theString1).size(), &location, &size))
        return CFStringCompare(theString1, theString2, compareOptions);
    // The range narrows only the first string; the second is compared whole.
    return StringCompare::compare(view(theString1).mid(location, size), view(theString2), compareOptions);
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions)
{
    CFRange result;
    // A nil string has length 0 here and is then refused by the search. The local result is read
    // only after success, since a failed search does not fill it.
    if (!CFStringFindWithOptions(theString, stringToFind, CFRangeMake(0, CFStringGetLength(theString)), compareOptions,
                                 &result))
        return CFRangeMake(kCFNotFound, 0);
    return result;
}

Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result)
{
    qsizetype location, size, at, found;
    if (!theString || !stringToFind || !clamp(rangeToSearch, view(theString).size(), &location, &size))
        return false;
    if (!StringCompare::find(view(theString), view(stringToFind), location, size, searchOptions, &at, &found))
        return false;
    // The caller's result stays untouched when nothing is found. The length comes from the search
    // and not from stringToFind, because a nonliteral match can differ in length from the text
    // sought.
    if (result)
        *result = CFRangeMake(at, found);
    return true;
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix)
{
    // Anchoring a search over the whole string allows a match only at its start, and no result is
    // needed.
    return CFStringFindWithOptions(theString, prefix, CFRangeMake(0, CFStringGetLength(theString)), kCFCompareAnchored,
                                   nullptr);
}

Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix)
{
    // Backwards moves the anchor to the end of the string, so only a match that finishes there
    // counts.
    return CFStringFindWithOptions(theString, suffix, CFRangeMake(0, CFStringGetLength(theString)),
                                   kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

// --- Changing a mutable string ---------------------------------------------

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString)
{
    if (theString && appendedString)
        theString->appendString(appendedString);
}

void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding)
{
    QString text;
    // The bytes are decoded into a local string first, so the target changes only if all of them
    // were valid.
    if (theString && cStr &&
        StringEncoding::decode(cStr, std::strlen(cStr), StringEncoding::codecForCF(encoding), false, text))
        theString->appendQString(text);
}

void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr, CFStringEncoding encoding)
{
    QString text;
    if (theString && pStr &&
        StringEncoding::decode(pStr + 1, pStr[0], StringEncoding::codecForCF(encoding), false, text))
        theString->appendQString(text);
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars)
{
    if (theString && chars && numChars > 0)
        theString->appendQString(QString(reinterpret_cast<const QChar*>(chars), numChars));
}

void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CFStringAppendFormatAndArguments(theString, formatOptions, format, arguments);
    va_end(arguments);
}

void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef, CFStringRef format,
                                      va_list arguments)
{
    if (theString && format)
        theString->appendQString(StringFormat::format(view(format), arguments));
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr)
{
    // An index equal to the length is allowed and appends. The sign is tested before the cast,
    // which would turn a negative index into a huge NSUInteger.
    if (str && insertedStr && idx >= 0 && idx <= CFIndex(str->length()))
        str->insertString(insertedStr, NSUInteger(idx));
}

void CFStringDelete(CFMutableStringRef theString, CFRange range)
{
    // A range that is partly outside deletes nothing: on 5 units, {3, 10} is ignored rather than
    // cut to the last two.
    if (theString && validRange(range, CFIndex(theString->length())))
        theString->deleteCharactersInRange(NSMakeRange(NSUInteger(range.location), NSUInteger(range.length)));
}

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement)
{
    // The range must fit completely, as for CFStringDelete. An empty range is valid and replaces
    // nothing, so the replacement is inserted at that location.
    if (theString && replacement && validRange(range, CFIndex(theString->length())))
        theString->replaceCharactersInRange(NSMakeRange(NSUInteger(range.location), NSUInteger(range.length)),
                                            replacement);
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement)
{
    if (theString && replacement)
        theString->setString(replacement);
}

CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions)
{
    qsizetype location, size;
    // Here a range past the end is shortened, unlike in CFStringReplace, because it only limits
    // the search. A count of 0 covers both refused arguments and no match.
    if (!theString || !stringToFind || !replacementString ||
        !clamp(rangeToSearch, CFIndex(theString->length()), &location, &size))
        return 0;
    return CFIndex(theString->replaceOccurrencesOfString(stringToFind, replacementString, nsOptions(compareOptions),
                                                         NSMakeRange(NSUInteger(location), NSUInteger(size))));
}

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef)
{
    // Case mapping can change the length, as when "ß" becomes "SS", so indexes and ranges taken
    // earlier may no longer fit.
    if (theString)
        theString->setQString(theString->qString().toUpper());
}

void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef)
{
    if (theString)
        theString->setQString(theString->qString().toLower());
}

void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef)
{
    if (theString)
        theString->setQString(StringText::capitalized(theString->qString()));
}

void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString)
{
    // The empty trimString has to be turned away: it would match everywhere without moving begin,
    // and the first loop would never end.
    if (!theString || !trimString || trimString->length() == 0)
        return;
    QStringView text = view(theString);
    QStringView trim = view(trimString);
    qsizetype begin = 0, end = text.size();
    // Whole repetitions are removed, the front before the back, and the size test keeps the two
    // ends from crossing. Trimming "ab" from "ababxab" moves begin to 4 and end to 5, leaving "x";
    // trimming "aa" from "aaa" leaves "a".
    while (end - begin >= trim.size() && text.mid(begin, trim.size()) == trim)
        begin += trim.size();
    while (end - begin >= trim.size() && text.mid(end - trim.size(), trim.size()) == trim)
        end -= trim.size();
    // toString() makes its own copy before setQString replaces the storage that the view points
    // into. An unchanged string is not set again.
    if (begin != 0 || end != text.size())
        theString->setQString(text.mid(begin, end - begin).toString());
}

void CFStringTrimWhitespace(CFMutableStringRef theString)
{
    if (theString)
        theString->setQString(theString->qString().trimmed());
}
