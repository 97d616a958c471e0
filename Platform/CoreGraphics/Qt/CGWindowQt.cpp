// Window capture through the window layer's composer (CGQtBridge.h): the
// desktop and this process's own windows, never the screen as it is shown.
#include "Platform/CoreGraphics/CGWindow.h"

#include "Platform/CoreGraphics/CGQtBridge.h"
#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <utility>

namespace {

// The function object is created on first use and never destroyed, so it can still be called while
// other statics are torn down at exit.
std::function<QImage(const QRect&, CGWindowListOption, CGWindowID)>& source()
{
    static auto* compose = new std::function<QImage(const QRect&, CGWindowListOption, CGWindowID)>;
    return *compose;
}

// Global display coordinates are Qt's virtual desktop moved so that the
// primary screen's top left is the origin.
QRect toQt(CGRect rect, const QPoint& primaryOrigin)
{
    // Adds in double and rounds outward at the end. With the primary screen at x = 1920, a
    // rectangle from 10.5 to 15.5 becomes 1930.5 to 1935.5 and then 1930 to 1936.
    const QRectF exact(double(rect.origin.x) + primaryOrigin.x(), double(rect.origin.y) + primaryOrigin.y(),
                       double(rect.size.width), double(rect.size.height));
    return exact.toAlignedRect();
}

}   // namespace

void CGWindowSetCaptureSource(std::function<QImage(const QRect&, CGWindowListOption, CGWindowID)> compose)
{
    // Replaces the previous function; an empty one makes captures return null.
    source() = std::move(compose);
}

CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption listOption, CGWindowID windowID,
                                   CGWindowImageOption imageOption)
{
    if (!source() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || CGRectIsNull(screenBounds))
        return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.isEmpty() || !primary)
        return nullptr;
    QRect area;
    if (CGRectIsInfinite(screenBounds)) {
        // Screen geometries are already in Qt's coordinates, so this branch needs no shift by the
        // primary origin.
        for (QScreen* screen : screens)
            area |= screen->geometry();
    } else {
        screenBounds = CGRectStandardize(screenBounds);
        if (CGRectIsEmpty(screenBounds))
            return nullptr;
        area = toQt(screenBounds, primary->geometry().topLeft());
    }
    if (area.isEmpty())
        return nullptr;
    QImage composed = source()(area, listOption, windowID);
    if (composed.isNull())
        return nullptr;
    composed = composed.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (imageOption & kCGWindowImageShouldBeOpaque) {
        QImage opaque(composed.size(), QImage::Format_RGBA8888_Premultiplied);
        opaque.fill(Qt::black);
        // Over black, a premultiplied pixel keeps its colour and gains full alpha: (100, 0, 0,
        // 128) becomes (100, 0, 0, 255).
        QPainter painter(&opaque);
        painter.drawImage(0, 0, composed);
        painter.end();
        composed = opaque;
    }
    // Set after the drawing above, because the ratio would change the size at which drawImage
    // paints and the opaque image starts out with 1.
    composed.setDevicePixelRatio(primary->devicePixelRatio());
    return CGImageQt::create(std::move(composed));
}
