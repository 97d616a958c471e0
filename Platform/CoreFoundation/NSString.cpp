/*
 * Implements an immutable UTF-16 string and its mutable subclass on top of one QString, m_text;
 * lengths, indexes and ranges count UTF-16 units. Factories decode bytes, files or formats into a
 * QString and wrap it: the stringWith... ones autorelease the result, the createWith... ones hand
 * the caller a +1 reference. Arguments are checked first, then the work goes to the
 * StringEncoding, StringCompare, StringFormat and StringText helpers. C strings handed out are
 * built on demand and cached in the object, so const calls may fill the caches from several
 * threads. Each change to the text by the mutable class must be followed by invalidateCaches,
 * which also ends the life of the pointers handed out before.
 */
#include "Platform/CoreFoundation/NSString.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/StringCompare.h"
#include "Platform/CoreFoundation/StringEncoding.h"
#include "Platform/CoreFoundation/StringFormat.h"
#include "Platform/CoreFoundation/StringText.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

using StringEncoding::Codec;

// One cached C string per encoding, pushed onto a lock-free list.
struct NSString::EncodedCString {
    NSStringEncoding encoding;
    // Written only until the node is pushed; after that the list is read without a lock, so the
    // node must stay as it is.
    EncodedCString* next;
    QByteArray bytes;   // with its terminator
};

namespace {

// Adapts compare to the selector table, where arguments and results all have type id. The ordering
// travels as an integer inside the pointer, so the result must be cast back to an integer and
// never dereferenced or retained.
id compareByName(id self, id other, id)
{
    auto result = static_cast<const NSString*>(self)->compare(static_cast<const NSString*>(other));
    return reinterpret_cast<id>(static_cast<intptr_t>(result));
}

// Raises for nil before a caller dereferences the argument. `method` is the selector text that
// appears in the exception message.
void requireObject(const void* object, const char* method)
{
    if (!object)
        NSException::raise(NSInvalidArgumentException, "-[NSString %s]: nil argument", method);
}

// An index equal to the length passes, because it names the end of the text: a valid insertion
// point, and the start of an empty substring. characterAtIndex needs a real unit and makes its own
// stricter check.
void requireIndex(NSUInteger index, NSUInteger length, const char* method)
{
    if (index > length)
        NSException::raise(NSRangeException, "-[NSString %s]: Index %lu out of bounds; string length %lu", method,
                           index, length);
}

void requireRange(NSRange range, NSUInteger length, const char* method)
{
    // Subtracts instead of adding location and length, since a huge length could wrap the sum
    // round to a small number. The first test keeps the subtraction from going below zero. For a
    // string of 10, {8, 3} raises because 3 > 2, while {10, 0} passes.
    if (range.location > length || range.length > length - range.location)
        NSException::raise(NSRangeException, "-[NSString %s]: Range {%lu, %lu} out of bounds; string length %lu",
                           method, range.location, range.length, length);
}

// The whole file; false for no path or a file that cannot be read.
bool readFile(const NSString* path, QByteArray& bytes)
{
    if (!path)
        return false;
    QFile file(path->qString());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error state is what tells a complete
    // read from a partial one. An empty file counts as success, with no bytes.
    return file.error() == QFileDevice::NoError;
}

// Takes the text by value so that callers can move a finished QString in without copying it.
NSString* autoreleased(QString text)
{
    return NSAutorelease(new NSString(std::move(text)));
}

bool decodeNS(const void* bytes, size_t length, NSStringEncoding encoding, QString& text)
{
    // Foundation reads byte-order-mark-less UTF-16 as big-endian, like CF's external form.
    return StringEncoding::decode(bytes, length, StringEncoding::codecForNS(encoding), true, text);
}

// An empty optional means the text could not be encoded. That differs from an empty QByteArray,
// which is the valid result for empty text, so callers must test the optional and not the size.
std::optional<QByteArray> encodeNS(QStringView text, NSStringEncoding encoding, bool lossy)
{
    Codec codec = StringEncoding::codecForNS(encoding);
    return StringEncoding::encodeAll(text, codec, lossy ? StringEncoding::Loss::BestFit : StringEncoding::Loss::Stop,
                                     '?', codec == Codec::UTF16);
}

// Replaces the non-overlapping occurrences of `target` in text[location, location + length).
NSUInteger replaceAll(QString& text, QStringView target, QStringView replacement, CFOptionFlags options,
                      qsizetype location, qsizetype length)
{
    // Finds all the hits before anything is built, so text brought in by a replacement is never
    // searched again.
    const auto hits = StringCompare::findAll(text, target, location, length, options);
    if (hits.empty())
        return 0;
    QString out;
    // Space for the usual case where each hit is as long as the target. It is only an estimate, as
    // a hit can have another size.
    out.reserve(text.size() + qsizetype(hits.size()) * (replacement.size() - target.size()));
    qsizetype copied = 0;
    // Copies the gap before each hit, then the replacement, and moves past the hit. With "aXbX",
    // target "X" and replacement "--", the hits are {1, 1} and {3, 1}, so out grows to "a--", then
    // "a--b--", and 2 is returned.
    for (const auto& [hitAt, hitSize] : hits) {
        out += QStringView(text).mid(copied, hitAt - copied);
        out += replacement;
        copied = hitAt + hitSize;
    }
    out += QStringView(text).mid(copied);
    // The text changes only here, after target and replacement were last read, so either view may
    // point into the very string being edited.
    text = std::move(out);
    return hits.size();
}

}   // namespace

