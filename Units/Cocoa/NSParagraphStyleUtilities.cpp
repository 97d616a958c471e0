/*
 * Makes a mutable paragraph style with its alignment already set, which the caller may go on
 * changing.
 */
#include "Units/Cocoa/NSParagraphStyleUtilities.h"

namespace NSParagraphStyleUtilities {

NSMutableParagraphStyle* paragraphWithAlignment(NSTextAlignment alignment)
{
    auto* style = NSAutorelease(new NSMutableParagraphStyle);
    style->setAlignment(alignment);
    return style;
}

}   // namespace NSParagraphStyleUtilities
