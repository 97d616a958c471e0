// NSString / CFString: immutable and mutable text in UTF-16 units (lengths and
// ranges count UTF-16 units). The CF functions are in CFString.h.
//
// Encodings: UTF-8, ASCII, ISO Latin 1, Mac Roman (our own table), UTF-16
// (processor order, or big/little endian) and non-lossy ASCII. A conversion to
// an encoding that lacks a character fails (nil, NO or 0) unless a lossy form
// is asked for. As on the platform, a method that needs a string argument
// raises NSInvalidArgumentException for nil (the tests isEqualToString,
// hasPrefix, hasSuffix and containsString answer NO, compare answers
// NSOrderedDescending), and an index or range outside the string raises
// NSRangeException. Derived strings come back autoreleased. Comparisons and
// searches without NSLiteralSearch treat canonically equivalent text as equal.
//
// Knowingly different from the platform: UTF8String never fails (a lone
// surrogate becomes U+FFFD); %s reads UTF-8 (Mac Roman when not valid UTF-8)
// rather than the system encoding; stringByStandardizingPath resolves ".."
// without consulting symbolic links; case folding is Unicode's simple one
// (ß does not match "ss"); containsString is case-insensitive (the system's
// own extension group replaces the platform method).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <QString>
#include <atomic>
#include <cstdarg>

class NSArray;
class NSCharacterSet;
class NSData;

using NSStringEncoding = NSUInteger;
constexpr NSStringEncoding NSASCIIStringEncoding = 1;
constexpr NSStringEncoding NSNonLossyASCIIStringEncoding = 7;
constexpr NSStringEncoding NSUTF8StringEncoding = 4;
constexpr NSStringEncoding NSISOLatin1StringEncoding = 5;
constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
constexpr NSStringEncoding NSUTF16StringEncoding = 10;
constexpr NSStringEncoding NSMacOSRomanStringEncoding = 30;
constexpr NSStringEncoding NSUTF16BigEndianStringEncoding = 0x90000100;
constexpr NSStringEncoding NSUTF16LittleEndianStringEncoding = 0x94000100;

using NSStringCompareOptions = NSUInteger;
constexpr NSStringCompareOptions NSCaseInsensitiveSearch = 1;
constexpr NSStringCompareOptions NSLiteralSearch = 2;
constexpr NSStringCompareOptions NSBackwardsSearch = 4;
constexpr NSStringCompareOptions NSAnchoredSearch = 8;
constexpr NSStringCompareOptions NSNumericSearch = 64;
constexpr NSStringCompareOptions NSDiacriticInsensitiveSearch = 128;
constexpr NSStringCompareOptions NSWidthInsensitiveSearch = 256;
constexpr NSStringCompareOptions NSForcedOrderingSearch = 512;

class NSString : public NSObject {
    NS_DECLARE_CLASS(NSString, NSObject)
public:
    NSString() = default;
    explicit NSString(QString text) : m_text(std::move(text)) {}

    // Convenience factories: autoreleased.
    static NSString* string();
    static NSString* stringWithUTF8String(const char* text);   // nil for nil or invalid UTF-8
    static NSString* stringWithCString(const char* text, NSStringEncoding encoding);
    static NSString* stringWithCharacters(const UniChar* characters, NSUInteger length);
    static NSString* stringWithString(const NSString* other);
    static NSString* stringWithQString(const QString& text);
    // printf formats plus %@ (an object's description, "(null)" for nil), %C,
    // %S and positional arguments (%2$@); the details are in StringFormat.h.
    static NSString* stringWithFormat(const char* format, ...);
    static NSString* stringWithFormatV(const char* format, va_list args);
    // nil when the file cannot be read or is not valid in the encoding.
    static NSString* stringWithContentsOfFile(const NSString* path, NSStringEncoding encoding);
    // Guesses the encoding: a UTF-16 or UTF-8 byte-order mark, else UTF-8;
    // nil when the file cannot be read or none fits. usedEncoding may be nil.
    static NSString* stringWithContentsOfFile(const NSString* path, NSStringEncoding* usedEncoding);
    // +1 forms; nil when the bytes are not valid in the encoding. A UTF-16
    // byte-order mark is honoured and dropped; without one the text is big-endian.
    static NSString* createWithBytes(const void* bytes, NSUInteger length, NSStringEncoding encoding);
    static NSString* createWithData(const NSData* data, NSStringEncoding encoding);
    static NSString* createWithFormat(const char* format, ...);

