/*
 * Ties each view to one Qt widget: a paint event on the widget becomes a drawRect: call on the
 * view, and changes to the view's frame, visibility, opacity or dirty state become calls on the
 * widget. Views may count y upward or downward while Qt counts it down from the top, so painting,
 * placement and invalidation each convert between the two, taking the bounds origin into account.
 * The view owns its widget even while Qt has it parented to the superview's widget, so teardown
 * detaches subviews before the widget is deleted.
 */
#include "Platform/AppKit/Qt/NSViewQt.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/AppKitAnimation.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/QuartzCore/CALayer.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

NS_DEFINE_CLASS(NSView, NSResponder)

ViewWidget::ViewWidget(NSView* view) : m_view(view)
{
    // The window dispatches pointer events itself (hitTest:, tracking areas).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ViewWidget::paintEvent(QPaintEvent* event)
{
    // A container that draws nothing costs no painter and no context; Qt
    // still paints its children.
    if (m_view->drawsNothing())
        return;
    // Qt delivers paints from its own loop, outside any pass of ours: what
    // drawing autoreleases (the graphics context among it) goes with the paint.
    NSAutoreleaseScope pool;
    QPainter painter(this);
    CGContextRef context = CGContextCreateWithQPainter(&painter, height());
    if (!context)
        return;
    if (auto* top = dynamic_cast<WindowWidget*>(window())) {
        const QImage beneath = top->backdrop();
        // The backdrop is in window coordinates, so it is shifted back by this widget's place
        // there: a widget at (30, 40) passes (-30, -40).
        if (!beneath.isNull())
            CGContextSetClearBackdrop(context, beneath, -QPointF(mapTo(top, QPoint(0, 0))));
    }
    const NSRect bounds = m_view->bounds();
    // The context is y-up over the widget; the view's bounds map onto it.
    if (m_view->isFlipped())
        CGContextConcatCTM(context, CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height())));
    CGContextTranslateCTM(context, -bounds.origin.x, -bounds.origin.y);
    const QRect dirty = event->rect();
    // Qt's dirty rectangle counts y from the top. In an unflipped view 100 high, a strip at y 10
    // with height 20 becomes y 70, before the bounds origin is added.
    NSRect dirtyRect = NSMakeRect(dirty.x(), m_view->isFlipped() ? dirty.y() : height() - dirty.y() - dirty.height(),
                                  dirty.width(), dirty.height());
    dirtyRect.origin.x += bounds.origin.x;
    dirtyRect.origin.y += bounds.origin.y;
    CGContextClipToRect(context, dirtyRect);
    // Retained so that it survives the swap and can be put back after drawRect:, which matters
    // when one paint happens inside another.
    NSGraphicsContext* previous = NSRetain(NSGraphicsContext::currentContext());
    NSGraphicsContext::setCurrentContext(
        NSGraphicsContext::graphicsContextWithGraphicsPort(context, m_view->isFlipped()));
    m_view->drawRect(dirtyRect);
    NSGraphicsContext::setCurrentContext(previous);
    NSRelease(previous);
    CGContextRelease(context);
}

// --- NSView's widget side

NSView::NSView() : NSView(NSZeroRect) {}

NSView::NSView(NSRect frame)
    : m_frame(frame),
      m_subviews(new NSMutableArray),
      m_trackingAreas(new NSMutableArray),
      m_impl(std::make_unique<Impl>())
{
    m_impl->widget = new ViewWidget(this);
    m_impl->widget->resize(int(std::lround(frame.size.width)), int(std::lround(frame.size.height)));
}

void NSView::dealloc()
{
    // Animations stop first, while the view and its subviews are still intact.
    AppKitAnimation::stopAll(this);
    // Subviews first, so that no widget of a surviving subview goes down
    // with this view's widget.
    while (m_subviews->count() > 0)
        static_cast<NSView*>(m_subviews->objectAtIndex(m_subviews->count() - 1))->removeFromSuperview();
    NSResponder::dealloc();
}

NSView::~NSView()
{
    // A tracking area can outlive the view if someone else retains it, so its back pointer is
    // cleared, but only if it still points here.
    for (NSTrackingArea* area : arrayOf<NSTrackingArea>(m_trackingAreas))
        if (area->view() == this)
            area->setView(nullptr);
    discardCursorRects();
    delete m_impl->widget;
    m_subviews->release();
    m_trackingAreas->release();
    NSRelease(m_animations);
    if (m_layer) {
        m_layer->setDelegate(nullptr);
        m_layer->release();
    }
    NSRelease(m_toolTip);
    NSRelease(m_draggedTypes);
}

