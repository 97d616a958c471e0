// Reading binary property lists ("bplist00") with a reader of our own. The
// file is a table of objects that refer to each other by number, so one
// object may stand in many places: a first pass walks the references without
// recursing, refusing cycles, nesting past kCFPropertyListMaxDepth and lists
// that expand past kCFPropertyListMaxExpansionPerByte; the second makes the objects.
// An object that stays immutable is made once and shared wherever it is
// referred to (as the platform does); a mutable one is made afresh for each
// place. Private to the framework.
// Included only from: Platform/CoreFoundation
#pragma once

#include <string>
#include <string_view>

class NSObject;

namespace CFPropertyListDetail {

class ValueBuilder;

// +1, or nullptr with `error` set. `bytes` begins with "bplist00".
const NSObject* readBinary(std::string_view bytes, ValueBuilder& builder, std::string& error);

}   // namespace CFPropertyListDetail
