#include "Platform/AppKit/NSViewEmbedding.h"

#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QPainter>

namespace {

// A widget drawn by the GPU (a web page) has no picture to render here.
bool drawnByGPU(const QWidget* widget)
{
    auto gpu = [](const QObject* object) {
        return object->inherits("QQuickWidget") || object->inherits("QOpenGLWidget");
    };
    if (gpu(widget))
        return true;
    for (const QWidget* inside : widget->findChildren<QWidget*>())
        if (gpu(inside))
            return true;
    return false;
}

}   // namespace

namespace NSViewEmbedding {

QWidget* backingWidget(NSView* view)
{
    return view ? view->impl()->widget : nullptr;
}

void drawEmbeddedWidgets(NSView* view, CGContext* context)
{
    QWidget* backing = backingWidget(view);
    if (!backing || !context)
        return;
    const NSRect bounds = view->bounds();
    for (QObject* child : backing->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // The subviews' widgets are drawn with their views.
        if (!widget || dynamic_cast<ViewWidget*>(widget) || widget->isWindow() || widget->isHidden() ||
            widget->width() <= 0 || widget->height() <= 0 || drawnByGPU(widget))
            continue;
        // Its place in the backing widget (y down) in the view's bounds.
        const QRect geometry = widget->geometry();
        const CGFloat y = view->isFlipped()
            ? CGFloat(bounds.origin.y + geometry.y())
            : CGFloat(bounds.origin.y + bounds.size.height - geometry.y() - geometry.height());
        const NSRect area = NSMakeRect(bounds.origin.x + geometry.x(), y, geometry.width(), geometry.height());
        CGContextDrawWithQPainter(context, area, [&](QPainter& painter) {
            const QRectF device = painter.worldTransform().mapRect(QRectF(
                double(area.origin.x), double(area.origin.y), double(area.size.width), double(area.size.height)));
            const QTransform transform = painter.worldTransform();
            // Upright, whatever the user space's flip.
            painter.setWorldTransform(QTransform());
            widget->render(&painter, device.toAlignedRect().topLeft(), QRegion(), QWidget::DrawChildren);
            painter.setWorldTransform(transform);
        });
    }
}

}   // namespace NSViewEmbedding