// Ties selector names to the member functions that carry them out. "compare:" has an entry written
// by hand because compare has three overloads, and the name alone would not pick one.
NS_DEFINE_CLASS(
    NSString, NSObject, NS_METHOD(NSString, "length", length), NS_METHOD(NSString, "copy", copy),
    NS_METHOD(NSString, "mutableCopy", mutableCopy), NS_METHOD(NSString, "isEqualToString:", isEqualToString),
    NS_METHOD(NSString, "hasPrefix:", hasPrefix), NS_METHOD(NSString, "hasSuffix:", hasSuffix),
    NS_METHOD(NSString, "containsString:", containsString), NSMethodEntry{"compare:", &compareByName},
    NS_METHOD(NSString, "caseInsensitiveCompare:", caseInsensitiveCompare),
    NS_METHOD(NSString, "localizedCompare:", localizedCompare),
    NS_METHOD(NSString, "localizedCaseInsensitiveCompare:", localizedCaseInsensitiveCompare),
    NS_METHOD(NSString, "stringByAppendingString:", stringByAppendingString),
    NS_METHOD(NSString, "lowercaseString", lowercaseString), NS_METHOD(NSString, "uppercaseString", uppercaseString),
    NS_METHOD(NSString, "capitalizedString", capitalizedString), NS_METHOD(NSString, "intValue", intValue),
    NS_METHOD(NSString, "integerValue", integerValue), NS_METHOD(NSString, "boolValue", boolValue),
    NS_METHOD(NSString, "lastPathComponent", lastPathComponent), NS_METHOD(NSString, "pathExtension", pathExtension),
    NS_METHOD(NSString, "stringByDeletingLastPathComponent", stringByDeletingLastPathComponent),
    NS_METHOD(NSString, "stringByDeletingPathExtension", stringByDeletingPathExtension),
    NS_METHOD(NSString, "stringByAppendingPathComponent:", stringByAppendingPathComponent),
    NS_METHOD(NSString, "stringByAppendingPathExtension:", stringByAppendingPathExtension),
    NS_METHOD(NSString, "stringByExpandingTildeInPath", stringByExpandingTildeInPath),
    NS_METHOD(NSString, "stringByAbbreviatingWithTildeInPath", stringByAbbreviatingWithTildeInPath),
    NS_METHOD(NSString, "stringByStandardizingPath", stringByStandardizingPath),
    NS_METHOD(NSString, "pathComponents", pathComponents), NS_METHOD(NSString, "isAbsolutePath", isAbsolutePath))

NS_DEFINE_CLASS(NSMutableString, NSString, NS_METHOD(NSMutableString, "appendString:", appendString),
                NS_METHOD(NSMutableString, "setString:", setString))

// --- Making ----------------------------------------------------------------

NSString* NSString::string()
{
    return NSAutorelease(new NSString);
}

// Gives nil both for a null pointer and for bytes that do not decode, so callers need to check the
// result.
NSString* NSString::stringWithUTF8String(const char* text)
{
    if (!text)
        return nullptr;
    QString decoded;
    if (!StringEncoding::decode(text, std::strlen(text), Codec::UTF8, false, decoded))
        return nullptr;
    return autoreleased(std::move(decoded));
}

NSString* NSString::stringWithCString(const char* text, NSStringEncoding encoding)
{
    if (!text)
        return nullptr;
    QString decoded;
    if (!decodeNS(text, std::strlen(text), encoding, decoded))
        return nullptr;
    return autoreleased(std::move(decoded));
}

