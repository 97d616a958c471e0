/*
 * Sets up a tracking area, whose starting inside state comes from NSTrackingAssumeInside, and at
 * its end releases the user information it retained.
 */
#include "Platform/AppKit/NSTrackingArea.h"

NS_DEFINE_CLASS(NSTrackingArea, NSObject)

NSTrackingArea::NSTrackingArea(NSRect rect, NSTrackingAreaOptions options, id owner, const NSDictionary* userInfo)
    : m_rect(rect),
      m_options(options),
      m_owner(owner),
      m_userInfo(const_cast<NSDictionary*>(NSRetain(userInfo))),
      m_inside((options & NSTrackingAssumeInside) != 0)
{
}

NSTrackingArea::~NSTrackingArea()
{
    NSRelease(m_userInfo);
}
