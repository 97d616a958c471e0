// NSPropertyListSerialization over CFPropertyList.h (same formats, values
// and limits).
//
// Errors come back as our CoreFoundation-level CFErrorRef (CFError.h), not
// as an NSError: NSError lives a layer up, in Foundation.
#pragma once

#include "Platform/CoreFoundation/CFPropertyList.h"

class NSData;

using NSPropertyListFormat = CFPropertyListFormat;
constexpr NSPropertyListFormat NSPropertyListOpenStepFormat = kCFPropertyListOpenStepFormat;
constexpr NSPropertyListFormat NSPropertyListXMLFormat_v1_0 = kCFPropertyListXMLFormat_v1_0;
constexpr NSPropertyListFormat NSPropertyListBinaryFormat_v1_0 = kCFPropertyListBinaryFormat_v1_0;

using NSPropertyListMutabilityOptions = NSUInteger;
constexpr NSPropertyListMutabilityOptions NSPropertyListImmutable = kCFPropertyListImmutable;
constexpr NSPropertyListMutabilityOptions NSPropertyListMutableContainers = kCFPropertyListMutableContainers;
constexpr NSPropertyListMutabilityOptions NSPropertyListMutableContainersAndLeaves =
    kCFPropertyListMutableContainersAndLeaves;
using NSPropertyListReadOptions = NSPropertyListMutabilityOptions;
using NSPropertyListWriteOptions = NSUInteger;

class NSPropertyListSerialization : public NSObject {
    NS_DECLARE_CLASS(NSPropertyListSerialization, NSObject)
public:
    // Autoreleased data; nil on failure, with an autoreleased error at *error
    // (may be nullptr). Only the XML format is written; options are unused.
    static NSData* dataWithPropertyList(const NSObject* plist, NSPropertyListFormat format,
                                        NSPropertyListWriteOptions options, CFErrorRef* error);
    // Autoreleased property list read from XML or binary data; *format (may be
    // nullptr) receives the format read. nil on failure, with an autoreleased
    // error at *error (may be nullptr).
    static id propertyListWithData(const NSData* data, NSPropertyListReadOptions options, NSPropertyListFormat* format,
                                   CFErrorRef* error);
    // propertyList:isValidForFormat:
    static BOOL propertyList(const NSObject* plist, NSPropertyListFormat format);
};
