/*
 * Orders two pieces of UTF-16 text, or finds one inside the other, folding and decomposing only
 * where the options and the characters call for it. A comparison goes to the locale's collation,
 * to a walk over folded code points, or straight to the UTF-16 units. Both kinds of find share one
 * search routine, which hands each hit to a callback that says whether to go on. That routine uses
 * Qt's own searching when neither decomposition nor width folding is needed, and otherwise
 * compares lists of folded units that remember their place in the original text.
 */
#include "Platform/CoreFoundation/StringCompare.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace StringCompare {

namespace {

constexpr CFOptionFlags kFolding = kCFCompareCaseInsensitive | kCFCompareWidthInsensitive;

// Needs i < s.size(). A surrogate without its partner comes back as its own value with width 1, so
// a loop that adds width to i moves on even through malformed text.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype* width)
{
    char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        *width = 2;
        return QChar::surrogateToUcs4(c, s[i + 1].unicode());
    }
    *width = 1;
    return c;
}

char32_t fold(char32_t c, CFOptionFlags options)
{
    // The full-width forms U+FF01 to U+FF5E lie 0xFEE0 above their ASCII counterparts: U+FF21
    // becomes 0x41, 'A', which the case step below can then turn into 'a'. U+3000, the ideographic
    // space, is outside that block and is mapped by itself.
    if (options & kCFCompareWidthInsensitive) {
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        else if (c == 0x3000)
            c = u' ';
    }
    if (options & kCFCompareCaseInsensitive)
        c = QChar::toCaseFolded(c);
    return c;
}

// Whether a character can take part in canonical equivalence: a combining
// mark, or a character with a canonical decomposition (é, Hangul syllables).
bool decomposes(char32_t c)
{
    return c >= 0xC0 && (QChar::isMark(c) || QChar::decompositionTag(c) == QChar::Canonical);
}

bool anyDecomposes(QStringView s)
{
    for (qsizetype i = 0; i < s.size();) {
        if (s[i].unicode() < 0xC0) {
            ++i;
            continue;
        }
        qsizetype width;
        if (decomposes(codePointAt(s, i, &width)))
            return true;
        i += width;
    }
    return false;
}

// Without such characters on either side, both texts are already decomposed
// and mark-free, so the literal units decide.
bool needsDecomposition(QStringView a, QStringView b, CFOptionFlags options)
{
    if (!(options & (kCFCompareNonliteral | kCFCompareDiacriticInsensitive)))
        return false;
    return anyDecomposes(a) || anyDecomposes(b);
}

