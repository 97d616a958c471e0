/*
 * Writes images, strings, URLs and object references to pasteboards and their items, and reads
 * them back. An object travels as a token: pointerData gets its handle and tokenData packs it,
 * while on the way back handleOf checks the bytes and getPointer looks the handle up. Board and
 * item writers share the same encoders. On a board, getPointer and fileConformsToUTIdentifier look
 * at the first item only, while conformsTo and the class tests go on through the later ones.
 */
#include "Units/Cocoa/NSPasteboardUtilities.h"

#include "Platform/CoreFoundation/NSObjectHandles.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/TObjectUnit.h"
#include "Units/Utilities/ToolboxAll.h"

#include <cstring>
#include <random>

namespace {

// The token: a mark, the kind, this process's number and the handle.
constexpr char kMark[4] = {'P', 'd', 'T', 'k'};
// Tells which lookup a handle belongs to, TObjectUnit::FindObjectByHandle or
// NSObjectDetail::objectForHandle, so that a number from one family is not tried in the other.
enum class Kind : UInt32 { TObject = 1, Platform = 2 };
struct Token {
    char mark[4];
    UInt32 kind;
    UInt64 process;
    UInt64 handle;
};
// The fields take 4 + 4 + 8 + 8 bytes, which leaves no padding, so the struct can be stored and
// read back as raw bytes. handleOf also compares the data's length with this size, so a new field
// changes what it accepts.
static_assert(sizeof(Token) == 24, "the token is 24 bytes");

UInt64 processNumber()
{
    // Drawn once, on the first call, and kept for the life of the process; a fresh number per call
    // would make handleOf refuse this process's own tokens.
    static const UInt64 number = [] {
        std::random_device device;
        // Two draws fill the upper and lower 32 bits. The final | 1 makes the number odd and so
        // never zero, which means a token with a zeroed process field cannot match.
        return ((UInt64(device()) << 32) | UInt64(device())) | 1;
    }();
    return number;
}

NSData* tokenData(Kind kind, UInt64 handle)
{
    Token token{};
    std::memcpy(token.mark, kMark, sizeof kMark);
    token.kind = UInt32(kind);
    token.process = processNumber();
    token.handle = handle;
    return NSData::dataWithBytes(&token, sizeof token);
}

// The handle of a token of this kind that this process wrote; 0 otherwise.
UInt64 handleOf(NSPasteboardItem* item, const ShortString& type, Kind kind)
{
    // A foreign item is turned away before its bytes are looked at, so a token that came back
    // through another program does not resolve even when its number is right.
    if (!item || item->isForeign())
        return 0;
    NSData* data = item->dataForType(NSStringShortStringUtilities::stringWithShortString(type));
    // The exact length is checked before the copy below, which takes sizeof(Token) bytes and would
    // run past the end of shorter data.
    if (!data || data->length() != sizeof(Token))
        return 0;
    Token token;
    // Copied into a local instead of being read through a cast pointer, because the data's bytes
    // need not be aligned for the 64-bit fields.
    std::memcpy(&token, data->bytes(), sizeof token);
    if (std::memcmp(token.mark, kMark, sizeof kMark) != 0 || token.kind != UInt32(kind) ||
        token.process != processNumber())
        return 0;
    return token.handle;
}

// Both a nil address and a variable that holds nil give no data, and the writers then leave the
// pasteboard as it was. An object whose handle is 0 gets no token either, since 0 is how handleOf
// reports failure.
NSData* pointerData(TObject* const* address)
{
    TObject* object = address ? *address : nullptr;
    const UInt64 handle = object ? object->GetObjectHandle() : 0;
    return handle ? tokenData(Kind::TObject, handle) : nullptr;
}

NSData* pointerData(NSObject* const* address)
{
    NSObject* object = address ? *address : nullptr;
    return object ? tokenData(Kind::Platform, NSObjectDetail::handleForObject(object)) : nullptr;
}

// An empty or nil board gives nil, which the item functions called with the result accept as an
// item that holds nothing.
NSPasteboardItem* firstItem(NSPasteboard* board)
{
    NSArray* items = board ? board->pasteboardItems() : nullptr;
    return items && items->count() ? static_cast<NSPasteboardItem*>(items->objectAtIndex(0)) : nullptr;
}

// The item's first type that conforms to the identifier.
NSString* conformingType(NSPasteboardItem* item, const NSString* identifier)
{
    if (!item || !identifier)
        return nullptr;
    // The item's own order decides, not the closest match: for public.image, an item that lists
    // public.tiff before public.png gives public.tiff.
    for (id type : *item->types())
        if (UTTypeConformsTo(static_cast<NSString*>(type), identifier))
            return static_cast<NSString*>(type);
    return nullptr;
}

NSString* urlString(const NSURL* url)
{
    return url ? url->absoluteString() : nullptr;
}

// The string stored under this type is itself a type identifier, which is why
// promisedFileContentConformsTo can hand it to UTTypeConformsTo.
NSString* const kPromisedContentType = "com.apple.pasteboard.promised-file-content-type"_ns;

// Some item, in order, holds a pointer for the type to an object that passes the test.
template <class Object, class Test>
BOOL anyItemPoints(NSPasteboard* board, const ShortString& type, Test test)
{
    if (!board)
        return NO;
    for (id item : *board->pasteboardItems()) {
        // The pointer's type selects the getPointer overload, and with it the kind of token that
        // is accepted.
        Object* object = nullptr;
        // The test runs only after getPointer has succeeded, so it is never given nil. An item
        // without a usable token is passed over and the search goes on.
        if (NSPasteboardItemCommonTypes::getPointer(static_cast<NSPasteboardItem*>(item), &object, type) &&
            test(object))
            return YES;
    }
    return NO;
}

bool fileConforms(NSString* path, CFStringRef identifier)
{
    // Existence is checked before the type, so the path of a deleted file does not conform,
    // whatever its extension.
    return path && identifier && NSFileManager::defaultManager()->fileExistsAtPath(path) &&
        NSStringFileObjectUtilities::conformsToUTIdentifier(path, identifier);
}

}   // namespace

