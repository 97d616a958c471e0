// BundlePasteboard: what the drawer and the script bar take from a drag: a
// pasteboard item that offers a file URL whose path ends with "pendrel"
// (case-sensitive, as the bundles' own extension is written). Main thread only.
#pragma once

#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/CoreFoundation/NSString.h"

namespace BundlePasteboard {

// The bundle's path, or nil for any other item.
NSString* BundlePath(NSPasteboardItem* item);
// Every item names a bundle; NO for a pasteboard without items.
BOOL AllItemsAreBundles(NSPasteboard* pasteboard);

}   // namespace BundlePasteboard
