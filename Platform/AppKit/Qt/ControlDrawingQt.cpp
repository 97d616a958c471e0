/*
 * Paints push buttons, check boxes, sliders, tabs, scrollers and other control parts into the
 * current graphics context, with no widget behind them. The drawing functions go through
 * withDevicePainter, which hands them a painter and a rectangle in device pixels. Most then fill a
 * Qt style option from the State they are given and let the application's style paint it;
 * segments, tabs, scrollers, spinners, frames and focus rings are painted by hand. The size and
 * knob functions paint nothing and only answer layout questions. Nothing is remembered between
 * calls, so the caller passes the whole state each time.
 */
#include "Platform/AppKit/ControlDrawing.h"

#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Runs `draw` with a painter in device pixels and the device rectangle of
// `rect`, so the style draws upright whatever the context's flip.
void withDevicePainter(NSRect rect, const std::function<void(QPainter&, const QRect&)>& draw)
{
    // Without a current context there is nowhere to draw, and without an application there is no
    // style or palette to ask, so the call then quietly draws nothing.
    NSGraphicsContext* context = NSGraphicsContext::currentContext();
    if (!context || !context->graphicsPort() || !qApp)
        return;
    CGContextDrawWithQPainter(context->graphicsPort(), rect, [&](QPainter& painter) {
        painter.save();
        // The rectangle is mapped while the context's transform is still set; resetting the
        // transform first would lose the position, scale and flip. mapRect gives a normalised
        // bounding box, so a flipped context still yields a positive height.
        const QRectF device = painter.worldTransform().mapRect(
            QRectF(double(rect.origin.x), double(rect.origin.y), double(rect.size.width), double(rect.size.height)));
        painter.setWorldTransform(QTransform());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // toAlignedRect rounds outwards to the smallest whole-pixel rectangle that holds the
        // mapped one: a span from 10.2 to 20.7 becomes 10 to 21. Pen widths and insets inside
        // `draw` therefore count device pixels.
        draw(painter, device.toAlignedRect());
        painter.restore();
    });
}

// Pressed chooses between Sunken and Raised, and mixed wins over on, so a mixed box gets NoChange
// and neither On nor Off. Enabled also sets Active, which has the style use its active-window
// look.
QStyle::State styleState(const ControlDrawing::State& state)
{
    QStyle::State flags = QStyle::State_None;
    if (state.enabled)
        flags |= QStyle::State_Enabled | QStyle::State_Active;
    if (state.pressed)
        flags |= QStyle::State_Sunken;
    else
        flags |= QStyle::State_Raised;
    if (state.mixed)
        flags |= QStyle::State_NoChange;
    else if (state.on)
        flags |= QStyle::State_On;
    else
        flags |= QStyle::State_Off;
    if (state.focused)
        flags |= QStyle::State_HasFocus;
    return flags;
}

QStyle* style()
{
    return QApplication::style();
}

// Fills the fields that all style options share; callers add what is particular to their control.
// It reads the application's palette, so it belongs inside a withDevicePainter callback, where the
// application is known to exist.
template <class Option>
Option option(const QRect& rect, const ControlDrawing::State& state)
{
    Option made;
    made.rect = rect;
    made.state = styleState(state);
    made.palette = QApplication::palette();
    return made;
}

}   // namespace

namespace ControlDrawing {

void pushButton(NSRect rect, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto button = option<QStyleOptionButton>(device, state);
        if (state.isDefault)
            button.features |= QStyleOptionButton::DefaultButton;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter);
    });
}

// A flat button shows no bevel at rest, only while it is pressed or on. An on button is drawn
// sunken even when it is not pressed, so that it looks held down.
void bevelButton(NSRect rect, const State& state, bool flat)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto button = option<QStyleOptionButton>(device, state);
        if (flat && !state.pressed && !state.on)
            return;
        if (state.on)
            button.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter);
    });
}

void checkBox(NSRect rect, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto button = option<QStyleOptionButton>(device, state);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &button, &painter);
    });
}

