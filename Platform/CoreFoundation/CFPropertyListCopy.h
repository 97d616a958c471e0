// Checking and deep-copying object graphs as property lists. Private to the
// framework; CFPropertyList.h gives the public calls and their contract.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFPropertyList.h"

namespace CFPropertyListDetail {

bool isValid(CFTypeRef object, CFPropertyListFormat format, int depth);
// +1, or nullptr when the graph is not a valid property list.
CFTypeRef deepCopy(CFTypeRef object, CFOptionFlags mutability, int depth);

}   // namespace CFPropertyListDetail
