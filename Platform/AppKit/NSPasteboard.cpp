/*
 * Keeps named pasteboards in a process-wide table and moves typed data between callers, items and
 * the desktop clipboard. Writes end in contentsChanged, which publishes the items if the
 * pasteboard is the general one; reads start by syncing, which swaps in items that came from
 * outside. The single-value calls work on the first item, while file names are spread over one
 * item per path. An item points back to its pasteboard without retaining it, so the code that
 * drops items has to clear that pointer first.
 */
#include "Platform/AppKit/NSPasteboard.h"

#include "Platform/AppKit/Qt/NSPasteboardQt.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <map>

NSString* const NSPasteboardTypeString = "public.utf8-plain-text"_ns;
NSString* const NSPasteboardTypeTIFF = "public.tiff"_ns;
NSString* const NSPasteboardTypePNG = "public.png"_ns;
NSString* const NSPasteboardTypeRTF = "public.rtf"_ns;
NSString* const NSPasteboardTypeHTML = "public.html"_ns;
NSString* const NSPasteboardTypeURL = "public.url"_ns;
NSString* const NSPasteboardTypeFileURL = "public.file-url"_ns;
// Aliases copy the pointers defined above, so they belong after them.
NSString* const NSStringPboardType = NSPasteboardTypeString;
NSString* const NSTIFFPboardType = NSPasteboardTypeTIFF;
NSString* const NSFilenamesPboardType = "NSFilenamesPboardType"_ns;

NSString* const NSPasteboardNameGeneral = "Apple CFPasteboard general"_ns;
NSString* const NSPasteboardNameDrag = "Apple CFPasteboard drag"_ns;
NSString* const NSPasteboardNameFind = "Apple CFPasteboard find"_ns;
NSString* const NSGeneralPboard = NSPasteboardNameGeneral;
NSString* const NSDragPboard = NSPasteboardNameDrag;
NSString* const NSFindPboard = NSPasteboardNameFind;

NS_DEFINE_CLASS(NSPasteboardItem, NSObject)
NS_DEFINE_CLASS(NSPasteboard, NSObject)

namespace {

// Tells whether the bytes are UTF-8 text without NUL. Invalid bytes decode to U+FFFD, which
// encodes differently, so the round trip no longer matches: the single byte FF comes back as the
// three bytes EF BF BD. Empty data counts as text.
bool isText(const NSData* data)
{
    const auto* bytes = static_cast<const char*>(data->bytes());
    // The view borrows the bytes without copying them, so it must not outlive the data.
    const QByteArray view = QByteArray::fromRawData(bytes, qsizetype(data->length()));
    if (view.contains('\0'))
        return false;
    return QString::fromUtf8(view).toUtf8() == view;
}

}   // namespace

// --- NSPasteboardItem --------------------------------------------------------

NSPasteboardItem::~NSPasteboardItem()
{
    for (auto& [type, data] : m_entries) {
        NSRelease(type);
        NSRelease(data);
    }
}

// Linear search by string value, giving the index or -1. A null type gives -1 too, so callers
// treat it as a type that is not held.
int NSPasteboardItem::find(const NSString* type) const
{
    if (!type)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first->isEqualToString(type))
            return int(i);
    return -1;
}

BOOL NSPasteboardItem::declareType(const NSString* type)
{
    if (!type)
        return NO;
    // A new type is entered with null data, which marks it as declared only; a type already
    // present keeps its data and its place.
    if (find(type) < 0)
        m_entries.emplace_back(type->copy(), nullptr);
    return YES;
}

NSArray* NSPasteboardItem::types() const
{
    NSMutableArray* list = NSMutableArray::array();
    for (const auto& entry : m_entries)
        list->addObject(entry.first);
    return list;
}

NSString* NSPasteboardItem::availableTypeFromArray(const NSArray* types) const
{
    if (!types)
        return nullptr;
    // The caller's order decides, not the item's: with A and B held, asking for B, A gives B. A
    // type declared without data counts as held, and the string returned is the item's own.
    for (id type : *types) {
        const int index = find(static_cast<NSString*>(type));
        if (index >= 0)
            return m_entries[size_t(index)].first;
    }
    return nullptr;
}

BOOL NSPasteboardItem::setData(const NSData* data, const NSString* type)
{
    if (!data || !type)
        return NO;
    // Copy before releasing the old value: the caller may pass back the very data this entry
    // holds, and releasing first could destroy it.
    NSData* copy = data->copy();
    const int index = find(type);
    if (index < 0) {
        m_entries.emplace_back(type->copy(), copy);
    } else {
        NSRelease(m_entries[size_t(index)].second);
        m_entries[size_t(index)].second = copy;
    }
    // A free item has nobody to tell; its data is published once writeObjects adds it to the
    // general pasteboard.
    if (m_pasteboard)
        m_pasteboard->contentsChanged();
    return YES;
}

