// ImageIO: image sources and destinations (CGImageSource.h,
// CGImageDestination.h); the type identifiers are those of CoreServices'
// UTType.h (kUTTypePNG, kUTTypeJPEG, kUTTypeTIFF).
#pragma once

#include "Platform/CoreGraphics/CGImageDestination.h"
#include "Platform/CoreGraphics/CGImageSource.h"
#include "Platform/CoreServices/UTType.h"
