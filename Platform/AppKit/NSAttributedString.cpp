/*
 * Keeps text together with a list of runs, each a length and a retained attribute dictionary, and
 * holds the two in step through edits. A run does not store where it starts, so lookups add up
 * lengths from the front. An edit changes the text if needed, rebuilds the list in replaceRuns and
 * then reports through noteEdit, in that order, because noteEdit clips its range to the new
 * length. replaceRuns drops empty runs and joins equal neighbours, and the comparison of two
 * strings relies on that. Drawing and measuring pass the text and its runs to TextLayoutQt.
 */
#include "Platform/AppKit/NSAttributedString.h"

#include "Platform/AppKit/Qt/TextLayoutQt.h"

#include <QString>

NS_DEFINE_CLASS(NSAttributedString, NSObject)
NS_DEFINE_CLASS(NSMutableAttributedString, NSAttributedString)

NSString* const NSFontAttributeName = "NSFont"_ns;
// The value of a key need not match its symbol: this one is "NSColor", and the strikethrough key
// has no "Style". Dictionaries must be keyed with the constants, not with the spelled-out symbol
// names.
NSString* const NSForegroundColorAttributeName = "NSColor"_ns;
NSString* const NSBackgroundColorAttributeName = "NSBackgroundColor"_ns;
NSString* const NSParagraphStyleAttributeName = "NSParagraphStyle"_ns;
NSString* const NSShadowAttributeName = "NSShadow"_ns;
NSString* const NSUnderlineStyleAttributeName = "NSUnderline"_ns;
NSString* const NSUnderlineColorAttributeName = "NSUnderlineColor"_ns;
NSString* const NSStrikethroughStyleAttributeName = "NSStrikethrough"_ns;
NSString* const NSLinkAttributeName = "NSLink"_ns;
NSString* const NSAttachmentAttributeName = "NSAttachment"_ns;
NSString* const NSKernAttributeName = "NSKern"_ns;
NSString* const NSBaselineOffsetAttributeName = "NSBaselineOffset"_ns;
NSString* const NSSuperscriptAttributeName = "NSSuperScript"_ns;

NSString* const NSDocumentTypeDocumentAttribute = "DocumentType"_ns;
NSString* const NSPlainTextDocumentType = "NSPlainText"_ns;
NSString* const NSRTFTextDocumentType = "NSRTF"_ns;
NSString* const NSRTFDTextDocumentType = "NSRTFD"_ns;
NSString* const NSCharacterEncodingDocumentAttribute = "CharacterEncoding"_ns;
NSString* const NSTitleDocumentAttribute = "NSTitleDocumentAttribute"_ns;
NSString* const NSAuthorDocumentAttribute = "NSAuthorDocumentAttribute"_ns;

namespace {

// One dictionary shared by all text without attributes. It is immortal because ownAttributes hands
// it out as if it were +1 and callers release it again without a matching retain.
NSDictionary* emptyAttributes()
{
    static NSDictionary* empty = [] {
        auto* made = new NSDictionary;
        made->makeImmortal();
        return made;
    }();
    return empty;
}

// An immutable copy (+1); the shared empty dictionary for nil or empty.
NSDictionary* ownAttributes(const NSDictionary* attributes)
{
    if (!attributes || attributes->count() == 0)
        return emptyAttributes();
    // The copy keeps a run unchanged when the caller later alters a mutable dictionary it passed
    // in.
    return attributes->copy();
}

// The pointer test comes first because runs often share one dictionary, which spares the
// comparison by content. Neither argument may be null.
bool sameAttributes(const NSDictionary* a, const NSDictionary* b)
{
    return a == b || a->isEqualToDictionary(b);
}

// Raises unless the range lies within the text; an empty range at the very end passes. Subtracting
// instead of adding avoids wrap-around: with length 5, {2, NSUIntegerMax} fails since the length
// exceeds 3, while the sum would wrap to 1 and pass.
void checkRange(NSRange range, NSUInteger length, const char* method)
{
    if (range.location > length || range.length > length - range.location)
        NSException::raise(NSRangeException,
                           "-[NSAttributedString %s]: Range {%lu, %lu} out of bounds; string length %lu", method,
                           static_cast<unsigned long>(range.location), static_cast<unsigned long>(range.length),
                           static_cast<unsigned long>(length));
}

}   // namespace