BOOL NSPasteboardItem::setString(const NSString* string, const NSString* type)
{
    return string ? setData(string->dataUsingEncoding(NSUTF8StringEncoding, YES), type) : NO;
}

BOOL NSPasteboardItem::setPropertyList(const NSObject* plist, const NSString* type)
{
    if (!plist)
        return NO;
    // Should serialization yield null, setData turns that into NO.
    return setData(NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListXMLFormat_v1_0, 0, nullptr),
                   type);
}

NSData* NSPasteboardItem::dataForType(const NSString* type) const
{
    const int index = find(type);
    if (index < 0)
        return nullptr;
    // Data is asked for on the first read, and only for an item attached to a pasteboard. The
    // owner is expected to answer by calling setData on the pasteboard, which fills this entry; if
    // it does not, the result stays null and the next read asks again.
    if (!m_entries[size_t(index)].second && m_pasteboard) {
        // Declared without data: the owner may provide it now.
        NSObject* owner = m_pasteboard->ownerForType(type);
        SEL provide = sel_registerName("pasteboard:provideDataForType:");
        if (owner && owner->respondsToSelector(provide))
            owner->performSelector(provide, m_pasteboard, const_cast<NSString*>(type));
    }
    // The entry is looked up afresh because the callback may have replaced its data or grown the
    // vector. The index still holds, since entries are appended and not removed or reordered.
    return m_entries[size_t(index)].second;
}

NSString* NSPasteboardItem::stringForType(const NSString* type) const
{
    NSData* data = dataForType(type);
    // The check looks at the bytes, not at the type's name, so text stored under a private type
    // can be read as a string too.
    if (!data || !isText(data))
        return nullptr;
    return NSAutorelease(NSString::createWithData(data, NSUTF8StringEncoding));
}

id NSPasteboardItem::propertyListForType(const NSString* type) const
{
    NSData* data = dataForType(type);
    return data ? NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, nullptr)
                : nullptr;
}

// --- NSPasteboard -----------------------------------------------------------

namespace {

std::map<QString, NSPasteboard*>& pasteboards()
{
    static auto* table = new std::map<QString, NSPasteboard*>;   // they live for the process
    return *table;
}

}   // namespace

NSPasteboard::NSPasteboard(const NSString* name, bool general)
    : m_name(name->copy()),
      m_general(general),
      m_items(new NSMutableArray)
{
}

NSPasteboard::~NSPasteboard()
{
    // Items can outlive the pasteboard when someone else retains them, so their back pointers are
    // cleared before the list goes.
    for (id item : *m_items)
        static_cast<NSPasteboardItem*>(item)->m_pasteboard = nullptr;
    NSRelease(m_items);
    for (auto& owner : m_owners)
        NSRelease(owner.first);
    NSRelease(m_name);
}

NSPasteboard* NSPasteboard::pasteboardWithName(const NSString* name)
{
    if (!name)
        return nullptr;
    auto& table = pasteboards();
    const auto found = table.find(name->qString());
    if (found != table.end())
        return found->second;
    // The table keeps the reference from new, so callers borrow the result. Only the general name
    // yields a pasteboard tied to the clipboard.
    auto* board = new NSPasteboard(name, name->isEqualToString(NSPasteboardNameGeneral));
    table.emplace(name->qString(), board);
    return board;
}

NSPasteboard* NSPasteboard::generalPasteboard()
{
    return pasteboardWithName(NSPasteboardNameGeneral);
}

NSPasteboard* NSPasteboard::pasteboardWithUniqueName()
{
    // Numbering starts at 1 and advances with each call. The new pasteboard is entered in the
    // table like a named one and stays there.
    static unsigned serial = 0;
    return pasteboardWithName(
        NSString::stringWithQString(QStringLiteral("Pendrels unique pasteboard %1").arg(++serial)));
}

NSInteger NSPasteboard::changeCount() const
{
    // Syncing first lets a change made by another program raise the count before it is read.
    syncFromClipboard();
    return m_changeCount;
}

NSInteger NSPasteboard::clearContents()
{
    // Detach before removing: a caller may still hold an item, and a later setData on it must not
    // publish through a pasteboard it has left.
    for (id item : *m_items)
        static_cast<NSPasteboardItem*>(item)->m_pasteboard = nullptr;
    m_items->removeAllObjects();
    // Only the type strings are released, because the owners were not retained.
    for (auto& owner : m_owners)
        NSRelease(owner.first);
    m_owners.clear();
    ++m_changeCount;
    contentsChanged();
    return m_changeCount;
}