void radioButton(NSRect rect, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto button = option<QStyleOptionButton>(device, state);
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &button, &painter);
    });
}

// The style's own size for a check box indicator, for laying out a title beside it. Before there
// is an application no style can be asked, and 14 by 14 stands in.
NSSize indicatorSize()
{
    if (!qApp)
        return NSMakeSize(14, 14);
    const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth);
    const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight);
    return NSMakeSize(CGFloat(width), CGFloat(height));
}

void popUpButton(NSRect rect, const State& state, bool bordered)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto combo = option<QStyleOptionComboBox>(device, state);
        combo.frame = bordered;
        combo.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxArrow;
        // Without a border only the arrow is asked for, so what lies beneath the button stays
        // visible around it.
        if (!bordered)
            combo.subControls = QStyle::SC_ComboBoxArrow;
        style()->drawComplexControl(QStyle::CC_ComboBox, &combo, &painter);
    });
}

CGFloat popUpArrowWidth()
{
    return 20;
}

void textFieldBezel(NSRect rect, const State& state, bool drawsBackground)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto frame = option<QStyleOptionFrame>(device, state);
        // The panel primitive fills the background as well as drawing the frame, while the frame
        // primitive leaves the inside alone. The line width has to be set for the panel to draw
        // its frame.
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        frame.state |= QStyle::State_Sunken;
        if (drawsBackground)
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter);
        else
            style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter);
    });
}

namespace {

// Style options take whole numbers, so a fraction from 0 to 1 is scaled to 0 to 10000 for both
// sliders and progress bars.
constexpr int kSliderSpan = 10000;

// Shared by drawing and by measuring the knob, so both describe the same slider to the style.
// Fractions outside 0 to 1 are clamped: 0.25 gives position 2500, and 1.3 gives 10000.
QStyleOptionSlider sliderOption(const QRect& device, bool vertical, double fraction, int tickMarks, const State& state)
{
    auto slider = option<QStyleOptionSlider>(device, state);
    slider.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
    slider.minimum = 0;
    slider.maximum = kSliderSpan;
    const int position = int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSliderSpan));
    slider.sliderPosition = position;
    slider.sliderValue = position;
    slider.upsideDown = vertical;   // the minimum at the bottom, as on the platform
    slider.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    // Marks sit at both ends, so n marks leave n - 1 gaps: 5 marks give an interval of 2500. One
    // mark or none draws no marks, which also keeps the division away from zero.
    if (tickMarks > 1) {
        slider.subControls |= QStyle::SC_SliderTickmarks;
        slider.tickPosition = vertical ? QSlider::TicksRight : QSlider::TicksBelow;
        slider.tickInterval = kSliderSpan / (tickMarks - 1);
    }
    if (state.pressed)
        slider.activeSubControls = QStyle::SC_SliderHandle;
    return slider;
}

}   // namespace

void slider(NSRect rect, bool vertical, double fraction, int tickMarks, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        // Fusion places tick marks as if the slider began at x 0: draw it there.
        painter.translate(device.topLeft());
        // The option's rectangle starts at 0, 0 because the painter has already been moved to the
        // device corner; the two shifts must stay together or the slider lands in the wrong place.
        const QStyleOptionSlider slider =
            sliderOption(device.translated(-device.topLeft()), vertical, fraction, tickMarks, state);
        style()->drawComplexControl(QStyle::CC_Slider, &slider, &painter);
    });
}

// Asks the style for the handle's rectangle and returns its extent along the track. Returns 0 when
// there is no application.
CGFloat sliderKnobLength(NSRect rect, bool vertical)
{
    if (!qApp)
        return 0;
    const QRect device(0, 0, int(rect.size.width), int(rect.size.height));
    const QStyleOptionSlider slider = sliderOption(device, vertical, 0, 0, State{});
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &slider, QStyle::SC_SliderHandle);
    return CGFloat(vertical ? handle.height() : handle.width());
}

