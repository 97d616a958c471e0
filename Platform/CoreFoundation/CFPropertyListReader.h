// Reading property lists: the format is told by the first bytes, then the XML
// reader (CFPropertyListXMLReader.h) or the binary one
// (CFPropertyListBinaryReader.h) makes the objects. Private to the framework;
// CFPropertyList.h gives the public calls and their contract.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFPropertyList.h"

#include <string>

namespace CFPropertyListDetail {

struct ReadResult {
    const NSObject* value = nullptr;   // +1; nullptr on failure
    CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0;
    CFIndex code = 0;   // on failure, a kCFPropertyListRead... code
    std::string error;
};

ReadResult readPropertyList(CFDataRef data, CFOptionFlags mutability);

}   // namespace CFPropertyListDetail
