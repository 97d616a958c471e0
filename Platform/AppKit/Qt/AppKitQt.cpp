/*
 * Translates between Cocoa's and Qt's ideas of screen positions, modifier keys, key codes and
 * cursors. The screen functions share one origin, the bottom left corner of the primary screen,
 * and flip the y axis around it. The key functions share one table that ties a Qt key to its Mac
 * code and, for keys that type no text, to a character. Nothing is cached between calls, so a
 * change of the primary screen takes effect at the next conversion.
 */
#include "Platform/AppKit/Qt/AppKitQt.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSCursor.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreGraphics/CGQtBridge.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace AppKitQt {

namespace {

// The Qt y of the primary screen's bottom edge: Cocoa's y = 0.
QPointF cocoaOriginInQt()
{
    // Screens can be asked for only when the application object is a QGuiApplication. With none,
    // or with no screen, the origin is (0, 0) and a conversion of a point merely changes the sign
    // of y.
    const QScreen* primary =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!primary)
        return QPointF(0, 0);
    const QRect geometry = primary->geometry();
    // y plus height is the edge itself; QRect::bottom() would give one less.
    return QPointF(geometry.x(), geometry.y() + geometry.height());
}

}   // namespace

// Cocoa names a rectangle by its bottom left corner and Qt by its top left, so the height is taken
// off as well. On a 1920 x 1080 primary screen at (0, 0), a rectangle at y 200 with height 50 gets
// the Qt y 1080 - (200 + 50) = 830.
QRectF toQtScreenRect(NSRect rect)
{
    const QPointF origin = cocoaOriginInQt();
    return QRectF(origin.x() + rect.origin.x, origin.y() - (double(rect.origin.y) + rect.size.height), rect.size.width,
                  rect.size.height);
}

// Position and size are rounded separately, halves away from zero, so the size does not vary with
// the position: a width of 20.4 is 20 wherever the rectangle lies.
QRect toQtScreenPixels(NSRect rect)
{
    const QRectF exact = toQtScreenRect(rect);
    return QRect(int(std::lround(exact.x())), int(std::lround(exact.y())), int(std::lround(exact.width())),
                 int(std::lround(exact.height())));
}

// Undoes toQtScreenRect: the Qt y 830 with height 50 gives 1080 - 830 - 50 = 200.
NSRect fromQtScreenRect(const QRectF& rect)
{
    const QPointF origin = cocoaOriginInQt();
    return NSMakeRect(CGFloat(rect.x() - origin.x()), CGFloat(origin.y() - rect.y() - rect.height()),
                      CGFloat(rect.width()), CGFloat(rect.height()));
}

// A point has no height, so this flip is its own reverse; fromQtScreenPoint does the same sum.
QPointF toQtScreenPoint(NSPoint point)
{
    const QPointF origin = cocoaOriginInQt();
    return QPointF(origin.x() + point.x, origin.y() - point.y);
}

NSPoint fromQtScreenPoint(const QPointF& point)
{
    const QPointF origin = cocoaOriginInQt();
    return NSMakePoint(CGFloat(point.x() - origin.x()), CGFloat(origin.y() - point.y()));
}

// Qt's Control counts as Command and Qt's Meta as Control, so shortcuts written for Command answer
// to the Ctrl key. qtModifiers has to keep the same pairs, or flags would not survive the way
// there and back.
NSEventModifierFlags modifierFlags(Qt::KeyboardModifiers modifiers)
{
    NSEventModifierFlags flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= NSEventModifierFlagCommand;
    if (modifiers & Qt::AltModifier)
        flags |= NSEventModifierFlagOption;
    if (modifiers & Qt::MetaModifier)
        flags |= NSEventModifierFlagControl;
    if (modifiers & Qt::ShiftModifier)
        flags |= NSEventModifierFlagShift;
    if (modifiers & Qt::KeypadModifier)
        flags |= NSEventModifierFlagNumericPad;
    return flags;
}

// Flags without a partner in modifierFlags are dropped.
Qt::KeyboardModifiers qtModifiers(NSEventModifierFlags flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & NSEventModifierFlagCommand)
        modifiers |= Qt::ControlModifier;
    if (flags & NSEventModifierFlagOption)
        modifiers |= Qt::AltModifier;
    if (flags & NSEventModifierFlagControl)
        modifiers |= Qt::MetaModifier;
    if (flags & NSEventModifierFlagShift)
        modifiers |= Qt::ShiftModifier;
    if (flags & NSEventModifierFlagNumericPad)
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

