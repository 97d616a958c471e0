// The Qt side of AppKit: the one place where Cocoa screen coordinates meet
// Qt's, the modifier mapping, and the backing widgets of views and windows.
// Nothing outside Platform/AppKit includes this header.
#pragma once

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSGeometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <Qt>

class NSCursor;
class QCursor;

namespace AppKitQt {

// Cocoa screen space: origin at the bottom left of the primary screen, y up.
// Qt's virtual desktop: origin where Qt puts it, y down.
QRectF toQtScreenRect(NSRect rect);
// Rounded to whole pixels, as widgets take them.
QRect toQtScreenPixels(NSRect rect);
NSRect fromQtScreenRect(const QRectF& rect);
QPointF toQtScreenPoint(NSPoint point);
NSPoint fromQtScreenPoint(const QPointF& point);

// Command = Ctrl, Option = Alt, Control = Super (Meta), Shift = Shift.
NSEventModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(NSEventModifierFlags flags);

// The key's Mac virtual key code (0xFFFF when it has none) and the text the
// platform gives it when it types no character of its own (arrows, Return,
// Delete...); empty when the key types its text.
unsigned short macKeyCode(int qtKey);
QString keyCharacters(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, bool ignoringModifiers);
// The Qt key of a key-equivalent character that names a key rather than
// types one (NSUpArrowFunctionKey: Qt::Key_Up); 0 for a plain character.
int qtKeyForCharacter(unsigned short character);

QCursor toQCursor(const NSCursor* cursor);

// The title of the program's alerts and questions: its name as the desktop
// entry has it, not the program file's ("pendrels"). Qt's application name
// stays the file's: a window without a title of its own (a widget) is
// titled with it.
inline QString applicationTitle()
{
    return QStringLiteral("Pendrels");
}

// The rectangle (Qt screen coordinates) the next menu that pops up opens
// at: below it where the menu fits there, else above it. Used once.
void setNextMenuAnchor(const QRect& anchor);

}   // namespace AppKitQt
