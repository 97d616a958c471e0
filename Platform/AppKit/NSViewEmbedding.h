// Not platform calls: for a framework above AppKit that shows a Qt widget of
// its own inside a view (WebKit's pages). The widget goes in as a child of
// the view's backing widget, which takes no pointer events itself.
#pragma once

class NSView;
class QWidget;

namespace NSViewEmbedding {

QWidget* backingWidget(NSView* view);

}   // namespace NSViewEmbedding
