// What Carbon keeps of a menu item, a view or a window that its Cocoa
// object has no place for: properties by creator and tag, marks other than
// the check mark, icons by kind, view identifiers and maxima. The table
// retains each object it keeps state for and drops the state once the table
// is the object's last owner, so an address can never be taken for a new
// object's. Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace HIToolboxDetail {

struct CarbonState {
    std::map<std::pair<OSType, OSType>, std::vector<UInt8>> properties;   // (creator, tag) -> bytes
    std::optional<UInt16> mark;   // a menu item's mark other than the check mark
    SInt16 iconKind = 0;   // a menu item's icon: kind and handle (held by it)
    void* icon = nullptr;
    std::optional<std::pair<OSType, SInt32>> identifier;   // a view's signature and number
    std::optional<SInt32> maximum;   // a view's maximum where its control keeps none
    std::map<UInt32, UInt32> segmentBehaviors;   // a segmented view's, by segment from 1
};

// The object's state, made on first use.
CarbonState& stateOf(NSObject* object);
// nil when the object has none.
CarbonState* findState(const NSObject* object);

// Properties by creator and tag, as menu items and controls keep them;
// `notFound` is the status for a property the object does not have.
OSStatus writeProperty(NSObject* object, OSType creator, OSType tag, ByteCount size, const void* data);
// At most bufferSize bytes; actualSize (may be nil) gets the count copied.
OSStatus readProperty(const NSObject* object, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                      void* buffer, OSStatus notFound);
OSStatus propertySize(const NSObject* object, OSType creator, OSType tag, ByteCount* size, OSStatus notFound);
OSStatus removeProperty(const NSObject* object, OSType creator, OSType tag, OSStatus notFound);

}   // namespace HIToolboxDetail
