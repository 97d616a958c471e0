// ImageIO image sources: decode the images of a file or of data in memory
// through Qt's image plugins (PNG, JPEG, GIF, BMP, and TIFF with the image
// formats plugins). Knowingly different from the platform: a source from a
// URL reads the whole of it when it is made, and only file URLs and data URLs
// (RFC 2397) are read: no network in the drawing layer.
// Images come back in the layout their decoder gives (CGImage.h).
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreGraphics/CGDataProvider.h"
#include "Platform/CoreGraphics/CGImage.h"

enum CGImageSourceStatus : int32_t {
    kCGImageStatusUnexpectedEOF = -5,
    kCGImageStatusInvalidData = -4,
    kCGImageStatusUnknownType = -3,
    kCGImageStatusReadingHeader = -2,
    kCGImageStatusIncomplete = -1,
    kCGImageStatusComplete = 0,
};

class CGImageSource : public NSObject {
    NS_DECLARE_CLASS(CGImageSource, NSObject)
public:
    explicit CGImageSource(CFDataRef data);

    CFDataRef data() const { return m_data; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGImageSource() override;

private:
    CFDataRef m_data;   // retained
};
using CGImageSourceRef = const CGImageSource*;

// Property keys of CGImageSourceCopyPropertiesAtIndex: CFNumbers of pixels.
extern const CFStringRef kCGImagePropertyPixelWidth;
extern const CFStringRef kCGImagePropertyPixelHeight;

CFTypeID CGImageSourceGetTypeID();
// +1; nil for nil data. `options` is ignored.
CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef options);
// +1; nil for nil, a URL that is neither a file URL nor a data URL, a file
// that cannot be read, or a malformed data URL.
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
// +1 over a copy of the provider's bytes; nil for nil.
CGImageSourceRef CGImageSourceCreateWithDataProvider(CGDataProviderRef provider, CFDictionaryRef options);
// +1: the type identifiers a source decodes.
CFArrayRef CGImageSourceCopyTypeIdentifiers();
// The type identifier of the data ("public.png"...); nil when unknown. Not retained.
CFStringRef CGImageSourceGetType(CGImageSourceRef source);
// The number of images; 0 when the data is of no known type.
size_t CGImageSourceGetCount(CGImageSourceRef source);
CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef source);
// +1: the image at the index; nil for an index past the end, and for data
// that is corrupt, truncated or empty. `options` is ignored.
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options);
// +1: the pixel width and height of the image; nil when it does not decode.
CFDictionaryRef CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options);