// --- NSPasteboardUtilities ---------------------------------------------------

BOOL NSPasteboardUtilities::containsType(NSPasteboard* self, const NSString* type)
{
    return self && type && self->availableTypeFromArray(NSArray::arrayWithObject(type)) != nullptr;
}

BOOL NSPasteboardUtilities::containsType(NSPasteboard* self, const ShortString& type, const TObjectClass& cls)
{
    return anyItemPoints<TObject>(self, type, [&cls](TObject* object) { return object->IsMember(cls); });
}

BOOL NSPasteboardUtilities::containsType(NSPasteboard* self, const ShortString& type, Class cls)
{
    return cls && anyItemPoints<NSObject>(self, type, [cls](NSObject* object) { return object->isKindOfClass(cls); });
}

// A platform class of that name takes precedence: once one is found, TObject tokens are not
// considered, even if no platform object on the board matches.
BOOL NSPasteboardUtilities::containsTypeOfClassString(NSPasteboard* self, const ShortString& type,
                                                      const ShortString& className)
{
    // A platform class by that name, else one of the system's own.
    if (Class platformClass = NSClassFromString(NSStringShortStringUtilities::stringWithShortString(className)))
        return containsType(self, type, platformClass);
    return anyItemPoints<TObject>(self, type, [&className](TObject* object) { return object->IsMember(className); });
}

NSMutableArray* NSPasteboardUtilities::itemTypesAndStrings(NSPasteboard* self)
{
    // A nil board gives an empty list, not nil, so the caller can walk the result without a test.
    NSMutableArray* list = NSMutableArray::array();
    if (self)
        for (id item : *self->pasteboardItems())
            list->addObject(NSPasteboardItemUtilities::typesAndStrings(static_cast<NSPasteboardItem*>(item)));
    return list;
}

// --- NSPasteboardCommonTypes -------------------------------------------------

namespace {

void addAndSet(NSPasteboard* self, NSData* data, const NSString* type, id owner)
{
    if (!self || !data || !type)
        return;
    // The type has to be on the pasteboard before its data is set, so the order of these two calls
    // matters. The test above comes before both, so a failed encoding does not leave a type
    // announced with nothing behind it.
    self->addTypes(NSArray::arrayWithObject(type), owner);
    self->setData(data, type);
}

NSData* tiffData(CGImageRef image)
{
    if (!image)
        return nullptr;
    // The encoder returns a memory block that this function has to release. dataWithBytes makes
    // its own copy, so the block can go as soon as the data exists, and the length is taken from
    // the block before that.
    Ptr block = CGUtilities::CGImageCopyBytes(image, kUTTypeTIFF);
    if (!block)
        return nullptr;
    NSData* data = NSData::dataWithBytes(block, NSUInteger(ToolboxAll::GetPtrSize(block)));
    ToolboxAll::ReleasePtr(block);
    return data;
}

}   // namespace

void NSPasteboardCommonTypes::setImageType(NSPasteboard* self, CGImageRef image, id owner)
{
    addAndSet(self, tiffData(image), NSPasteboardTypeTIFF, owner);
}

