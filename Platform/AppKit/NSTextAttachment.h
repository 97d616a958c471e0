// NSTextAttachment: the file behind an attachment character (U+FFFC) of an
// attributed string. Image files show as their image at its size in laid
// out text; other files take no room.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/Foundation/NSFileWrapper.h"

class NSImage;

class NSTextAttachment : public NSObject {
    NS_DECLARE_CLASS(NSTextAttachment, NSObject)
public:
    explicit NSTextAttachment(NSFileWrapper* fileWrapper);   // initWithFileWrapper:, retains it (may be nil)

    NSFileWrapper* fileWrapper() const { return m_wrapper; }
    void setFileWrapper(NSFileWrapper* wrapper);
    // The wrapper's contents as an image, made on first use; nil when they are no image.
    NSImage* image() const;
    // The room the attachment takes: the image's size, or its given bounds.
    NSRect bounds() const;
    void setBounds(NSRect bounds) { m_bounds = bounds; }

protected:
    ~NSTextAttachment() override;

private:
    NSFileWrapper* m_wrapper;
    mutable NSImage* m_image = nullptr;
    mutable bool m_imageLoaded = false;
    NSRect m_bounds = NSZeroRect;
};
