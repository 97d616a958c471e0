/*
 * Puts autoreleasing wrappers around the CFPropertyList functions and adds helpers that read and
 * write property list files. The readers load data, parse it with CFPropertyListCreateWithData and
 * pass the owned result to NSAutorelease, which lets null through, so a failed parse needs no
 * branch of its own. The file helpers have no error output: they answer nil or NO.
 */
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"

#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"

// Registers the class with an empty method table, so it can be found by name but adds no selectors
// to those of NSObject.
NS_DEFINE_CLASS(NSPropertyListSerialization, NSObject)

NSData* NSPropertyListSerialization::dataWithPropertyList(const NSObject* plist, NSPropertyListFormat format,
                                                          NSPropertyListWriteOptions options, CFErrorRef* error)
{
    CFDataRef data = CFPropertyListCreateData(nullptr, plist, format, options, error);
    if (error)
        NSAutorelease(*error);
    return const_cast<NSData*>(NSAutorelease(data));
}

id NSPropertyListSerialization::propertyListWithData(const NSData* data, NSPropertyListReadOptions options,
                                                     NSPropertyListFormat* format, CFErrorRef* error)
{
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, options, format, error);
    if (error)
        NSAutorelease(*error);
    return const_cast<NSObject*>(NSAutorelease(plist));
}

BOOL NSPropertyListSerialization::propertyList(const NSObject* plist, NSPropertyListFormat format)
{
    return CFPropertyListIsValid(plist, format);
}

id NSPropertyListReadFromFile(const NSString* path, CFOptionFlags mutability)
{
    if (!path)
        return nullptr;
    NSData* data = NSData::dataWithContentsOfFile(path);
    if (!data)
        return nullptr;
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, mutability, nullptr, nullptr);
    return const_cast<NSObject*>(NSAutorelease(plist));
}

// Differs from NSPropertyListReadFromFile in how the bytes are loaded: through dataOfRegularFile,
// with kReceivedFileLimit passed along.
id CFPropertyListDetail::readReceivedFile(const NSString* path, CFOptionFlags mutability)
{
    NSData* data = NSDataDetail::dataOfRegularFile(path, kReceivedFileLimit);
    if (!data)
        return nullptr;
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, mutability, nullptr, nullptr);
    return const_cast<NSObject*>(NSAutorelease(plist));
}

BOOL NSPropertyListWriteToFile(const NSObject* plist, const NSString* path, BOOL atomically)
{
    if (!plist || !path)
        return NO;
    // adopt takes over the created reference, so the data is released on return whether or not the
    // write succeeds. Null data gives NO without touching the file.
    auto data = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, plist));
    return data && data->writeToFile(path, atomically);
}
