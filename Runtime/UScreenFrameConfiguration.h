// UScreenFrameConfiguration: where a widget window stands on one display:
// its origin there, the display's id and the size the display had when the
// configuration was bound to it. A widget model keeps one per display it was
// shown on. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreGraphics/CGDirectDisplay.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"

class NSScreen;

class TScreenFrameConfiguration : public TObject {
    T_CLASS(TScreenFrameConfiguration, TObject)
public:
    // The first configuration of the list defined for the screen; else a copy
    // of the first bound one (or of the first one) bound to the screen and
    // appended to the list, which owns it. nil for an empty list or no screen.
    static TScreenFrameConfiguration* ActiveConfiguration(NSScreen* screen, TObjectArray* list);

    // displayID and bounds from the screen; nothing for nil.
    void SetScreen(NSScreen* screen);
    void SetPosition(NSPoint point) { m_position = point; }
    // (0, 0) when no position is set.
    NSPoint GetPosition() const;
    bool HasDefinedPosition() const { return !(m_position.x == -1 && m_position.y == -1); }
    NSRect GetBounds() const { return m_bounds; }
    CGDirectDisplayID GetDisplayID() const { return m_displayID; }
    void SetDisplayID(CGDirectDisplayID display) { m_displayID = display; }
    bool IsDefinedForScreen(NSScreen* screen) const;
    bool ContainsPoint(NSPoint point) const { return NSPointInRect(point, m_bounds); }

    void CopyInstanceVariables(TObject* source) override;
    void Show() override;
    void EncodeData(TArchiver* archiver) override;
    void DecodeData(TArchiver* archiver) override;

protected:
    // Create(screen): bound to the screen, no position.
    void Construct(NSScreen* screen);

private:
    NSPoint m_position = NSMakePoint(-1, -1);
    CGDirectDisplayID m_displayID = 0;
    NSRect m_bounds = NSZeroRect;
};

namespace UScreenFrameConfiguration {

// Start-up: registers TScreenFrameConfiguration for archiving.
void Initialize();

}   // namespace UScreenFrameConfiguration
