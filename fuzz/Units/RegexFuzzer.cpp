// The regular-expression wrapper: the input's first byte picks the options,
// then come the pattern (up to its first zero byte; a counted string cuts it
// at 255 bytes) and the subject (UTF-8, stray bytes replaced). Every capture
// range lies within the subject or is {kCFNotFound, 0}.
#include "fuzz/FuzzSupport.h"

#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/FoundationLibrary.h"
#include "Units/PCRERegex.h"
#include "Units/TObjectUnit.h"

#include <cstring>

// Has to stand before the include: pcre2.h maps its generic names to the 8-bit functions and types
// by this value.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

void FuzzSupport::setUp()
{
    FoundationLibrary::Initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The option byte is read without a further test, so at least one byte must be there.
    if (size == 0)
        return 0;
    {
        NSAutoreleaseScope pool;
        uint8_t choice = bytes[0];
        const char* text = reinterpret_cast<const char*>(bytes + 1);
        size_t rest = size - 1;
        // Splits what follows the option byte. For the bytes 01 61 00 62, rest is 3 and the zero
        // is at offset 1, so the pattern is "a" and the subject starts at offset 2 with "b".
        // Without a zero, everything is pattern and the subject is empty.
        const char* zero = static_cast<const char*>(std::memchr(text, 0, rest));
        size_t patternLength = zero ? static_cast<size_t>(zero - text) : rest;
        ShortString pattern(text, patternLength);
        size_t subjectStart = zero ? patternLength + 1 : rest;
        auto subject = CFRef<CFStringRef>::adopt(
            new NSString(QString::fromUtf8(text + subjectStart, static_cast<qsizetype>(rest - subjectStart))));

        TPCRERegex* regex = TPCRERegex::Create();
        // Each bit is a switch of its own. A first byte of 37 (32 + 4 + 1) gives a caseless,
        // multiline, repeated match in UTF-8 with no study.
        UInt32 options = 0;
        if (choice & 1)
            options |= PCRE2_CASELESS;
        if (choice & 2)
            options |= PCRE2_UTF;
        if (choice & 4)
            options |= PCRE2_MULTILINE;
        regex->SetOptions(options);
        regex->SetEncoding(choice & 8 ? kCFStringEncodingMacRoman : kCFStringEncodingUTF8);
        regex->SetExpression(pattern);
        if (choice & 16)
            regex->Study();
        regex->SetRepeat(choice & 32);
        PCREMatchesArray matches;
        regex->MatchWithSubject(subject, matches);
        CFIndex length = CFStringGetLength(subject);
        for (const PCREMatch& match : matches) {
            bool inside = match.range.location >= 0 && match.range.length >= 0 &&
                match.range.location + match.range.length <= length;
            // A group that took no part has a negative location and so fails the first test; it
            // passes here only if its length is 0 as well. In a subject of length 3, {1, 2} is
            // inside and {2, 2} is neither.
            bool absent = match.range.location == kCFNotFound && match.range.length == 0;
            FuzzSupport::check(inside || absent, "a capture lies within the subject");
        }
        // The strings are copied while the subject and the ranges still stand; the matches are
        // released after that.
        PCRERegex::RegexMatchesCopyStrings(subject, matches);
        PCRERegex::RegexMatchesRelease(matches);
        regex->Release();
    }
    TObjectUnit::DumpAutoreleaseTable();
    return 0;
}
