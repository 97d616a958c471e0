// PreferenceController: TPreferenceController, the preferences window
// (interface file "Preferences"): a slider for the desktop windows' grid
// step, the preference "gridSize" in points, with the value shown beside it.
// At most one exists; it goes when its window closes. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindowController.h"

class NSNotification;
class NSSlider;
class NSTextField;

class TPreferenceController : public NSWindowController {
    NS_DECLARE_CLASS(TPreferenceController, NSWindowController)
public:
    // Activates the application; brings the shared window front, or makes
    // it from the interface file and shows it.
    static void open();
    // The shared controller, or nil when no window is open.
    static TPreferenceController* sharedController();

    // Outlets (the window keeps them).
    NSSlider* gridSizeSlider() const { return m_gridSizeSlider; }
    void setGridSizeSlider(NSSlider* slider) { m_gridSizeSlider = slider; }
    NSTextField* gridSizeField() const { return m_gridSizeField; }
    void setGridSizeField(NSTextField* field) { m_gridSizeField = field; }

    // Becomes the window's delegate; the slider shows "gridSize".
    void awakeFromNib();
    // "gridSize" := the slider's integer value.
    void gridSizeChanged(id sender);
    // The shared controller lets go of itself.
    void windowWillClose(NSNotification* notification);

protected:
    TPreferenceController();
    ~TPreferenceController() override;

private:
    void showGridSize(NSInteger size);

    NSSlider* m_gridSizeSlider = nullptr;
    NSTextField* m_gridSizeField = nullptr;
};