NSAttributedString::NSAttributedString() : m_string(new NSMutableString) {}

NSAttributedString::NSAttributedString(const NSString* string) : NSAttributedString(string, nullptr) {}

NSAttributedString::NSAttributedString(const NSString* string, const NSDictionary* attributes)
    : m_string(new NSMutableString(string ? string->qString() : QString()))
{
    // Empty text gets no run at all, since a run of length 0 would break the rule on m_runs.
    // Attributes given with empty text are therefore dropped.
    if (m_string->length() > 0)
        m_runs.push_back(Run{m_string->length(), ownAttributes(attributes)});
}

// The text is copied but the dictionaries are shared, which works because they are immutable. A
// null argument gives an empty string.
NSAttributedString::NSAttributedString(const NSAttributedString* other) : m_string(new NSMutableString)
{
    if (!other)
        return;
    m_string->setString(other->m_string);
    m_runs = other->m_runs;
    // Copying the vector copied only pointers, so each new run needs its own reference for the
    // destructor to release.
    for (Run& run : m_runs)
        NSRetain(run.attributes);
}

NSAttributedString::~NSAttributedString()
{
    for (Run& run : m_runs)
        NSRelease(run.attributes);
    NSRelease(m_string);
}

// Finds the run by walking from the front, so the cost grows with the number of runs. With runs of
// 3 and 2 characters, index 4 fails the test 4 < 3, then passes 4 < 5 and gives the range {3, 2}.
NSDictionary* NSAttributedString::attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const
{
    if (index >= length())
        NSException::raise(NSRangeException,
                           "-[NSAttributedString attributesAtIndex:effectiveRange:]: index %lu out of bounds",
                           static_cast<unsigned long>(index));
    NSUInteger start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.length) {
            if (effectiveRange)
                *effectiveRange = NSMakeRange(start, run.length);
            return run.attributes;
        }
        start += run.length;
    }
    // Not reached while the runs cover the text; it keeps the promise that the result is never
    // nil.
    return emptyAttributes();
}

// attributesAtIndex checks the index, so there is at least one run below. Neighbouring runs may
// differ in other attributes yet agree on this one, hence the wider range: bold, then bold and
// underlined, is a single range when asked about the font.
id NSAttributedString::attribute(const NSString* name, NSUInteger index, NSRange* effectiveRange) const
{
    NSRange range{0, 0};
    id value = attributesAtIndex(index, &range)->objectForKey(name);
    if (effectiveRange) {
        // Widen over neighbouring runs that hold the same value.
        auto same = [&](const Run& run) {
            id other = run.attributes->objectForKey(name);
            // Two missing values count as the same, so the range of an absent attribute is widened
            // too.
            return other == value || (other && value && other->isEqual(value));
        };
        NSUInteger start = 0;
        size_t at = 0;
        // Finds the position in m_runs of the run that attributesAtIndex returned; range.location
        // is the start of that run.
        while (start + m_runs[at].length <= range.location) {
            start += m_runs[at].length;
            ++at;
        }
        NSUInteger first = start, end = start + m_runs[at].length;
        // Grows to the left and then to the right, stopping at the first run with another value.
        for (size_t i = at; i > 0 && same(m_runs[i - 1]); --i)
            first -= m_runs[i - 1].length;
        for (size_t i = at + 1; i < m_runs.size() && same(m_runs[i]); ++i)
            end += m_runs[i].length;
        *effectiveRange = NSMakeRange(first, end - first);
    }
    return value;
}

void NSAttributedString::enumerateAttributesInRange(
    NSRange range, NSAttributedStringEnumerationOptions options,
    const std::function<void(NSDictionary* attributes, NSRange range, BOOL* stop)>& block) const
{
    checkRange(range, length(), "enumerateAttributesInRange:options:usingBlock:");
    // The pieces are gathered before the first call, so that the reverse option only has to flip
    // the list. The dictionaries in it are not retained.
    std::vector<std::pair<NSDictionary*, NSRange>> parts;
    NSUInteger start = 0;
    for (const Run& run : m_runs) {
        // The overlap of run and range. For a run over 3 to 8 and the range {5, 10}, from is 5 and
        // to is 8, giving {5, 3}; runs outside the range give from >= to and are left out.
        const NSUInteger from = std::max(start, range.location);
        const NSUInteger to = std::min(start + run.length, range.location + range.length);
        if (from < to)
            parts.emplace_back(run.attributes, NSMakeRange(from, to - from));
        start += run.length;
    }
    if (options & NSAttributedStringEnumerationReverse)
        std::reverse(parts.begin(), parts.end());
    BOOL stop = NO;
    for (auto& [attributes, part] : parts) {
        block(attributes, part, &stop);
        if (stop)
            break;
    }
}

