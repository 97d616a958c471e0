// NSParagraphStyleUtilities: a paragraph style made with its alignment.
#pragma once

#include "Platform/AppKit/NSParagraphStyle.h"

namespace NSParagraphStyleUtilities {

// A new autoreleased mutable paragraph style with that alignment.
NSMutableParagraphStyle* paragraphWithAlignment(NSTextAlignment alignment);

}   // namespace NSParagraphStyleUtilities
