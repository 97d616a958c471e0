#include "Units/PCRERegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

const UInt32 TPCRERegex::kDefaultOptions = PCRE2_CASELESS | PCRE2_UTF;

namespace {

// PCRE2 allows ten million backtracking steps a match by default: a pattern of
// nested quantified groups then takes a tenth of a second a match. A tenth of
// that is still far beyond what a pattern that can match needs; past it the
// match fails as if nothing matched.
constexpr uint32_t kMatchLimit = 1000000;
// Repeated matching shares one budget of steps, so a pattern that needs many
// steps at every position cannot make a line cost seconds: four full matches'
// worth, or 1,000 a byte of the subject when that is more. Each attempt runs under the
// smallest of these limits that suffices and is charged every limit it ran
// under, so the matches of a pattern that can match, which take few steps,
// cost the budget little.
constexpr uint32_t kStepTiers[] = {100, 3200, 102400, kMatchLimit};
constexpr uint64_t kRepeatStepsPerByte = 1000;

pcre2_match_context_8* matchContext(size_t tier)
{
    using Contexts = std::array<pcre2_match_context_8*, std::size(kStepTiers)>;
    static const Contexts contexts = [] {
        Contexts made{};
        for (size_t i = 0; i < made.size(); ++i) {
            made[i] = pcre2_match_context_create(nullptr);
            pcre2_set_match_limit(made[i], kStepTiers[i]);
        }
        return made;
    }();
    return contexts[tier];
}

pcre2_match_context_8* fullMatchContext()
{
    return matchContext(std::size(kStepTiers) - 1);
}

// One attempt of a repeated match; PCRE2_ERROR_MATCHLIMIT also when the budget is spent.
int matchWithinBudget(const pcre2_code_8* code, PCRE2_SPTR subject, size_t length, size_t start, uint32_t options,
                      pcre2_match_data_8* data, uint64_t& budget)
{
    int rc = PCRE2_ERROR_MATCHLIMIT;
    for (size_t tier = 0; tier < std::size(kStepTiers) && rc == PCRE2_ERROR_MATCHLIMIT; ++tier) {
        if (budget < kStepTiers[tier])
            break;
        budget -= kStepTiers[tier];
        rc = pcre2_match(code, subject, length, start, options, data, matchContext(tier));
    }
    return rc;
}

bool isUTF8(CFStringEncoding encoding)
{
    return encoding == kCFStringEncodingUTF8;
}

// Encodings of one byte per UTF-16 unit, where offsets map one to one.
bool isSingleByte(CFStringEncoding encoding)
{
    return encoding == kCFStringEncodingMacRoman || encoding == kCFStringEncodingASCII ||
        encoding == kCFStringEncodingISOLatin1;
}

// The bytes of `text` up to `length`, cut to a ShortString; UTF-8 is cut at a
// character boundary so the text stays valid.
ShortString cutText(const char* bytes, size_t length, CFStringEncoding encoding)
{
    if (length > ShortString::kMaxLength) {
        length = ShortString::kMaxLength;
        if (isUTF8(encoding))
            while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
                --length;
    }
    return ShortString(bytes, length);
}

// Back to element 0 alone; substrings the elements own are released.
void resetMatches(PCREMatchesArray& matches)
{
    for (PCREMatch& element : matches)
        if (element.substring)
            CFRelease(element.substring);
    matches.assign(1, PCREMatch());
}

}   // namespace

// --- TPCRERegex ---------------------------------------------------------------------------------

void TPCRERegex::Construct(const ShortString& pattern)
{
    m_pattern = pattern;
    Initialize();
}

void TPCRERegex::Construct(const ShortString& pattern, CFStringRef subject)
{
    Construct(pattern);
    SetSubject(subject);
}

void TPCRERegex::Initialize()
{
    inherited::Initialize();
    m_repeat = false;
    m_options = kDefaultOptions;
    m_encoding = kCFStringEncodingUTF8;
    SetExpression(m_pattern);
}

void TPCRERegex::Deallocate()
{
    ReleaseExpression();
    ReleaseSubject();
    if (m_matchData) {
        pcre2_match_data_free(m_matchData);
        m_matchData = nullptr;
    }
    inherited::Deallocate();
}