// Distance of the knob's centre from the minimum's end of the track; the origin of `rect` is not
// added. The centre stays half a knob away from either end: with a width of 200, a knob of 20 and
// fraction 0.25 it is 10 + 0.25 * 180 = 55. A track shorter than its knob counts as having no
// travel.
CGFloat sliderKnobCentre(NSRect rect, bool vertical, double fraction)
{
    const CGFloat knob = sliderKnobLength(rect, vertical);
    const CGFloat span = (vertical ? rect.size.height : rect.size.width) - knob;
    return CGFloat(knob / 2 + std::clamp(fraction, 0.0, 1.0) * std::max<CGFloat>(span, 0));
}

void stepper(NSRect rect, const State& state, bool upPressed, bool downPressed)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        // Two stacked halves, each a small button with its arrow.
        const QRect up(device.x(), device.y(), device.width(), device.height() / 2);
        // The lower half takes the remainder of an odd height, so no row is left out: 23 pixels
        // split into 11 and 12.
        const QRect down(device.x(), up.bottom() + 1, device.width(), device.height() - up.height());
        for (int half = 0; half < 2; ++half) {
            // Each half gets its own pressed flag in a copy of the state, so one arrow can look
            // pressed while the other does not; the `pressed` of the state passed in is
            // overridden.
            State part = state;
            part.pressed = half == 0 ? upPressed : downPressed;
            auto button = option<QStyleOptionButton>(half == 0 ? up : down, part);
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter);
            QStyleOption arrow = option<QStyleOption>((half == 0 ? up : down).adjusted(3, 2, -3, -2), part);
            style()->drawPrimitive(half == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                                   &painter);
        }
    });
}

void progressBar(NSRect rect, double fraction, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto bar = option<QStyleOptionProgressBar>(device, state);
        bar.minimum = 0;
        bar.maximum = kSliderSpan;
        bar.progress = int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSliderSpan));
        bar.textVisible = false;
        // Marks the bar as lying along x; the option built from the State carries no direction.
        bar.state |= QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_ProgressBar, &bar, &painter);
    });
}

// Draws twelve spokes, the one at `step` fully opaque. The caller animates it by passing a growing
// step; values past 11 wrap round, and the step must not be negative.
void spinner(NSRect rect, int step)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        const QPointF centre = QRectF(device).center();
        const double radius = std::min(device.width(), device.height()) / 2.0;
        QPen pen(QColor(0, 0, 0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setWidthF(std::max(1.5, radius / 5));
        for (int spoke = 0; spoke < 12; ++spoke) {
            // The spoke at `step` is the darkest; the ones behind it fade.
            const int age = (step - spoke + 12) % 12;
            // With step 3, spoke 3 has age 0 and alpha 1, spoke 2 has age 1 and alpha 12/13, and
            // spoke 4, the oldest, has age 11 and alpha 2/13.
            QColor colour(40, 40, 40);
            colour.setAlphaF(1.0 - age / 13.0);
            pen.setColor(colour);
            painter.setPen(pen);
            // Spoke 0 points straight up, and since y grows downwards the following ones go
            // clockwise, 30 degrees apart.
            const double angle = spoke * M_PI / 6 - M_PI / 2;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * radius * 0.5, centre + direction * (radius - pen.widthF() / 2));
        }
    });
}

void segment(NSRect rect, const State& state, bool first, bool last)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        const QPalette palette = QApplication::palette();
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // under antialiasing.
        QRectF box = QRectF(device).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = 4;
        QPainterPath path;
        // Square inner ends, rounded outer ones.
        path.addRoundedRect(box.adjusted(first ? 0 : -radius, 0, last ? 0 : radius, 0), radius, radius);
        QPainterPath clip;
        clip.addRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
        // Intersecting keeps the clip already set on the painter, so a segment cannot paint
        // outside it.
        painter.setClipPath(clip, Qt::IntersectClip);
        QColor fill = state.on ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button);
        if (state.pressed)
            fill = fill.darker(115);
        if (!state.enabled)
            fill.setAlphaF(0.5);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.drawPath(path);
        // The clip cuts away the outline at inner ends, so each segment but the last draws the
        // divider on its right. Neighbours thus share a single line.
        if (!last)
            painter.drawLine(box.topRight(), box.bottomRight());
    });
}