namespace {

// One row of the key table. Rows may share a Mac code or a character, as Tab and Backtab do, so a
// search by anything but the Qt key can meet more than one.
struct KeyEntry {
    int qtKey;
    unsigned short macCode;
    char16_t character;   // 0: the key types its own text
};

// Mac virtual key codes (ANSI layout) and the characters the platform gives
// the keys that type none.
constexpr KeyEntry kKeys[] = {
    {Qt::Key_A, 0x00, 0},
    {Qt::Key_S, 0x01, 0},
    {Qt::Key_D, 0x02, 0},
    {Qt::Key_F, 0x03, 0},
    {Qt::Key_H, 0x04, 0},
    {Qt::Key_G, 0x05, 0},
    {Qt::Key_Z, 0x06, 0},
    {Qt::Key_X, 0x07, 0},
    {Qt::Key_C, 0x08, 0},
    {Qt::Key_V, 0x09, 0},
    {Qt::Key_B, 0x0B, 0},
    {Qt::Key_Q, 0x0C, 0},
    {Qt::Key_W, 0x0D, 0},
    {Qt::Key_E, 0x0E, 0},
    {Qt::Key_R, 0x0F, 0},
    {Qt::Key_Y, 0x10, 0},
    {Qt::Key_T, 0x11, 0},
    {Qt::Key_1, 0x12, 0},
    {Qt::Key_2, 0x13, 0},
    {Qt::Key_3, 0x14, 0},
    {Qt::Key_4, 0x15, 0},
    {Qt::Key_6, 0x16, 0},
    {Qt::Key_5, 0x17, 0},
    {Qt::Key_Equal, 0x18, 0},
    {Qt::Key_9, 0x19, 0},
    {Qt::Key_7, 0x1A, 0},
    {Qt::Key_Minus, 0x1B, 0},
    {Qt::Key_8, 0x1C, 0},
    {Qt::Key_0, 0x1D, 0},
    {Qt::Key_BracketRight, 0x1E, 0},
    {Qt::Key_O, 0x1F, 0},
    {Qt::Key_U, 0x20, 0},
    {Qt::Key_BracketLeft, 0x21, 0},
    {Qt::Key_I, 0x22, 0},
    {Qt::Key_P, 0x23, 0},
    {Qt::Key_L, 0x25, 0},
    {Qt::Key_J, 0x26, 0},
    {Qt::Key_Apostrophe, 0x27, 0},
    {Qt::Key_K, 0x28, 0},
    {Qt::Key_Semicolon, 0x29, 0},
    {Qt::Key_Backslash, 0x2A, 0},
    {Qt::Key_Comma, 0x2B, 0},
    {Qt::Key_Slash, 0x2C, 0},
    {Qt::Key_N, 0x2D, 0},
    {Qt::Key_M, 0x2E, 0},
    {Qt::Key_Period, 0x2F, 0},
    {Qt::Key_Space, 0x31, 0},
    {Qt::Key_QuoteLeft, 0x32, 0},
    {Qt::Key_Return, 0x24, NSCarriageReturnCharacter},
    {Qt::Key_Enter, 0x4C, NSEnterCharacter},
    {Qt::Key_Tab, 0x30, NSTabCharacter},
    {Qt::Key_Backtab, 0x30, NSTabCharacter},
    {Qt::Key_Backspace, 0x33, NSDeleteCharacter},
    {Qt::Key_Escape, 0x35, 0x1B},
    {Qt::Key_Delete, 0x75, NSDeleteFunctionKey},
    {Qt::Key_Home, 0x73, NSHomeFunctionKey},
    {Qt::Key_End, 0x77, NSEndFunctionKey},
    {Qt::Key_PageUp, 0x74, NSPageUpFunctionKey},
    {Qt::Key_PageDown, 0x79, NSPageDownFunctionKey},
    {Qt::Key_Help, 0x72, NSHelpFunctionKey},
    {Qt::Key_Left, 0x7B, NSLeftArrowFunctionKey},
    {Qt::Key_Right, 0x7C, NSRightArrowFunctionKey},
    {Qt::Key_Down, 0x7D, NSDownArrowFunctionKey},
    {Qt::Key_Up, 0x7E, NSUpArrowFunctionKey},
    {Qt::Key_F1, 0x7A, NSF1FunctionKey},
    {Qt::Key_F2, 0x78, NSF1FunctionKey + 1},
    {Qt::Key_F3, 0x63, NSF1FunctionKey + 2},
    {Qt::Key_F4, 0x76, NSF1FunctionKey + 3},
    {Qt::Key_F5, 0x60, NSF1FunctionKey + 4},
    {Qt::Key_F6, 0x61, NSF1FunctionKey + 5},
    {Qt::Key_F7, 0x62, NSF1FunctionKey + 6},
    {Qt::Key_F8, 0x64, NSF1FunctionKey + 7},
    {Qt::Key_F9, 0x65, NSF1FunctionKey + 8},
    {Qt::Key_F10, 0x6D, NSF1FunctionKey + 9},
    {Qt::Key_F11, 0x67, NSF1FunctionKey + 10},
    {Qt::Key_F12, 0x6F, NSF1FunctionKey + 11},
};

// A linear search; nullptr means the table does not know the key.
const KeyEntry* entryOf(int qtKey)
{
    for (const KeyEntry& entry : kKeys)
        if (entry.qtKey == qtKey)
            return &entry;
    return nullptr;
}

}   // namespace