// Null or zero length gives an empty string, not nil. The length alone sets the end, so zero units
// inside the data are kept.
NSString* NSString::stringWithCharacters(const UniChar* characters, NSUInteger length)
{
    if (!characters || !length)
        return string();
    return autoreleased(QString(reinterpret_cast<const QChar*>(characters), qsizetype(length)));
}

NSString* NSString::stringWithString(const NSString* other)
{
    requireObject(other, "stringWithString:");
    return autoreleased(other->m_text);
}

NSString* NSString::stringWithQString(const QString& text)
{
    return autoreleased(text);
}

NSString* NSString::stringWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSString* result = stringWithFormatV(format, args);
    va_end(args);
    return result;
}

NSString* NSString::stringWithFormatV(const char* format, va_list args)
{
    requireObject(format, "stringWithFormat:");
    return autoreleased(StringFormat::format(QString::fromUtf8(format), args));
}

// The caller owns the result and must release it, unlike that of stringWithFormat. The nil check
// comes before va_start, so raising there leaves no argument list open.
NSString* NSString::createWithFormat(const char* format, ...)
{
    requireObject(format, "initWithFormat:");
    va_list args;
    va_start(args, format);
    QString text = StringFormat::format(QString::fromUtf8(format), args);
    va_end(args);
    return new NSString(std::move(text));
}

// A missing path, a failed read and bytes that do not decode all end in nil, with nothing to tell
// them apart.
NSString* NSString::stringWithContentsOfFile(const NSString* path, NSStringEncoding encoding)
{
    QByteArray bytes;
    if (!readFile(path, bytes))
        return nullptr;
    QString text;
    if (!decodeNS(bytes.constData(), size_t(bytes.size()), encoding, text))
        return nullptr;
    return autoreleased(std::move(text));
}

NSString* NSString::stringWithContentsOfFile(const NSString* path, NSStringEncoding* usedEncoding)
{
    QByteArray bytes;
    if (!readFile(path, bytes))
        return nullptr;
    NSStringEncoding encoding = NSUTF8StringEncoding;
    // A byte-order mark of either byte order selects UTF-16; all other files, empty ones included,
    // are read as UTF-8.
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        encoding = NSUTF16StringEncoding;
    QString text;
    if (!decodeNS(bytes.constData(), size_t(bytes.size()), encoding, text))
        return nullptr;
    // Reported only once decoding has succeeded; on failure the caller's variable keeps its old
    // value.
    if (usedEncoding)
        *usedEncoding = encoding;
    return autoreleased(std::move(text));
}

// Returns a +1 reference. The object is created only after decoding succeeds, so the nil path has
// nothing to release.
NSString* NSString::createWithBytes(const void* bytes, NSUInteger length, NSStringEncoding encoding)
{
    QString text;
    if (!decodeNS(bytes, length, encoding, text))
        return nullptr;
    return new NSString(std::move(text));
}

NSString* NSString::createWithData(const NSData* data, NSStringEncoding encoding)
{
    return data ? createWithBytes(data->bytes(), data->length(), encoding) : nullptr;
}

NSString::~NSString()
{
    invalidateCaches();
}

// Detaches both caches with an exchange and then frees them. Pointers obtained earlier from
// UTF8String or cStringUsingEncoding dangle afterwards, so no other thread may be using the string
// while it is changed.
void NSString::invalidateCaches()
{
    delete[] m_utf8.exchange(nullptr, std::memory_order_acq_rel);
    EncodedCString* node = m_encoded.exchange(nullptr, std::memory_order_acq_rel);
    while (node) {
        // The link has to be read before the node that holds it is deleted.
        EncodedCString* next = node->next;
        delete node;
        node = next;
    }
}

// --- Characters and bytes ----------------------------------------------------

UniChar NSString::characterAtIndex(NSUInteger index) const
{
    // Stricter than requireIndex: an index equal to the length has no unit to return and raises.
    if (index >= length())
        NSException::raise(NSRangeException,
                           "-[NSString characterAtIndex:]: Index %lu out of bounds; string length %lu", index,
                           length());
    return m_text.at(qsizetype(index)).unicode();
}

