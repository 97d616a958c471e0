#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <plist/plist.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// --- Calendar: proleptic Gregorian, UTC (H. Hinnant's civil-date algorithms) ---

constexpr int64_t kDaysFrom1970To2001 = 11323;

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// "YYYY-MM-DDTHH:MM:SSZ" (the year may carry a sign or more digits).
bool parseISODate(std::string_view text, CFAbsoluteTime& out)
{
    size_t pos = 0;
    auto number = [&](int64_t& value, size_t minDigits, size_t maxDigits) {
        size_t start = pos;
        value = 0;
        while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        return pos - start >= minDigits;
    };
    auto expect = [&](char c) { return pos < text.size() && text[pos++] == c; };
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    int64_t year, month, day, hour, minute, second;
    if (!number(year, 4, 9) || !expect('-') || !number(month, 2, 2) || !expect('-') || !number(day, 2, 2) ||
        !expect('T') || !number(hour, 2, 2) || !expect(':') || !number(minute, 2, 2) || !expect(':') ||
        !number(second, 2, 2) || !expect('Z'))
        return false;
    if (negative)
        year = -year;
    int64_t days = daysFromCivil(year, month, day) - kDaysFrom1970To2001;
    out = static_cast<CFAbsoluteTime>(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

// --- Reading ---------------------------------------------------------------

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Builds our objects from libplist's tree. The work per value is the object
// itself: children wait on one shared stack instead of a vector per
// container, and dictionary keys are matched against the key that stood at
// the same place and depth last time (records of one shape repeat their keys
// in order), so most keys cost one comparison and no copy.
class TreeReader {
public:
    explicit TreeReader(CFOptionFlags mutability) : m_mutability(mutability) {}
    ~TreeReader()
    {
        for (auto& entry : m_keys)
            entry.second->release();
    }
    TreeReader(const TreeReader&) = delete;
    TreeReader& operator=(const TreeReader&) = delete;

    // +1, or nullptr with error() set.
    const NSObject* convert(plist_t node, int depth);
    const std::string& error() const { return m_error; }

private:
    struct Slot {
        const char* text = nullptr;   // m_keys owns text and string
        NSString* string = nullptr;
    };

    bool mutableContainers() const { return m_mutability != kCFPropertyListImmutable; }
    bool mutableLeaves() const { return m_mutability == kCFPropertyListMutableContainersAndLeaves; }
    NSString* key(plist_t keyNode, int depth, size_t index);
    NSString* intern(std::string_view text, const char** stored);
    const NSObject* makeArray(size_t base);
    const NSObject* makeDictionary(size_t base);
    void unwind(size_t base);
    const NSObject* fail(const char* message)
    {
        if (m_error.empty())
            m_error = message;
        return nullptr;
    }

    CFOptionFlags m_mutability;
    std::string m_error;
    std::unordered_map<std::string, NSString*, KeyHash, std::equal_to<>> m_keys;
    std::vector<std::vector<Slot>> m_slots;   // by depth, then by position
    std::vector<const void*> m_values;   // converted children, +1 each
    std::vector<const void*> m_names;   // their keys (borrowed), for dictionaries
};

NSString* TreeReader::intern(std::string_view text, const char** stored)
{
    auto found = m_keys.find(text);
    if (found == m_keys.end()) {
        auto* string = new NSString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        found = m_keys.emplace(std::string(text), string).first;
    }
    *stored = found->first.c_str();
    return found->second;
}

NSString* TreeReader::key(plist_t keyNode, int depth, size_t index)
{
    if (m_slots.size() <= static_cast<size_t>(depth))
        m_slots.resize(static_cast<size_t>(depth) + 1);
    std::vector<Slot>& row = m_slots[static_cast<size_t>(depth)];
    if (row.size() <= index)
        row.resize(index + 1);
    Slot& slot = row[index];
    if (slot.text && plist_key_val_compare(keyNode, slot.text) == 0)
        return slot.string;
    char* text = nullptr;
    plist_get_key_val(keyNode, &text);
    slot.string = intern(text ? text : "", &slot.text);
    std::free(text);
    return slot.string;
}

void TreeReader::unwind(size_t base)
{
    for (size_t i = base; i < m_values.size(); ++i)
        NSRelease(static_cast<const NSObject*>(m_values[i]));
    m_values.resize(base);
    m_names.resize(std::min(m_names.size(), base));
}

const NSObject* TreeReader::makeArray(size_t base)
{
    auto count = static_cast<CFIndex>(m_values.size() - base);
    const void* const* values = m_values.data() + base;
    NSArray* array;
    if (mutableContainers()) {
        NSMutableArray* mutableArray = CFArrayCreateMutable(nullptr, count, &kCFTypeArrayCallBacks);
        CFArrayReplaceValues(mutableArray, CFRangeMake(0, 0), const_cast<const void**>(values), count);
        array = mutableArray;
    } else {
        array = new NSArray(values, count, &kCFTypeArrayCallBacks);
    }
    unwind(base);
    return array;
}

const NSObject* TreeReader::makeDictionary(size_t base)
{
    auto count = static_cast<CFIndex>(m_values.size() - base);
    const void* const* values = m_values.data() + base;
    const void* const* names = m_names.data() + base;
    NSDictionary* dictionary;
    if (mutableContainers()) {
        NSMutableDictionary* mutableDictionary =
            CFDictionaryCreateMutable(nullptr, count, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (CFIndex i = 0; i < count; ++i)
            CFDictionarySetValue(mutableDictionary, names[i], values[i]);
        dictionary = mutableDictionary;
    } else {
        dictionary =
            new NSDictionary(names, values, count, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    unwind(base);
    return dictionary;
}

const NSObject* TreeReader::convert(plist_t node, int depth)
{
    if (depth > kCFPropertyListMaxDepth)
        return fail("Too many nested arrays or dictionaries");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_UINT: {
        // libplist keeps 64 bits; negative and large unsigned values alike read as SInt64 bits.
        uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        auto value = static_cast<int64_t>(bits);
        return new NSNumber(kCFNumberSInt64Type, &value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return new NSNumber(kCFNumberFloat64Type, &value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        QString string = QString::fromUtf8(text ? text : "", text ? static_cast<qsizetype>(length) : 0);
        if (mutableLeaves())
            return new NSMutableString(std::move(string));
        return new NSString(std::move(string));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        if (!bytes)
            length = 0;
        if (mutableLeaves())
            return new NSMutableData(bytes, length);
        return new NSData(bytes, length);
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        CFAbsoluteTime time;
        if (seconds == INT32_MIN) {
            // libplist 2.2 answers dates outside 32-bit seconds as INT32_MIN,
            // but its XML writer still prints them right (to the second).
            char* xml = nullptr;
            uint32_t length = 0;
            plist_to_xml(node, &xml, &length);
            std::string_view text(xml ? xml : "", xml ? length : 0);
            size_t open = text.find("<date>");
            bool ok = open != std::string_view::npos && parseISODate(text.substr(open + 6), time);
            if (xml)
                plist_to_xml_free(xml);
            if (!ok)
                return fail("Unreadable date");
        } else {
            // The microseconds come without the sign of a negative time.
            double fraction = microseconds / 1e6;
            time = seconds < 0 ? seconds - fraction : seconds + fraction;
        }
        return new NSDate(time);
    }
    case PLIST_UID: {
        uint64_t bits = 0;
        plist_get_uid_val(node, &bits);
        auto value = static_cast<int64_t>(bits);
        size_t base = m_values.size();
        const char* stored;
        m_names.resize(base);
        m_names.push_back(intern("CF$UID", &stored));
        m_values.push_back(new NSNumber(kCFNumberSInt64Type, &value));
        return makeDictionary(base);
    }
    case PLIST_ARRAY: {
        size_t base = m_values.size();
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (!item)
                break;
            const NSObject* value = convert(item, depth + 1);
            if (!value) {
                std::free(iterator);
                unwind(base);
                return nullptr;
            }
            m_values.push_back(value);
        }
        std::free(iterator);
        return makeArray(base);
    }
    case PLIST_DICT: {
        size_t base = m_values.size();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (size_t index = 0;; ++index) {
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (!item)
                break;
            NSString* name = key(plist_dict_item_get_key(item), depth, index);
            const NSObject* value = convert(item, depth + 1);
            if (!value) {
                std::free(iterator);
                unwind(base);
                return nullptr;
            }
            // Children of other kinds leave m_names short; pad it to line up.
            m_names.resize(m_values.size());
            m_names.push_back(name);
            m_values.push_back(value);
        }
        std::free(iterator);
        m_names.resize(m_values.size());
        return makeDictionary(base);
    }
    default:
        return fail("Unknown value in property list");
    }
}

// Counts nested <array> and <dict> elements, so that hostile nesting never
// reaches libplist's recursive code. Tags inside strings are escaped, so a
// plain scan is exact enough (comments and CDATA could only overcount).
bool nestingWithin(std::string_view xml, int limit)
{
    int depth = 0;
    const char* data = xml.data();
    const char* end = data + xml.size();
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p))));) {
        ++p;
        bool closing = p < end && *p == '/';
        const char* name = closing ? p + 1 : p;
        size_t length = 0;
        if (end - name >= 5 && std::memcmp(name, "array", 5) == 0)
            length = 5;
        else if (end - name >= 4 && std::memcmp(name, "dict", 4) == 0)
            length = 4;
        if (!length || name + length >= end)
            continue;
        char after = name[length];
        if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
            continue;
        if (closing) {
            if (depth > 0)
                --depth;
            continue;
        }
        const char* close = static_cast<const char*>(std::memchr(name, '>', static_cast<size_t>(end - name)));
        if (close && close[-1] == '/')
            continue;   // <array/>
        if (++depth > limit)
            return false;
    }
    return true;
}