void TPCRERegex::CopyInstanceVariables(TObject* source)
{
    inherited::CopyInstanceVariables(source);
    if (auto* regex = dynamic_cast<TPCRERegex*>(source)) {
        // Options and encoding start afresh (Initialize), so the subject is
        // taken in the encoding the copy will use.
        m_pattern = regex->m_pattern;
        SetSubject(regex->m_subject);
    }
}

void TPCRERegex::SetExpression(const ShortString& pattern)
{
    m_pattern = pattern;
    if (m_code)
        ReleaseExpression();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed, so all 255 bytes of a counted string can be used.
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern.data()), m_pattern.length(), m_options, &error,
                           &errorOffset, nullptr);
    if (!m_code) {
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(error, message, sizeof message) < 0)
            std::strcpy(reinterpret_cast<char*>(message), "unknown error");
        std::printf("Warning: PCRE failed: %.*s (%s)\n", static_cast<int>(m_pattern.length()), m_pattern.data(),
                    reinterpret_cast<const char*>(message));
    }
}

void TPCRERegex::SetSubject(CFStringRef subject)
{
    if (m_subject || !subject)
        return;
    CFStringRef copy = CFStringCreateCopy(nullptr, subject);
    size_t length = 0;
    char* bytes = copy ? PCRERegex::CFStringCopyCString(copy, m_encoding, &length) : nullptr;
    if (!bytes) {
        if (copy)
            CFRelease(copy);
        std::printf("Warning: PCRE failed to copy subject string.\n");
        return;
    }
    m_subject = copy;
    m_subjectBytes = bytes;
    m_subjectLength = length;
}

void TPCRERegex::SetEncoding(CFStringEncoding encoding)
{
    m_encoding = encoding;
}

void TPCRERegex::SetOptions(UInt32 options)
{
    m_options = options;
}

bool TPCRERegex::Match()
{
    m_reuseSubject = true;
    const bool result = MatchWithSubject(m_subject);
    m_reuseSubject = false;
    return result;
}

bool TPCRERegex::Match(PCREMatchesArray& matches)
{
    m_reuseSubject = true;
    const bool result = MatchWithSubject(m_subject, matches);
    m_reuseSubject = false;
    return result;
}

bool TPCRERegex::Match(const ShortString& pattern, CFStringRef subject, PCREMatchesArray& matches)
{
    m_reuseSubject = false;
    SetExpression(pattern);
    return MatchWithSubject(subject, matches);
}

bool TPCRERegex::Match(const ShortString& pattern, CFStringRef subject)
{
    m_reuseSubject = false;
    SetExpression(pattern);
    return MatchWithSubject(subject);
}

bool TPCRERegex::PrepareSubject(CFStringRef subject)
{
    if (!m_code)
        return false;
    if (!m_reuseSubject) {
        ReleaseSubject();
        SetSubject(subject);
    }
    return m_subject && m_subjectBytes;
}

bool TPCRERegex::MatchWithSubject(CFStringRef subject)
{
    if (!PrepareSubject(subject))
        return false;
    AllocateVectors();
    if (!m_matchData)
        return false;
    const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(m_subjectBytes), m_subjectLength, 0, 0, m_matchData,
                               fullMatchContext());
    return rc >= 0;
}

CFIndex TPCRERegex::CharacterIndex(size_t byteOffset) const
{
    if (byteOffset > m_subjectLength)
        return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_subjectBytes);
    if (isUTF8(m_encoding)) {
        // One table per subject, so a match with many groups, or many matches,
        // costs no walk over the subject each.
        if (m_unitIndex.empty()) {
            m_unitIndex.resize(m_subjectLength + 1);
            CFIndex units = 0;
            for (size_t i = 0; i < m_subjectLength; ++i) {
                const unsigned char b = bytes[i];
                const bool continuation = (b & 0xC0) == 0x80;
                m_unitIndex[i] = continuation ? -1 : units;
                if (!continuation)
                    units += b >= 0xF0 ? 2 : 1;   // four-byte sequences are surrogate pairs in UTF-16
            }
            m_unitIndex[m_subjectLength] = units;
        }
        return m_unitIndex[byteOffset];
    }
    if (isSingleByte(m_encoding))
        return static_cast<CFIndex>(byteOffset);
    // Any other encoding: decode the prefix and count what it gives.
    CFStringRef prefix = CFStringCreateWithBytes(nullptr, bytes, static_cast<CFIndex>(byteOffset), m_encoding, false);
    if (!prefix)
        return -1;
    const CFIndex units = CFStringGetLength(prefix);
    CFRelease(prefix);
    return units;
}

