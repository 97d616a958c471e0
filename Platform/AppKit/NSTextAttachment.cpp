/*
 * Keeps a retained file wrapper and turns its contents into an image when image() or bounds()
 * first needs one; replacing the wrapper discards that image.
 */
#include "Platform/AppKit/NSTextAttachment.h"

#include "Platform/AppKit/NSImage.h"

NS_DEFINE_CLASS(NSTextAttachment, NSObject)

NSTextAttachment::NSTextAttachment(NSFileWrapper* fileWrapper) : m_wrapper(NSRetain(fileWrapper)) {}

NSTextAttachment::~NSTextAttachment()
{
    NSRelease(m_wrapper);
    NSRelease(m_image);
}

void NSTextAttachment::setFileWrapper(NSFileWrapper* wrapper)
{
    // Retained before the old one is released, so setting the same wrapper again cannot free it.
    NSRetain(wrapper);
    NSRelease(m_wrapper);
    m_wrapper = wrapper;
    NSRelease(m_image);
    m_image = nullptr;
    m_imageLoaded = false;
}

NSImage* NSTextAttachment::image() const
{
    if (!m_imageLoaded) {
        // Set before decoding, so contents that give no image are not tried again until the
        // wrapper changes.
        m_imageLoaded = true;
        if (m_wrapper && m_wrapper->isRegularFile())
            m_image = NSImage::initWithData(m_wrapper->regularFileContents());
    }
    return m_image;
}

NSRect NSTextAttachment::bounds() const
{
    if (m_bounds.size.width > 0 || m_bounds.size.height > 0)
        return m_bounds;
    if (NSImage* picture = image())
        return NSMakeRect(0, 0, picture->size().width, picture->size().height);
    return NSZeroRect;
}
