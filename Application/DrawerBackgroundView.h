// DrawerBackgroundView: TDrawerBackgroundView, the content view of the
// drawer's edge window (and, through TScriptBarBackgroundView, of the script
// bar's): a colour or a tiled image with shaded edges and an outer shadow on
// the side that faces the screen, laid out for the window's slide edge (0
// left, 1 right, 2 top; any other draws nothing). It slides its window out
// when the pointer rests on it (NSSlideWindowBackgroundView) and when a drag
// of pendrel bundles enters it.
//
// Kept safe where a plain reading would not be:
// - A drag is accepted, and the window slides out, only when every one of
//   its items is a pendrel bundle: a bundle dragged with another file slides
//   nothing out for a drop that would be refused.
// - A tiled image is drawn opaque when no transparency preference is stored:
//   a missing number reads as 0, which would make the image invisible.
// Main thread only.
#pragma once

#include "Units/Cocoa/Controls/USlideWindowController.h"

class NSColor;
class NSImage;

class TDrawerBackgroundView : public NSSlideWindowBackgroundView {
    NS_DECLARE_CLASS(TDrawerBackgroundView, NSSlideWindowBackgroundView)
public:
    static constexpr CGFloat kShadowWidth = 12.0f;
    static constexpr CGFloat kContentInset = 24.0f;
    static constexpr CGFloat kEdgeBandWidth = 10.0f;
    static constexpr double kExitDelay = 1.0;

    // initWithFrame: draws, takes "scriptDrawerBackgroundTransparency" (1 when
    // none is stored) and accepts drags of file URLs.
    explicit TDrawerBackgroundView(NSRect frame);

    // Plain setters: none redraws.
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag) { m_drawsBackground = flag; }
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained
    NSImage* backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(NSImage* image);   // retained
    float backgroundTransparency() const { return m_backgroundTransparency; }
    void setBackgroundTransparency(float opacity) { m_backgroundTransparency = opacity; }

    CGFloat shadowWidth() const { return kShadowWidth; }
    // "mouseHoverDelay" (0 when missing), and 1 second.
    double mouseEnteredDelay() override;
    double mouseExitedDelay() override { return kExitDelay; }

    // The part of the bounds the background fills, beside the shadow.
    NSRect backgroundFrame() const;
    // Where the drawer list goes: the background frame inset by 24.
    NSRect contentFrame() const;

    // Not of the platform: a line shown in the content frame while the
    // list there is empty, nil for none (retained; redraws).
    void setHint(NSString* hint);

    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    ~TDrawerBackgroundView() override;
    // The drawing of the edge's layout, whatever the slide window's edge is.
    void drawForEdge(SInt32 edge);
    NSRect backgroundFrameForEdge(SInt32 edge) const;

private:
    BOOL m_drawsBackground = YES;
    NSColor* m_backgroundColor = nullptr;
    NSImage* m_backgroundImage = nullptr;
    float m_backgroundTransparency = 1.0f;
    NSString* m_hint = nullptr;
};

namespace DrawerBackgroundView {

// Start-up: loads the application's "sidebar.png" once.
void Initialize();
// What start-up loaded (nil before it ran, or when the file is missing).
NSImage* SidebarImage();

// What an empty drawer or bar says.
NSString* EmptyHint();
// The line centred in the rectangle of the current view, in the colour, over
// a soft shadow of the opposite shade.
void DrawHint(NSString* hint, NSRect rect, NSColor* color, BOOL dark);

}   // namespace DrawerBackgroundView