void TPCRERegex::AppendGroups(PCREMatchesArray& matches, int rc)
{
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_matchData);
    const uint32_t pairs = pcre2_get_ovector_count(m_matchData);
    uint32_t groups = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &groups);
    for (uint32_t i = 1; i <= groups; ++i) {
        PCREMatch element;
        element.range = CFRangeMake(kCFNotFound, 0);
        // Groups at or past rc, and unset ones inside it, took no part.
        if (i < pairs && static_cast<int>(i) < rc && vector[2 * i] != PCRE2_UNSET) {
            const size_t start = vector[2 * i];
            const size_t end = vector[2 * i + 1];
            const CFIndex location = CharacterIndex(start);
            const CFIndex limit = CharacterIndex(end);
            // A group that does not start and end on characters (\C) is kept
            // as one that took no part, so later groups keep their numbers.
            if (location >= 0 && limit >= location) {
                element.range = CFRangeMake(location, limit - location);
                element.text = cutText(m_subjectBytes + start, end - start, m_encoding);
            }
        }
        matches.push_back(element);
    }
}

bool TPCRERegex::MatchWithSubject(CFStringRef subject, PCREMatchesArray& matches)
{
    resetMatches(matches);
    if (!PrepareSubject(subject))
        return false;
    AllocateVectors();
    if (!m_matchData)
        return false;
    bool result = false;
    size_t start = 0;
    uint32_t options = 0;
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(m_subjectBytes);
    uint64_t budget = std::max<uint64_t>(uint64_t(4) * kMatchLimit, kRepeatStepsPerByte * (m_subjectLength + 1));
    while (start <= m_subjectLength) {
        const int rc = m_repeat
            ? matchWithinBudget(m_code, bytes, m_subjectLength, start, options, m_matchData, budget)
            : pcre2_match(m_code, bytes, m_subjectLength, start, options, m_matchData, fullMatchContext());
        if (rc == PCRE2_ERROR_NOMATCH && options != 0 && start < m_subjectLength) {
            // After an empty match, retry one character further on (as pcre2demo does).
            options = 0;
            ++start;
            if (isUTF8(m_encoding))
                while (start < m_subjectLength && (static_cast<unsigned char>(m_subjectBytes[start]) & 0xC0) == 0x80)
                    ++start;
            continue;
        }
        if (rc < 0)
            break;
        result = true;
        AppendGroups(matches, rc);
        if (!m_repeat)
            break;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_matchData);
        if (vector[1] < start)   // \K in a lookbehind can end a match before it starts
            break;
        start = vector[1];
        options = vector[0] == vector[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        if (options && start >= m_subjectLength)
            break;
    }
    return result;
}

void TPCRERegex::Study()
{
    if (m_studied || !m_code)
        return;
    // Without JIT support in the library this fails and matching interprets.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    m_studied = true;
}

void TPCRERegex::AllocateVectors()
{
    if (!m_code)
        return;
    uint32_t groups = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &groups);
    if (m_matchData && pcre2_get_ovector_count(m_matchData) > groups)
        return;
    if (m_matchData)
        pcre2_match_data_free(m_matchData);
    m_matchData = pcre2_match_data_create_from_pattern(m_code, nullptr);
}

void TPCRERegex::ReleaseExpression()
{
    if (m_code) {
        pcre2_code_free(m_code);
        m_code = nullptr;
    }
    m_studied = false;
}

void TPCRERegex::ReleaseSubject()
{
    if (m_subject) {
        CFRelease(m_subject);
        m_subject = nullptr;
    }
    std::free(m_subjectBytes);
    m_subjectBytes = nullptr;
    m_subjectLength = 0;
    m_unitIndex.clear();
}