void NSPasteboardCommonTypes::setStringType(NSPasteboard* self, const NSString* string, NSStringEncoding encoding,
                                            id owner)
{
    // When the string yields no data in the encoding, addAndSet adds nothing, not even the type.
    addAndSet(self, string ? string->dataUsingEncoding(encoding) : nullptr, NSPasteboardTypeString, owner);
}

void NSPasteboardCommonTypes::setStringType(NSPasteboard* self, const NSString* string, id owner)
{
    setStringType(self, string, NSUTF8StringEncoding, owner);
}

void NSPasteboardCommonTypes::setURLType(NSPasteboard* self, const NSURL* url, id owner)
{
    if (!self || !url)
        return;
    NSString* type = url->isFileURL() ? NSPasteboardTypeFileURL : NSPasteboardTypeURL;
    self->addTypes(NSArray::arrayWithObject(type), owner);
    self->setString(urlString(url), type);
}

void NSPasteboardCommonTypes::setFileURLType(NSPasteboard* self, const NSURL* url, id owner)
{
    // Forwards unchanged, so a URL that is not a file URL is not refused here but stored under
    // NSPasteboardTypeURL.
    setURLType(self, url, owner);
}

void NSPasteboardCommonTypes::setPointerAddress(NSPasteboard* self, TObject* const* address, const ShortString& type,
                                                id owner)
{
    // The variable is read during this call and the address is not kept, so assigning to it later
    // does not alter the token.
    addAndSet(self, pointerData(address), NSStringShortStringUtilities::stringWithShortString(type), owner);
}

void NSPasteboardCommonTypes::setPointerAddress(NSPasteboard* self, NSObject* const* address, const ShortString& type,
                                                id owner)
{
    addAndSet(self, pointerData(address), NSStringShortStringUtilities::stringWithShortString(type), owner);
}

BOOL NSPasteboardCommonTypes::getPointer(NSPasteboard* self, TObject** address, const ShortString& type)
{
    // A token on a later item is not found here, though containsType with a class would see it; a
    // YES from that test therefore does not promise a YES from this one.
    return NSPasteboardItemCommonTypes::getPointer(firstItem(self), address, type);
}

BOOL NSPasteboardCommonTypes::getPointer(NSPasteboard* self, NSObject** address, const ShortString& type)
{
    return NSPasteboardItemCommonTypes::getPointer(firstItem(self), address, type);
}

BOOL NSPasteboardCommonTypes::conformsTo(NSPasteboard* self, const NSString* identifier)
{
    if (!self || !identifier)
        return NO;
    for (id item : *self->pasteboardItems())
        if (conformingType(static_cast<NSPasteboardItem*>(item), identifier))
            return YES;
    return NO;
}

BOOL NSPasteboardCommonTypes::fileConformsToUTIdentifier(NSPasteboard* self, CFStringRef identifier)
{
    return NSPasteboardItemCommonTypes::fileConformsToUTIdentifier(firstItem(self), identifier);
}

// --- NSPasteboardItemCommonTypes ---------------------------------------------

void NSPasteboardItemCommonTypes::setImageType(NSPasteboardItem* self, CGImageRef image)
{
    // The nil test on the item comes first, so no image is encoded when there is nowhere to put
    // it.
    if (NSData* data = self ? tiffData(image) : nullptr)
        self->setData(data, NSPasteboardTypeTIFF);
}

void NSPasteboardItemCommonTypes::setStringType(NSPasteboardItem* self, const NSString* string,
                                                NSStringEncoding encoding)
{
    if (NSData* data = self && string ? string->dataUsingEncoding(encoding) : nullptr)
        self->setData(data, NSPasteboardTypeString);
}

void NSPasteboardItemCommonTypes::setStringType(NSPasteboardItem* self, const NSString* string)
{
    setStringType(self, string, NSUTF8StringEncoding);
}

void NSPasteboardItemCommonTypes::setURLType(NSPasteboardItem* self, const NSURL* url)
{
    if (self && url)
        self->setString(urlString(url), url->isFileURL() ? NSPasteboardTypeFileURL : NSPasteboardTypeURL);
}

void NSPasteboardItemCommonTypes::setFileURLType(NSPasteboardItem* self, const NSURL* url)
{
    setURLType(self, url);
}

void NSPasteboardItemCommonTypes::setPointerAddress(NSPasteboardItem* self, TObject* const* address,
                                                    const ShortString& type)
{
    if (NSData* data = self ? pointerData(address) : nullptr)
        self->setData(data, NSStringShortStringUtilities::stringWithShortString(type));
}

void NSPasteboardItemCommonTypes::setPointerAddress(NSPasteboardItem* self, NSObject* const* address,
                                                    const ShortString& type)
{
    if (NSData* data = self ? pointerData(address) : nullptr)
        self->setData(data, NSStringShortStringUtilities::stringWithShortString(type));
}