// Finds the range of the user-visible character that covers the index. Plain text is answered from
// the unit and its two neighbours; the rest goes to Qt's boundary finder over a limited window.
NSRange NSString::rangeOfComposedCharacterSequenceAtIndex(NSUInteger index) const
{
    if (index >= length())
        NSException::raise(NSRangeException,
                           "-[NSString rangeOfComposedCharacterSequenceAtIndex:]: Index %lu out of bounds; string "
                           "length %lu",
                           index, length());
    // Below U+0300 nothing combines with its neighbours but CR LF, so text
    // in Latin letters needs no boundary finder.
    const auto isSimple = [this](qsizetype position) {
        const char16_t unit = m_text[position].unicode();
        return unit < 0x300 && unit != u'\r' && unit != u'\n';
    };
    const auto at = qsizetype(index);
    // Both neighbours count, not just the unit itself: an "e" followed by U+0301 is simple on its
    // own but forms a cluster with the next unit. A missing neighbour at either end of the text
    // counts as simple.
    if (isSimple(at) && (at == 0 || isSimple(at - 1)) && (at + 1 == m_text.size() || isSimple(at + 1)))
        return NSMakeRange(index, 1);
    // Unicode's extended grapheme clusters (UAX #29), as Qt's boundary finder
    // sees them. The finder reads all the text it is given, so it gets a
    // window around the index: clusters are short, and walking a long text
    // cluster by cluster stays linear. The window starts before a run of
    // regional indicators, which pair into flags from the run's start.
    constexpr qsizetype kReach = 128;
    const qsizetype size = m_text.size();
    const auto isRegionalIndicator = [this](qsizetype position) {
        // Reads two units, so the caller must make sure that position + 1 is inside the text. Both
        // loops of use keep to this by testing from - 2 only when from is at least 2.
        if (!m_text[position].isHighSurrogate() || !m_text[position + 1].isLowSurrogate())
            return false;
        const char32_t code = QChar::surrogateToUcs4(m_text[position], m_text[position + 1]);
        return code >= 0x1F1E6 && code <= 0x1F1FF;
    };
    qsizetype from = std::max<qsizetype>(0, at - kReach);
    // Keeps a surrogate pair whole when the window would begin in its middle.
    if (from > 0 && m_text[from].isLowSurrogate())
        --from;
    // Each indicator takes two units. For four in a row, ABCD, the pairs are AB and CD; a window
    // that began at B would pair BC instead and give wrong ranges.
    while (from >= 2 && isRegionalIndicator(from - 2))
        from -= 2;
    qsizetype to = std::min(size, at + kReach);
    // The same care at the far end: the low half of a pair is taken in along with its high half.
    if (to < size && m_text[to].isLowSurrogate())
        ++to;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text.constData() + from, to - from);
    const qsizetype inWindow = at - from;
    // Looks for the end from one unit past the index, so that a cluster starting exactly at the
    // index is not given an empty range. For "e" plus U+0301 and index 1, position 2 is a
    // boundary, position 1 is not, and the finder steps back to 0: the result is {0, 2}.
    finder.setPosition(inWindow + 1);
    const qsizetype end = finder.isAtBoundary() ? inWindow + 1 : finder.toNextBoundary();
    finder.setPosition(inWindow);
    const qsizetype start = finder.isAtBoundary() ? inWindow : finder.toPreviousBoundary();
    // The finder reports -1 when it has no boundary to offer; the single unit is then the answer.
    if (start < 0 || end < 0)
        return NSMakeRange(index, 1);
    // The finder's positions count from the window's start, so `from` is added to get back to
    // positions in the whole text.
    return NSMakeRange(NSUInteger(from + start), NSUInteger(end - start));
}

// Copies the units without a terminator; the buffer must hold range.length of them. An empty range
// leaves the buffer untouched, so it may then be null.
void NSString::getCharacters(UniChar* buffer, NSRange range) const
{
    requireRange(range, length(), "getCharacters:range:");
    if (range.length)
        std::memcpy(buffer, m_text.constData() + range.location, range.length * sizeof(UniChar));
}

// The string owns the result, which stays valid until the text is changed or the object is
// destroyed. Callers must not free it.
const char* NSString::UTF8String() const
{
    // The acquire load pairs with the release in the exchange below, so a thread that sees the
    // pointer also sees the bytes it points to.
    if (char* cached = m_utf8.load(std::memory_order_acquire))
        return cached;
    auto bytes = StringEncoding::encodeAll(m_text, Codec::UTF8, StringEncoding::Loss::BestFit);
    char* made = new char[size_t(bytes->size()) + 1];
    std::memcpy(made, bytes->constData(), size_t(bytes->size()));
    made[bytes->size()] = '\0';
    char* expected = nullptr;
    // Publishes the buffer only if the cache is still empty. On failure, `expected` receives the
    // pointer that the other thread stored, so all callers share one buffer and none is leaked.
    if (!m_utf8.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete[] made;   // another thread got there first
        return expected;
    }
    return made;
}