NSAttributedString* NSAttributedString::attributedSubstringFromRange(NSRange range) const
{
    checkRange(range, length(), "attributedSubstringFromRange:");
    auto* result = new NSAttributedString;
    result->m_string->setString(m_string->substringWithRange(range));
    // The pieces can be appended as they come: they are not empty, and neighbours already differ
    // in the receiver.
    enumerateAttributesInRange(range, 0, [&](NSDictionary* attributes, NSRange part, BOOL*) {
        result->m_runs.push_back(Run{part.length, NSRetain(attributes)});
    });
    return NSAutorelease(result);
}

// Comparing run by run is enough because equal neighbours are always joined, so the same text with
// the same attributes has just one possible list of runs. The cheap tests on text and run count
// come first.
BOOL NSAttributedString::isEqualToAttributedString(const NSAttributedString* other) const
{
    if (!other || !other->m_string->isEqualToString(m_string) || other->m_runs.size() != m_runs.size())
        return NO;
    for (size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].length != other->m_runs[i].length ||
            !sameAttributes(m_runs[i].attributes, other->m_runs[i].attributes))
            return NO;
    return YES;
}

NSSize NSAttributedString::size() const
{
    return TextLayoutQt::size(m_string->qString(), TextLayoutQt::spansOf(this));
}

void NSAttributedString::drawAtPoint(NSPoint point) const
{
    TextLayoutQt::drawAtPoint(m_string->qString(), TextLayoutQt::spansOf(this), point);
}

void NSAttributedString::drawInRect(NSRect rect) const
{
    TextLayoutQt::drawInRect(m_string->qString(), TextLayoutQt::spansOf(this), rect);
}

void NSAttributedString::drawWithRect(NSRect rect, NSStringDrawingOptions options) const
{
    TextLayoutQt::drawWithRect(m_string->qString(), TextLayoutQt::spansOf(this), rect, options);
}

NSRect NSAttributedString::boundingRectWithSize(NSSize size, NSStringDrawingOptions options) const
{
    return TextLayoutQt::boundingRect(m_string->qString(), TextLayoutQt::spansOf(this), size, options);
}

// Sharing the receiver is possible only because it cannot change; NSMutableAttributedString
// overrides this with a real copy.
NSAttributedString* NSAttributedString::copy() const
{
    return NSRetain(const_cast<NSAttributedString*>(this));
}

NSMutableAttributedString* NSAttributedString::mutableCopy() const
{
    return new NSMutableAttributedString(this);
}

BOOL NSAttributedString::isEqual(const NSObject* other) const
{
    auto* string = dynamic_cast<const NSAttributedString*>(other);
    return string && isEqualToAttributedString(string);
}

// Leaves the attributes out. Equal strings have equal text and so equal hashes, as hashing needs;
// strings that differ only in attributes merely collide.
NSUInteger NSAttributedString::hash() const
{
    return m_string->hash();
}

// Writes each run's text followed by its attributes in braces, so "abc" with two runs reads like
// ab{...}c{...}.
NSString* NSAttributedString::copyDescription() const
{
    QString text;
    NSUInteger start = 0;
    for (const Run& run : m_runs) {
        NSString* attributes = run.attributes->description();
        text += m_string->qString().mid(qsizetype(start), qsizetype(run.length)) + QStringLiteral("{") +
            attributes->qString() + QStringLiteral("}");
        start += run.length;
    }
    return new NSString(text);
}

// --- NSMutableAttributedString

