// The shared colour and font panels hold one of Qt's dialogs, without its
// buttons, as a plain widget filling the panel's content view.
#pragma once

#include "Platform/AppKit/NSPanel.h"
#include "Platform/AppKit/Qt/NSViewQt.h"

#include <QDialog>
#include <QEvent>
#include <QObject>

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

// Puts the dialog into the panel's content view and sizes the panel to it.
inline void embedDialog(NSPanel* panel, QDialog* dialog)
{
    NSView* content = panel->contentView();
    QWidget* host = content->impl()->widget;
    dialog->setParent(host, Qt::Widget);
    new FillParent(dialog, host);
    const QSize size = dialog->sizeHint();
    NSRect frame = panel->frame();
    panel->setFrame(NSMakeRect(frame.origin.x, frame.origin.y, size.width(), size.height()), NO);
    dialog->setGeometry(host->rect());
    dialog->show();
}

}   // namespace AppKitDetail