const char* NSString::cStringUsingEncoding(NSStringEncoding encoding) const
{
    if (encoding == NSUTF8StringEncoding)
        return UTF8String();
    // Nodes are added only at the head and are freed only by invalidateCaches, so this walk needs
    // no lock.
    for (EncodedCString* node = m_encoded.load(std::memory_order_acquire); node; node = node->next)
        if (node->encoding == encoding)
            return node->bytes.constData();
    Codec codec = StringEncoding::codecForNS(encoding);
    auto bytes = StringEncoding::encodeAll(m_text, codec);
    if (!bytes)
        return nullptr;
    // The terminator is as wide as one code unit: an encoding with two-byte units needs two zero
    // bytes, more than the single one QByteArray keeps behind its data.
    bytes->append(QByteArray(qsizetype(StringEncoding::unitSize(codec)), '\0'));
    auto* node = new EncodedCString{encoding, m_encoded.load(std::memory_order_acquire), std::move(*bytes)};
    // A failed exchange stores the current head in node->next, which is just what the next try
    // needs, hence the empty body. Two threads may each add a node for the same encoding; both
    // stay valid until the caches are cleared.
    while (!m_encoded.compare_exchange_weak(node->next, node, std::memory_order_acq_rel)) {}
    return node->bytes.constData();
}

// Copies all or nothing: on NO the buffer is not touched. maxLength includes the terminator, so
// "abc" in an encoding with one-byte units needs 4, and 3 gives NO.
BOOL NSString::getCString(char* buffer, NSUInteger maxLength, NSStringEncoding encoding) const
{
    Codec codec = StringEncoding::codecForNS(encoding);
    auto bytes = StringEncoding::encodeAll(m_text, codec);
    size_t terminator = StringEncoding::unitSize(codec);
    if (!buffer || !bytes || size_t(bytes->size()) + terminator > maxLength)
        return NO;
    std::memcpy(buffer, bytes->constData(), size_t(bytes->size()));
    std::memset(buffer + bytes->size(), 0, terminator);
    return YES;
}

BOOL NSString::canBeConvertedToEncoding(NSStringEncoding encoding) const
{
    Codec codec = StringEncoding::codecForNS(encoding);
    // Settled before measuring, because for empty text the count below is 0 of 0 and could not
    // tell an unknown encoding from a usable one.
    if (codec == Codec::Invalid)
        return NO;
    // With no output buffer this only measures. Encoding stops at the first character that does
    // not fit, so the text is convertible exactly when all its units were used.
    auto measured = StringEncoding::encode(m_text, codec, StringEncoding::Loss::Stop, 0, false, nullptr, 0);
    return measured.units == size_t(m_text.size());
}

// Counts the bytes without a terminator. 0 can mean either an empty string or text that the
// encoding cannot hold; canBeConvertedToEncoding tells the two apart.
NSUInteger NSString::lengthOfBytesUsingEncoding(NSStringEncoding encoding) const
{
    Codec codec = StringEncoding::codecForNS(encoding);
    auto measured = StringEncoding::encode(m_text, codec, StringEncoding::Loss::Stop, 0, false, nullptr, 0);
    return measured.units == size_t(m_text.size()) ? measured.bytes : 0;
}

NSData* NSString::dataUsingEncoding(NSStringEncoding encoding) const
{
    return dataUsingEncoding(encoding, NO);
}

// Gives nil when the text does not fit the encoding and loss is not allowed.
NSData* NSString::dataUsingEncoding(NSStringEncoding encoding, BOOL allowLossyConversion) const
{
    auto bytes = encodeNS(m_text, encoding, allowLossyConversion);
    if (!bytes)
        return nullptr;
    return NSData::dataWithBytes(bytes->constData(), NSUInteger(bytes->size()));
}

const char* NSString::fileSystemRepresentation() const
{
    return UTF8String();
}

BOOL NSString::writeToFile(const NSString* path, BOOL atomically, NSStringEncoding encoding) const
{
    // Encoding comes before opening any file, so text that cannot be encoded leaves an existing
    // file as it was.
    auto bytes = encodeNS(m_text, encoding, false);
    if (!path || !bytes)
        return NO;
    if (atomically) {
        QSaveFile file(path->m_text);   // a temporary file beside the target, renamed over it
        // If opening or writing fails, commit is not reached and QSaveFile drops its temporary
        // file, leaving the target with its former contents.
        return file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
    }
    QFile file(path->m_text);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(*bytes) == bytes->size();
}