    NSUInteger length() const { return static_cast<NSUInteger>(m_text.size()); }
    UniChar characterAtIndex(NSUInteger index) const;   // raises NSRangeException past the end
    void getCharacters(UniChar* buffer, NSRange range) const;
    // The user-perceived character (grapheme cluster: a surrogate pair, a
    // base with its combining marks, an emoji sequence) holding the unit at
    // the index. Raises NSRangeException past the end.
    NSRange rangeOfComposedCharacterSequenceAtIndex(NSUInteger index) const;

    // Zero-terminated UTF-8, valid while the string lives unchanged.
    const char* UTF8String() const;
    // nil when the text cannot be represented; valid while the string lives unchanged.
    const char* cStringUsingEncoding(NSStringEncoding encoding) const;
    BOOL getCString(char* buffer, NSUInteger maxLength, NSStringEncoding encoding) const;
    BOOL canBeConvertedToEncoding(NSStringEncoding encoding) const;
    NSUInteger lengthOfBytesUsingEncoding(NSStringEncoding encoding) const;   // 0 when not convertible
    NSData* dataUsingEncoding(NSStringEncoding encoding) const;   // autoreleased; nil when lossy
    // Lossy: a character the encoding lacks becomes its base letter when that
    // converts (é -> e in ASCII), else '?'. NSUTF16StringEncoding data starts
    // with a byte-order mark (the big- and little-endian forms have none).
    NSData* dataUsingEncoding(NSStringEncoding encoding, BOOL allowLossyConversion) const;
    const char* fileSystemRepresentation() const;   // UTF-8
    // NO when the text cannot be represented or the file cannot be written;
    // atomically writes a temporary file in the same folder and renames it.
    BOOL writeToFile(const NSString* path, BOOL atomically, NSStringEncoding encoding) const;

    BOOL isEqualToString(const NSString* other) const;
    NSComparisonResult compare(const NSString* other) const;
    NSComparisonResult compare(const NSString* other, NSStringCompareOptions options) const;
    NSComparisonResult compare(const NSString* other, NSStringCompareOptions options, NSRange range) const;
    NSComparisonResult caseInsensitiveCompare(const NSString* other) const;
    NSComparisonResult localizedCompare(const NSString* other) const;
    NSComparisonResult localizedCaseInsensitiveCompare(const NSString* other) const;
    BOOL hasPrefix(const NSString* prefix) const;
    BOOL hasSuffix(const NSString* suffix) const;
    NSRange rangeOfString(const NSString* other) const;   // {NSNotFound, 0} when absent
    NSRange rangeOfString(const NSString* other, NSStringCompareOptions options) const;
    NSRange rangeOfString(const NSString* other, NSStringCompareOptions options, NSRange range) const;
    // Case-insensitive in this system (an extension group replaces the platform method).
    BOOL containsString(const NSString* other) const;

