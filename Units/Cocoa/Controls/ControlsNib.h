// What the kit's interface-file classes share.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSDictionary.h"

namespace ControlsNib {

// The "frame" of an object description (four numbers); the zero rectangle
// when it has none of that form.
NSRect frameOf(const NSDictionary* properties);

}   // namespace ControlsNib