// Gives the first item after picking up outside changes. On an empty pasteboard it returns null,
// or with make set, a new attached item with no types.
NSPasteboardItem* NSPasteboard::firstItem(bool make)
{
    syncFromClipboard();
    if (m_items->count() > 0)
        return static_cast<NSPasteboardItem*>(m_items->objectAtIndex(0));
    if (!make)
        return nullptr;
    auto* item = new NSPasteboardItem;
    item->m_pasteboard = this;
    m_items->addObject(item);
    // The array now holds its own reference, so the one from new is given up; the pointer stays
    // valid through the array.
    item->release();
    return item;
}

NSInteger NSPasteboard::declareTypes(const NSArray* types, id owner)
{
    // The clearing raises the change count; addTypes does not raise it itself. With null types the
    // pasteboard is still left cleared.
    clearContents();
    return addTypes(types, owner);
}

NSInteger NSPasteboard::addTypes(const NSArray* types, id owner)
{
    if (!types)
        return m_changeCount;
    NSPasteboardItem* item = firstItem(true);
    for (id value : *types) {
        auto* type = static_cast<NSString*>(value);
        item->declareType(type);
        bool known = false;
        // The latest declaration wins: declaring a type again replaces its owner instead of adding
        // a second entry, so ownerForType finds one match at most.
        for (auto& entry : m_owners)
            if (entry.first->isEqualToString(type)) {
                entry.second = owner;
                known = true;
            }
        if (!known)
            m_owners.emplace_back(type->copy(), owner);
    }
    contentsChanged();
    return m_changeCount;
}

NSObject* NSPasteboard::ownerForType(const NSString* type) const
{
    // The owner comes back unretained, so it must stay alive until the contents are cleared or
    // replaced, or another owner takes over its types.
    for (const auto& entry : m_owners)
        if (entry.first->isEqualToString(type))
            return entry.second;
    return nullptr;
}

BOOL NSPasteboard::writeObjects(const NSArray* objects)
{
    if (!objects)
        return NO;
    // Sync before appending, so new items join the current clipboard contents instead of a stale
    // list.
    syncFromClipboard();
    BOOL all = YES;
    for (id object : *objects) {
        NSPasteboardItem* item = nullptr;
        if (object->isKindOfClass(NSPasteboardItem::classObject())) {
            // Each branch leaves item with one reference to give up: a retain here, new in the
            // others. That balances the release after the item is added.
            item = static_cast<NSPasteboardItem*>(NSRetain(object));
        } else if (object->isKindOfClass(NSString::classObject())) {
            item = new NSPasteboardItem;
            item->setString(static_cast<NSString*>(object), NSPasteboardTypeString);
        } else if (object->isKindOfClass(NSURL::classObject())) {
            auto* url = static_cast<NSURL*>(object);
            item = new NSPasteboardItem;
            item->setString(url->absoluteString(), url->isFileURL() ? NSPasteboardTypeFileURL : NSPasteboardTypeURL);
        } else {
            // An unsupported object is skipped without stopping the rest: a string, a number and a
            // URL add two items and answer NO.
            all = NO;
            continue;
        }
        // Attaching comes after the value is set, so filling a new item does not publish; the
        // whole batch is published once after the loop.
        item->m_pasteboard = this;
        m_items->addObject(item);
        item->release();
    }
    contentsChanged();
    return all;
}

NSArray* NSPasteboard::pasteboardItems() const
{
    syncFromClipboard();
    return NSArray::arrayWithArray(m_items);
}

NSArray* NSPasteboard::types() const
{
    auto* self = const_cast<NSPasteboard*>(this);
    NSPasteboardItem* item = self->firstItem(false);
    NSMutableArray* list = NSMutableArray::array();
    if (item)
        list->addObjectsFromArray(item->types());
    // File names are usually derived from file-URL items, so the type is added when paths can be
    // read; the second test avoids listing it twice if it was also declared. This lookup may call
    // an owner for data not yet provided.
    if (propertyListForType(NSFilenamesPboardType) && !list->containsObject(NSFilenamesPboardType))
        list->addObject(NSFilenamesPboardType);
    return list;
}

NSString* NSPasteboard::availableTypeFromArray(const NSArray* types) const
{
    if (!types)
        return nullptr;
    NSArray* offered = this->types();
    for (id type : *types)
        if (offered->containsObject(type))
            return static_cast<NSString*>(type);
    return nullptr;
}

BOOL NSPasteboard::setData(const NSData* data, const NSString* type)
{
    if (type && type->isEqualToString(NSFilenamesPboardType))
        return setPropertyList(
            NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, nullptr), type);
    NSPasteboardItem* item = firstItem(false);
    if (!item || item->find(type) < 0)
        return NO;
    return item->setData(data, type);
}

