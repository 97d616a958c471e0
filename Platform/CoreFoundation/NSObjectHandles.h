// Not platform calls: process-local handles that name live objects, for
// in-process references carried by data (pasteboard tokens). A handle is
// issued on first use and never reused, so a stale one names nothing.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

#include <cstdint>

namespace NSObjectDetail {

// 0 for nil.
uint64_t handleForObject(const NSObject* object);
// nil once the object is freed, and for 0 or a handle never issued.
id objectForHandle(uint64_t handle);

}   // namespace NSObjectDetail
