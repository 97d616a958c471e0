// NSString / CFString: immutable and mutable text in UTF-16 units (lengths and
// ranges count UTF-16 units). The CF functions are in CFString.h.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <QString>
#include <cstdarg>
#include <atomic>

class NSArray;
class NSData;

using NSStringEncoding = NSUInteger;
constexpr NSStringEncoding NSASCIIStringEncoding = 1;
constexpr NSStringEncoding NSNonLossyASCIIStringEncoding = 7;
constexpr NSStringEncoding NSUTF8StringEncoding = 4;
constexpr NSStringEncoding NSISOLatin1StringEncoding = 5;
constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
constexpr NSStringEncoding NSUTF16StringEncoding = 10;
constexpr NSStringEncoding NSMacOSRomanStringEncoding = 30;

using NSStringCompareOptions = NSUInteger;
constexpr NSStringCompareOptions NSCaseInsensitiveSearch = 1;
constexpr NSStringCompareOptions NSLiteralSearch = 2;
constexpr NSStringCompareOptions NSBackwardsSearch = 4;
constexpr NSStringCompareOptions NSAnchoredSearch = 8;
constexpr NSStringCompareOptions NSNumericSearch = 64;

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
    // printf formats plus %@ (an object's description, "(null)" for nil).
    static NSString* stringWithFormat(const char* format, ...);
    static NSString* stringWithFormatV(const char* format, va_list args);
    // nil when the file cannot be read or is not valid in the encoding.
    static NSString* stringWithContentsOfFile(const NSString* path, NSStringEncoding encoding);
    // +1 forms.
    static NSString* createWithBytes(const void* bytes, NSUInteger length, NSStringEncoding encoding);

    NSUInteger length() const { return static_cast<NSUInteger>(m_text.size()); }
    UniChar characterAtIndex(NSUInteger index) const;   // raises NSRangeException past the end
    void getCharacters(UniChar* buffer, NSRange range) const;

    // Zero-terminated UTF-8, valid while the string lives unchanged.
    const char* UTF8String() const;
    // nil when the text cannot be represented; valid while the string lives unchanged.
    const char* cStringUsingEncoding(NSStringEncoding encoding) const;
    BOOL getCString(char* buffer, NSUInteger maxLength, NSStringEncoding encoding) const;
    BOOL canBeConvertedToEncoding(NSStringEncoding encoding) const;
    NSUInteger lengthOfBytesUsingEncoding(NSStringEncoding encoding) const;   // 0 when not convertible
    NSData* dataUsingEncoding(NSStringEncoding encoding) const;               // autoreleased; nil when lossy
    NSData* dataUsingEncoding(NSStringEncoding encoding, BOOL allowLossyConversion) const;
    const char* fileSystemRepresentation() const;

    BOOL isEqualToString(const NSString* other) const;
    NSComparisonResult compare(const NSString* other) const;
    NSComparisonResult compare(const NSString* other, NSStringCompareOptions options) const;
    NSComparisonResult compare(const NSString* other, NSStringCompareOptions options, NSRange range) const;
    NSComparisonResult caseInsensitiveCompare(const NSString* other) const;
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
    NSString* stringByTrimmingWhitespace() const;   // spaces, tabs and line breaks at both ends
    NSString* lowercaseString() const;
    NSString* uppercaseString() const;
    NSString* capitalizedString() const;
    NSArray* componentsSeparatedByString(const NSString* separator) const;

    // Numeric values read from the start of the text, as Foundation does (0 when none).
    int intValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    float floatValue() const;
    double doubleValue() const;
    BOOL boolValue() const;

    // Paths.
    NSString* lastPathComponent() const;
    NSString* pathExtension() const;
    NSString* stringByDeletingLastPathComponent() const;
    NSString* stringByDeletingPathExtension() const;
    NSString* stringByAppendingPathComponent(const NSString* component) const;
    NSString* stringByAppendingPathExtension(const NSString* extension) const;   // nil for an invalid extension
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

protected:
    ~NSString() override;
    void invalidateCaches();

    QString m_text;

private:
    mutable std::atomic<void*> m_utf8{nullptr};   // cached UTF-8 bytes, made on first use
    mutable std::atomic<void*> m_encoded{nullptr};  // cached bytes of cStringUsingEncoding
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
    void appendQString(const QString& text);
    void insertString(const NSString* other, NSUInteger index);
    void deleteCharactersInRange(NSRange range);
    void replaceCharactersInRange(NSRange range, const NSString* replacement);
    void setString(const NSString* other);
    NSUInteger replaceOccurrencesOfString(const NSString* target, const NSString* replacement,
                                          NSStringCompareOptions options, NSRange searchRange);

    NSString* copy() const override;   // +1, an immutable copy
};

// Interned constants for platform code and tests: "text"_ns, "text"_cf (UTF-8
// source text). Never retained, released or freed by their users.
NSString* NSConstantUTF8String(const char* text, size_t length);
inline NSString* operator""_ns(const char* text, size_t length)
{
    return NSConstantUTF8String(text, length);
}
inline CFStringRef operator""_cf(const char* text, size_t length)
{
    return NSConstantUTF8String(text, length);
}