// --- Comparing and finding ---------------------------------------------------

BOOL NSString::isEqualToString(const NSString* other) const
{
    // Compares unit by unit, so a precomposed letter and the same letter with a separate accent
    // are different here.
    return other && (other == this || m_text == other->m_text);
}

NSComparisonResult NSString::compare(const NSString* other) const
{
    return compare(other, 0);
}

NSComparisonResult NSString::compare(const NSString* other, NSStringCompareOptions options) const
{
    return compare(other, options, NSMakeRange(0, length()));
}

// The range narrows the receiver only; `other` is compared whole. "abcdef" with range {2, 2}
// against "cd" is therefore a match. Any string orders after nil, but a bad range raises even
// then.
NSComparisonResult NSString::compare(const NSString* other, NSStringCompareOptions options, NSRange range) const
{
    requireRange(range, length(), "compare:options:range:");
    if (!other)
        return NSOrderedDescending;
    return StringCompare::compare(QStringView(m_text).mid(qsizetype(range.location), qsizetype(range.length)),
                                  other->m_text, StringCompare::fromNSOptions(options));
}

NSComparisonResult NSString::caseInsensitiveCompare(const NSString* other) const
{
    return compare(other, NSCaseInsensitiveSearch);
}

// Passes CF flags straight to StringCompare, so no conversion through fromNSOptions is needed.
NSComparisonResult NSString::localizedCompare(const NSString* other) const
{
    if (!other)
        return NSOrderedDescending;
    return StringCompare::compare(m_text, other->m_text, kCFCompareLocalized | kCFCompareNonliteral);
}

NSComparisonResult NSString::localizedCaseInsensitiveCompare(const NSString* other) const
{
    if (!other)
        return NSOrderedDescending;
    return StringCompare::compare(m_text, other->m_text,
                                  kCFCompareLocalized | kCFCompareNonliteral | kCFCompareCaseInsensitive);
}

// An empty or nil prefix gives NO, although QString itself would say that each string starts with
// an empty one. hasSuffix follows the same rule.
BOOL NSString::hasPrefix(const NSString* prefix) const
{
    return prefix && !prefix->m_text.isEmpty() && m_text.startsWith(prefix->m_text);
}

BOOL NSString::hasSuffix(const NSString* suffix) const
{
    return suffix && !suffix->m_text.isEmpty() && m_text.endsWith(suffix->m_text);
}

NSRange NSString::rangeOfString(const NSString* other) const
{
    return rangeOfString(other, 0);
}

NSRange NSString::rangeOfString(const NSString* other, NSStringCompareOptions options) const
{
    return rangeOfString(other, options, NSMakeRange(0, length()));
}

// A miss is {NSNotFound, 0}, so callers must test the location before using it. Nil raises instead
// of counting as a miss.
NSRange NSString::rangeOfString(const NSString* other, NSStringCompareOptions options, NSRange range) const
{
    requireObject(other, "rangeOfString:options:range:");
    requireRange(range, length(), "rangeOfString:options:range:");
    qsizetype at, size;
    if (!StringCompare::find(m_text, other->m_text, qsizetype(range.location), qsizetype(range.length),
                             StringCompare::fromNSOptions(options), &at, &size))
        return NSMakeRange(NSNotFound, 0);
    // The size comes from the hit and not from other's length, as a match under some options may
    // span a different number of units.
    return NSMakeRange(NSUInteger(at), NSUInteger(size));
}

BOOL NSString::containsString(const NSString* other) const
{
    qsizetype at, size;
    return other &&
        StringCompare::find(m_text, other->m_text, 0, m_text.size(), kCFCompareCaseInsensitive | kCFCompareNonliteral,
                            &at, &size);
}

// --- Derived strings ---------------------------------------------------------

NSString* NSString::substringFromIndex(NSUInteger index) const
{
    requireIndex(index, length(), "substringFromIndex:");
    return autoreleased(m_text.mid(qsizetype(index)));
}

NSString* NSString::substringToIndex(NSUInteger index) const
{
    requireIndex(index, length(), "substringToIndex:");
    return autoreleased(m_text.left(qsizetype(index)));
}

NSString* NSString::substringWithRange(NSRange range) const
{
    requireRange(range, length(), "substringWithRange:");
    return autoreleased(m_text.mid(qsizetype(range.location), qsizetype(range.length)));
}