QString decomposed(QStringView s, CFOptionFlags options)
{
    QString text = s.toString().normalized(QString::NormalizationForm_D);
    if (options & kCFCompareDiacriticInsensitive) {
        // Marks are squeezed out in place. out never passes i, so no unit is overwritten before it
        // is read: é becomes e + U+0301 and then e. Text made of marks alone ends up empty.
        qsizetype out = 0;
        for (qsizetype i = 0; i < text.size();) {
            qsizetype width;
            char32_t c = codePointAt(text, i, &width);
            if (!QChar::isMark(c)) {
                for (qsizetype k = 0; k < width; ++k)
                    text[out++] = text[i + k];
            }
            i += width;
        }
        text.truncate(out);
    }
    return text;
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

CFComparisonResult sign(int value)
{
    return value < 0 ? kCFCompareLessThan : value > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult compareFolded(QStringView a, QStringView b, CFOptionFlags options)
{
    const bool numeric = options & kCFCompareNumerically;
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        qsizetype wa, wb;
        char32_t ca = codePointAt(a, i, &wa);
        char32_t cb = codePointAt(b, j, &wb);
        if (numeric && isDigit(ca) && isDigit(cb)) {
            qsizetype ea = i, eb = j;
            while (ea < a.size() && isDigit(a[ea].unicode()))
                ++ea;
            while (eb < b.size() && isDigit(b[eb].unicode()))
                ++eb;
            // Skips leading zeros but keeps the last digit, so 000 still compares as 0 and 007
            // equals 7.
            qsizetype sa = i, sb = j;
            while (sa + 1 < ea && a[sa] == u'0')
                ++sa;
            while (sb + 1 < eb && b[sb] == u'0')
                ++sb;
            // With the zeros gone the longer run is the larger number, so 10 beats 9 before any
            // digit is looked at. Nothing is converted to an integer, so long runs cannot
            // overflow.
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb ? kCFCompareLessThan : kCFCompareGreaterThan;
            for (qsizetype k = 0; k < ea - sa; ++k)
                if (a[sa + k] != b[sb + k])
                    return a[sa + k] < b[sb + k] ? kCFCompareLessThan : kCFCompareGreaterThan;
            i = ea;
            j = eb;
            continue;
        }
        // Mismatches are ordered by code point, so a character above U+FFFF sorts after U+FFFD
        // here, whereas comparing raw units would put its surrogates first.
        char32_t fa = fold(ca, options), fb = fold(cb, options);
        if (fa != fb)
            return fa < fb ? kCFCompareLessThan : kCFCompareGreaterThan;
        i += wa;
        j += wb;
    }
    if (i < a.size())
        return kCFCompareGreaterThan;
    if (j < b.size())
        return kCFCompareLessThan;
    return kCFCompareEqualTo;
}

// One comparable unit of a text being searched, with the characters of the
// original it came from.
struct Unit {
    char32_t c;
    qsizetype begin;
    qsizetype end;
    // é decomposed to e and U+0301 gives two units, the first with only this flag set and the
    // second with only endsCharacter. matchesAt uses the pair to refuse a hit that covers part of
    // a character.
    bool startsCharacter;
    bool endsCharacter;
};

std::vector<Unit> units(QStringView s, qsizetype offset, CFOptionFlags options, bool decompose)
{
    std::vector<Unit> out;
    out.reserve(size_t(s.size()));
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype width;
        char32_t c = codePointAt(s, i, &width);
        if (!decompose) {
            out.push_back({fold(c, options), offset + i, offset + i + width, true, true});
            i += width;
            continue;
        }
        // A base character and the marks that follow it compare as one.
        qsizetype end = i + width;
        while (end < s.size()) {
            qsizetype w;
            char32_t m = codePointAt(s, end, &w);
            if (!QChar::isMark(m))
                break;
            end += w;
        }
        if (end == i + width && !decomposes(c)) {
            out.push_back({fold(c, options), offset + i, end + offset, true, true});
            i = end;
            continue;
        }
        QString piece = decomposed(s.mid(i, end - i), options);
        size_t first = out.size();
        for (qsizetype k = 0; k < piece.size();) {
            qsizetype w;
            char32_t p = codePointAt(piece, k, &w);
            out.push_back({fold(p, options), offset + i, offset + end, out.size() == first, false});
            k += w;
        }
        // A cluster of marks alone yields no units when diacritics are dropped, and out may still
        // be empty, so back() is touched only when something was added.
        if (out.size() > first)
            out.back().endsCharacter = true;
        i = end;
    }
    return out;
}

}   // namespace

CFOptionFlags fromNSOptions(NSStringCompareOptions options)
{
    // The literal bit has opposite senses: NSString asks for literal matching, CF for non-literal,
    // so it is removed and its absence sets kCFCompareNonliteral. The other bits pass through
    // unchanged.
    CFOptionFlags flags = options & ~CFOptionFlags(NSLiteralSearch);
    if (!(options & NSLiteralSearch))
        flags |= kCFCompareNonliteral;
    return flags;
}

CFComparisonResult compare(QStringView a, QStringView b, CFOptionFlags options)
{
    CFComparisonResult result;
    // Numeric ordering takes precedence: with both bits set the text goes to the branches below
    // instead of the locale's collation.
    if ((options & kCFCompareLocalized) && !(options & kCFCompareNumerically)) {
        QString x = a.toString(), y = b.toString();
        if (options & kCFCompareCaseInsensitive) {
            x = x.toCaseFolded();
            y = y.toCaseFolded();
        }
        if (needsDecomposition(a, b, options)) {
            x = decomposed(x, options);
            y = decomposed(y, options);
        }
        result = sign(QString::localeAwareCompare(x, y));
    } else if (needsDecomposition(a, b, options)) {
        result = compareFolded(decomposed(a, options), decomposed(b, options), options);
    } else if (options & (kFolding | kCFCompareNumerically)) {
        result = compareFolded(a, b, options);
    } else {
        result = sign(a.compare(b));
    }
    // Breaks ties by the original units: a and A are equal without case, but 0x61 against 0x41
    // gives greater. Texts with identical units stay equal.
    if (result == kCFCompareEqualTo && (options & kCFCompareForcedOrdering))
        result = sign(a.compare(b));
    return result;
}