void NSMutableAttributedString::replaceRuns(NSRange range, const std::vector<Run>& runs)
{
    std::vector<Run> result;
    result.reserve(m_runs.size() + runs.size() + 2);
    // Keeps the rules on m_runs: pieces of length 0 vanish, and a piece equal to the last one
    // lengthens it. Setting plain text between two plain runs thus leaves a single run.
    auto append = [&result](NSUInteger runLength, NSDictionary* attributes) {
        if (runLength == 0)
            return;
        if (!result.empty() && sameAttributes(result.back().attributes, attributes)) {
            result.back().length += runLength;
            return;
        }
        result.push_back(Run{runLength, NSRetain(attributes)});
    };
    const NSUInteger end = range.location + range.length;
    // What lies before the range, the new runs, what lies after it.
    NSUInteger start = 0;
    for (const Run& run : m_runs) {
        if (start < range.location)
            append(std::min(start + run.length, range.location) - start, run.attributes);
        start += run.length;
    }
    for (const Run& run : runs)
        append(run.length, run.attributes);
    start = 0;
    // A run that straddles the end keeps only its tail. One that spans the whole range contributes
    // here and in the first loop, and so is split in two.
    for (const Run& run : m_runs) {
        const NSUInteger runEnd = start + run.length;
        if (runEnd > end)
            append(runEnd - std::max(start, end), run.attributes);
        start = runEnd;
    }
    // Released only now, since the result may hold the same dictionaries and has retained them by
    // this point.
    for (Run& run : m_runs)
        NSRelease(run.attributes);
    m_runs = std::move(result);
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const NSString* string)
{
    checkRange(range, length(), "replaceCharactersInRange:withString:");
    const NSUInteger added = string ? string->length() : 0;
    NSDictionary* attributes = emptyAttributes();
    if (length() > 0) {
        // Inserting at 2 takes the attributes at index 1, so typing after a bold word stays bold.
        // At 0 there is nothing before, so the first character decides; in empty text the new
        // characters get no attributes.
        const NSUInteger from = range.location > 0 ? range.location - 1 : 0;
        attributes = attributesAtIndex(std::min(from, length() - 1), nullptr);
    }
    // Held across replaceRuns, which releases the run this dictionary was borrowed from.
    NSRetain(attributes);
    m_string->replaceCharactersInRange(range, string ? string : ""_ns);
    replaceRuns(range, {Run{added, attributes}});
    NSRelease(attributes);
    noteEdit(NSMakeRange(range.location, added), NSInteger(added) - NSInteger(range.length));
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString* string)
{
    checkRange(range, length(), "replaceCharactersInRange:withAttributedString:");
    // A null string deletes the range, so setAttributedString with null empties the receiver.
    if (!string) {
        deleteCharactersInRange(range);
        return;
    }
    // A copy first: the argument may be the receiver.
    std::vector<Run> runs = string->runs();
    // The copied runs hold bare pointers. When the argument is the receiver, replaceRuns releases
    // those same dictionaries, so they are retained for the duration.
    for (Run& run : runs)
        NSRetain(run.attributes);
    const QString text = string->string()->qString();
    m_string->replaceCharactersInRange(range, NSString::stringWithQString(text));
    replaceRuns(range, runs);
    for (Run& run : runs)
        NSRelease(run.attributes);
    noteEdit(NSMakeRange(range.location, NSUInteger(text.size())), NSInteger(text.size()) - NSInteger(range.length));
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range)
{
    checkRange(range, length(), "deleteCharactersInRange:");
    m_string->deleteCharactersInRange(range);
    replaceRuns(range, {});
    // Nothing is left of the range, so an empty range at the deletion point is reported, with a
    // negative change in length.
    noteEdit(NSMakeRange(range.location, 0), -NSInteger(range.length));
}

void NSMutableAttributedString::insertAttributedString(const NSAttributedString* string, NSUInteger index)
{
    // An index past the end raises in replaceCharactersInRange; an index equal to the length
    // appends.
    replaceCharactersInRange(NSMakeRange(index, 0), string);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString* string)
{
    replaceCharactersInRange(NSMakeRange(length(), 0), string);
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString* string)
{
    replaceCharactersInRange(NSMakeRange(0, length()), string);
}

void NSMutableAttributedString::setAttributes(const NSDictionary* attributes, NSRange range)
{
    checkRange(range, length(), "setAttributes:range:");
    // ownAttributes returns +1 and replaceRuns takes its own reference, so this one is released
    // afterwards.
    NSDictionary* own = ownAttributes(attributes);
    replaceRuns(range, {Run{range.length, own}});
    NSRelease(own);
    noteEdit(range, 0);
}

