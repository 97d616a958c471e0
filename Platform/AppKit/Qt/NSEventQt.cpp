// The class methods of NSEvent that ask the desktop.
#include "Platform/AppKit/NSEvent.h"

#include "Platform/AppKit/Qt/AppKitQt.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>

NSPoint NSEvent::mouseLocation()
{
    // Qt keeps cursor, keyboard and mouse state only for a GUI application, so a plain
    // QCoreApplication, or none, gets the zero point.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return NSZeroPoint;
    return AppKitQt::fromQtScreenPoint(QPointF(QCursor::pos()));
}

NSEventModifierFlags NSEvent::currentModifierFlags()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    // queryKeyboardModifiers asks the window system for the keys held now, so the answer doesn't
    // wait for queued events to be delivered.
    return AppKitQt::modifierFlags(QGuiApplication::queryKeyboardModifiers());
}

NSUInteger NSEvent::pressedMouseButtons()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    // Each button has one bit: left is 1, right 2 and middle 4, so left and middle held together
    // give 5.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    NSUInteger mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

NSTimeInterval NSEvent::doubleClickInterval()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0.4;
    // Qt reports milliseconds: 400 becomes 0.4 seconds.
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}