NSString* NSString::stringByAppendingString(const NSString* other) const
{
    requireObject(other, "stringByAppendingString:");
    return autoreleased(m_text + other->m_text);
}

NSString* NSString::stringByAppendingFormat(const char* format, ...) const
{
    requireObject(format, "stringByAppendingFormat:");
    va_list args;
    va_start(args, format);
    QString text = m_text + StringFormat::format(QString::fromUtf8(format), args);
    va_end(args);
    return autoreleased(std::move(text));
}

NSString* NSString::stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement) const
{
    return stringByReplacingOccurrencesOfString(target, replacement, 0, NSMakeRange(0, length()));
}

// Works on a copy of the text, so the receiver is unchanged. Only the search range is searched,
// but the result holds the whole text.
NSString* NSString::stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement,
                                                         NSStringCompareOptions options, NSRange searchRange) const
{
    requireObject(target, "stringByReplacingOccurrencesOfString:withString:");
    requireObject(replacement, "stringByReplacingOccurrencesOfString:withString:");
    requireRange(searchRange, length(), "stringByReplacingOccurrencesOfString:withString:options:range:");
    QString text = m_text;
    replaceAll(text, target->m_text, replacement->m_text, StringCompare::fromNSOptions(options),
               qsizetype(searchRange.location), qsizetype(searchRange.length));
    return autoreleased(std::move(text));
}

NSString* NSString::stringByReplacingCharactersInRange(NSRange range, const NSString* replacement) const
{
    requireObject(replacement, "stringByReplacingCharactersInRange:withString:");
    requireRange(range, length(), "stringByReplacingCharactersInRange:withString:");
    QString text = m_text;
    text.replace(qsizetype(range.location), qsizetype(range.length), replacement->m_text);
    return autoreleased(std::move(text));
}

// Strips both ends only, line breaks and tabs included; whitespace inside the text stays.
NSString* NSString::stringByTrimmingWhitespace() const
{
    return autoreleased(m_text.trimmed());
}

NSString* NSString::lowercaseString() const
{
    return autoreleased(m_text.toLower());
}

NSString* NSString::uppercaseString() const
{
    return autoreleased(m_text.toUpper());
}

NSString* NSString::capitalizedString() const
{
    return autoreleased(StringText::capitalized(m_text));
}

NSArray* NSString::componentsSeparatedByString(const NSString* separator) const
{
    requireObject(separator, "componentsSeparatedByString:");
    // An empty separator gives the whole text as one piece, where QString's split would cut
    // between the characters. Empty pieces are kept: ",a," split at "," gives "", "a" and "", so
    // joining the pieces restores the text.
    QStringList pieces =
        separator->m_text.isEmpty() ? QStringList{m_text} : m_text.split(separator->m_text, Qt::KeepEmptyParts);
    auto* array = NSMutableArray::arrayWithCapacity(NSUInteger(pieces.size()));
    for (const QString& piece : pieces) {
        NSString* element = new NSString(piece);
        array->addObject(element);
        // The array holds its own reference, so the one from `new` is given up here.
        element->release();
    }
    return array;
}

// --- Numeric values ------------------------------------------------------------

int NSString::intValue() const
{
    return int(StringText::leadingInteger(m_text, INT_MIN, INT_MAX));
}

NSInteger NSString::integerValue() const
{
    return NSInteger(StringText::leadingInteger(m_text, LONG_MIN, LONG_MAX));
}

long long NSString::longLongValue() const
{
    return StringText::leadingInteger(m_text, LLONG_MIN, LLONG_MAX);
}

float NSString::floatValue() const
{
    return float(StringText::leadingDouble(m_text));
}

double NSString::doubleValue() const
{
    return StringText::leadingDouble(m_text);
}

