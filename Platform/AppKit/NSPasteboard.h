// NSPasteboard and NSPasteboardItem: named pasteboards holding an ordered
// list of items, each item an ordered set of typed data.
//
// The general pasteboard is the desktop's clipboard (QClipboard): what is
// written here is offered there as MIME data, and what another program puts
// there is read back as items. Types map to MIME types through the type
// table of CoreServices (public.tiff is image/tiff); strings are text/plain,
// file and web URLs are text/uri-list with one item per URL, so several
// files are several items; a type the table does not know (a private type
// such as "NSBarItem.pasteboardType") travels as
// "application/x-pendrels-type.<type>". The drag pasteboard is carried by
// the drag (NSDragging.h); the others live in this process only.
//
// Items read from another process are marked foreign (isForeign), so code
// that carries in-process references can refuse them.
//
// Knowingly different from the platform:
// - The legacy calls (declareTypes:owner:, addTypes:owner:, setData:forType:
//   and the readers of NSPasteboard) act on the first item, as the platform's
//   bridge does; addTypes:owner: makes that item when there is none.
// - A declared type without data asks its owner through
//   "pasteboard:provideDataForType:" when the owner answers it.
// - NSFilenamesPboardType is read as the paths of the file-URL items and
//   written as one file-URL item per path.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

#include <utility>
#include <vector>

using NSPasteboardType = const NSString*;
using NSPasteboardName = const NSString*;

extern NSString* const NSPasteboardTypeString;   // "public.utf8-plain-text"
extern NSString* const NSPasteboardTypeTIFF;   // "public.tiff"
extern NSString* const NSPasteboardTypePNG;   // "public.png"
extern NSString* const NSPasteboardTypeRTF;   // "public.rtf"
extern NSString* const NSPasteboardTypeHTML;   // "public.html"
extern NSString* const NSPasteboardTypeURL;   // "public.url"
extern NSString* const NSPasteboardTypeFileURL;   // "public.file-url"
// The legacy names: the string and TIFF ones are the same types.
extern NSString* const NSStringPboardType;
extern NSString* const NSTIFFPboardType;
extern NSString* const NSFilenamesPboardType;   // "NSFilenamesPboardType": an array of paths

extern NSString* const NSPasteboardNameGeneral;   // "Apple CFPasteboard general"
extern NSString* const NSPasteboardNameDrag;   // "Apple CFPasteboard drag"
extern NSString* const NSPasteboardNameFind;   // "Apple CFPasteboard find"
extern NSString* const NSGeneralPboard;
extern NSString* const NSDragPboard;
extern NSString* const NSFindPboard;

class NSPasteboard;

class NSPasteboardItem : public NSObject {
    NS_DECLARE_CLASS(NSPasteboardItem, NSObject)
public:
    NSPasteboardItem() = default;

    // The types in the order they were first set; autoreleased.
    NSArray* types() const;
    // The first of `types` (in that array's order) the item holds; nil when none.
    NSString* availableTypeFromArray(const NSArray* types) const;
    // The value is copied; a nil value or type answers NO.
    BOOL setData(const NSData* data, const NSString* type);
    BOOL setString(const NSString* string, const NSString* type);   // as UTF-8
    BOOL setPropertyList(const NSObject* plist, const NSString* type);   // as an XML property list
    // Borrowed while the item holds the type; nil when it does not.
    NSData* dataForType(const NSString* type) const;
    // Autoreleased; nil without data, or when the data is not NUL-free UTF-8 text.
    NSString* stringForType(const NSString* type) const;
    // Autoreleased; nil without data or when it is no property list.
    id propertyListForType(const NSString* type) const;

    // Not platform calls: read from another program's data.
    BOOL isForeign() const { return m_foreign; }
    void setForeign(BOOL flag) { m_foreign = flag; }
    // The pasteboard that holds the item (not retained); nil for a free item.
    NSPasteboard* pasteboard() const { return m_pasteboard; }

protected:
    ~NSPasteboardItem() override;

private:
    friend class NSPasteboard;
    std::vector<std::pair<NSString*, NSData*>> m_entries;   // both retained; data nil while only declared
    BOOL m_foreign = NO;
    NSPasteboard* m_pasteboard = nullptr;
    BOOL declareType(const NSString* type);
    int find(const NSString* type) const;
};

class NSPasteboard : public NSObject {
    NS_DECLARE_CLASS(NSPasteboard, NSObject)
public:
    // The pasteboards live for the whole process: one object per name.
    static NSPasteboard* generalPasteboard();
    static NSPasteboard* pasteboardWithName(const NSString* name);
    static NSPasteboard* pasteboardWithUniqueName();

    NSString* name() const { return m_name; }
    // Grows with every clearing and with every change another program makes
    // to the clipboard.
    NSInteger changeCount() const;

    // Removes every item and owner; the new change count.
    NSInteger clearContents();
    // Clears, then one item declaring the types; the new change count.
    NSInteger declareTypes(const NSArray* types, id owner);
    // Declares the types on the first item (made when there is none); the
    // owner (not retained) provides declared data on demand.
    NSInteger addTypes(const NSArray* types, id owner);
    // Appends NSPasteboardItems, strings (one string item each) and URLs
    // (a file-URL or URL item each); NO when one of them is of another kind.
    BOOL writeObjects(const NSArray* objects);
    // Autoreleased snapshot, in order.
    NSArray* pasteboardItems() const;

    // The first item's.
    NSArray* types() const;   // autoreleased; with NSFilenamesPboardType when there are file URLs
    NSString* availableTypeFromArray(const NSArray* types) const;
    // The type must have been declared; NO otherwise.
    BOOL setData(const NSData* data, const NSString* type);
    BOOL setString(const NSString* string, const NSString* type);
    BOOL setPropertyList(const NSObject* plist, const NSString* type);
    NSData* dataForType(const NSString* type) const;   // autoreleased
    NSString* stringForType(const NSString* type) const;
    id propertyListForType(const NSString* type) const;
    // Whether some item holds a type conforming to one of the identifiers.
    BOOL canReadItemWithDataConformingToTypes(const NSArray* types) const;

    // Not platform calls, for the drag and clipboard glue.
    // Replaces the contents with these items (retained; they join this
    // pasteboard) and counts a change. Used for data read from outside.
    void setItemsFromOutside(const NSArray* items);
    // Whether this is the general pasteboard.
    bool isGeneral() const { return m_general; }

protected:
    ~NSPasteboard() override;

private:
    explicit NSPasteboard(const NSString* name, bool general);
    NSString* m_name;
    bool m_general;
    NSMutableArray* m_items;
    std::vector<std::pair<NSString*, NSObject*>> m_owners;   // type (retained) -> owner (not retained)
    NSInteger m_changeCount = 0;

    friend class NSPasteboardItem;
    NSPasteboardItem* firstItem(bool make);
    NSObject* ownerForType(const NSString* type) const;
    void contentsChanged();   // the general pasteboard publishes to the clipboard
    void syncFromClipboard() const;
};
