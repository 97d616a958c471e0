// NSTextContainer: the area text is laid out in: a width and a height (lines
// that do not fit the height are not laid into the container) with a
// padding at both ends of each line (5 points by default, as on the platform).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/CFBase.h"

class NSLayoutManager;
class NSTextView;

class NSTextContainer : public NSObject {
    NS_DECLARE_CLASS(NSTextContainer, NSObject)
public:
    explicit NSTextContainer(NSSize size);   // initWithContainerSize:

    NSSize containerSize() const { return m_size; }
    void setContainerSize(NSSize size);
    CGFloat lineFragmentPadding() const { return m_padding; }
    void setLineFragmentPadding(CGFloat padding);
    BOOL widthTracksTextView() const { return m_widthTracks; }
    void setWidthTracksTextView(BOOL tracks) { m_widthTracks = tracks; }
    BOOL heightTracksTextView() const { return m_heightTracks; }
    void setHeightTracksTextView(BOOL tracks) { m_heightTracks = tracks; }
    NSLayoutManager* layoutManager() const { return m_layoutManager; }   // not retained
    // The view that shows the container (not retained; the view sets it).
    NSTextView* textView() const { return m_textView; }
    void setTextView(NSTextView* view) { m_textView = view; }

private:
    friend class NSLayoutManager;
    void setLayoutManager(NSLayoutManager* manager) { m_layoutManager = manager; }

    NSSize m_size;
    CGFloat m_padding = 5;
    BOOL m_widthTracks = NO;
    BOOL m_heightTracks = NO;
    NSLayoutManager* m_layoutManager = nullptr;
    NSTextView* m_textView = nullptr;
};