NSPasteboardItem* NSPasteboardItemCommonTypes::itemWithFileURL(const NSURL* url)
{
    auto* item = new NSPasteboardItem;
    // A nil URL sets nothing, and the caller still gets an item, one without data.
    setFileURLType(item, url);
    return NSAutorelease(item);
}

BOOL NSPasteboardItemCommonTypes::getPointer(NSPasteboardItem* self, TObject** address, const ShortString& type)
{
    // handleOf gives 0 for a missing or refused token, and this relies on no object being found
    // under 0. The caller's variable is written only once a live object is in hand.
    TObject* object = TObjectUnit::FindObjectByHandle(handleOf(self, type, Kind::TObject));
    if (!object || !address)
        return NO;
    *address = object;
    return YES;
}

BOOL NSPasteboardItemCommonTypes::getPointer(NSPasteboardItem* self, NSObject** address, const ShortString& type)
{
    // Takes the same path with the other kind, so a TObject token stored under the same type name
    // gives handle 0 here.
    NSObject* object = NSObjectDetail::objectForHandle(handleOf(self, type, Kind::Platform));
    if (!object || !address)
        return NO;
    *address = object;
    return YES;
}

BOOL NSPasteboardItemCommonTypes::conformsTo(NSPasteboardItem* self, const NSString* identifier)
{
    return conformingType(self, identifier) != nullptr;
}

NSData* NSPasteboardItemCommonTypes::dataWhichConformsTo(NSPasteboardItem* self, const NSString* identifier)
{
    NSString* type = conformingType(self, identifier);
    // A type is found only when the item is not nil, so the call through self needs no test of its
    // own.
    return type ? self->dataForType(type) : nullptr;
}

NSString* NSPasteboardItemCommonTypes::filePathType(NSPasteboardItem* self)
{
    NSString* text = self ? self->stringForType(NSPasteboardTypeFileURL) : nullptr;
    // A string that does not parse as a URL ends in nil, the same answer as no string at all.
    NSURL* url = text ? NSURL::URLWithString(text) : nullptr;
    return url ? url->path() : nullptr;
}

FSRef NSPasteboardItemCommonTypes::fileRefType(NSPasteboardItem* self)
{
    NSString* path = filePathType(self);
    // Without a path the result is a zeroed FSRef, as there is no other channel to report it.
    return path ? NSStringFileObjectUtilities::fsRef(path) : FSRef{};
}

BOOL NSPasteboardItemCommonTypes::fileConformsToUTIdentifier(NSPasteboardItem* self, CFStringRef identifier)
{
    return fileConforms(filePathType(self), identifier);
}

CGImageRef NSPasteboardItemCommonTypes::imageType(NSPasteboardItem* self)
{
    // Any type that conforms to kUTTypeImage will do, so PNG data is picked up as well as the TIFF
    // that setImageType writes.
    NSData* data = dataWhichConformsTo(self, kUTTypeImage);
    return data ? CGUtilities::CGImageCreateWithBytes(data->bytes(), UInt32(data->length())) : nullptr;
}

NSString* NSPasteboardItemCommonTypes::textType(NSPasteboardItem* self)
{
    NSString* type = conformingType(self, kUTTypeText);
    return type ? self->stringForType(type) : nullptr;
}

ShortString NSPasteboardItemCommonTypes::promisedFileContentType(NSPasteboardItem* self)
{
    NSString* type = self ? self->stringForType(kPromisedContentType) : nullptr;
    return type ? NSStringShortStringUtilities::shortUTF8String(type) : ShortString();
}

BOOL NSPasteboardItemCommonTypes::promisedFileContentConformsTo(NSPasteboardItem* self, CFStringRef identifier)
{
    NSString* type = self ? self->stringForType(kPromisedContentType) : nullptr;
    // Tests the full string, not the counted one from promisedFileContentType, which can be cut
    // when the identifier is long.
    return type && identifier && UTTypeConformsTo(type, identifier);
}

// --- NSPasteboardItemUtilities -----------------------------------------------

NSMutableDictionary* NSPasteboardItemUtilities::typesAndStrings(NSPasteboardItem* self)
{
    NSMutableDictionary* dump = NSMutableDictionary::dictionary();
    if (self)
        for (id type : *self->types()) {
            NSString* string = self->stringForType(static_cast<NSString*>(type));
            // A dictionary cannot hold nil, so a type without a string is entered as the text
            // "null"; an item whose string really is "null" looks the same in the dump.
            dump->setObject(string ? string : "null"_ns, type);
        }
    return dump;
}
