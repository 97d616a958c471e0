// PCRERegex: regular expressions (PCRE2, 8-bit code units) behind a TObject.
//
// A TPCRERegex holds one compiled pattern and one subject. Patterns are
// counted strings whose bytes are UTF-8; subjects are CFStrings, matched as
// their bytes in the encoding field (UTF-8 unless SetEncoding says otherwise).
// The default options are caseless and UTF. Byte offsets are PCRE2_SIZE, so
// any subject length is supported; ranges handed back count UTF-16 units of
// the subject, like every CFRange. A match that needs more than a million
// backtracking steps (PCRE2 allows ten million) fails as if nothing matched,
// and repeated matching stops, keeping what it found, when the steps of all
// its matches pass a budget in proportion to the subject (PCRERegex.cpp): a
// pattern from a file cannot hold the main loop for long.
//
// A capture array (PCREMatchesArray) always has one element per capture group
// of the pattern plus element 0: element 0 stays empty (text empty, range 0/0)
// and element i holds group i. A group that took no part in the match keeps
// its place with an empty text and the range {kCFNotFound, 0}. So a pattern
// without groups gives an array of one element: callers that want "the first
// group" check for two elements first.
//
// The REGEX routines share one instance. It is locked (a std::mutex, standing
// in for the critical region of Multiprocessing Services) only when
// SetSharedInstanceLocking(true) was called; by default it is main-thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Units/TObjectUnit.h"

#include <cstddef>
#include <vector>

// One capture. The substring is filled only by RegexMatchesCopyStrings and
// owned by the element until RegexMatchesRelease.
struct PCREMatch {
    ShortString text;   // the captured text in the subject's encoding, cut to 255 bytes
    CFRange range{0, 0};
    CFStringRef substring = nullptr;
};
using PCREMatchesArray = std::vector<PCREMatch>;

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

class TPCRERegex : public TObject {
    T_CLASS(TPCRERegex, TObject)
public:
    // PCRE2 compile options of a new instance: caseless and UTF.
    static const UInt32 kDefaultOptions;

    // Options UTF and caseless, encoding UTF-8, then SetExpression with the
    // stored pattern.
    void Initialize() override;
    // Frees the pattern, the subject and the match vector.
    void Deallocate() override;
    // A copy gets the source's pattern (compiled by its Initialize) and
    // subject; options and encoding are those Initialize sets.
    void CopyInstanceVariables(TObject* source) override;

    // Compiles the pattern with the options field (replacing the previous
    // one); a pattern that does not compile writes "Warning: PCRE failed: "
    // with the pattern and PCRE2's message, and every match answers false.
    virtual void SetExpression(const ShortString& pattern);
    // Stores a copy of the subject and its bytes in the encoding field, when
    // no subject is stored yet. A subject that cannot be copied or encoded
    // writes "Warning: PCRE failed to copy subject string." and stays unset.
    virtual void SetSubject(CFStringRef subject);
    // Take effect at the next SetSubject / SetExpression.
    virtual void SetEncoding(CFStringEncoding encoding);
    virtual void SetOptions(UInt32 options);
    // The stored subject.
    virtual bool Match();
    virtual bool Match(PCREMatchesArray& matches);
    // Compiles the pattern, then matches the subject (replacing the stored one).
    virtual bool Match(const ShortString& pattern, CFStringRef subject, PCREMatchesArray& matches);
    virtual bool Match(const ShortString& pattern, CFStringRef subject);
    // Replace the stored subject (unless a parameterless Match runs) and match.
    virtual bool MatchWithSubject(CFStringRef subject);
    // The same, collecting the groups (see the header comment). With the
    // repeat flag set, later matches append their groups (without another
    // element 0) until the subject is used up.
    virtual bool MatchWithSubject(CFStringRef subject, PCREMatchesArray& matches);
    // JIT-compiles the pattern (PCRE2's counterpart of studying); once per pattern.
    virtual void Study();
    // Makes the match vector for the compiled pattern when there is none.
    virtual void AllocateVectors();
    virtual void ReleaseExpression();
    virtual void ReleaseSubject();
    // Diagnostic: "matches: " count - 1, then one line "#i: offset" for each
    // of the first 2 x count offsets of the match vector.
    virtual void ShowVectors(SInt16 count);

    void SetRepeat(bool repeat) { m_repeat = repeat; }
    bool GetRepeat() const { return m_repeat; }
    bool IsCompiled() const { return m_code != nullptr; }
    const ShortString& GetPattern() const { return m_pattern; }
    CFStringRef GetSubject() const { return m_subject; }
    UInt32 GetOptions() const { return m_options; }
    CFStringEncoding GetEncoding() const { return m_encoding; }

protected:
    // Create(pattern): stores the pattern, then Initialize (which compiles it).
    void Construct(const ShortString& pattern);
    // Create(pattern, subject): the same, then SetSubject.
    void Construct(const ShortString& pattern, CFStringRef subject);

private:
    // Common start of both MatchWithSubject forms: false when there is no
    // compiled pattern or no subject.
    bool PrepareSubject(CFStringRef subject);
    // The UTF-16 index of a byte offset of the subject bytes; -1 when the
    // offset does not fall on a character boundary.
    CFIndex CharacterIndex(size_t byteOffset) const;
    void AppendGroups(PCREMatchesArray& matches, int rc);

    pcre2_real_code_8* m_code = nullptr;
    bool m_studied = false;
    ShortString m_pattern;
    CFStringRef m_subject = nullptr;
    char* m_subjectBytes = nullptr;   // malloc'd, zero-terminated
    size_t m_subjectLength = 0;   // bytes, without the terminator
    // The UTF-16 index of each byte offset of a UTF-8 subject (-1 inside a
    // character), made on first use.
    mutable std::vector<CFIndex> m_unitIndex;
    pcre2_real_match_data_8* m_matchData = nullptr;
    bool m_reuseSubject = false;
    CFStringEncoding m_encoding = kCFStringEncodingUTF8;
    UInt32 m_options = 0;
    bool m_repeat = false;
};

namespace PCRERegex {

// Match the pattern against the subject on the shared instance (made on first
// use). false for a nil or empty subject, which leaves the shared instance
// alone (and the capture form's array reset to element 0).
bool REGEX(const ShortString& pattern, CFStringRef subject);
bool REGEX(const ShortString& pattern, CFStringRef subject, PCREMatchesArray& matches);
// Locks the shared instance around each REGEX call from now on (off at start).
void SetSharedInstanceLocking(bool enabled);

// Fills every element's substring from the subject at its range (nil for a
// group that took no part, or a range outside the subject); answers the array.
PCREMatchesArray& RegexMatchesCopyStrings(CFStringRef subject, PCREMatchesArray& matches);
// Empties every element and releases its substring.
void RegexMatchesRelease(PCREMatchesArray& matches);
// "No matches" for an array of one element; else "#i: text" for i from 1.
void RegexMatchesShow(const PCREMatchesArray& matches);
// A new zero-terminated copy of the string in the encoding, as long as the
// encoded text needs (freed with free()); nil for nil or when a character
// cannot be encoded. length (may be nil) receives the byte count.
char* CFStringCopyCString(CFStringRef string, CFStringEncoding encoding, size_t* length = nullptr);

}   // namespace PCRERegex
