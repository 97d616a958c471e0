// The shared colour and font panels hold one of Qt's dialogs as a plain
// widget filling the panel. It is a child of the window's own widget, not of
// the content view's: view widgets let the mouse through to the window,
// which hands it to the views, so a dialog below one would see no click and
// never take the keyboard.
#pragma once

#include "Platform/AppKit/NSPanel.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSScreen.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QObject>
#include <algorithm>

namespace AppKitDetail {

// Keeps the dialog as large as the content view's widget.
class FillParent final : public QObject {
public:
    FillParent(QWidget* child, QWidget* parent) : QObject(child), m_child(child) { parent->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_child->setGeometry(static_cast<QWidget*>(watched)->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_child;
};

// Puts the dialog over the panel's content and sizes the panel to it, so
// that all of it, its buttons too, is seen.
inline void embedDialog(NSPanel* panel, QDialog* dialog)
{
    QWidget* host = panel->impl()->widget;
    dialog->setParent(host, Qt::Widget);
    new FillParent(dialog, host);
    // Measured once shown and laid out: before that the button row is not counted.
    dialog->show();
    dialog->raise();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    NSRect frame = panel->frame();
    panel->setFrame(NSMakeRect(frame.origin.x, frame.origin.y, size.width(), size.height()), NO);
    dialog->setGeometry(host->rect());
}

// Opens the panel centred the first time and where its user left it after
// that, at least as large as its dialog needs and fully on the screen.
inline void placeWhereLast(NSPanel* panel, const NSString* name)
{
    const NSSize needed = panel->frame().size;
    panel->center();
    panel->setFrameAutosaveName(name);
    NSRect frame = panel->frame();
    frame.size.width = std::max(frame.size.width, needed.width);
    frame.size.height = std::max(frame.size.height, needed.height);
    NSRect screen = NSMakeRect(0, 0, 0, 0);
    for (NSScreen* candidate : arrayOf<NSScreen>(NSScreen::screens()))
        if (NSIntersectsRect(candidate->frame(), frame) || NSIsEmptyRect(screen))
            screen = candidate->visibleFrame();
    if (!NSIsEmptyRect(screen)) {
        frame.origin.x = std::max(NSMinX(screen), std::min(frame.origin.x, NSMaxX(screen) - frame.size.width));
        frame.origin.y = std::max(NSMinY(screen), std::min(frame.origin.y, NSMaxY(screen) - frame.size.height));
    }
    panel->setFrame(frame, NO);
}

}   // namespace AppKitDetail
