/*
 * Makes the value objects for the list readers and assembles containers from a stack of finished
 * children. The result of makeArray() or makeDictionary() is pushed in its turn as a child of the
 * container around it. m_values and m_names share their indexes, and m_names is never the longer
 * of the two. A new container takes its own references to the children before unwind() gives up
 * those of the stack.
 */
#include "Platform/CoreFoundation/CFPropertyListBuilder.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>

namespace CFPropertyListDetail {

QString textOfUTF8(std::string_view utf8)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!utf8.starts_with(kByteOrderMark))
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // The mark is cut off and put back as a character, so EF BB BF 61 gives U+FEFF followed by
    // "a".
    utf8.remove_prefix(kByteOrderMark.size());
    QString text(QChar(0xFEFF));
    text += QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return text;
}

ValueBuilder::~ValueBuilder()
{
    // Releases children left by a reader that stopped early. m_names needs no such step, as its
    // keys are borrowed.
    unwind(0);
    for (auto& entry : m_keys)
        entry.second->release();
}

const NSObject* ValueBuilder::makeString(QString text) const
{
    if (mutableLeaves())
        return new NSMutableString(std::move(text));
    return new NSString(std::move(text));
}

const NSObject* ValueBuilder::makeData(const void* bytes, size_t length) const
{
    if (mutableLeaves())
        return new NSMutableData(bytes, length);
    return new NSData(bytes, length);
}

const NSObject* ValueBuilder::makeData(std::vector<UInt8> bytes) const
{
    if (mutableLeaves())
        return new NSMutableData(std::move(bytes));
    return new NSData(std::move(bytes));
}

const NSObject* ValueBuilder::makeInteger(int64_t value)
{
    return new NSNumber(kCFNumberSInt64Type, &value);
}

const NSObject* ValueBuilder::makeReal(double value)
{
    return new NSNumber(kCFNumberFloat64Type, &value);
}

const NSObject* ValueBuilder::makeDate(CFAbsoluteTime time)
{
    return new NSDate(time);
}

const NSObject* ValueBuilder::makeBoolean(bool value)
{
    return value ? kCFBooleanTrue : kCFBooleanFalse;
}

const NSObject* ValueBuilder::makeUID(uint64_t value)
{
    // Works on top of whatever is already pushed. makeDictionary() pops back to `base`, so a
    // container still being filled keeps its children.
    size_t base = mark();
    push(intern("CF$UID"), makeInteger(static_cast<int64_t>(value)));
    return makeDictionary(base);
}

NSString* ValueBuilder::intern(std::string_view utf8)
{
    // The transparent hash lets the view be looked up directly; a std::string is made only for a
    // new text.
    auto found = m_keys.find(utf8);
    if (found == m_keys.end()) {
        auto* string = new NSString(textOfUTF8(utf8));
        found = m_keys.emplace(std::string(utf8), string).first;
    }
    return found->second;
}

void ValueBuilder::push(const NSString* key, const NSObject* value)
{
    // Children of arrays leave m_names short; pad it to line up.
    m_names.resize(m_values.size());
    // With three array children below and no names yet, the padding adds three nulls, and key and
    // value both land at index 3.
    m_names.push_back(key);
    m_values.push_back(value);
}

void ValueBuilder::unwind(size_t mark)
{
    for (size_t i = mark; i < m_values.size(); ++i)
        NSRelease(static_cast<const NSObject*>(m_values[i]));
    m_values.resize(mark);
    // m_names may already be shorter than the mark, and min keeps resize from lengthening it.
    m_names.resize(std::min(m_names.size(), mark));
}

const NSObject* ValueBuilder::makeArray(size_t mark)
{
    auto count = static_cast<CFIndex>(m_values.size() - mark);
    const void* const* values = m_values.data() + mark;
    NSArray* array;
    if (mutableContainers()) {
        NSMutableArray* mutableArray = CFArrayCreateMutable(nullptr, count, &kCFTypeArrayCallBacks);
        // Replacing the empty range at 0 inserts all the children at once.
        CFArrayReplaceValues(mutableArray, CFRangeMake(0, 0), const_cast<const void**>(values), count);
        array = mutableArray;
    } else {
        array = new NSArray(values, count, &kCFTypeArrayCallBacks);
    }
    unwind(mark);
    return array;
}

const NSObject* ValueBuilder::makeDictionary(size_t mark)
{
    // An empty dictionary that follows array children has pushed no key, so m_names may end before
    // the mark; without the padding, `names` would point past its end.
    m_names.resize(m_values.size());
    auto count = static_cast<CFIndex>(m_values.size() - mark);
    const void* const* values = m_values.data() + mark;
    const void* const* names = m_names.data() + mark;
    NSDictionary* dictionary;
    if (mutableContainers()) {
        NSMutableDictionary* mutableDictionary =
            CFDictionaryCreateMutable(nullptr, count, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // Setting a key that is already there replaces its value, so the last of several equal
        // keys stays.
        for (CFIndex i = 0; i < count; ++i)
            CFDictionarySetValue(mutableDictionary, names[i], values[i]);
        dictionary = mutableDictionary;
    } else {
        dictionary =
            new NSDictionary(names, values, count, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    unwind(mark);
    return dictionary;
}

}   // namespace CFPropertyListDetail
