// Bitmap contexts: drawing into pixels in memory, in one of the layouts of
// CGImage.h that have premultiplied or no alpha (RGBA or BGRA order), grey,
// or alpha only. Rows run from the top of the image, device y from the
// bottom: device (0, 0) is the bottom-left corner of the last row.
#pragma once

#include "Platform/CoreGraphics/CGContext.h"

using CGBitmapContextReleaseDataCallback = void (*)(void* releaseInfo, void* data);

// +1. `data` nil: the context's own memory, cleared; otherwise the caller's,
// which must outlive the context and is drawn into as it is. bytesPerRow 0
// means the smallest. nil for a layout the context cannot draw into, a zero
// or absurd size (more than 32767 pixels a side or 2^30 bytes), or too few
// bytes per row.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
// The same; `release` (may be nil) is called with the data when the context ends.
CGContextRef CGBitmapContextCreateWithData(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                           size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                                           CGBitmapContextReleaseDataCallback release, void* releaseInfo);
// +1: a copy of the pixels as they are now; nil for a context that is no bitmap.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);

// 0 (nil) for a nil context or one that is no bitmap.
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
size_t CGBitmapContextGetBitsPerComponent(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context);   // not retained
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context);
