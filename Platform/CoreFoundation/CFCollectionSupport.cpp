/*
 * Turns CF containers and their contents into old-style property list text, and supplies the
 * CF-object callbacks that such containers use. Text grows in one QString passed down by
 * reference. appendPlistDescription picks a form by the object's class, the collection writers
 * hand each element to appendValueDescription, and that goes back to appendPlistDescription for CF
 * objects, one level deeper each time. The level only drives indentation.
 */
#include "Platform/CoreFoundation/CFCollectionSupport.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSSet.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <vector>

namespace CFCollectionDetail {

const void* typeRetain(CFAllocatorRef, const void* value)
{
    return CFRetain(static_cast<CFTypeRef>(value));
}

void typeRelease(CFAllocatorRef, const void* value)
{
    CFRelease(static_cast<CFTypeRef>(value));
}

// The address of this function doubles as a mark: appendValueDescription and appendDictionary
// compare a container's callback with it to learn that the values are CF objects. A wrapper doing
// the same work under another address would lose the nested layout and the key sorting.
CFStringRef typeCopyDescription(const void* value)
{
    return CFCopyDescription(static_cast<CFTypeRef>(value));
}

Boolean typeEqual(const void* a, const void* b)
{
    return CFEqual(static_cast<CFTypeRef>(a), static_cast<CFTypeRef>(b));
}

CFHashCode typeHash(const void* value)
{
    return CFHash(static_cast<CFTypeRef>(value));
}

NSString* createString(QString text)
{
    return new NSString(std::move(text));
}

NSString* createPlistDescription(const NSObject* object)
{
    QString text;
    appendPlistDescription(text, object, 0);
    return createString(std::move(text));
}

void appendIndent(QString& out, int level)
{
    // Level 2 gives eight spaces, level 0 an empty string.
    out.append(QString(level * 4, u' '));
}

namespace {

// Old-style plist strings go bare only when made of these characters.
bool isBareCharacter(QChar c)
{
    // Only ASCII letters and digits pass, so a single accented letter or half of a surrogate pair
    // puts the whole string in quotes.
    char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
        u == '.' || u == '/' || u == ':' || u == '-';
}

void appendQuotedString(QString& out, const QString& text)
{
    // all_of is true for an empty range, so without the isEmpty test an empty string would leave
    // no trace in the output; it is written as "" instead. For example, 10.5 stays bare, while a b
    // is quoted for its space.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isBareCharacter)) {
        out.append(text);
        return;
    }
    out.append(u'"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out.append(u"\\\"");
            break;
        case '\\':
            out.append(u"\\\\");
            break;
        case '\n':
            out.append(u"\\n");
            break;
        case '\t':
            out.append(u"\\t");
            break;
        case '\r':
            out.append(u"\\r");
            break;
        // Anything else goes in unchanged, non-ASCII characters included; only the five cases
        // above are escaped.
        default:
            out.append(c);
            break;
        }
    }
    out.append(u'"');
}

void appendArray(QString& out, const NSArray* array, int level)
{
    out.append(u"(\n");
    const CFArrayCallBacks& callBacks = array->callBacks();
    for (NSUInteger i = 0; i < array->count(); ++i) {
        // Elements sit one level deeper than the brackets. The opening bracket gets no indent here
        // because the caller has already placed the cursor, after its own indent or after " = ".
        appendIndent(out, level + 1);
        appendValueDescription(out, array->valueAtIndex(i), callBacks.copyDescription, level + 1);
        out.append(i + 1 < array->count() ? u",\n" : u"\n");
    }
    appendIndent(out, level);
    out.append(u')');
}

