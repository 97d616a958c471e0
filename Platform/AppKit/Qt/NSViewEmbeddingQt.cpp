#include "Platform/AppKit/NSViewEmbedding.h"

#include "Platform/AppKit/Qt/NSViewQt.h"

namespace NSViewEmbedding {

QWidget* backingWidget(NSView* view)
{
    return view ? view->impl()->widget : nullptr;
}

}   // namespace NSViewEmbedding