BOOL NSPasteboard::setString(const NSString* string, const NSString* type)
{
    return string ? setData(string->dataUsingEncoding(NSUTF8StringEncoding, YES), type) : NO;
}

BOOL NSPasteboard::setPropertyList(const NSObject* plist, const NSString* type)
{
    if (!plist || !type)
        return NO;
    if (type->isEqualToString(NSFilenamesPboardType)) {
        // One file-URL item per path, the first one being the item that declared the type.
        if (!plist->isKindOfClass(NSArray::classObject()))
            return NO;
        NSMutableArray* urls = NSMutableArray::array();
        for (id path : *static_cast<const NSArray*>(plist)) {
            if (!path->isKindOfClass(NSString::classObject()))
                return NO;
            urls->addObject(NSURL::fileURLWithPath(static_cast<NSString*>(path)));
        }
        NSPasteboardItem* first = firstItem(false);
        NSUInteger start = 0;
        if (first && urls->count() > 0) {
            first->setString(static_cast<NSURL*>(urls->objectAtIndex(0))->absoluteString(), NSPasteboardTypeFileURL);
            start = 1;
        }
        NSMutableArray* rest = NSMutableArray::array();
        for (NSUInteger i = start; i < urls->count(); ++i)
            rest->addObject(urls->objectAtIndex(i));
        return writeObjects(rest);
    }
    return setData(NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListXMLFormat_v1_0, 0, nullptr),
                   type);
}

NSData* NSPasteboard::dataForType(const NSString* type) const
{
    if (type && type->isEqualToString(NSFilenamesPboardType)) {
        id paths = propertyListForType(type);
        return paths
            ? NSPropertyListSerialization::dataWithPropertyList(paths, NSPropertyListXMLFormat_v1_0, 0, nullptr)
            : nullptr;
    }
    NSPasteboardItem* item = const_cast<NSPasteboard*>(this)->firstItem(false);
    NSData* data = item ? item->dataForType(type) : nullptr;
    return data ? NSAutorelease(NSRetain(data)) : nullptr;
}

NSString* NSPasteboard::stringForType(const NSString* type) const
{
    NSPasteboardItem* item = const_cast<NSPasteboard*>(this)->firstItem(false);
    return item ? item->stringForType(type) : nullptr;
}

id NSPasteboard::propertyListForType(const NSString* type) const
{
    if (type && type->isEqualToString(NSFilenamesPboardType)) {
        syncFromClipboard();
        NSMutableArray* paths = NSMutableArray::array();
        for (id value : *m_items) {
            NSString* text = static_cast<NSPasteboardItem*>(value)->stringForType(NSPasteboardTypeFileURL);
            NSURL* url = text ? NSURL::URLWithString(text) : nullptr;
            if (url && url->isFileURL() && url->path())
                paths->addObject(url->path());
        }
        if (paths->count() > 0)
            return paths;
        NSPasteboardItem* item = const_cast<NSPasteboard*>(this)->firstItem(false);
        return item ? item->propertyListForType(type) : nullptr;
    }
    NSPasteboardItem* item = const_cast<NSPasteboard*>(this)->firstItem(false);
    return item ? item->propertyListForType(type) : nullptr;
}

BOOL NSPasteboard::canReadItemWithDataConformingToTypes(const NSArray* types) const
{
    if (!types)
        return NO;
    syncFromClipboard();
    for (id item : *m_items)
        for (id held : *static_cast<NSPasteboardItem*>(item)->types())
            for (id wanted : *types)
                if (NSPasteboardQt::typeConformsTo(static_cast<NSString*>(held), static_cast<NSString*>(wanted)))
                    return YES;
    return NO;
}

void NSPasteboard::setItemsFromOutside(const NSArray* items)
{
    for (id item : *m_items)
        static_cast<NSPasteboardItem*>(item)->m_pasteboard = nullptr;
    m_items->removeAllObjects();
    for (auto& owner : m_owners)
        NSRelease(owner.first);
    m_owners.clear();
    if (items)
        for (id value : *items) {
            auto* item = static_cast<NSPasteboardItem*>(value);
            item->m_pasteboard = this;
            m_items->addObject(item);
        }
    ++m_changeCount;
}

void NSPasteboard::contentsChanged()
{
    if (m_general)
        NSPasteboardQt::publish(this, m_items);
}

void NSPasteboard::syncFromClipboard() const
{
    if (!m_general)
        return;
    auto* self = const_cast<NSPasteboard*>(this);
    if (NSArray* items = NSPasteboardQt::clipboardItemsIfChanged(self))
        self->setItemsFromOutside(items);
}