void TPCRERegex::ShowVectors(SInt16 count)
{
    std::printf("matches: %d\n", count - 1);
    if (!m_matchData || count <= 0)
        return;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_matchData);
    const uint32_t offsets = 2 * pcre2_get_ovector_count(m_matchData);
    for (uint32_t i = 0; i < offsets && i < 2u * static_cast<uint32_t>(count); ++i) {
        if (vector[i] == PCRE2_UNSET)
            std::printf("#%u: -1\n", i);
        else
            std::printf("#%u: %zu\n", i, static_cast<size_t>(vector[i]));
    }
}

// --- Unit routines -------------------------------------------------------------------------------

namespace PCRERegex {

namespace {

TPCRERegex* g_shared = nullptr;
std::mutex g_sharedCreation;
std::mutex g_region;
std::atomic<bool> g_locking{false};

TPCRERegex* shared()
{
    std::lock_guard<std::mutex> lock(g_sharedCreation);
    if (!g_shared)
        g_shared = TPCRERegex::Create(ShortString());   // kept for the life of the process
    return g_shared;
}

template <class Work>
bool onShared(Work&& work)
{
    TPCRERegex* regex = shared();
    if (!g_locking)
        return work(regex);
    std::lock_guard<std::mutex> lock(g_region);
    return work(regex);
}

}   // namespace

bool REGEX(const ShortString& pattern, CFStringRef subject)
{
    if (!subject || CFStringGetLength(subject) == 0)
        return false;
    return onShared([&](TPCRERegex* regex) {
        regex->SetExpression(pattern);
        return regex->MatchWithSubject(subject);
    });
}

bool REGEX(const ShortString& pattern, CFStringRef subject, PCREMatchesArray& matches)
{
    if (!subject || CFStringGetLength(subject) == 0) {
        resetMatches(matches);
        return false;
    }
    return onShared([&](TPCRERegex* regex) {
        regex->SetExpression(pattern);
        return regex->MatchWithSubject(subject, matches);
    });
}

void SetSharedInstanceLocking(bool enabled)
{
    g_locking = enabled;
}

PCREMatchesArray& RegexMatchesCopyStrings(CFStringRef subject, PCREMatchesArray& matches)
{
    const CFIndex length = subject ? CFStringGetLength(subject) : 0;
    for (PCREMatch& element : matches) {
        if (element.substring) {
            CFRelease(element.substring);
            element.substring = nullptr;
        }
        const CFRange r = element.range;
        if (subject && r.location >= 0 && r.length >= 0 && r.location + r.length <= length)
            element.substring = CFStringCreateWithSubstring(nullptr, subject, r);
    }
    return matches;
}

void RegexMatchesRelease(PCREMatchesArray& matches)
{
    for (PCREMatch& element : matches) {
        element.range = CFRangeMake(0, 0);
        element.text.clear();
        if (element.substring) {
            CFRelease(element.substring);
            element.substring = nullptr;
        }
    }
}

void RegexMatchesShow(const PCREMatchesArray& matches)
{
    if (matches.size() == 1) {
        std::printf("No matches\n");
        return;
    }
    for (size_t i = 1; i < matches.size(); ++i)
        std::printf("#%zu: %.*s\n", i, static_cast<int>(matches[i].text.length()), matches[i].text.data());
}

char* CFStringCopyCString(CFStringRef string, CFStringEncoding encoding, size_t* length)
{
    if (length)
        *length = 0;
    if (!string)
        return nullptr;
    const CFIndex units = CFStringGetLength(string);
    const CFRange all = CFRangeMake(0, units);
    CFIndex needed = 0;
    if (CFStringGetBytes(string, all, encoding, 0, false, nullptr, 0, &needed) != units)
        return nullptr;
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (!bytes)
        return nullptr;
    CFIndex used = 0;
    CFStringGetBytes(string, all, encoding, 0, false, reinterpret_cast<UInt8*>(bytes), needed, &used);
    bytes[used] = '\0';
    if (length)
        *length = static_cast<size_t>(used);
    return bytes;
}

}   // namespace PCRERegex