struct ReadResult {
    const NSObject* value = nullptr;
    CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0;
    CFIndex code = 0;
    std::string error;
};

ReadResult readPropertyList(CFDataRef data, CFOptionFlags mutability)
{
    ReadResult result;
    auto failed = [&](CFIndex code, std::string message) {
        result.code = code;
        result.error = std::move(message);
        return result;
    };
    if (!data || data->length() == 0)
        return failed(kCFPropertyListReadCorruptError, "Cannot parse a NULL or zero-length data");
    if (data->length() > UINT32_MAX)
        return failed(kCFPropertyListReadCorruptError, "Property list data too large");
    std::string_view bytes(static_cast<const char*>(data->bytes()), data->length());

    plist_t root = nullptr;
    if (bytes.size() >= 6 && bytes.substr(0, 6) == "bplist") {
        result.format = kCFPropertyListBinaryFormat_v1_0;
        if (bytes.size() < 8 || bytes.substr(6, 2) != "00")
            return failed(kCFPropertyListReadUnknownVersionError, "Unknown binary property list version");
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root)
            return failed(kCFPropertyListReadCorruptError, "Malformed binary property list");
    } else {
        std::string converted;
        if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
            // UTF-16 text: libplist reads UTF-8 only.
            bool little = bytes[0] == '\xFF';
            QString text;
            text.reserve(static_cast<qsizetype>(bytes.size() / 2));
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
                text += QChar(static_cast<char16_t>(little ? first | second << 8 : second | first << 8));
            }
            QByteArray utf8 = text.toUtf8();
            converted.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
            bytes = converted;
        } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        if (!nestingWithin(bytes, kCFPropertyListMaxDepth))
            return failed(kCFPropertyListReadCorruptError, "Too many nested arrays or dictionaries");
        if (!bytes.empty())
            plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (!root)
            return failed(kCFPropertyListReadCorruptError, "Malformed XML property list");
    }

    TreeReader reader(mutability);
    result.value = reader.convert(root, 0);
    plist_free(root);
    if (!result.value)
        return failed(kCFPropertyListReadCorruptError, reader.error());
    return result;
}

