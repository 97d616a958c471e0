/*
 * Puts a block of bytes behind a reference-counted object, under one of two ownership schemes.
 * Either the bytes stay the caller's and a callback runs when the provider ends, or a CFData is
 * retained and its storage is pointed at directly. Reading goes through the same pointer and size
 * in both cases.
 */
#include "Platform/CoreGraphics/CGDataProvider.h"

NS_DEFINE_CLASS(CGDataProvider, NSObject)

CGDataProvider::CGDataProvider(void* info, const void* bytes, size_t size, CGDataProviderReleaseDataCallback release)
    : m_info(info),
      m_bytes(bytes),
      m_size(size),
      m_release(release)
{
}

CGDataProvider::CGDataProvider(CFDataRef data)
    : m_bytes(CFDataGetBytePtr(data)),
      m_size(static_cast<size_t>(CFDataGetLength(data))),
      m_data(NSRetain(data))
{
}

CGDataProvider::~CGDataProvider()
{
    // At most one of these two steps has work to do: a provider over CFData has no callback, and
    // one over borrowed bytes has a nil m_data.
    if (m_release)
        m_release(m_info, m_bytes, m_size);
    NSRelease(m_data);
}

CFTypeID CGDataProvider::cfTypeID() const
{
    return kCFTypeIDCGDataProvider;
}

CFTypeID CGDataProviderGetTypeID()
{
    return kCFTypeIDCGDataProvider;
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData)
{
    return data ? new CGDataProvider(info, data, size, releaseData) : nullptr;
}

CGDataProviderRef CGDataProviderCreateWithCFData(CFDataRef data)
{
    return data ? new CGDataProvider(data) : nullptr;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    return NSRetain(provider);
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    NSRelease(provider);
}

CFDataRef CGDataProviderCopyData(CGDataProviderRef provider)
{
    if (!provider)
        return nullptr;
    return CFDataCreate(nullptr, provider->bytes(), static_cast<CFIndex>(provider->size()));
}
