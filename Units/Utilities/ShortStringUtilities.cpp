#include "Units/Utilities/ShortStringUtilities.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <array>
#include <cstdio>

namespace ShortStringUtilities {

namespace {

using CFUtilities::CFSTR;

bool isWhiteSpace(unsigned char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool isWordCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

SInt16 lengthOf(const ShortString& text)
{
    return static_cast<SInt16>(text.length());
}

// The character at a position, or 0 outside the text: the routines below
// never read the stale bytes past a counted string's end.
unsigned char at(const ShortString& text, SInt32 position)
{
    return position >= 1 && position <= static_cast<SInt32>(text.length()) ? text[static_cast<size_t>(position)] : 0;
}

ShortString oneCharacter(char c)
{
    return ShortString(&c, 1);
}

// The one-character constant string is in the set (every character is
// valid without a set).
bool inSet(CFSetRef set, unsigned char c)
{
    return !set || CFSetContainsValue(set, CFSTR(oneCharacter(static_cast<char>(c))));
}

ShortString keepIf(const ShortString& text, bool (*keep)(unsigned char))
{
    ShortString result;
    for (unsigned char c : text) {
        if (keep(c))
            result += static_cast<char>(c);
    }
    return result;
}

// Mac Roman case tables, made once from the platform's Unicode case mapping:
// a byte changes only when its other case is one Mac Roman character whose
// own mapping leads back (so dotless i, sharp s and mu stay as they are).
struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};

int mapByte(unsigned char byte, bool toUpper)
{
    CFRef<CFStringRef> one =
        CFRef<CFStringRef>::adopt(CFStringCreateWithBytes(nullptr, &byte, 1, kCFStringEncodingMacRoman, false));
    if (!one)
        return -1;
    CFRef<CFMutableStringRef> mapped = CFRef<CFMutableStringRef>::adopt(CFStringCreateMutableCopy(nullptr, 0, one));
    if (toUpper)
        CFStringUppercase(mapped, nullptr);
    else
        CFStringLowercase(mapped, nullptr);
    UInt8 out = 0;
    CFIndex used = 0;
    if (CFStringGetLength(mapped) != 1 ||
        CFStringGetBytes(mapped, CFRangeMake(0, 1), kCFStringEncodingMacRoman, 0, false, &out, 1, &used) != 1)
        return -1;
    return out;
}

const CaseTables& caseTables()
{
    static const CaseTables tables = [] {
        CaseTables t;
        for (int b = 0; b < 256; ++b) {
            t.lower[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
            t.upper[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
        }
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const int lower = mapByte(byte, false);
            if (lower >= 0 && lower != b && mapByte(static_cast<unsigned char>(lower), true) == b)
                t.lower[static_cast<size_t>(b)] = static_cast<unsigned char>(lower);
            const int upper = mapByte(byte, true);
            if (upper >= 0 && upper != b && mapByte(static_cast<unsigned char>(upper), false) == b)
                t.upper[static_cast<size_t>(b)] = static_cast<unsigned char>(upper);
        }
        return t;
    }();
    return tables;
}

ShortString mapCase(const ShortString& text, const std::array<unsigned char, 256>& table)
{
    ShortString result = text;
    for (size_t i = 1; i <= result.length(); ++i)
        result[i] = table[result[i]];
    return result;
}

CFMutableArrayRef newComponentArray()
{
    return CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
}

// Hands back the array when it holds at least `minimum` elements, else
// releases it and answers nil.
CFArrayRef keepWithAtLeast(CFMutableArrayRef array, CFIndex minimum)
{
    if (CFArrayGetCount(array) >= minimum)
        return array;
    CFRelease(array);
    return nullptr;
}

}   // namespace

// --- Appending and writing ------------------------------------------------------

void AppendStringCharacter(ShortString& text, char character)
{
    if (text.length() < ShortString::kMaxLength)
        text += character;
}

void AppendStringCharacterWithLimit(ShortString& text, SInt16 limit, Boolean dropFront, char character)
{
    if (limit < 1)
        return;
    const size_t bound = limit > 255 ? 255 : static_cast<size_t>(limit);
    if (dropFront && text.length() + 1 > bound)
        text = ShortString(text.data() + (text.length() - (bound - 1)), bound - 1);
    if (text.length() < bound)
        text += character;
}

void JoinStrings(ShortString& destination, const ShortString& text, const Str63& separator)
{
    destination += separator;
    destination += text;
}

void WriteLn_ASCII(const ShortString& text)
{
    ShortString shown;
    for (unsigned char c : text) {
        const char* form = c == 13 ? "#13" : c == 10 ? "#10" : c == 32 ? "/s" : c == 9 ? "/t" : nullptr;
        if (form) {
            for (const char* p = form; *p; ++p)
                AppendStringCharacter(shown, *p);
        } else {
            AppendStringCharacter(shown, static_cast<char>(c));
        }
    }
    std::fwrite(shown.data(), 1, shown.length(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// --- Tests and values -------------------------------------------------------

Boolean StringStartsWith(const ShortString& text, const ShortString& prefix)
{
    return prefix.length() <= text.length() && text.view().substr(0, prefix.length()) == prefix.view();
}

Boolean StringContainsCharacters(const ShortString& text)
{
    for (unsigned char c : text) {
        if (!isWhiteSpace(c))
            return true;
    }
    return false;
}

Boolean StringIsWrapped(const ShortString& text, char opening, char closing)
{
    return !text.empty() && text[1] == static_cast<unsigned char>(opening) &&
        text[text.length()] == static_cast<unsigned char>(closing);
}

Boolean StringIsNumber(const ShortString& text)
{
    for (unsigned char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    }
    return true;
}

Boolean IsValidRange(CFRange range)
{
    return range.length > range.location && range.location != -1;
}

Boolean CompareStringAlphaOrder(const ShortString& a, const ShortString& b)
{
    const ShortString x = LowercaseString(a), y = LowercaseString(b);
    const size_t common = x.length() < y.length() ? x.length() : y.length();
    for (size_t i = 1; i <= common; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i];
    }
    return false;
}

SInt32 CalculateStringValue(const ShortString& text)
{
    SInt32 sum = 0;
    for (unsigned char c : text)
        sum += c;
    return sum;
}

// --- Positions and searches -------------------------------------------------------

SInt16 GetFirstCharacter(const ShortString& text)
{
    for (SInt16 p = 1; p <= lengthOf(text); ++p) {
        if (!isWhiteSpace(at(text, p)))
            return static_cast<SInt16>(p - 1);
    }
    return 0;
}

SInt16 GetLastCharacter(const ShortString& text)
{
    for (SInt16 p = lengthOf(text); p >= 1; --p) {
        if (!isWhiteSpace(at(text, p)))
            return p;
    }
    return 0;
}

SInt16 FindStringCharacter(const ShortString& text, char character, SInt16 start)
{
    for (SInt16 p = start < 1 ? 1 : start; p <= lengthOf(text); ++p) {
        if (at(text, p) == static_cast<unsigned char>(character))
            return p;
    }
    return 0;
}

CFRange GetStringDelimiterRange(const ShortString& text, SInt16 start, char opening, char closing)
{
    CFRange range = CFRangeMake(0, 0);
    range.location = FindStringCharacter(text, opening, start);
    for (SInt16 p = lengthOf(text); p >= (start < 1 ? 1 : start); --p) {
        if (at(text, p) == static_cast<unsigned char>(closing)) {
            range.length = p;
            break;
        }
    }
    return range;
}

CFRange StringFind(const ShortString& text, const ShortString& find, CFStringCompareFlags flags)
{
    const CFRange found = ::CFStringFind(CFSTR(text), CFSTR(find), flags);
    return found.location == kCFNotFound ? CFRangeMake(-1, 0) : found;
}

CFRange FindStringWord(const ShortString& text, const ShortString& word, CFSetRef set, ParseOptions options)
{
    if (text == word)
        return CFRangeMake(1, lengthOf(text));
    if (word.empty())
        return CFRangeMake(0, 0);
    const SInt32 wordLength = lengthOf(word);
    SInt32 start = 0, end = 0, next = 0;
    for (SInt32 p = 1; p <= lengthOf(text); ++p) {
        const unsigned char c = at(text, p);
        if (!inSet(set, c)) {
            if (options & kStrictCharacterSet)
                break;
            continue;   // passed over without ending a partial match
        }
        if (start > 0) {
            // at() answers 0 past the word: the byte after it is never compared.
            if (next <= wordLength && c == at(word, next)) {
                end = p;
                ++next;
            } else if (next > wordLength) {
                end = p + 1;
                break;
            } else {
                start = end = next = 0;
            }
        }
        if (start == 0 && c == at(word, 1)) {
            start = end = p;
            next = 2;
            if (wordLength == 1) {
                end = p + 1;
                break;
            }
        }
    }
    if (!(options & kReturnPartialResults) && end - start != wordLength)
        return CFRangeMake(0, 0);
    return CFRangeMake(start, end);
}

// --- Slices ------------------------------------------------------------------------

ShortString GetStringRange(const ShortString& text, SInt16 first, SInt16 last)
{
    ShortString result;
    for (SInt32 p = first < 1 ? 1 : first; p <= last && p <= lengthOf(text); ++p)
        result += static_cast<char>(at(text, p));
    return result;
}

ShortString GetExtendedStringRange(ExtendedCountedString text, SInt32 first, SInt32 last)
{
    if (first < 1)
        first = 1;
    if (last > static_cast<SInt32>(text.size()))
        last = static_cast<SInt32>(text.size());
    if (last < first)
        return ShortString();
    return ShortString(text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

ShortString SliceString(const ShortString& text, SInt16 first, SInt16 last)
{
    ShortString result;
    for (SInt16 p = 1; p <= lengthOf(text); ++p) {
        if (p < first || p > last)
            result += static_cast<char>(at(text, p));
    }
    return result;
}

void ShrinkString(ShortString& text, SInt16 count)
{
    if (count <= 0)
        return;
    text.setLength(static_cast<size_t>(count) >= text.length() ? 0 : text.length() - static_cast<size_t>(count));
}

void TrimStringBounds(ShortString& text, SInt16 count)
{
    if (count <= 0)
        return;
    if (2 * static_cast<SInt32>(count) >= lengthOf(text)) {
        text.clear();
        return;
    }
    text = GetStringRange(text, static_cast<SInt16>(count + 1), static_cast<SInt16>(lengthOf(text) - count));
}

ShortString TruncateString(const ShortString& text, SInt16 count, SInt16 mode)
{
    if (count <= 0)
        return ShortString();
    if (mode == 1)
        return GetStringRange(text, 1, count);
    if (mode == 0)
        return count >= lengthOf(text)
            ? text
            : GetStringRange(text, static_cast<SInt16>(lengthOf(text) - count + 1), lengthOf(text));
    return ShortString();
}

ShortString GetRangeAtChar(const ShortString& text, char character, SInt16 start)
{
    const SInt16 p = FindStringCharacter(text, character, start);
    return p ? GetStringRange(text, static_cast<SInt16>(p + 1), lengthOf(text)) : ShortString();
}

ShortString GetStringPrefix(const ShortString& text, char character)
{
    const SInt16 p = FindStringCharacter(text, character, 1);
    return p > 1 ? GetStringRange(text, 1, static_cast<SInt16>(p - 1)) : ShortString();
}

ShortString GetStringSuffix(const ShortString& text, char character)
{
    for (SInt16 p = lengthOf(text); p >= 1; --p) {
        if (at(text, p) == static_cast<unsigned char>(character))
            return GetStringRange(text, static_cast<SInt16>(p + 1), lengthOf(text));
    }
    return ShortString();
}

ShortString SliceStringPrefix(const ShortString& text, char character)
{
    const ShortString prefix = GetStringPrefix(text, character);
    return prefix.empty() ? text : GetStringRange(text, static_cast<SInt16>(lengthOf(prefix) + 1), lengthOf(text));
}

ShortString SliceStringSuffix(const ShortString& text, char character)
{
    const ShortString suffix = GetStringSuffix(text, character);
    return suffix.empty() ? text : GetStringRange(text, 1, static_cast<SInt16>(lengthOf(text) - lengthOf(suffix) - 1));
}

ShortString GetLeadingWord(const ShortString& text, SInt16 position)
{
    SInt32 p = (position < 0 ? 0 : position) + 1;
    while (p <= lengthOf(text) && isWhiteSpace(at(text, p)))
        ++p;
    ShortString word;
    while (p <= lengthOf(text) && !isWhiteSpace(at(text, p)))
        word += static_cast<char>(at(text, p++));
    return word;
}

ShortString GetTrailingWord(const ShortString& text, SInt16 position)
{
    SInt32 p = position > lengthOf(text) ? lengthOf(text) : position;
    while (p >= 1 && isWhiteSpace(at(text, p)))
        --p;
    const SInt32 last = p;
    while (p >= 1 && !isWhiteSpace(at(text, p)))
        --p;
    return GetStringRange(text, static_cast<SInt16>(p + 1), static_cast<SInt16>(last));
}

// --- Transformations ------------------------------------------------------------------

ShortString LowercaseString(const ShortString& text)
{
    return mapCase(text, caseTables().lower);
}

ShortString UppercaseString(const ShortString& text)
{
    return mapCase(text, caseTables().upper);
}

ShortString ReverseString(const ShortString& text)
{
    ShortString result;
    for (SInt16 p = lengthOf(text); p >= 1; --p)
        result += static_cast<char>(at(text, p));
    return result;
}

ShortString CompactString(const ShortString& text)
{
    return keepIf(text, [](unsigned char c) { return !isWhiteSpace(c); });
}

ShortString StripWordSymbolCharacters(const ShortString& text)
{
    return keepIf(text, isWordCharacter);
}

ShortString StripWordAlphaCharacters(const ShortString& text)
{
    return keepIf(text, [](unsigned char c) { return !isWordCharacter(c); });
}

ShortString StripWordWithCharacterSet(const ShortString& text, CFSetRef set)
{
    ShortString result;
    if (!set)
        return result;
    for (unsigned char c : text) {
        if (inSet(set, c))
            result += static_cast<char>(c);
    }
    return result;
}

ShortString ReplaceStringCharacter(const ShortString& text, char character, const ShortString& replacement)
{
    ShortString result;
    for (unsigned char c : text) {
        if (c == static_cast<unsigned char>(character))
            result += replacement;
        else
            result += static_cast<char>(c);
    }
    return result;
}

ShortString StringReplace(const ShortString& text, const ShortString& find, const ShortString& replacement,
                          CFStringCompareFlags flags)
{
    CFRef<CFStringRef> original =
        CFRef<CFStringRef>::adopt(CFStringCreateWithPascalString(nullptr, text.pascal(), kCFStringEncodingMacRoman));
    CFRef<CFMutableStringRef> work = CFRef<CFMutableStringRef>::adopt(CFStringCreateMutableCopy(nullptr, 0, original));
    const CFIndex count =
        ::CFStringFindAndReplace(work, CFSTR(find), CFSTR(replacement), CFRangeMake(0, CFStringGetLength(work)), flags);
    return count > 0 ? CFStringToShortString(work) : text;
}

ShortString WriteToString(const ShortString& text, const ShortString& overlay, SInt16)
{
    ShortString result = text;
    const size_t n = overlay.length() < text.length() ? overlay.length() : text.length();
    for (size_t i = 1; i <= n; ++i)
        result[i] = overlay[i];
    return result;
}

ShortString GetTabIndent(const ShortString& text)
{
    ShortString result;
    for (unsigned char c : text) {
        if (c == '\t')
            result += '\t';
    }
    return result;
}

ShortString TrimString(const ShortString& text, char character)
{
    const auto trim = static_cast<unsigned char>(character);
    SInt16 first = 1;
    while (first <= lengthOf(text) && at(text, first) == trim)
        ++first;
    if (first > lengthOf(text))
        return text;   // empty, or only the trim character
    SInt16 last = lengthOf(text);
    while (last > first && at(text, last) == trim)
        --last;
    return GetStringRange(text, first, last);
}

ShortString TrimWhiteSpace(const ShortString& text)
{
    ShortString result = text;
    for (char c : {' ', '\t', '\r', '\n', '\n'})
        result = TrimString(result, c);
    return result;
}

// --- Components ----------------------------------------------------------------------

CFArrayRef ExplodeString(const ShortString& text, char delimiter)
{
    CFMutableArrayRef components = newComponentArray();
    ShortString piece;
    for (unsigned char c : text) {
        if (c == static_cast<unsigned char>(delimiter)) {
            if (!piece.empty())
                CFArrayAppendValue(components, CFSTR(piece));
            piece.clear();
        } else {
            piece += static_cast<char>(c);
        }
    }
    if (!piece.empty())
        CFArrayAppendValue(components, CFSTR(piece));
    return keepWithAtLeast(components, 2);
}

SInt16 CountStringComponents(const ShortString& text, char delimiter)
{
    CFArrayRef components = ExplodeString(text, delimiter);
    if (!components)
        return 0;
    const auto count = static_cast<SInt16>(CFArrayGetCount(components));
    CFRelease(components);
    return count;
}

ShortString GetStringAtIndex(CFArrayRef array, SInt16 index)
{
    if (!array || index <= 0 || index > CFArrayGetCount(array))
        return ShortString();
    const auto element = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, index - 1));
    if (!element || CFGetTypeID(element) != CFStringGetTypeID())
        return ShortString();
    return CFStringToShortString(static_cast<CFStringRef>(element));
}

ShortString GetStringComponentAtIndex(const ShortString& text, char delimiter, SInt16 index)
{
    CFArrayRef components = ExplodeString(text, delimiter);
    if (!components)
        return ShortString();
    ShortString result = GetStringAtIndex(components, index);
    CFRelease(components);
    return result;
}

ShortString ImplodeString(CFArrayRef array, char delimiter, SInt16 first, SInt16 last)
{
    ShortString result;
    if (first <= 0 || last <= 0)
        return result;
    for (SInt32 i = first; i <= last; ++i)
        JoinStrings(result, GetStringAtIndex(array, static_cast<SInt16>(i)), oneCharacter(delimiter));
    return result;
}

void GetStringDelimiterPack(ShortString& text, char delimiter, SInt16 first, SInt16 last)
{
    CFArrayRef components = ExplodeString(text, delimiter);
    if (!components)
        return;
    const auto count = static_cast<SInt32>(CFArrayGetCount(components));
    ShortString packed;
    for (SInt32 i = first < 1 ? 1 : first; i <= last && i <= count; ++i)
        JoinStrings(packed, GetStringAtIndex(components, static_cast<SInt16>(i)), oneCharacter(delimiter));
    CFRelease(components);
    text = packed;
}

ShortString TrimStringComponents(const ShortString& text, SInt16 fromFront, SInt16 fromBack, char delimiter)
{
    const SInt16 count = CountStringComponents(text, delimiter);
    ShortString work = text;
    if (count == 0 && !text.empty() && text[1] == static_cast<unsigned char>(delimiter) &&
        (fromFront > 0 || fromBack > 0))
        work = oneCharacter(delimiter);
    GetStringDelimiterPack(work, delimiter, static_cast<SInt16>(fromFront + 1), static_cast<SInt16>(count - fromBack));
    return work;
}

void SliceResultsArray(CFArrayRef& array, SInt16 first, SInt16 last)
{
    if (!array)
        return;
    CFMutableArrayRef sliced = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex i = 0; i < count; ++i) {
        const CFIndex position = i + 1;
        if (position < first)
            CFArrayAppendValue(sliced, CFArrayGetValueAtIndex(array, i));
        if (position > last)
            CFArrayAppendValue(sliced, CFArrayGetValueAtIndex(array, i));
    }
    CFRelease(array);
    array = sliced;
}

CFArrayRef ChunkString(const ShortString& text, SInt16 size)
{
    CFMutableArrayRef chunks = newComponentArray();
    ShortString chunk;
    for (SInt16 p = 1; p <= lengthOf(text); ++p) {
        chunk += static_cast<char>(at(text, p));
        if (static_cast<SInt32>(chunk.length()) == size || p == lengthOf(text)) {   // size <= 0: one chunk
            CFArrayAppendValue(chunks, CFSTR(chunk));
            chunk.clear();
        }
    }
    return keepWithAtLeast(chunks, 2);
}

CFArrayRef GetStringNestedDelimiter(const ShortString& text, SInt16 start, char opening, char closing)
{
    constexpr SInt32 kLevels = 32;
    PositionRecord stack[kLevels] = {};
    SInt32 depth = 0;   // may pass kLevels: those levels are counted, not recorded
    CFRef<CFMutableArrayRef> records =
        CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutable(nullptr, 0, &kPointerArrayCallBacks));
    for (SInt32 p = start < 1 ? 1 : start; p <= lengthOf(text); ++p) {
        const unsigned char c = at(text, p);
        if (c == static_cast<unsigned char>(opening)) {
            ++depth;
            if (depth <= kLevels)
                stack[depth - 1] = PositionRecord{p + 1, 0};
        } else if (c == static_cast<unsigned char>(closing)) {
            if (depth == 0)
                continue;   // no open group to close
            if (depth <= kLevels) {
                PositionRecord& level = stack[depth - 1];
                level.last = p - 1;
                if (Ptr block = ToolboxAll::NewPtr(sizeof(PositionRecord))) {
                    *reinterpret_cast<PositionRecord*>(block) = level;
                    CFArrayAppendValue(records, block);
                }
            }
            --depth;
        }
    }
    const CFIndex count = CFArrayGetCount(records);
    CFArraySortValues(records, CFRangeMake(0, count), SortNestedResultsToLinear, nullptr);
    CFMutableArrayRef groups = newComponentArray();
    for (CFIndex i = 0; i < count; ++i) {
        const auto* record = static_cast<const PositionRecord*>(CFArrayGetValueAtIndex(records, i));
        CFArrayAppendValue(
            groups, CFSTR(GetStringRange(text, static_cast<SInt16>(record->first), static_cast<SInt16>(record->last))));
    }
    return keepWithAtLeast(groups, 1);
}

CFComparisonResult SortNestedResultsToLinear(const void* a, const void* b, void*)
{
    return static_cast<const PositionRecord*>(a)->first < static_cast<const PositionRecord*>(b)->first
        ? kCFCompareLessThan
        : kCFCompareGreaterThan;
}

CFArrayRef GetStringExpression(const ShortString& pattern, Boolean characterMatching, const ShortString& text,
                               SInt16 start, ParseOptions options)
{
    ShortString source = text, model = pattern;
    if (options & kIgnoreWhiteSpace) {
        source = CompactString(source);
        if (characterMatching)
            model = CompactString(model);
    }
    CFMutableArrayRef captures = newComponentArray();
    ShortString capture, patternWord;
    SInt32 index = 1;
    auto flush = [&] {
        if (!capture.empty()) {
            CFArrayAppendValue(captures, CFSTR(capture));
            capture.clear();
            patternWord.clear();
        }
    };
    for (SInt32 p = start < 1 ? 1 : start; p <= lengthOf(source); ++p) {
        const unsigned char c = at(source, p);
        const unsigned char patternCharacter = at(model, index);
        const ShortString word = characterMatching ? ShortString() : GetLeadingWord(source, static_cast<SInt16>(p));
        if (patternCharacter == '*') {
            const bool ends = characterMatching ? at(model, index + 1) == c : word == patternWord;
            if (ends) {
                index += 2;
                if (!characterMatching && !capture.empty())
                    AppendStringCharacter(capture, static_cast<char>(c));
                if (!capture.empty() && at(model, index) == '*')
                    flush();
            } else {
                AppendStringCharacter(capture, static_cast<char>(c));
                if (!characterMatching) {
                    if (patternWord.empty())
                        patternWord = GetLeadingWord(model, static_cast<SInt16>(index));
                    if (word == patternWord)
                        index += 2;
                }
            }
        } else {
            if (characterMatching ? patternCharacter == c : word != patternWord)
                ++index;
            flush();
        }
    }
    flush();
    return keepWithAtLeast(captures, 1);
}

// --- Pointer arrays -------------------------------------------------------------------

const void* CFRetainPointerCallback(CFAllocatorRef, const void* pointer)
{
    return pointer;
}

void CFReleasePointerCallback(CFAllocatorRef, const void* pointer)
{
    if (pointer)
        ToolboxAll::DisposePtr(const_cast<void*>(pointer));
}

const CFArrayCallBacks kPointerArrayCallBacks = {0, CFRetainPointerCallback, CFReleasePointerCallback, nullptr,
                                                 nullptr};

}   // namespace ShortStringUtilities