// Searches the table backwards, from character to key. Tab's character stands in two rows, and
// Backtab is passed over so that it gives Key_Tab. A printable character such as 'a' (0x61) is not
// searched for and gives 0.
int qtKeyForCharacter(unsigned short character)
{
    // The function keys' private-use characters (arrows, F1...) and the
    // control characters of Return, Tab, Delete and Escape.
    if (character < 0x20 || character == NSDeleteCharacter || character >= 0xF700)
        for (const KeyEntry& entry : kKeys)
            if (entry.character == character && entry.qtKey != Qt::Key_Backtab)
                return entry.qtKey;
    return 0;
}

unsigned short macKeyCode(int qtKey)
{
    const KeyEntry* entry = entryOf(qtKey);
    // 0 cannot mean unknown, because it is the code of the A key; 0xFFFF is not used in the table.
    return entry ? entry->macCode : 0xFFFF;
}

// Finds the text of a key event in steps: the table's fixed character first, then Qt's own text if
// no modifier changed it, then a character worked out from the key code, and last whatever
// printable text Qt gave.
QString keyCharacters(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text, bool ignoringModifiers)
{
    // Comes before the look at the modifiers, so an arrow key gives its function key character
    // with Ctrl held too.
    if (const KeyEntry* entry = entryOf(qtKey); entry && entry->character)
        return QString(QChar(entry->character));
    // Ctrl, Alt and Super change what a key types (Ctrl-A types 0x01); the
    // platform's characters ignoring modifiers keep only Shift's effect.
    const bool changed = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!ignoringModifiers && !changed)
        return text;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Key_A to Key_Z run without gaps: Key_C is 2 past Key_A and gives 'c', or 'C' with Shift.
        // Caps Lock plays no part here.
        const QChar letter(char16_t('a' + (qtKey - Qt::Key_A)));
        return (modifiers & Qt::ShiftModifier) ? QString(letter.toUpper()) : QString(letter);
    }
    // In this range Qt's key codes equal the ASCII codes, so Key_1 (0x31) gives "1".
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        return QString(QChar(char16_t(qtKey)));
    // Keys beyond ASCII, such as accented letters, keep Qt's text unless it starts with a control
    // character.
    if (!text.isEmpty() && !text.at(0).isNull() && text.at(0).unicode() >= 0x20)
        return text;
    return ignoringModifiers ? text : QString();
}

// Makes a Qt cursor from a standard shape or, when the shape is negative, from the cursor's image.
// Without a cursor, an image or its pixels the result is the arrow.
QCursor toQCursor(const NSCursor* cursor)
{
    if (!cursor)
        return QCursor(Qt::ArrowCursor);
    if (cursor->shape() >= 0)
        return QCursor(static_cast<Qt::CursorShape>(cursor->shape()));
    NSImage* image = cursor->image();
    CGImageRef pixels = image ? image->CGImageForProposedRect(nullptr, nullptr, nullptr) : nullptr;
    if (!pixels)
        return QCursor(Qt::ArrowCursor);
    const NSPoint hot = cursor->hotSpot();
    // QCursor takes whole pixels, so the fraction of the hot spot is cut off: 7.8 becomes 7.
    return QCursor(QPixmap::fromImage(CGImageGetQImage(pixels)), int(hot.x), int(hot.y));
}

}   // namespace AppKitQt
