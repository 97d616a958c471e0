/*
 * Screens a drag from the outside in: the list check puts its entries one by one to the
 * single-item check and stops at the first that fails.
 */
#include "Application/BundlePasteboard.h"

#include "Platform/CoreServices/UTType.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"

namespace BundlePasteboard {

NSString* BundlePath(NSPasteboardItem* item)
{
    if (!item || !NSPasteboardItemCommonTypes::conformsTo(item, static_cast<const NSString*>(kUTTypeFileURL)))
        return nullptr;
    NSString* path = NSPasteboardItemCommonTypes::filePathType(item);
    return path && path->hasSuffix("pendrel"_ns) ? path : nullptr;
}

BOOL AllItemsAreBundles(NSPasteboard* pasteboard)
{
    NSArray* items = pasteboard ? pasteboard->pasteboardItems() : nullptr;
    // An empty list is refused here, as the loop below would accept it.
    if (!items || items->count() == 0)
        return NO;
    for (id item : *items)
        if (!BundlePath(static_cast<NSPasteboardItem*>(item)))
            return NO;
    return YES;
}

}   // namespace BundlePasteboard
