// NSCursor: a pointer shape. The standard cursors are the desktop theme's
// (Qt's cursor shapes); an image cursor takes the image's pixels. `set`
// shows the cursor over this application's windows until another is set;
// push and pop keep a stack above that. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSObject.h"

class NSImage;

class NSCursor : public NSObject {
    NS_DECLARE_CLASS(NSCursor, NSObject)
public:
    // initWithImage:hotSpot: (the image is retained; the hot spot counts from
    // the image's top left).
    NSCursor(NSImage* image, NSPoint hotSpot);

    // Shared, never released.
    static NSCursor* arrowCursor();
    static NSCursor* IBeamCursor();
    static NSCursor* pointingHandCursor();
    static NSCursor* closedHandCursor();
    static NSCursor* openHandCursor();
    static NSCursor* resizeLeftCursor();
    static NSCursor* resizeRightCursor();
    static NSCursor* resizeLeftRightCursor();
    static NSCursor* resizeUpCursor();
    static NSCursor* resizeDownCursor();
    static NSCursor* resizeUpDownCursor();
    static NSCursor* crosshairCursor();
    static NSCursor* operationNotAllowedCursor();
    static NSCursor* dragCopyCursor();
    static NSCursor* dragLinkCursor();
    static NSCursor* contextualMenuCursor();
    static NSCursor* disappearingItemCursor();

    // The cursor last set or pushed (the arrow at first).
    static NSCursor* currentCursor();
    void set();
    void push();
    void pop() { popCursor(); }
    // The class form +pop.
    static void popCursor();
    static void hide();
    static void unhide();
    static void setHiddenUntilMouseMoves(BOOL flag);

    NSImage* image() const { return m_image; }
    NSPoint hotSpot() const { return m_hotSpot; }

    // Not a platform call: the standard shape (Qt::CursorShape), or -1 for an image cursor.
    int shape() const { return m_shape; }

protected:
    ~NSCursor() override;

private:
    explicit NSCursor(int shape);
    NSImage* m_image = nullptr;
    NSPoint m_hotSpot{};
    int m_shape = -1;
};
