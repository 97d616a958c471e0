// The objects the property-list readers make, with the mutability asked for.
// A reader pushes the children of an open container on one shared stack and
// makes the container from them when it closes, so no reader recurses and no
// container needs a vector of its own. Private to the framework.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFPropertyList.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NSString;

namespace CFPropertyListDetail {

// Text of a list's UTF-8, a leading U+FEFF kept: it is a character of the
// value there, not a byte-order mark (QString::fromUtf8 drops it).
QString textOfUTF8(std::string_view utf8);

class ValueBuilder {
public:
    explicit ValueBuilder(CFOptionFlags mutability) : m_mutability(mutability) {}
    ~ValueBuilder();
    ValueBuilder(const ValueBuilder&) = delete;
    ValueBuilder& operator=(const ValueBuilder&) = delete;

    bool mutableContainers() const { return m_mutability != kCFPropertyListImmutable; }
    bool mutableLeaves() const { return m_mutability == kCFPropertyListMutableContainersAndLeaves; }

    // Leaves, +1 each. Strings and data are mutable when the leaves are.
    const NSObject* makeString(QString text) const;
    const NSObject* makeData(const void* bytes, size_t length) const;
    const NSObject* makeData(std::vector<UInt8> bytes) const;
    static const NSObject* makeInteger(int64_t value);
    static const NSObject* makeReal(double value);
    static const NSObject* makeDate(CFAbsoluteTime time);
    static const NSObject* makeBoolean(bool value);
    // A keyed archive's UID, as its XML form {"CF$UID" = n}.
    const NSObject* makeUID(uint64_t value);

    // A key of this text, owned by the builder (the same text gives the same
    // key): dictionaries retain their keys, the builder keeps one reference.
    NSString* intern(std::string_view utf8);

    // The child stack. `mark` before the first child of a container; push
    // each child (the stack takes over its +1); make the container from the
    // children pushed since the mark, which pops them.
    size_t mark() const { return m_values.size(); }
    void push(const NSObject* value) { m_values.push_back(value); }
    // A dictionary entry: the key is borrowed (dictionaries retain their keys).
    void push(const NSString* key, const NSObject* value);
    const NSObject* makeArray(size_t mark);
    const NSObject* makeDictionary(size_t mark);
    // Drops the children pushed since the mark (on failure).
    void unwind(size_t mark);

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    CFOptionFlags m_mutability;
    std::vector<const void*> m_values;   // +1 each
    std::vector<const void*> m_names;   // borrowed keys, lined up with m_values in dictionaries
    std::unordered_map<std::string, NSString*, KeyHash, std::equal_to<>> m_keys;
};

}   // namespace CFPropertyListDetail
