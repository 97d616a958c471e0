// The pasteboard groups: NSPasteboardUtilities and NSPasteboardCommonTypes
// of NSPasteboard, NSPasteboardItemCommonTypes and NSPasteboardItemUtilities
// of NSPasteboardItem. Common types (TIFF image, string, file URL), the
// private pointer types that carry one of this process's objects during a
// drag, and type dumps.
//
// Pointer types: what goes on the pasteboard is a token, never an address.
// The writer registers the object and stores 24 bytes: a mark, the kind of
// object (a TObject or a platform object), a number random per process and
// the object's handle (TObject::GetObjectHandle, NSObjectDetail handles),
// which names the object while it lives and nothing after. A reader honours
// the token only when it has exactly that length, carries this process's
// number, sits on an item this process wrote (not one read from another
// program) and names a live object of the kind asked for; anything else
// counts as absent and the variable is left alone.
//
// Type tests (conformsTo, dataWhichConformsTo, textType, imageType) take
// the first type of the item that conforms to the identifier through the
// type table, so public.text finds a plain string.
//
// Readers answer NO, nil or the empty counted string when the type is
// missing; none raises.
#pragma once

#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <type_traits>

class TObject;
class TObjectClass;

namespace NSPasteboardItemCommonTypes {
BOOL getPointer(NSPasteboardItem* self, TObject** address, const ShortString& type);
BOOL getPointer(NSPasteboardItem* self, NSObject** address, const ShortString& type);
}   // namespace NSPasteboardItemCommonTypes

namespace NSPasteboardCommonTypes {
BOOL getPointer(NSPasteboard* self, TObject** address, const ShortString& type);
BOOL getPointer(NSPasteboard* self, NSObject** address, const ShortString& type);
}   // namespace NSPasteboardCommonTypes

namespace NSPasteboardUtilitiesDetail {
// The pointer read as the variable's own class: NO for an object of another.
template <class Receiver, class T>
BOOL getTypedPointer(Receiver* self, T** address, const ShortString& type)
{
    using Base = std::conditional_t<std::is_base_of_v<TObject, T>, TObject, NSObject>;
    Base* object = nullptr;
    bool found = false;
    if constexpr (std::is_same_v<Receiver, NSPasteboard>)
        found = NSPasteboardCommonTypes::getPointer(self, &object, type);
    else
        found = NSPasteboardItemCommonTypes::getPointer(self, &object, type);
    T* typed = found ? dynamic_cast<T*>(object) : nullptr;
    if (!typed)
        return NO;
    *address = typed;
    return YES;
}
}   // namespace NSPasteboardUtilitiesDetail

namespace NSPasteboardUtilities {

// availableTypeFromArray: with that one type is not nil.
BOOL containsType(NSPasteboard* self, const NSString* type);
// Some item, in order, yields a pointer for the type to an object of the
// class (TObject.IsMember; for platform objects isKindOfClass:).
BOOL containsType(NSPasteboard* self, const ShortString& type, const TObjectClass& cls);
BOOL containsType(NSPasteboard* self, const ShortString& type, Class cls);
BOOL containsTypeOfClassString(NSPasteboard* self, const ShortString& type, const ShortString& className);
// Autoreleased: a new mutable array of each item's typesAndStrings, in item order.
NSMutableArray* itemTypesAndStrings(NSPasteboard* self);

}   // namespace NSPasteboardUtilities

namespace NSPasteboardCommonTypes {

// Each writer adds its one type with addTypes:owner:, then sets the data;
// none clears the pasteboard.
// TIFF under NSPasteboardTypeTIFF; nothing at all when encoding fails.
void setImageType(NSPasteboard* self, CGImageRef image, id owner);
void setStringType(NSPasteboard* self, const NSString* string, NSStringEncoding encoding, id owner);
void setStringType(NSPasteboard* self, const NSString* string, id owner);   // UTF-8
// The URL's absoluteString under public.file-url for a file URL, and under
// public.url for any other (a web address is no file).
void setURLType(NSPasteboard* self, const NSURL* url, id owner);
void setFileURLType(NSPasteboard* self, const NSURL* url, id owner);
// The object the variable at `address` holds, as a token (header comment).
void setPointerAddress(NSPasteboard* self, TObject* const* address, const ShortString& type, id owner);
void setPointerAddress(NSPasteboard* self, NSObject* const* address, const ShortString& type, id owner);
// The first item's token read back into the variable (declared above);
// NO leaves it alone. For a variable of a subclass: also NO when the object is of another class.
template <class T>
BOOL getPointer(NSPasteboard* self, T** address, const ShortString& type)
{
    return NSPasteboardUtilitiesDetail::getTypedPointer(self, address, type);
}
BOOL conformsTo(NSPasteboard* self, const NSString* identifier);
// The file-URL string names an existing file whose extension conforms.
BOOL fileConformsToUTIdentifier(NSPasteboard* self, CFStringRef identifier);

}   // namespace NSPasteboardCommonTypes

namespace NSPasteboardItemCommonTypes {

// The writers set the data directly, with no owner.
void setImageType(NSPasteboardItem* self, CGImageRef image);
void setStringType(NSPasteboardItem* self, const NSString* string, NSStringEncoding encoding);
void setStringType(NSPasteboardItem* self, const NSString* string);
void setURLType(NSPasteboardItem* self, const NSURL* url);
void setFileURLType(NSPasteboardItem* self, const NSURL* url);
void setPointerAddress(NSPasteboardItem* self, TObject* const* address, const ShortString& type);
void setPointerAddress(NSPasteboardItem* self, NSObject* const* address, const ShortString& type);
// Autoreleased.
NSPasteboardItem* itemWithFileURL(const NSURL* url);
template <class T>
BOOL getPointer(NSPasteboardItem* self, T** address, const ShortString& type)
{
    return NSPasteboardUtilitiesDetail::getTypedPointer(self, address, type);
}
BOOL conformsTo(NSPasteboardItem* self, const NSString* identifier);
// The data of the item's first type conforming to the identifier; nil when none.
NSData* dataWhichConformsTo(NSPasteboardItem* self, const NSString* identifier);
// The path of the item's file-URL string; nil without one.
NSString* filePathType(NSPasteboardItem* self);
FSRef fileRefType(NSPasteboardItem* self);
BOOL fileConformsToUTIdentifier(NSPasteboardItem* self, CFStringRef identifier);
// +1, decoded from the item's image data; nil without any.
CGImageRef imageType(NSPasteboardItem* self);
NSString* textType(NSPasteboardItem* self);
// The empty counted string without a promise.
ShortString promisedFileContentType(NSPasteboardItem* self);
BOOL promisedFileContentConformsTo(NSPasteboardItem* self, CFStringRef identifier);

}   // namespace NSPasteboardItemCommonTypes

namespace NSPasteboardItemUtilities {

// Autoreleased: each type of the item to its string, or to "null" when it has none.
NSMutableDictionary* typesAndStrings(NSPasteboardItem* self);

}   // namespace NSPasteboardItemUtilities
