// Not platform calls: Qt widgets of their own inside views. A framework
// above AppKit that shows one (WebKit's pages) puts it in as a child of the
// view's backing widget, which takes no pointer events itself; AppKit's
// text views and fields do so too (their editors).
#pragma once

struct CGContext;
class NSView;
class QWidget;

namespace NSViewEmbedding {

QWidget* backingWidget(NSView* view);

// Paints the widgets placed in the view's backing widget (not its
// subviews' own) into the context, whose user space is the view's, as they
// paint on screen: a view drawn into a context (copyImageOfRect, a
// favourite's preview) shows the text its editor paints.
void drawEmbeddedWidgets(NSView* view, CGContext* context);

}   // namespace NSViewEmbedding
