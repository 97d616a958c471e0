#include "Platform/CoreFoundation/CFPropertyListReader.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFPropertyListDates.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <plist/plist.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace CFPropertyListDetail {

namespace {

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

}   // namespace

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

}   // namespace CFPropertyListDetail
