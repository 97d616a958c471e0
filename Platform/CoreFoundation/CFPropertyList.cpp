/*
 * Implements the public property-list functions as thin wrappers over the reader, writer,
 * validator and deep copy in CFPropertyListDetail. Their work here is to turn plain results and
 * messages into the CF out-parameters: each error pointer is optional, receives an object on
 * failure and is set to nullptr on success. The allocator arguments are ignored.
 */
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFPropertyListCopy.h"
#include "Platform/CoreFoundation/CFPropertyListReader.h"
#include "Platform/CoreFoundation/CFPropertyListWriter.h"
#include "Platform/CoreFoundation/NSString.h"

#include <string>

using namespace CFPropertyListDetail;

namespace {

CFErrorRef makeError(CFIndex code, const std::string& message)
{
    // adopt takes over the reference from new, so the description is released on return and the
    // caller owns just the error.
    auto description = CFRef<CFStringRef>::adopt(new NSString(QString::fromStdString(message)));
    return CFErrorCreateWithDescription(nullptr, CFErrorDomainCocoa(), code, description);
}

}   // namespace

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList)
{
    // Passing no message pointer drops the reason; CFPropertyListCreateData reports it.
    return writeXML(propertyList, nullptr);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString)
{
    ReadResult result = readPropertyList(xmlData, mutabilityOption);
    if (errorString)
        *errorString = result.value ? nullptr : new NSString(QString::fromStdString(result.error));
    return result.value;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error)
{
    ReadResult result = readPropertyList(data, options);
    if (error)
        *error = result.value ? nullptr : makeError(result.code, result.error);
    // Left untouched on failure, so the caller should look at *format only after getting a value.
    if (format && result.value)
        *format = result.format;
    return result.value;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                   CFOptionFlags, CFErrorRef* error)
{
    std::string message;
    CFDataRef data = nullptr;
    // Other formats, binary included, are refused before the writer runs and reported with the
    // same write error code as an invalid value.
    if (format != kCFPropertyListXMLFormat_v1_0)
        message = "Only XML property lists are written";
    else
        data = writeXML(propertyList, &message);
    if (error)
        *error = data ? nullptr : makeError(kCFPropertyListWriteInvalidError, message);
    return data;
}

Boolean CFPropertyListIsValid(CFPropertyListRef propertyList, CFPropertyListFormat format)
{
    return isValid(propertyList, format, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption)
{
    return deepCopy(propertyList, mutabilityOption, 0);
}
