/*
 * Registers the recording delegate's methods under their message names and defines the helpers
 * that need the window's state. A test can wait for a window to become active, then read from the
 * delegate which messages arrived.
 */
#include "ControlsTestSupport.h"

#include "Platform/AppKit/NSWindow.h"

#include <QApplication>
#include <QWidget>

namespace ControlsTest {

// A new message needs an entry here as well as a method in the class, since senders go by the
// string.
NS_DEFINE_CLASS(RecordingDelegate, NSResponder, NS_METHOD(RecordingDelegate, "windowWillFadeIn:", windowWillFadeIn),
                NS_METHOD(RecordingDelegate, "windowWillFadeOut:", windowWillFadeOut),
                NS_METHOD(RecordingDelegate, "windowDidFadeIn:", windowDidFadeIn),
                NS_METHOD(RecordingDelegate, "windowDidFadeOut:", windowDidFadeOut),
                NS_METHOD(RecordingDelegate, "slideWindowShouldClose:", slideWindowShouldClose),
                NS_METHOD(RecordingDelegate, "slideWindowWillExpand:", slideWindowWillExpand),
                NS_METHOD(RecordingDelegate, "slideWindowDidExpand:", slideWindowDidExpand),
                NS_METHOD(RecordingDelegate, "slideWindowWillCollapse:", slideWindowWillCollapse),
                NS_METHOD(RecordingDelegate, "slideWindowDidCollapse:", slideWindowDidCollapse),
                NS_METHOD(RecordingDelegate, "popoverControllerWillClose:", popoverControllerWillClose),
                NS_METHOD(RecordingDelegate, "popoverControllerDidClose:", popoverControllerDidClose),
                NS_METHOD(RecordingDelegate, "popoverControllerShouldClose:", popoverControllerShouldClose))

bool settleActivation(NSWindow* window)
{
    QObject* widget = window->backingWidget();
    return runUntil([widget] { return static_cast<QObject*>(QApplication::activeWindow()) == widget; }, 5);
}

void RecordingDelegate::note(const char* what, id window)
{
    log.push_back(what);
    // The cast gives null for nil or for a sender that is no window, and false is then recorded.
    // Only this method fills visibleAtMessage, so its indexes differ from the log's: after
    // willFadeIn and didFadeIn the log has two entries and visibleAtMessage one.
    auto* shown = dynamic_cast<NSWindow*>(window);
    visibleAtMessage.push_back(shown && shown->isVisible());
}

}   // namespace ControlsTest
