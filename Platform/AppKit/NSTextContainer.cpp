/*
 * Holds the size and padding that lines are laid out with. Once a layout manager is attached,
 * either setter also invalidates its layout, even when the value is unchanged; before that it is
 * just stored.
 */
#include "Platform/AppKit/NSTextContainer.h"

#include "Platform/AppKit/NSLayoutManager.h"

NS_DEFINE_CLASS(NSTextContainer, NSObject)

NSTextContainer::NSTextContainer(NSSize size) : m_size(size) {}

void NSTextContainer::setContainerSize(NSSize size)
{
    m_size = size;
    if (m_layoutManager)
        m_layoutManager->invalidateLayoutForCharacterRange(NSMakeRange(0, m_layoutManager->numberOfGlyphs()), nullptr);
}

void NSTextContainer::setLineFragmentPadding(CGFloat padding)
{
    m_padding = padding;
    if (m_layoutManager)
        m_layoutManager->invalidateLayoutForCharacterRange(NSMakeRange(0, m_layoutManager->numberOfGlyphs()), nullptr);
}
