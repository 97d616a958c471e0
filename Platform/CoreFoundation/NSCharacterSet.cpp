/*
 * Keeps code points in a sorted vector, so that a membership test is a binary search, and splits
 * strings at the members of such a set. The split walks UTF-16 text, joins each surrogate pair
 * into one code point before asking the set, and cuts the pieces by UTF-16 offsets.
 */
#include "Platform/CoreFoundation/NSCharacterSet.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QList>
#include <algorithm>

NS_DEFINE_CLASS(NSCharacterSet, NSObject)

NSCharacterSet::NSCharacterSet(std::vector<UInt32> members) : m_members(std::move(members))
{
    // binary_search depends on this order; with repeats erased, "aab" gives two members.
    std::sort(m_members.begin(), m_members.end());
    m_members.erase(std::unique(m_members.begin(), m_members.end()), m_members.end());
}

NSCharacterSet::~NSCharacterSet() = default;

NSCharacterSet* NSCharacterSet::characterSetWithCharactersInString(const NSString* characters)
{
    std::vector<UInt32> members;
    if (characters) {
        for (char32_t c : characters->qString().toUcs4())
            members.push_back(c);
    }
    return NSAutorelease(new NSCharacterSet(std::move(members)));
}

NSCharacterSet* NSCharacterSet::newlineCharacterSet()
{
    // The initialiser runs once, on the first call, even when several threads arrive together.
    static NSCharacterSet* const set = [] {
        auto* made = new NSCharacterSet({0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029});
        made->makeImmortal();
        return made;
    }();
    return set;
}

BOOL NSCharacterSet::longCharacterIsMember(UInt32 character) const
{
    return std::binary_search(m_members.begin(), m_members.end(), character);
}

// NSString's split at a set lives here, beside the set it reads.
NSArray* NSString::componentsSeparatedByCharactersInSet(const NSCharacterSet* separators) const
{
    if (!separators)
        NSException::raise(NSInvalidArgumentException,
                           "-[NSString componentsSeparatedByCharactersInSet:]: nil argument");
    auto* array = NSMutableArray::arrayWithCapacity(1);
    const QString& text = m_text;
    qsizetype start = 0;
    qsizetype at = 0;
    auto addPiece = [&](qsizetype end) {
        NSString* piece = new NSString(text.mid(start, end - start));
        array->addObject(piece);
        // The array retained the piece, so the creator's reference goes here.
        piece->release();
    };
    while (at < text.size()) {
        // A surrogate without its partner is tested as a single unit and advances by one.
        const bool pair = at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate();
        const UInt32 c = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode();
        const qsizetype width = pair ? 2 : 1;
        if (separators->longCharacterIsMember(c)) {
            addPiece(at);
            start = at + width;
        }
        at += width;
    }
    // Adds the tail even when it is empty: "a,b," split at a comma gives "a", "b" and "", and an
    // empty string gives one empty piece.
    addPiece(text.size());
    return array;
}
