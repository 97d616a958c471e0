/*
 * Writes a tree of property list objects as XML text and returns it as a new data object. writeXML
 * makes one XMLWriter, whose writeDocument puts the header and the closing tag around value, and
 * value calls itself for the members of arrays and dictionaries with a depth one greater. All text
 * is added at the end of m_buffer; code that stores bytes there directly has to reserve the room
 * first and set the size afterwards. The first value that cannot be written stops the walk, and
 * the partial text is dropped.
 */
#include "Platform/CoreFoundation/CFPropertyListWriter.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFPropertyListDates.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace CFPropertyListDetail {

namespace {

// The output goes into a per-thread buffer that is kept between calls (up to
// kKeptBufferSize), so a large list is not written into freshly grown memory
// each time; the caller's data object is one copy of it.
class XMLWriter {
public:
    // A writer made while another on the same thread holds the buffer works in m_own, so the outer
    // one's text stays intact.
    XMLWriter() : m_buffer(threadBuffer().inUse ? m_own : threadBuffer())
    {
        m_buffer.size = 0;
        m_buffer.inUse = true;
    }
    ~XMLWriter()
    {
        m_buffer.inUse = false;
        // The thread's buffer normally keeps its memory for the next writer. One that grew past
        // the limit is freed, so a single huge list does not hold its memory for the life of the
        // thread.
        if (&m_buffer == &m_own || m_buffer.capacity > kKeptBufferSize) {
            std::free(m_buffer.data);
            m_buffer = Buffer{};
        }
    }
    // A copy would free the same memory and clear inUse a second time.
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // On false the buffer holds only part of a document, and error() tells why.
    bool writeDocument(CFTypeRef root)
    {
        literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n");
        if (!value(root, 0))
            return false;
        literal("</plist>\n");
        return true;
    }

    // Good only while the writer lives; the text has no terminating null, so size() must go with
    // it.
    const char* data() const { return m_buffer.data; }
    size_t size() const { return m_buffer.size; }
    const std::string& error() const { return m_error; }

private:
    // The memory comes from realloc and must go back through free; size never exceeds capacity.
    struct Buffer {
        char* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        bool inUse = false;
    };
    static constexpr size_t kKeptBufferSize = 8 << 20;

    static Buffer& threadBuffer()
    {
        // Frees the kept memory when the thread ends.
        struct Owner {
            Buffer buffer;
            ~Owner() { std::free(buffer.data); }
        };
        thread_local Owner owner;
        return owner.buffer;
    }

    bool value(CFTypeRef object, int depth);
    void string(const QString& text);
    void base64(const UInt8* bytes, size_t length, int depth);
    void date(CFAbsoluteTime time);

    // Makes room for extra bytes behind size and leaves size alone. Capacity doubles from 64 KiB:
    // 60000 bytes in use and 100000 more take 65536 through 131072 to 262144. The text may move,
    // so a pointer into the buffer taken before this call must not be used after it.
    void reserve(size_t extra)
    {
        if (m_buffer.size + extra <= m_buffer.capacity)
            return;
        size_t capacity = m_buffer.capacity ? m_buffer.capacity : 64 * 1024;
        while (capacity < m_buffer.size + extra)
            capacity *= 2;
        auto* data = static_cast<char*>(std::realloc(m_buffer.data, capacity));
        // The append calls have no way to report a failure, so running out of memory ends the
        // program.
        if (!data)
            std::abort();
        m_buffer.data = data;
        m_buffer.capacity = capacity;
    }
    void append(const char* text, size_t length)
    {
        reserve(length);
        std::memcpy(m_buffer.data + m_buffer.size, text, length);
        m_buffer.size += length;
    }
    template <size_t N>
    void literal(const char (&text)[N])
    {
        // N counts the literal's terminating null, which must not reach the output.
        append(text, N - 1);
    }
    void indent(int depth)
    {
        reserve(static_cast<size_t>(depth));
        std::memset(m_buffer.data + m_buffer.size, '\t', static_cast<size_t>(depth));
        m_buffer.size += static_cast<size_t>(depth);
    }
    bool fail(const char* message)
    {
        m_error = message;
        return false;
    }

