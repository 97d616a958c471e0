// Metadata items: what the file system says of one item, under the
// platform's attribute names. There is no metadata index on Linux, so an
// item answers only what stat(2) and the type table tell: no content
// attributes (authors, pixel sizes, ...). An item describes the entry at the
// path itself: a symbolic link is not followed.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFString.h"

#include <string>

// The attributes an item answers.
extern const CFStringRef kMDItemPath;   // string
extern const CFStringRef kMDItemFSName;   // string: the last path component
extern const CFStringRef kMDItemDisplayName;   // string: the name, as the file manager shows it
extern const CFStringRef kMDItemFSSize;   // number: bytes
extern const CFStringRef kMDItemFSCreationDate;   // date: birth time where kept, else modification
extern const CFStringRef kMDItemFSContentChangeDate;   // date
extern const CFStringRef kMDItemContentCreationDate;   // date, as kMDItemFSCreationDate
extern const CFStringRef kMDItemContentModificationDate;   // date, as kMDItemFSContentChangeDate
extern const CFStringRef kMDItemLastUsedDate;   // date: the access time
extern const CFStringRef kMDItemFSOwnerUserID;   // number
extern const CFStringRef kMDItemFSOwnerGroupID;   // number
extern const CFStringRef kMDItemFSInvisible;   // boolean: the name starts with a full stop
extern const CFStringRef kMDItemContentType;   // string: type identifier (folder, link, by extension)
extern const CFStringRef kMDItemKind;   // string: the content type's description (UTTypeCopyDescription)

class MDItem : public NSObject {
    NS_DECLARE_CLASS(MDItem, NSObject)
public:
    explicit MDItem(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
using MDItemRef = MDItem*;

// +1; nil when nothing stands at the path.
MDItemRef MDItemCreate(CFAllocatorRef allocator, CFStringRef path);
// +1 value; nil for an attribute the item does not answer, or when the item
// is gone since it was made.
CFTypeRef MDItemCopyAttribute(MDItemRef item, CFStringRef name);
// +1 dictionary of the attributes among `names` that the item answers.
CFDictionaryRef MDItemCopyAttributes(MDItemRef item, CFArrayRef names);
