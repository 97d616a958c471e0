/*
 * Plays a short puff of cloud at a screen point and then tells a delegate that it has ended.
 * NSShowAnimationEffect returns at once; a QVariantAnimation drives the widget's progress from 0
 * to 1, and its end closes the widget and runs the completion. Where no widget can be shown, the
 * completion alone is queued. The delegate is retained from the call until it has been told.
 */
#include "Platform/AppKit/NSAnimationEffect.h"

#include "Platform/AppKit/Qt/AppKitQt.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kDefaultSide = 48;
constexpr int kDurationMs = 320;

// A ring of soft grey clouds that grow and fade.
class PoofWidget : public QWidget {
public:
    // The window takes no clicks, focus or activation, so the effect does not disturb what the
    // user is doing. It deletes itself on close, so nobody else may delete it.
    explicit PoofWidget(int side)
        : QWidget(nullptr,
                  Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                      Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(side, side);
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double side = width();
        const QPointF centre(side / 2, side / 2);
        const double fade = 1 - m_progress;
        // The clouds drift out and grow as they fade: at side 48 their centres go from 5.76 to
        // 16.32 pixels out, and their radius from 7.68 to 11.52.
        const double spread = side * (0.12 + 0.22 * m_progress);
        const double radius = side * (0.16 + 0.08 * m_progress);
        for (int i = 0; i < 6; ++i) {
            const double angle = i * M_PI / 3 + m_progress * 0.6;
            const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * spread;
            QRadialGradient cloud(at, radius);
            cloud.setColorAt(0, QColor(235, 235, 235, int(230 * fade)));
            cloud.setColorAt(0.7, QColor(190, 190, 190, int(150 * fade)));
            cloud.setColorAt(1, QColor(160, 160, 160, 0));
            painter.setBrush(cloud);
            painter.drawEllipse(at, radius, radius);
        }
    }

private:
    double m_progress = 0;
};

// A missing delegate or selector, or a delegate that does not respond, is skipped silently. The
// message carries no arguments.
void tellDelegate(id delegate, SEL selector)
{
    if (delegate && selector && delegate->respondsToSelector(selector))
        delegate->performSelector(selector);
}

}   // namespace

void NSShowAnimationEffect(NSAnimationEffect, NSPoint centerLocation, NSSize size, id delegate, SEL didEndSelector,
                           void*)
{
    NSRetain(delegate);
    auto finish = [delegate, didEndSelector] {
        tellDelegate(delegate, didEndSelector);
        NSRelease(delegate);
    };
    // Widgets need a widgets application, and an offscreen one has no screen to show them on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QGuiApplication::platformName() == "offscreen") {
        // Deferred to the event loop, so the delegate is not called back from inside this call,
        // just as when the effect is shown.
        QTimer::singleShot(0, finish);
        return;
    }
    // The longer side makes the square: 30 by 50 gives 50. A width of zero or less means the
    // default side, whatever the height.
    const int side = size.width > 0 ? int(std::max(size.width, size.height)) : kDefaultSide;
    auto* poof = new PoofWidget(side);
    const QPointF centre = AppKitQt::toQtScreenPoint(centerLocation);
    poof->move(int(centre.x()) - side / 2, int(centre.y()) - side / 2);
    // The widget owns the animation, so deleting the widget on close frees both.
    auto* animation = new QVariantAnimation(poof);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kDurationMs);
    QPointer<PoofWidget> guard(poof);
    QObject::connect(animation, &QVariantAnimation::valueChanged, poof, [guard](const QVariant& value) {
        if (guard)
            guard->setProgress(value.toDouble());
    });
    // Closes the widget before the delegate hears of the end. Deletion on close waits for the
    // event loop, so `finish` can still run here.
    QObject::connect(animation, &QVariantAnimation::finished, poof, [guard, finish] {
        if (guard)
            guard->close();
        finish();
    });
    poof->show();
    animation->start();
}
