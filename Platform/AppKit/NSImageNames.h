// NSImageNames: the names of the system's template images that
// NSImage::imageNamed draws itself, as the platform has them built in:
// black glyphs on clear, 12 by 12 points, marked as templates.
#pragma once

#include "Platform/CoreFoundation/NSString.h"

extern NSString* const NSImageNameAddTemplate;   // "NSAddTemplate": a plus
extern NSString* const NSImageNameRemoveTemplate;   // "NSRemoveTemplate": a minus
extern NSString* const NSImageNameRefreshTemplate;   // "NSRefreshTemplate": a circling arrow
extern NSString* const NSImageNameStopProgressTemplate;   // "NSStopProgressTemplate": a cross
