// Window capture through QScreen::grabWindow of the whole screen (window id
// 0), one screen at a time, composed on the virtual desktop.
#include "Platform/CoreGraphics/CGWindow.h"

#include "Platform/CoreGraphics/Qt/CGImageQt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace {

// Global display coordinates are Qt's virtual desktop moved so that the
// primary screen's top left is the origin.
QRect toQt(CGRect rect, const QPoint& primaryOrigin)
{
    const QRectF exact(double(rect.origin.x) + primaryOrigin.x(), double(rect.origin.y) + primaryOrigin.y(),
                       double(rect.size.width), double(rect.size.height));
    return exact.toAlignedRect();
}

}   // namespace

CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption, CGWindowID, CGWindowImageOption imageOption)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || CGRectIsNull(screenBounds))
        return nullptr;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.isEmpty() || !primary)
        return nullptr;
    QRect area;
    if (CGRectIsInfinite(screenBounds)) {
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

    const qreal ratio = primary->devicePixelRatio();
    QImage composed(QSize(int(std::lround(area.width() * ratio)), int(std::lround(area.height() * ratio))),
                    QImage::Format_RGBA8888_Premultiplied);
    composed.setDevicePixelRatio(ratio);
    composed.fill(imageOption & kCGWindowImageShouldBeOpaque ? Qt::black : Qt::transparent);
    bool any = false;
    {
        QPainter painter(&composed);
        for (QScreen* screen : screens) {
            const QRect part = area & screen->geometry();
            if (part.isEmpty())
                continue;
            const QPoint inScreen = part.topLeft() - screen->geometry().topLeft();
            const QPixmap shot = screen->grabWindow(0, inScreen.x(), inScreen.y(), part.width(), part.height());
            if (shot.isNull())
                continue;
            painter.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), shot);
            any = true;
        }
    }
    return any ? CGImageQt::create(std::move(composed)) : nullptr;
}