void appendSet(QString& out, const NSSet* set, int level)
{
    out.append(u"{(\n");
    const auto& entries = set->table().entries();
    size_t written = 0;
    for (const auto& entry : entries) {
        // The table keeps entries that are no longer live, so a position in it says nothing about
        // how many elements are still to come. The comma is therefore decided by counting the live
        // ones written: with a count of 2, the first gets a comma and the second does not.
        if (!entry.live)
            continue;
        appendIndent(out, level + 1);
        appendValueDescription(out, entry.key, set->callBacks().copyDescription, level + 1);
        out.append(++written < set->count() ? u",\n" : u"\n");
    }
    appendIndent(out, level);
    out.append(u")}");
}

void appendDictionary(QString& out, const NSDictionary* dictionary, int level)
{
    // Holds pointers into the table, not copies, so the sort moves no entries and the dictionary
    // keeps its own order.
    std::vector<const CFCollectionDetail::OrderedHashTable::Entry*> entries;
    for (const auto& entry : dictionary->table().entries())
        if (entry.live)
            entries.push_back(&entry);
    // The platform lists string keys in ascending order; others as they are kept.
    bool allStrings = dictionary->keyCallBacks().copyDescription == typeCopyDescription &&
        std::all_of(entries.begin(), entries.end(), [](const auto* entry) {
                          // Reached only when the key callback is the CF one; the && before it
                          // keeps raw pointer keys from being treated as objects. One key that is
                          // no string leaves the whole dictionary in table order.
                          return dynamic_cast<const NSString*>(static_cast<CFTypeRef>(entry->key)) != nullptr;
                      });
    if (allStrings)
        std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
            // Compares UTF-16 units, not by locale or number: "B" comes before "a", and "10"
            // before "9".
            return static_cast<const NSString*>(a->key)->qString() < static_cast<const NSString*>(b->key)->qString();
        });
    out.append(u"{\n");
    for (const auto* entry : entries) {
        appendIndent(out, level + 1);
        appendValueDescription(out, entry->key, dictionary->keyCallBacks().copyDescription, level + 1);
        out.append(u" = ");
        appendValueDescription(out, entry->value, dictionary->valueCallBacks().copyDescription, level + 1);
        // Unlike the commas of arrays and sets, the semicolon follows the last entry too, so no
        // count is needed.
        out.append(u";\n");
    }
    appendIndent(out, level);
    out.append(u'}');
}

}   // namespace

void appendPlistDescription(QString& out, const NSObject* object, int level)
{
    if (!object) {
        out.append(u"(null)");
    } else if (auto string = dynamic_cast<const NSString*>(object)) {
        appendQuotedString(out, string->qString());
    } else if (auto array = dynamic_cast<const NSArray*>(object)) {
        appendArray(out, array, level);
    } else if (auto dictionary = dynamic_cast<const NSDictionary*>(object)) {
        appendDictionary(out, dictionary, level);
    } else if (auto set = dynamic_cast<const NSSet*>(object)) {
        appendSet(out, set, level);
    } else {
        // For the remaining classes. A collection whose copyDescription calls
        // createPlistDescription needs a branch of its own above, since from here it would call
        // back into this function without end. A null description adds nothing.
        NSString* text = object->copyDescription();
        if (text) {
            out.append(text->qString());
            text->release();
        }
    }
}

void appendValueDescription(QString& out, const void* value, CFStringRef (*copyDescription)(const void*), int level)
{
    // The callback type has no level parameter, so CF objects bypass it here; going through it
    // would lose the nesting depth.
    if (copyDescription == typeCopyDescription) {
        appendPlistDescription(out, static_cast<CFTypeRef>(value), level);
    } else if (copyDescription) {
        // The callback returns an owned string, released once its text is appended.
        CFStringRef text = copyDescription(value);
        out.append(text ? text->qString() : QStringLiteral("(null)"));
        if (text)
            CFRelease(text);
    } else {
        // Without a callback the value may be any bit pattern, so it is printed and not
        // dereferenced: 255 gives <0xff>.
        out.append(QStringLiteral("<0x%1>").arg(reinterpret_cast<quintptr>(value), 0, 16));
    }
}

}   // namespace CFCollectionDetail