    // Derived strings: autoreleased.
    NSString* substringFromIndex(NSUInteger index) const;
    NSString* substringToIndex(NSUInteger index) const;
    NSString* substringWithRange(NSRange range) const;
    NSString* stringByAppendingString(const NSString* other) const;
    NSString* stringByAppendingFormat(const char* format, ...) const;
    NSString* stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement) const;
    NSString* stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement,
                                                   NSStringCompareOptions options, NSRange searchRange) const;
    NSString* stringByReplacingCharactersInRange(NSRange range, const NSString* replacement) const;
    NSString* stringByTrimmingWhitespace() const;   // spaces, tabs and line breaks at both ends
    NSString* lowercaseString() const;
    NSString* uppercaseString() const;
    NSString* capitalizedString() const;
    NSArray* componentsSeparatedByString(const NSString* separator) const;
    // The pieces between members of the set (autoreleased): two separators in a
    // row give an empty piece, as does one at either end.
    NSArray* componentsSeparatedByCharactersInSet(const NSCharacterSet* separators) const;

    // Numeric values read from the start of the text after white space, as
    // Foundation does: an optional sign and digits, 0 when there are none,
    // clamped to the type's range on overflow. boolValue is YES for a leading
    // Y, y, T or t, or a number that is not zero.
    int intValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    BOOL boolValue() const;

    // Paths, with Foundation's rules: "/a/b/".lastPathComponent is "b", "/"
    // stays "/", a name whose last dot starts or ends it has no extension
    // (".bashrc", "name."), appending a component collapses duplicate slashes
    // and drops a trailing one. "~" is $HOME (or the password database's home).
    NSString* lastPathComponent() const;
    NSString* pathExtension() const;
    NSString* stringByDeletingLastPathComponent() const;
    NSString* stringByDeletingPathExtension() const;
    NSString* stringByAppendingPathComponent(const NSString* component) const;
    // nil for an extension holding a slash, and for an empty or root path.
    NSString* stringByAppendingPathExtension(const NSString* extension) const;
    NSArray* pathComponents() const;
    NSString* stringByExpandingTildeInPath() const;
    NSString* stringByAbbreviatingWithTildeInPath() const;
    NSString* stringByStandardizingPath() const;
    BOOL isAbsolutePath() const;
    static NSString* pathWithComponents(const NSArray* components);

    // An immutable string's copy is the string itself, retained.
    virtual NSString* copy() const;
    NSMutableString* mutableCopy() const;   // +1

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;
    CFTypeID cfTypeID() const override;

    // The backend's view of the text.
    const QString& qString() const { return m_text; }
    QStringView qStringView() const { return m_text; }

protected:
    ~NSString() override;
    // Mutations call this: the C strings handed out so far become invalid.
    void invalidateCaches();

    QString m_text;

private:
    struct EncodedCString;
    mutable std::atomic<char*> m_utf8{nullptr};   // UTF-8 bytes, made on first use
    mutable std::atomic<EncodedCString*> m_encoded{nullptr};   // cStringUsingEncoding, one per encoding
};

class NSMutableString : public NSString {
    NS_DECLARE_CLASS(NSMutableString, NSString)
public:
    NSMutableString() = default;
    explicit NSMutableString(QString text) : NSString(std::move(text)) {}

    static NSMutableString* string();
    static NSMutableString* stringWithCapacity(NSUInteger capacity);
    static NSMutableString* stringWithString(const NSString* other);

    void appendString(const NSString* other);
    void appendFormat(const char* format, ...);
    void appendFormatV(const char* format, va_list args);
    void appendQString(const QString& text);
    void setQString(const QString& text);
    void insertString(const NSString* other, NSUInteger index);
    void deleteCharactersInRange(NSRange range);
    void replaceCharactersInRange(NSRange range, const NSString* replacement);
    void setString(const NSString* other);
    // Replaces the non-overlapping occurrences within the range; returns how many.
    NSUInteger replaceOccurrencesOfString(const NSString* target, const NSString* replacement,
                                          NSStringCompareOptions options, NSRange searchRange);

    NSString* copy() const override;   // +1, an immutable copy
};

// Interned constants for platform code and tests: "text"_ns, "text"_cf (UTF-8
// source text, kept apart from the Mac Roman constants of
// __CFStringMakeConstantString). One immortal object per distinct text, for
// the life of the process; thread-safe. Invalid UTF-8 becomes U+FFFD.
NSString* NSConstantUTF8String(const char* text, size_t length);
inline NSString* operator""_ns(const char* text, size_t length)
{
    return NSConstantUTF8String(text, length);
}
inline CFStringRef operator""_cf(const char* text, size_t length)
{
    return NSConstantUTF8String(text, length);
}