// Skips leading whitespace, one sign and any zeros, then decides by the next character alone. "
// -007" reaches the 7 and gives YES, as does "yes"; "0", "no" and an empty string give NO.
BOOL NSString::boolValue() const
{
    QStringView s = m_text;
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    while (i < s.size() && s[i] == u'0')
        ++i;
    if (i >= s.size())
        return NO;
    char16_t c = s[i].unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// --- Copies and identity -------------------------------------------------------

NSString* NSString::copy() const
{
    return NSRetain(const_cast<NSString*>(this));
}

NSMutableString* NSString::mutableCopy() const
{
    return new NSMutableString(m_text);
}

BOOL NSString::isEqual(const NSObject* other) const
{
    if (other == this)
        return YES;
    // Accepts any kind of NSString, so a mutable and an immutable string with the same text are
    // equal.
    if (!other || !other->isKindOfClass(NSString::classObject()))
        return NO;
    return m_text == static_cast<const NSString*>(other)->m_text;
}

NSUInteger NSString::hash() const
{
    // The fixed seed makes the hash depend on the text alone, which keeps equal strings at equal
    // hashes as isEqual requires. Changing a mutable string changes its hash, so do not edit one
    // while it serves as a key.
    return NSUInteger(qHash(m_text, 0));
}

NSString* NSString::copyDescription() const
{
    return NSRetain(const_cast<NSString*>(this));
}

CFTypeID NSString::cfTypeID() const
{
    return kCFTypeIDString;
}

// --- NSMutableString -------------------------------------------------------------

NSMutableString* NSMutableString::string()
{
    return NSAutorelease(new NSMutableString);
}

NSMutableString* NSMutableString::stringWithCapacity(NSUInteger capacity)
{
    auto* made = new NSMutableString;
    // The capacity is only a hint and is capped at 1,048,576 units, so a huge value neither claims
    // memory up front nor turns negative in the cast. The string can still grow beyond it.
    made->m_text.reserve(qsizetype(std::min<NSUInteger>(capacity, 1u << 20)));
    return NSAutorelease(made);
}

NSMutableString* NSMutableString::stringWithString(const NSString* other)
{
    requireObject(other, "stringWithString:");
    return NSAutorelease(new NSMutableString(other->qString()));
}

void NSMutableString::appendString(const NSString* other)
{
    requireObject(other, "appendString:");
    m_text += other->qString();
    invalidateCaches();
}

void NSMutableString::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormatV(format, args);
    va_end(args);
}

// The caches are cleared only after formatting is done, so an argument may be this string's own
// UTF8String. That pointer is no longer valid once the call returns.
void NSMutableString::appendFormatV(const char* format, va_list args)
{
    requireObject(format, "appendFormat:");
    m_text += StringFormat::format(QString::fromUtf8(format), args);
    invalidateCaches();
}

void NSMutableString::appendQString(const QString& text)
{
    m_text += text;
    invalidateCaches();
}

void NSMutableString::setQString(const QString& text)
{
    m_text = text;
    invalidateCaches();
}

// An index equal to the length appends. Both checks come before the edit, so a call that raises
// leaves the text and the caches alone.
void NSMutableString::insertString(const NSString* other, NSUInteger index)
{
    requireObject(other, "insertString:atIndex:");
    requireIndex(index, length(), "insertString:atIndex:");
    m_text.insert(qsizetype(index), other->qString());
    invalidateCaches();
}

void NSMutableString::deleteCharactersInRange(NSRange range)
{
    requireRange(range, length(), "deleteCharactersInRange:");
    m_text.remove(qsizetype(range.location), qsizetype(range.length));
    invalidateCaches();
}

void NSMutableString::replaceCharactersInRange(NSRange range, const NSString* replacement)
{
    requireObject(replacement, "replaceCharactersInRange:withString:");
    requireRange(range, length(), "replaceCharactersInRange:withString:");
    m_text.replace(qsizetype(range.location), qsizetype(range.length), replacement->qString());
    invalidateCaches();
}

void NSMutableString::setString(const NSString* other)
{
    requireObject(other, "setString:");
    m_text = other->qString();
    invalidateCaches();
}

// Edits the text in place and returns the number of replacements. Hits are looked for only inside
// the search range.
NSUInteger NSMutableString::replaceOccurrencesOfString(const NSString* target, const NSString* replacement,
                                                       NSStringCompareOptions options, NSRange searchRange)
{
    requireObject(target, "replaceOccurrencesOfString:withString:options:range:");
    requireObject(replacement, "replaceOccurrencesOfString:withString:options:range:");
    requireRange(searchRange, length(), "replaceOccurrencesOfString:withString:options:range:");
    NSUInteger count =
        replaceAll(m_text, target->qString(), replacement->qString(), StringCompare::fromNSOptions(options),
                   qsizetype(searchRange.location), qsizetype(searchRange.length));
    // With no hits the text is untouched, so C strings handed out earlier stay valid.
    if (count)
        invalidateCaches();
    return count;
}

// Makes a separate immutable string at +1, so later edits to this one do not show in the copy.
// QString shares the characters until one side changes, which keeps the copy cheap.
NSString* NSMutableString::copy() const
{
    return new NSString(m_text);
}