// Merges run by run, so attributes already present under other names survive; under the same name
// the new value wins. The new runs are collected first and swapped in together, so m_runs does not
// change while it is being enumerated.
void NSMutableAttributedString::addAttributes(const NSDictionary* attributes, NSRange range)
{
    checkRange(range, length(), "addAttributes:range:");
    if (!attributes || range.length == 0)
        return;
    std::vector<Run> runs;
    enumerateAttributesInRange(range, 0, [&](NSDictionary* current, NSRange part, BOOL*) {
        NSMutableDictionary* merged = current->mutableCopy();
        merged->addEntriesFromDictionary(attributes);
        runs.push_back(Run{part.length, merged->copy()});
        NSRelease(merged);
    });
    replaceRuns(range, runs);
    for (Run& run : runs)
        NSRelease(run.attributes);
    noteEdit(range, 0);
}

void NSMutableAttributedString::addAttribute(const NSString* name, const NSObject* value, NSRange range)
{
    // Checked here so the exception can say which argument is nil; if both are, it names the name.
    if (!name || !value)
        NSException::raise(NSInvalidArgumentException, "-[NSMutableAttributedString addAttribute:value:range:]: nil %s",
                           name ? "value" : "name");
    addAttributes(NSDictionary::dictionaryWithObject(value, name), range);
}

void NSMutableAttributedString::removeAttribute(const NSString* name, NSRange range)
{
    checkRange(range, length(), "removeAttribute:range:");
    if (!name || range.length == 0)
        return;
    std::vector<Run> runs;
    enumerateAttributesInRange(range, 0, [&](NSDictionary* current, NSRange part, BOOL*) {
        NSMutableDictionary* without = current->mutableCopy();
        without->removeObjectForKey(name);
        // Removing the last attribute leaves an empty dictionary, which ownAttributes turns into
        // the shared one.
        runs.push_back(Run{part.length, ownAttributes(without)});
        NSRelease(without);
    });
    replaceRuns(range, runs);
    for (Run& run : runs)
        NSRelease(run.attributes);
    noteEdit(range, 0);
}

void NSMutableAttributedString::beginEditing()
{
    ++m_editingDepth;
}

void NSMutableAttributedString::endEditing()
{
    // Only the outermost end reports, and only if something changed in between. A call without a
    // matching beginEditing does nothing.
    if (m_editingDepth == 0 || --m_editingDepth > 0 || !m_pendingEdit)
        return;
    // Cleared before the call, so an edit made inside edited() starts afresh instead of joining
    // the one being reported.
    m_pendingEdit = false;
    edited(m_pendingRange, m_pendingDelta);
}

// Reports at once outside beginEditing and endEditing; inside them it folds the edit into a single
// pending range and a running total of the change in length.
void NSMutableAttributedString::noteEdit(NSRange newRange, NSInteger changeInLength)
{
    if (m_editingDepth == 0) {
        edited(newRange, changeInLength);
        return;
    }
    if (!m_pendingEdit) {
        m_pendingEdit = true;
        m_pendingRange = newRange;
        m_pendingDelta = changeInLength;
        return;
    }
    // One range over both edits, in the text as it now stands.
    const NSUInteger start = std::min(m_pendingRange.location, newRange.location);
    // The old end is shifted by the new change in length. With {5, 3} pending, inserting 2
    // characters at 0 gives max(8 + 2, 2) = 10, so the range becomes {0, 10}. The sum is signed
    // because a large deletion can take it below zero, and then the new edit's end wins.
    NSUInteger end = std::max<NSInteger>(NSInteger(m_pendingRange.location + m_pendingRange.length) + changeInLength,
                                         NSInteger(newRange.location + newRange.length));
    end = std::min(end, length());
    m_pendingRange = NSMakeRange(start, end > start ? end - start : 0);
    m_pendingDelta += changeInLength;
}

// Does nothing here; subclasses override it to react to changes.
void NSMutableAttributedString::edited(NSRange, NSInteger) {}

// A mutable receiver cannot share itself, so the text is copied into a new immutable object.
NSAttributedString* NSMutableAttributedString::copy() const
{
    return new NSAttributedString(this);
}