void tab(NSRect rect, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        // A tab with rounded top corners; the selected one is lighter and
        // open at the bottom, where it meets its panel.
        const QPalette palette = QApplication::palette();
        const QRectF box = QRectF(device).adjusted(0.5, 0.5, -0.5, state.on ? 1 : -0.5);
        const double radius = 4;
        QPainterPath path;
        // The path starts and ends at the bottom corners and is never closed. Filling closes it
        // implicitly, but the outline has no bottom edge; an unselected tab gets that edge as a
        // separate line.
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + radius);
        path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
        path.lineTo(box.right() - radius, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
        path.lineTo(box.bottomRight());
        QColor fill =
            state.on ? palette.color(QPalette::Window).lighter(104) : palette.color(QPalette::Button).darker(106);
        if (!state.enabled)
            fill.setAlphaF(0.6);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.drawPath(path);
        if (!state.on)
            painter.drawLine(box.bottomLeft(), box.bottomRight());
    });
}

void headerSection(NSRect rect, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto header = option<QStyleOptionHeader>(device, state);
        header.orientation = Qt::Horizontal;
        // Middle has the style treat the section as one with neighbours on both sides, wherever it
        // really stands in the header.
        header.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &header, &painter);
    });
}

void tabPanel(NSRect rect)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        auto frame = option<QStyleOptionTabWidgetFrame>(device, State{});
        frame.shape = QTabBar::RoundedNorth;
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter);
    });
}

// Paints the track first and then the knob over it, in two passes because each has its own
// rectangle to map. An empty knob rectangle leaves just the track.
void scroller(NSRect rect, NSRect knob, bool vertical, const State& state)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        painter.fillRect(device, QColor(0, 0, 0, 14));
        painter.setPen(QColor(0, 0, 0, 30));
        if (vertical)
            painter.drawLine(QRectF(device).topLeft() + QPointF(0.5, 0), QRectF(device).bottomLeft() + QPointF(0.5, 1));
        else
            painter.drawLine(QRectF(device).topLeft() + QPointF(0, 0.5), QRectF(device).topRight() + QPointF(1, 0.5));
    });
    if (knob.size.width <= 0 || knob.size.height <= 0)
        return;
    withDevicePainter(knob, [&](QPainter& painter, const QRect& device) {
        const QRectF box =
            QRectF(device).adjusted(vertical ? 3 : 1, vertical ? 1 : 3, vertical ? -3 : -1, vertical ? -1 : -3);
        const double radius = std::min(box.width(), box.height()) / 2;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        // Disabled is tested first, so a disabled knob stays faint even when it is marked pressed.
        painter.fillPath(path, QColor(0, 0, 0, !state.enabled ? 40 : state.pressed ? 150 : 110));
    });
}

void focusRing(NSRect rect)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        QColor colour = QApplication::palette().color(QPalette::Highlight);
        colour.setAlphaF(0.6);
        // A two-pixel pen on a path inset by one pixel covers pixels 0 to 2 from the edge, so the
        // ring stays inside `rect`.
        painter.setPen(QPen(colour, 2));
        painter.drawRoundedRect(QRectF(device).adjusted(1, 1, -1, -1), 3, 3);
    });
}

void frame(NSRect rect, bool grooved)
{
    withDevicePainter(rect, [&](QPainter& painter, const QRect& device) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so a
        // 20-pixel frame is drawn as 19 to keep its right and bottom edges inside.
        const QRect box = device.adjusted(0, 0, -1, -1);
        if (grooved) {
            painter.setPen(QColor(0, 0, 0, 60));
            painter.drawRoundedRect(box, 4, 4);
            return;
        }
        painter.setPen(QColor(0, 0, 0, 90));
        painter.drawRect(box);
    });
}

}   // namespace ControlDrawing