// --- Writing ---------------------------------------------------------------

// The output goes into a per-thread buffer that is kept between calls (up to
// kKeptBufferSize), so a large list is not written into freshly grown memory
// each time; the caller's data object is one copy of it.
class XMLWriter {
public:
    XMLWriter() : m_buffer(threadBuffer().inUse ? m_own : threadBuffer())
    {
        m_buffer.size = 0;
        m_buffer.inUse = true;
    }
    ~XMLWriter()
    {
        m_buffer.inUse = false;
        if (&m_buffer == &m_own || m_buffer.capacity > kKeptBufferSize) {
            std::free(m_buffer.data);
            m_buffer = Buffer{};
        }
    }
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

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

    const char* data() const { return m_buffer.data; }
    size_t size() const { return m_buffer.size; }
    const std::string& error() const { return m_error; }

private:
    struct Buffer {
        char* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        bool inUse = false;
    };
    static constexpr size_t kKeptBufferSize = 8 << 20;

    static Buffer& threadBuffer()
    {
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

    void reserve(size_t extra)
    {
        if (m_buffer.size + extra <= m_buffer.capacity)
            return;
        size_t capacity = m_buffer.capacity ? m_buffer.capacity : 64 * 1024;
        while (capacity < m_buffer.size + extra)
            capacity *= 2;
        auto* data = static_cast<char*>(std::realloc(m_buffer.data, capacity));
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
    int columns = std::max(76 - depth * 8, 16);
    size_t bytesPerLine = static_cast<size_t>(columns / 4 * 3);
    for (size_t start = 0; start < length; start += bytesPerLine) {
        size_t end = std::min(length, start + bytesPerLine);
        indent(depth);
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
    auto whole = static_cast<int64_t>(std::floor(time));
    int64_t days = whole >= 0 ? whole / 86400 : -((-whole + 86399) / 86400);
    auto secondOfDay = static_cast<int>(whole - days * 86400);
    int64_t year;
    int month, day;
    civilFromDays(days + kDaysFrom1970To2001, year, month, day);
    char buffer[40];
    char* out = buffer;
    if (year < 0) {
        *out++ = '-';
        year = -year;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, year).ptr;
    for (auto width = end - digits; width < 4; ++width)
        *out++ = '0';
    out = std::copy(digits, end, out);
    auto two = [&](char separator, int value) {
        *out++ = separator;
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
    };
    two('-', month);
    two('-', day);
    two('T', secondOfDay / 3600);
    two(':', secondOfDay / 60 % 60);
    two(':', secondOfDay % 60);
    *out++ = 'Z';
    append(buffer, static_cast<size_t>(out - buffer));
}

bool XMLWriter::value(CFTypeRef object, int depth)
{
    if (!object)
        return fail("Property lists cannot hold nil");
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
        char buffer[64];
        char* end;
        if (number->isFloatType()) {
            double real = number->doubleValue();
            literal("<real>");
            if (std::isnan(real))
                literal("nan");
            else if (std::isinf(real))
                real > 0 ? literal("+infinity") : literal("-infinity");
            else {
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
        for (const auto& entry : dictionary->table().entries()) {
            if (!entry.live)
                continue;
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

CFDataRef writeXML(CFTypeRef propertyList, std::string* error)
{
    XMLWriter writer;
    if (!writer.writeDocument(propertyList)) {
        if (error)
            *error = writer.error();
        return nullptr;
    }
    return new NSData(writer.data(), writer.size());
}

CFErrorRef makeError(CFIndex code, const std::string& message)
{
    auto description = CFRef<CFStringRef>::adopt(new NSString(QString::fromStdString(message)));
    return CFErrorCreateWithDescription(nullptr, CFErrorDomainCocoa(), code, description);
}

// --- Validity and copies -----------------------------------------------------

void releaseAll(const std::vector<const NSObject*>& objects)
{
    for (const NSObject* object : objects)
        NSRelease(object);
}

bool isValid(CFTypeRef object, CFPropertyListFormat format, int depth)
{
    if (!object || depth > kCFPropertyListMaxDepth)
        return false;
    switch (object->cfTypeID()) {
    case kCFTypeIDString:
    case kCFTypeIDData:
        return true;
    case kCFTypeIDNumber:
    case kCFTypeIDBoolean:
    case kCFTypeIDDate:
        return format != kCFPropertyListOpenStepFormat;
    case kCFTypeIDArray: {
        auto* array = static_cast<const NSArray*>(object);
        for (NSUInteger i = 0; i < array->count(); ++i)
            if (!isValid(static_cast<CFTypeRef>(array->valueAtIndex(i)), format, depth + 1))
                return false;
        return true;
    }
    case kCFTypeIDDictionary:
        for (const auto& entry : static_cast<const NSDictionary*>(object)->table().entries()) {
            if (!entry.live)
                continue;
            auto key = static_cast<CFTypeRef>(entry.key);
            if (!key || key->cfTypeID() != kCFTypeIDString ||
                !isValid(static_cast<CFTypeRef>(entry.value), format, depth + 1))
                return false;
        }
        return true;
    default:
        return false;
    }
}

CFTypeRef deepCopy(CFTypeRef object, CFOptionFlags mutability, int depth)
{
    if (!object || depth > kCFPropertyListMaxDepth)
        return nullptr;
    bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
    bool mutableContainers = mutability != kCFPropertyListImmutable;
    switch (object->cfTypeID()) {
    case kCFTypeIDString: {
        auto* string = static_cast<const NSString*>(object);
        if (mutableLeaves)
            return new NSMutableString(string->qString());
        return string->copy();
    }
    case kCFTypeIDData: {
        auto* data = static_cast<const NSData*>(object);
        if (mutableLeaves)
            return data->mutableCopy();
        return data->copy();
    }
    case kCFTypeIDNumber:
    case kCFTypeIDBoolean:
    case kCFTypeIDDate:
        return CFRetain(object);
    case kCFTypeIDArray: {
        auto* array = static_cast<const NSArray*>(object);
        std::vector<const NSObject*> values;
        values.reserve(array->count());
        for (NSUInteger i = 0; i < array->count(); ++i) {
            CFTypeRef copy = deepCopy(static_cast<CFTypeRef>(array->valueAtIndex(i)), mutability, depth + 1);
            if (!copy) {
                releaseAll(values);
                return nullptr;
            }
            values.push_back(copy);
        }
        CFTypeRef result;
        if (mutableContainers) {
            CFMutableArrayRef copy = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
            for (const NSObject* value : values)
                CFArrayAppendValue(copy, value);
            result = copy;
        } else {
            result = new NSArray(values.data(), values.size());
        }
        releaseAll(values);
        return result;
    }
    case kCFTypeIDDictionary: {
        std::vector<const NSObject*> keys;
        std::vector<const NSObject*> values;
        for (const auto& entry : static_cast<const NSDictionary*>(object)->table().entries()) {
            if (!entry.live)
                continue;
            auto key = static_cast<CFTypeRef>(entry.key);
            CFTypeRef value = key && key->cfTypeID() == kCFTypeIDString
                ? deepCopy(static_cast<CFTypeRef>(entry.value), mutability, depth + 1)
                : nullptr;
            CFTypeRef keyCopy = value ? static_cast<const NSString*>(key)->copy() : nullptr;
            if (!value) {
                releaseAll(keys);
                releaseAll(values);
                return nullptr;
            }
            keys.push_back(keyCopy);
            values.push_back(value);
        }
        CFTypeRef result;
        if (mutableContainers) {
            CFMutableDictionaryRef copy =
                CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            for (size_t i = 0; i < keys.size(); ++i)
                CFDictionarySetValue(copy, keys[i], values[i]);
            result = copy;
        } else {
            result = new NSDictionary(values.data(), keys.data(), keys.size());
        }
        releaseAll(keys);
        releaseAll(values);
        return result;
    }
    default:
        return nullptr;
    }
}

}   // namespace

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList)
{
    return writeXML(propertyList, nullptr);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString)
{
    ReadResult result = readPropertyList(xmlData, mutabilityOption);
    if (errorString)
        *errorString = result.value ? nullptr : new NSString(QString::fromStdString(result.error));
    return result.value;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error)
{
    ReadResult result = readPropertyList(data, options);
    if (error)
        *error = result.value ? nullptr : makeError(result.code, result.error);
    if (format && result.value)
        *format = result.format;
    return result.value;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                   CFOptionFlags, CFErrorRef* error)
{
    std::string message;
    CFDataRef data = nullptr;
    if (format != kCFPropertyListXMLFormat_v1_0)
        message = "Only XML property lists are written";
    else
        data = writeXML(propertyList, &message);
    if (error)
        *error = data ? nullptr : makeError(kCFPropertyListWriteInvalidError, message);
    return data;
}

Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format)
{
    return isValid(propertyList, format, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption)
{
    return deepCopy(propertyList, mutabilityOption, 0);
}
