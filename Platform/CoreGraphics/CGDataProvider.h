// Data providers: a block of bytes an image reads its pixels from. Only the
// direct forms: the bytes are there when the provider is made.
#pragma once

#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreGraphics/CGBase.h"

using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, size_t size);

class CGDataProvider : public NSObject {
    NS_DECLARE_CLASS(CGDataProvider, NSObject)
public:
    // Borrows `bytes` until the provider ends, then calls `release` (may be nil).
    CGDataProvider(void* info, const void* bytes, size_t size, CGDataProviderReleaseDataCallback release);
    // Keeps the data (retained).
    explicit CGDataProvider(CFDataRef data);

    const UInt8* bytes() const { return static_cast<const UInt8*>(m_bytes); }
    size_t size() const { return m_size; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGDataProvider() override;

private:
    void* m_info = nullptr;
    const void* m_bytes;
    size_t m_size;
    CGDataProviderReleaseDataCallback m_release = nullptr;
    CFDataRef m_data = nullptr;
};
using CGDataProviderRef = const CGDataProvider*;

CFTypeID CGDataProviderGetTypeID();
// +1; nil for nil bytes or data.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderCreateWithCFData(CFDataRef data);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);   // nil is ignored
void CGDataProviderRelease(CGDataProviderRef provider);   // nil is ignored
// +1: a copy of the provider's bytes; nil for nil.
CFDataRef CGDataProviderCopyData(CGDataProviderRef provider);