    Buffer m_own;   // when the thread's buffer is busy (a nested write)
    Buffer& m_buffer;
    std::string m_error;
};

void XMLWriter::string(const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    auto count = static_cast<size_t>(text.size());
    // The loop stores through out with no check of its own, so a new escape longer than this bound
    // would overrun the buffer. Other units take at most 3 bytes, and a surrogate pair 4 for its
    // two units.
    reserve(count * 5);   // "&amp;" is the longest form of one unit
    char* out = m_buffer.data + m_buffer.size;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c < 0x80) {
            switch (c) {
            case '&':
                std::memcpy(out, "&amp;", 5);
                out += 5;
                break;
            case '<':
                std::memcpy(out, "&lt;", 4);
                out += 4;
                break;
            case '>':
                std::memcpy(out, "&gt;", 4);
                out += 4;
                break;
            default:
                *out++ = static_cast<char>(c);
                break;
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the ++i consumes
                // the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            } else {
                c = 0xFFFD;   // a lone surrogate has no UTF-8 form
            }
        }
        if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    m_buffer.size = static_cast<size_t>(out - m_buffer.data);
}

// Lines as the platform writes them: 76 columns less 8 per tab of indentation.
void XMLWriter::base64(const UInt8* bytes, size_t length, int depth)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Depth 0 gives 76 columns and 57 bytes a line, depth 1 gives 68 and 51. From depth 8 on the
    // floor of 16 columns holds, with 12 bytes a line. The byte count is a multiple of three, so
    // padding can occur only on the last line.
    int columns = std::max(76 - depth * 8, 16);
    size_t bytesPerLine = static_cast<size_t>(columns / 4 * 3);
    for (size_t start = 0; start < length; start += bytesPerLine) {
        size_t end = std::min(length, start + bytesPerLine);
        indent(depth);
        // Four characters for each started group of three bytes, and the newline: 57 bytes need
        // 77, a single byte needs 5.
        reserve((end - start + 2) / 3 * 4 + 1);
        char* out = m_buffer.data + m_buffer.size;
        size_t i = start;
        for (; i + 3 <= end; i += 3) {
            uint32_t triple = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
            *out++ = kAlphabet[triple >> 18];
            *out++ = kAlphabet[(triple >> 12) & 63];
            *out++ = kAlphabet[(triple >> 6) & 63];
            *out++ = kAlphabet[triple & 63];
        }
        // One or two bytes are left. The single byte 0x4D becomes "TQ==", with the missing low
        // bits taken as zero.
        if (i < end) {
            uint32_t triple = uint32_t(bytes[i]) << 16 | (i + 1 < end ? uint32_t(bytes[i + 1]) << 8 : 0);
            *out++ = kAlphabet[triple >> 18];
            *out++ = kAlphabet[(triple >> 12) & 63];
            *out++ = i + 1 < end ? kAlphabet[(triple >> 6) & 63] : '=';
            *out++ = '=';
        }
        *out++ = '\n';
        m_buffer.size = static_cast<size_t>(out - m_buffer.data);
    }
}

void XMLWriter::date(CFAbsoluteTime time)
{
    char buffer[kISODateCapacity];
    append(buffer, formatISODate(time, buffer));
}

