// ImageIO image destinations: encode an image as PNG, JPEG, TIFF or BMP into
// data or a file. Only the first image added is written.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>

class CGImageDestination : public NSObject {
    NS_DECLARE_CLASS(CGImageDestination, NSObject)
public:
    struct Impl;   // Qt/ImageIOQt.cpp
    explicit CGImageDestination(std::unique_ptr<Impl> impl);

    Impl& impl() const { return *m_impl; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGImageDestination() override;

private:
    std::unique_ptr<Impl> m_impl;
};
using CGImageDestinationRef = CGImageDestination*;

// A CFNumber from 0 (smallest) to 1 (best): the JPEG quality. Without it JPEG
// is written at the encoder's default quality.
extern const CFStringRef kCGImageDestinationLossyCompressionQuality;

CFTypeID CGImageDestinationGetTypeID();
// +1: the type identifiers a destination encodes.
CFArrayRef CGImageDestinationCopyTypeIdentifiers();
// +1; nil for nil data or a type nothing encodes. Finalize appends the
// encoded bytes to the data.
CGImageDestinationRef CGImageDestinationCreateWithData(CFMutableDataRef data, CFStringRef type, size_t count,
                                                       CFDictionaryRef options);
// +1; nil for a URL that is no file URL or a type nothing encodes. Finalize
// writes the file (through a temporary file renamed over it).
CGImageDestinationRef CGImageDestinationCreateWithURL(CFURLRef url, CFStringRef type, size_t count,
                                                      CFDictionaryRef options);
void CGImageDestinationSetProperties(CGImageDestinationRef destination, CFDictionaryRef properties);
void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, CFDictionaryRef properties);
// Encodes and writes; false when no image was added, the encoder fails or the
// file cannot be written. A destination finalizes once.
bool CGImageDestinationFinalize(CGImageDestinationRef destination);
