// The backing widget of a view: paints by calling the view's drawRect:
// with a Core Graphics context over its painter. It takes no pointer
// events of its own (its window dispatches them), so a widget of Qt's own
// placed inside it (a text editor, a table) still gets them.
#pragma once

#include "Platform/AppKit/NSView.h"

#include <QWidget>

class ViewWidget : public QWidget {
public:
    explicit ViewWidget(NSView* view);
    NSView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NSView* m_view;   // the owner
};

struct NSView::Impl {
    ViewWidget* widget = nullptr;   // owned; deleted with the view, never by a Qt parent
    // The widget is the window's content widget (placed by the window).
    bool isContentWidget = false;
};
