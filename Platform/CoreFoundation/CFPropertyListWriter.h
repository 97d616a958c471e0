// Writing XML property lists with a writer of our own (libplist 2.2's drops
// the sign of -0.0, takes dates as 32-bit seconds, and would need its own tree
// built first). Private to the framework; CFPropertyList.h gives the public
// calls and the output's form.
// Included only from: Platform/CoreFoundation
#pragma once

#include "Platform/CoreFoundation/CFPropertyList.h"

#include <string>

namespace CFPropertyListDetail {

// The XML document (+1); nullptr, with *error (may be nullptr) set, when the
// list holds a value a property list cannot or nests too deep.
CFDataRef writeXML(CFTypeRef propertyList, std::string* error);

}   // namespace CFPropertyListDetail