void NSView::placeWidget()
{
    ViewWidget* widget = m_impl->widget;
    if (m_impl->isContentWidget)
        return;   // the window places its content view's widget
    // With no superview there is no coordinate space to place the widget in, so only its size
    // follows the frame.
    if (!m_superview) {
        widget->resize(int(std::lround(m_frame.size.width)), int(std::lround(m_frame.size.height)));
        return;
    }
    QWidget* parent = m_superview->m_impl->widget;
    if (widget->parentWidget() != parent) {
        widget->setParent(parent);
        // Qt hides a widget when its parent changes, so visibility has to be set again from the
        // view's own flag.
        widget->setVisible(!m_hidden);
    }
    // The frame in the superview's widget pixels (y down from its top).
    const NSRect superBounds = m_superview->bounds();
    const double x = double(m_frame.origin.x) - superBounds.origin.x;
    const double y = m_superview->isFlipped()
        ? double(m_frame.origin.y) - superBounds.origin.y
        : double(superBounds.origin.y) + superBounds.size.height - m_frame.origin.y - m_frame.size.height;
    // The edges are rounded, not the width and height, so that neighbours sharing an edge leave no
    // gap. With x 0.4 and width 10.4 the right edge 10.8 rounds to 11, which is also where a view
    // starting at 10.8 begins.
    const long left = std::lround(x), top = std::lround(y);
    const long right = std::lround(x + m_frame.size.width), bottom = std::lround(y + m_frame.size.height);
    widget->setGeometry(int(left), int(top), int(std::max(0L, right - left)), int(std::max(0L, bottom - top)));
}

void NSView::placeSubviewWidgets()
{
    for (NSView* subview : arrayOf<NSView>(m_subviews)) {
        subview->placeWidget();
        // Back to front, as the subviews array orders them.
        subview->m_impl->widget->raise();
    }
}

void NSView::detachWidget()
{
    if (m_impl->isContentWidget)
        return;
    // Hidden before it loses its parent, since a visible widget without one would be a top-level
    // window.
    m_impl->widget->hide();
    m_impl->widget->setParent(nullptr);
}

void NSView::setHidden(BOOL hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    // A widget without a parent would become a window of its own.
    if (m_impl->widget->parentWidget())
        m_impl->widget->setVisible(!hidden);
    if (m_impl->isContentWidget)
        if (auto* top = dynamic_cast<WindowWidget*>(m_impl->widget->parentWidget()))
            top->showContent();
    if (m_window)
        m_window->invalidateCursorRectsForView(this);
}

void NSView::setAlphaValue(CGFloat alpha)
{
    alpha = std::clamp(alpha, CGFloat(0), CGFloat(1));
    // Compared after clamping, so setting 1.5 on an opaque view changes nothing.
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    QWidget* widget = m_impl->widget;
    if (alpha >= 1) {
        // Qt deletes the installed effect here, so the next partial alpha creates a new one.
        widget->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(alpha);
    }
}

const CGImage* NSView::copyRenderedImage()
{
    QWidget* widget = m_impl->widget;
    // An empty widget has no image, so callers must expect null.
    if (widget->width() <= 0 || widget->height() <= 0)
        return nullptr;
    QImage image(widget->size(), QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return CGImageCreateWithQImage(image);
}

void NSView::setNeedsDisplay(BOOL flag)
{
    m_needsDisplay = flag;
    if (flag)
        m_impl->widget->update();
}

void NSView::setNeedsDisplayInRect(NSRect rect)
{
    m_needsDisplay = YES;
    const NSRect b = bounds();
    const double y = isFlipped() ? double(rect.origin.y) - b.origin.y
                                 : double(b.origin.y) + b.size.height - rect.origin.y - rect.size.height;
    const QRectF area(double(rect.origin.x) - b.origin.x, y, rect.size.width, rect.size.height);
    // Rounds outward to whole pixels, so a span from 0.5 to 10.5 repaints 0 to 11 and no partly
    // covered edge is left stale.
    m_impl->widget->update(area.toAlignedRect());
}

void NSView::display()
{
    m_needsDisplay = NO;
    // Paints before returning, unlike update(), which only queues a paint for the event loop.
    if (m_impl->widget->isVisible())
        m_impl->widget->repaint();
}

void NSView::displayIfNeeded()
{
    if (m_needsDisplay)
        display();
    // Subviews are visited even when this view was clean, because each keeps its own flag.
    for (NSView* subview : arrayOf<NSView>(m_subviews))
        subview->displayIfNeeded();
}
