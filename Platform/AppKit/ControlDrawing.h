// The bezels, knobs and frames the cells and controls draw, in the current
// graphics context. Each rectangle is in the context's user space, flipped
// or not; what is drawn is always upright on the device, with the desktop
// style's look (Qt/ControlDrawingQt.cpp draws through QStyle). Not platform
// calls: AppKit's own cells and controls share them.
#pragma once

#include "Platform/AppKit/NSGeometry.h"

namespace ControlDrawing {

struct State {
    bool enabled = true;
    bool pressed = false;   // highlighted while tracked
    bool on = false;   // checked, selected
    bool mixed = false;
    bool focused = false;
    bool isDefault = false;
};

void pushButton(NSRect rect, const State& state);
// A square bevel; `flat` leaves the frame out until pressed or on.
void bevelButton(NSRect rect, const State& state, bool flat);
void checkBox(NSRect rect, const State& state);
void radioButton(NSRect rect, const State& state);
// The size of the check box and radio indicators.
NSSize indicatorSize();
void popUpButton(NSRect rect, const State& state, bool bordered);
// The width of the arrow area at the right of a pop-up button.
CGFloat popUpArrowWidth();
void textFieldBezel(NSRect rect, const State& state, bool drawsBackground);
// A whole slider: track, knob at the fraction (0 at the left or bottom)
// and, with tick marks, that many marks below or right of the track.
void slider(NSRect rect, bool vertical, double fraction, int tickMarks, const State& state);
// Where the knob's centre lies for a fraction, along the slider's long
// side from its left or bottom, in user space units.
CGFloat sliderKnobCentre(NSRect rect, bool vertical, double fraction);
CGFloat sliderKnobLength(NSRect rect, bool vertical);
void stepper(NSRect rect, const State& state, bool upPressed, bool downPressed);
void progressBar(NSRect rect, double fraction, const State& state);
// One step (0-11) of the spinning indicator, a ring of twelve spokes.
void spinner(NSRect rect, int step);
// A segment of a segmented control: `first` and `last` round its ends.
void segment(NSRect rect, const State& state, bool first, bool last);
void tab(NSRect rect, const State& state);
// One column's section of a table's header strip, without its title.
void headerSection(NSRect rect, const State& state);
void tabPanel(NSRect rect);
// Track and knob of a scroller: `knob` is the knob's rectangle.
void scroller(NSRect rect, NSRect knob, bool vertical, const State& state);
void focusRing(NSRect rect);
// A one-point line around the rectangle (grooved for a box).
void frame(NSRect rect, bool grooved);

}   // namespace ControlDrawing