namespace {

// The hits of `needle` in text[location, location + length) in the order of
// the search (from the end when backwards), each handed to `hit`, which
// answers whether to go on. The next search starts where the last hit ended
// (or, backwards, ends where it began), as a repeated find would, but the
// text is looked at once.
template <class Hit>
void search(QStringView text, QStringView needle, qsizetype location, qsizetype length, CFOptionFlags options,
            Hit&& hit)
{
    if (needle.isEmpty() || location < 0 || length <= 0 || location + length > text.size())
        return;
    const QStringView range = text.mid(location, length);
    const bool backwards = options & kCFCompareBackwards;
    const bool anchored = options & kCFCompareAnchored;
    const bool decompose = needsDecomposition(range, needle, options);

    if (!decompose && !(options & kCFCompareWidthInsensitive)) {
        // Qt folds case per character as we do.
        const auto cs = (options & kCFCompareCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const qsizetype size = needle.size();
        if (anchored) {
            if (size <= range.size() && (backwards ? range.endsWith(needle, cs) : range.startsWith(needle, cs)))
                hit(location + (backwards ? range.size() - size : 0), size);
            return;
        }
        if (backwards) {
            for (qsizetype end = range.size(); end >= size;) {
                // Starting at end - size keeps the hit inside the first end units. In aaa,
                // searching backwards for aa hits at 1, and then end is 1, too short for another;
                // forwards the hit is at 0.
                const qsizetype at = range.first(end).lastIndexOf(needle, end - size, cs);
                if (at < 0 || !hit(location + at, size))
                    return;
                end = at;
            }
        } else {
            for (qsizetype from = 0; from + size <= range.size();) {
                const qsizetype at = range.indexOf(needle, from, cs);
                if (at < 0 || !hit(location + at, size))
                    return;
                from = at + size;
            }
        }
        return;
    }

    const std::vector<Unit> hay = units(range, location, options, decompose);
    const std::vector<Unit> pin = units(needle, 0, options, decompose);
    // The needle can vanish if it holds nothing but marks and diacritics are ignored. The length
    // test also keeps last from going negative.
    if (pin.empty() || pin.size() > hay.size())
        return;
    const auto count = static_cast<std::ptrdiff_t>(pin.size());
    const auto last = static_cast<std::ptrdiff_t>(hay.size()) - count;
    auto matchesAt = [&](std::ptrdiff_t p) {
        // Searching for e in é fails here when diacritics count, because the e unit does not end
        // its character. When they are ignored, é is one unit with both flags and matches.
        if (!hay[size_t(p)].startsCharacter || !hay[size_t(p + count - 1)].endsCharacter)
            return false;
        for (std::ptrdiff_t k = 0; k < count; ++k)
            if (hay[size_t(p + k)].c != pin[size_t(k)].c)
                return false;
        return true;
    };
    auto report = [&](std::ptrdiff_t p) {
        // The length comes from the original text and may differ from the needle's: a one-unit é
        // found as e + U+0301 is reported with length 2.
        const qsizetype begin = hay[size_t(p)].begin;
        return hit(begin, hay[size_t(p + count - 1)].end - begin);
    };
    if (anchored) {
        const std::ptrdiff_t p = backwards ? last : 0;
        if (matchesAt(p))
            report(p);
        return;
    }
    if (backwards) {
        for (std::ptrdiff_t p = last; p >= 0;) {
            if (!matchesAt(p)) {
                --p;
                continue;
            }
            if (!report(p))
                return;
            p -= count;
        }
    } else {
        for (std::ptrdiff_t p = 0; p <= last;) {
            if (!matchesAt(p)) {
                ++p;
                continue;
            }
            if (!report(p))
                return;
            p += count;
        }
    }
}

}   // namespace

bool find(QStringView text, QStringView needle, qsizetype location, qsizetype length, CFOptionFlags options,
          qsizetype* foundLocation, qsizetype* foundLength)
{
    bool found = false;
    // Answering false ends the search at the first hit. Without a hit the two outputs are left as
    // they were.
    search(text, needle, location, length, options, [&](qsizetype at, qsizetype size) {
        *foundLocation = at;
        *foundLength = size;
        found = true;
        return false;
    });
    return found;
}

std::vector<std::pair<qsizetype, qsizetype>> findAll(QStringView text, QStringView needle, qsizetype location,
                                                     qsizetype length, CFOptionFlags options)
{
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    search(text, needle, location, length, options, [&](qsizetype at, qsizetype size) {
        hits.emplace_back(at, size);
        return true;
    });
    // A backwards search reports from the end; reversing restores text order. Which hits were
    // chosen still depends on the direction.
    if (options & kCFCompareBackwards)
        std::reverse(hits.begin(), hits.end());
    return hits;
}

}   // namespace StringCompare