// Writes one value as whole lines, starting with its indentation and ending with a newline, so
// callers add no separators. On false some of the text may already be in the buffer.
bool XMLWriter::value(CFTypeRef object, int depth)
{
    if (!object)
        return fail("Property lists cannot hold nil");
    // The root has depth 0, so a value with exactly kCFPropertyListMaxDepth containers around it
    // is still written.
    if (depth > kCFPropertyListMaxDepth)
        return fail("Too many nested arrays or dictionaries");
    indent(depth);
    switch (object->cfTypeID()) {
    case kCFTypeIDString:
        literal("<string>");
        string(static_cast<const NSString*>(object)->qString());
        literal("</string>\n");
        return true;
    case kCFTypeIDBoolean:
        if (static_cast<const NSNumber*>(object)->boolValue())
            literal("<true/>\n");
        else
            literal("<false/>\n");
        return true;
    case kCFTypeIDNumber: {
        auto* number = static_cast<const NSNumber*>(object);
        // Ample for both to_chars calls, whose status is not looked at: a double in shortest form
        // takes at most 24 characters and a 64-bit integer 20.
        char buffer[64];
        char* end;
        if (number->isFloatType()) {
            double real = number->doubleValue();
            literal("<real>");
            // Spelled out here because to_chars would write its own forms; parseReal in the XML
            // reader takes these back.
            if (std::isnan(real))
                literal("nan");
            else if (std::isinf(real))
                real > 0 ? literal("+infinity") : literal("-infinity");
            else {
                // The shortest digits that read back as the same double, whatever the locale: 0.1
                // stays "0.1" and -0.0 becomes "-0".
                end = std::to_chars(buffer, buffer + sizeof buffer, real).ptr;
                append(buffer, static_cast<size_t>(end - buffer));
            }
            literal("</real>\n");
        } else {
            SInt64 integer = 0;
            number->getValue(kCFNumberSInt64Type, &integer);
            literal("<integer>");
            end = std::to_chars(buffer, buffer + sizeof buffer, integer).ptr;
            append(buffer, static_cast<size_t>(end - buffer));
            literal("</integer>\n");
        }
        return true;
    }
    case kCFTypeIDDate: {
        // The finite test is needed beside the bound, since a NaN compares false with it.
        CFAbsoluteTime time = static_cast<const NSDate*>(object)->timeIntervalSinceReferenceDate();
        // Years beyond this have no sensible ISO text.
        if (!std::isfinite(time) || std::fabs(time) > 3e17)
            return fail("Date out of range");
        literal("<date>");
        date(time);
        literal("</date>\n");
        return true;
    }
    case kCFTypeIDData: {
        auto* data = static_cast<const NSData*>(object);
        literal("<data>\n");
        // The lines get the same indentation as the tags around them; empty data adds no line at
        // all.
        base64(static_cast<const UInt8*>(data->bytes()), data->length(), depth);
        indent(depth);
        literal("</data>\n");
        return true;
    }
    case kCFTypeIDArray: {
        auto* array = static_cast<const NSArray*>(object);
        NSUInteger count = array->count();
        if (count == 0) {
            literal("<array/>\n");
            return true;
        }
        literal("<array>\n");
        for (NSUInteger i = 0; i < count; ++i)
            if (!value(static_cast<CFTypeRef>(array->valueAtIndex(i)), depth + 1))
                return false;
        indent(depth);
        literal("</array>\n");
        return true;
    }
    case kCFTypeIDDictionary: {
        auto* dictionary = static_cast<const NSDictionary*>(object);
        if (dictionary->count() == 0) {
            literal("<dict/>\n");
            return true;
        }
        literal("<dict>\n");
        // Entries come out in the table's own order, unsorted, and slots that are not live are
        // passed over.
        for (const auto& entry : dictionary->table().entries()) {
            if (!entry.live)
                continue;
            // The key is checked before its line is begun, and the cast to a string below relies
            // on that.
            auto key = static_cast<CFTypeRef>(entry.key);
            if (!key || key->cfTypeID() != kCFTypeIDString)
                return fail("Property list dictionary keys must be strings");
            indent(depth + 1);
            literal("<key>");
            string(static_cast<const NSString*>(key)->qString());
            literal("</key>\n");
            if (!value(static_cast<CFTypeRef>(entry.value), depth + 1))
                return false;
        }
        indent(depth);
        literal("</dict>\n");
        return true;
    }
    default:
        return fail("Value of a type that property lists cannot hold");
    }
}

}   // namespace

CFDataRef writeXML(CFTypeRef propertyList, std::string* error)
{
    XMLWriter writer;
    if (!writer.writeDocument(propertyList)) {
        if (error)
            *error = writer.error();
        return nullptr;
    }
    // The buffer may go back to the thread when the writer dies, so the data object needs bytes of
    // its own.
    return new NSData(writer.data(), writer.size());
}

}   // namespace CFPropertyListDetail
