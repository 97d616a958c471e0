// Status items as QSystemTrayIcons. A click opens the item's menu as our own
// popup at the icon, since a menu handed to the tray could not hold views.
#include "Platform/AppKit/NSStatusBar.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

std::function<BOOL()>& availability()
{
    static auto* current = new std::function<BOOL()>;
    return *current;
}

bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QIcon iconOf(NSImage* image)
{
    if (!image)
        return {};
    CGImageRef pixels = image->CGImageForProposedRect(nullptr, nullptr, nullptr);
    if (!pixels)
        return {};
    return QIcon(QPixmap::fromImage(CGImageGetQImage(pixels)));
}

QString textOf(const NSString* text)
{
    return text ? QString::fromUtf8(text->UTF8String()) : QString();
}

}   // namespace

void NSStatusBar::setAvailabilityForTesting(std::function<BOOL()> available)
{
    availability() = std::move(available);
}

BOOL NSStatusBar::isAvailable() const
{
    if (availability())
        return availability()();
    return haveWidgets() && QSystemTrayIcon::isSystemTrayAvailable();
}

NSStatusItem::NSStatusItem(NSStatusBar* bar, CGFloat length) : m_statusBar(bar), m_length(length)
{
    if (!haveWidgets())
        return;
    auto* icon = new QSystemTrayIcon;
    m_icon = icon;
    // The tray's signal comes inside its own event handling: the menu's
    // loop runs after it.
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [this, icon](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context &&
            reason != QSystemTrayIcon::MiddleClick)
            return;
        QPointer<QSystemTrayIcon> guard(icon);
        QTimer::singleShot(0, icon, [this, guard] {
            if (guard)
                performClick(nullptr);
        });
    });
    refreshIcon();
    icon->show();
}

void NSStatusItem::detachFromStatusBar()
{
    if (auto* icon = static_cast<QSystemTrayIcon*>(m_icon)) {
        icon->hide();
        icon->deleteLater();
        m_icon = nullptr;
    }
    if (m_statusBar)
        m_statusBar->itemGone(this);
    m_statusBar = nullptr;
}

void NSStatusItem::refreshIcon()
{
    auto* icon = static_cast<QSystemTrayIcon*>(m_icon);
    if (!icon)
        return;
    NSImage* shown = (m_highlighted && m_alternateImage) ? m_alternateImage : m_image;
    QIcon qicon = iconOf(shown);
    if (qicon.isNull()) {
        // A tray icon needs some picture; an item with only a title gets a plain square.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        qicon = QIcon(blank);
    }
    icon->setIcon(qicon);
    QString tip = textOf(m_toolTip);
    if (!m_image && m_title)
        tip = tip.isEmpty() ? textOf(m_title) : textOf(m_title) + '\n' + tip;
    icon->setToolTip(tip);
}

BOOL NSStatusItem::isAvailable() const
{
    return NSStatusBar::systemStatusBar()->isAvailable();
}

BOOL NSStatusItem::isVisible() const
{
    auto* icon = static_cast<QSystemTrayIcon*>(m_icon);
    return icon && icon->isVisible() && isAvailable();
}

NSRect NSStatusItem::screenFrame() const
{
    auto* icon = static_cast<QSystemTrayIcon*>(m_icon);
    if (!icon || !isAvailable())
        return NSZeroRect;
    const QRect frame = icon->geometry();
    if (frame.isEmpty())
        return NSZeroRect;
    return AppKitQt::fromQtScreenRect(QRectF(frame));
}

void NSStatusItem::popUpStatusItemMenu(NSMenu* menu)
{
    if (!menu)
        return;
    NSRetain(this);
    NSRetain(menu);
    // Below the icon's left edge; Qt turns a menu that would not fit below
    // the point up above the pointer, which is on the icon.
    NSPoint location;
    NSRect frame = screenFrame();
    if (frame.size.width > 0)
        location = NSMakePoint(frame.origin.x, frame.origin.y);
    else
        location = AppKitQt::fromQtScreenPoint(QPointF(QCursor::pos()));
    if (m_highlightMode) {
        m_highlighted = YES;
        refreshIcon();
    }
    menu->popUpMenuPositioningItem(nullptr, location, nullptr);
    if (m_highlighted) {
        m_highlighted = NO;
        refreshIcon();
    }
    NSRelease(menu);
    NSRelease(this);
}
