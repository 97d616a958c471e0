// A real drag within one window: the pointer pressed on a source view,
// moved through XTEST across the window and released over a destination
// view, with QDrag and the X server's drag protocol between them.
#include "WindowTestSupport.h"
#include "X11TestSupport.h"

#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a single drag from SourceView to DestinationView and checks the order of the callbacks
// and the data that arrives. Both views append to one log owned by the test, so the positions of
// its entries show how source and destination calls interleave. mouseDragged fills the drag
// pasteboard and calls dragImage, while a QTimer in the test feeds the pointer input one step per
// tick. The test waits for the source's "ended at" entry and only then reads the log, the payload
// and the end point.
NSString* const kPrivateType = "DragAndDropX11Test.item"_ns;

class SourceView : public NSView, public NSDraggingSource {
public:
    SourceView(NSRect frame, std::vector<std::string>* log) : NSView(frame), m_log(log) {}
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    void mouseDown(NSEvent*) override { m_log->push_back("source mouse down"); }
    void mouseDragged(NSEvent* event) override
    {
        // One drag per view: later drag events stop here, so the pasteboard is not cleared again
        // and no second session starts.
        if (m_dragged)
            return;
        // Set before dragImage, so a drag event delivered while that call still runs finds it set.
        m_dragged = true;
        NSPasteboard* board = NSPasteboard::pasteboardWithName(NSDragPboard);
        board->clearContents();
        // The two types carry different texts, so "item 7" at the destination shows that the
        // private type's data arrived, not the plain string.
        board->declareTypes(NSArray::arrayWithObjects({kPrivateType, NSPasteboardTypeString}), nullptr);
        board->setString("the dragged item"_ns, NSPasteboardTypeString);
        board->setString("item 7"_ns, kPrivateType);
        auto* image = new NSImage(NSMakeSize(20, 20));
        dragImage(image, NSMakePoint(0, 0), NSSize{}, event, board, this, YES);
        image->release();
    }
    void draggingSessionWillBeginAtPoint(NSDraggingSession*, NSPoint) override { m_log->push_back("will begin"); }
    void draggingSessionMovedToPoint(NSDraggingSession*, NSPoint point) override
    {
        // A run of moves becomes one entry, though "moved" may return after another callback's
        // entry. back() needs a log that is not empty.
        if (m_log->back() != "moved")
            m_log->push_back("moved");
        lastMoved = point;
    }
    void draggingSessionEndedAtPoint(NSDraggingSession*, NSPoint point, NSDragOperation operation) override
    {
        // The operation is logged as its number: NSDragOperationMove is 16, giving "ended at point
        // 16".
        m_log->push_back("ended at point " + std::to_string(operation));
        endPoint = point;
    }
    NSPoint lastMoved{};
    NSPoint endPoint{};

private:
    // Borrowed from the test, whose vector has to outlive the view.
    std::vector<std::string>* m_log;
    bool m_dragged = false;
};

class DestinationView : public NSView, public NSDraggingDestination {
public:
    DestinationView(NSRect frame, std::vector<std::string>* log) : NSView(frame), m_log(log) {}
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override
    {
        m_log->push_back("entered");
        source = sender->draggingSource();
        return NSDragOperationMove;
    }
    NSDragOperation draggingUpdated(NSDraggingInfo*) override
    {
        if (m_log->back() != "updated")
            m_log->push_back("updated");
        return NSDragOperationMove;
    }
    void draggingExited(NSDraggingInfo*) override { m_log->push_back("exited"); }
    BOOL prepareForDragOperation(NSDraggingInfo*) override
    {
        m_log->push_back("prepare");
        return YES;
    }
    BOOL performDragOperation(NSDraggingInfo* sender) override
    {
        m_log->push_back("perform");
        NSString* text = sender->draggingPasteboard()->stringForType(kPrivateType);
        // Without the private type the payload is "", which fails the test's comparison rather
        // than reading through null.
        payload = text ? text->UTF8String() : "";
        return YES;
    }
    void concludeDragOperation(NSDraggingInfo*) override { m_log->push_back("conclude"); }
    void draggingEnded(NSDraggingInfo*) override { m_log->push_back("destination ended"); }
    id source = nullptr;
    std::string payload;

private:
    std::vector<std::string>* m_log;
};

class X11DragTest : public X11Test::DisplayTest {
protected:
    // X root coordinates of a point in the window's base coordinates.
    QPoint onRoot(NSWindow* window, NSPoint point) const
    {
        // AppKit's y runs up from the primary screen's bottom, X's down from its top. On a primary
        // screen at 0,0 and 768 high, a screen y of 240 becomes 768 - 240 = 528.
        const NSPoint screen = window->convertPointToScreen(point);
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        return QPoint(primary.x() + int(screen.x), primary.y() + primary.height() - int(screen.y));
    }
    void motion(QPoint point)
    {
        xcb_test_fake_input(display->connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display->root(),
                            int16_t(point.x()), int16_t(point.y()), 0);
        // xcb buffers requests; without the flush the server might not see the motion until much
        // later.
        xcb_flush(display->connection());
    }
    void button(bool press)
    {
        // A button event carries no position: it happens where the last motion left the pointer,
        // so motion() has to come first.
        xcb_test_fake_input(display->connection(), press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(display->connection());
    }
};

}   // namespace

TEST_F(X11DragTest, ADragWithinOneWindowReachesTheDestinationWithTheSessionCallbacksInOrder)
{
    // The first entry keeps log.back() valid in the callbacks that look at the previous entry.
    std::vector<std::string> log{"start"};
    NSWindow* window = WindowTest::makeWindow(NSMakeRect(120, 160, 420, 160));
    auto* source = new SourceView(NSMakeRect(10, 30, 100, 100), &log);
    auto* destination = new DestinationView(NSMakeRect(300, 30, 100, 100), &log);
    destination->registerForDraggedTypes(NSArray::arrayWithObject(kPrivateType));
    window->contentView()->addSubview(source);
    window->contentView()->addSubview(destination);
    window->makeKeyAndOrderFront(nullptr);
    X11Test::pause(0.8);   // mapped, placed and activated by the window manager

    // The centres of the two views: 10 + 50 and 300 + 50 across, 30 + 50 up.
    const QPoint from = onRoot(window, NSMakePoint(60, 80));
    const QPoint to = onRoot(window, NSMakePoint(350, 80));
    // The input runs from timers, so it goes on inside the drag's own loop.
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { motion(from); });
    steps.push_back([&] { button(true); });
    // The views' centres are 290 apart, so i = 15 is 145 pixels along and i = 30 lands on the
    // destination.
    for (int i = 1; i <= 30; ++i)
        steps.push_back([&, i] { motion(from + (to - from) * i / 30); });
    // Offsets of 0, 1, 0, 1, 0 pixels keep the pointer moving over the destination before the
    // release.
    for (int i = 0; i < 5; ++i)
        steps.push_back([&, i] { motion(to + QPoint(i % 2, 0)); });
    steps.push_back([&] { button(false); });
    QTimer driver;
    size_t next = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A loaded machine may start the drag late: the button is let go
        // only once the drag runs, over the destination.
        const bool begun = std::find(log.begin(), log.end(), "will begin") != log.end();
        // There are 1 + 1 + 30 + 5 + 1 = 38 steps, so this holds back index 37, the release, and
        // repeats the motion on each tick until "will begin" is logged.
        if (next + 1 == steps.size() && !begun) {
            motion(to);
            return;
        }
        if (next < steps.size())
            steps[next++]();
    });
    driver.start(40);
    const bool ended = X11Test::settle(
        [&] {
            // Matches the prefix only, so a drag that ends with another operation also ends the
            // wait and fails on its number below.
            return std::any_of(log.begin(), log.end(),
                               [](const std::string& s) { return s.rfind("ended at", 0) == 0; });
        },
        15);
    driver.stop();
    // The release step never ran, so the button is let go here and not left pressed on the server.
    if (next < steps.size())
        button(false);

    EXPECT_TRUE(ended) << "the drag never ended";
    // Index of the first such entry, or log.size() when there is none. A missing entry therefore
    // fails wherever it is the left side of a "less than" below.
    auto at = [&](const std::string& what) { return std::find(log.begin(), log.end(), what) - log.begin(); };
    const auto willBegin = at("will begin");
    const auto moved = at("moved");
    const auto entered = at("entered");
    const auto perform = at("perform");
    const auto endedAt = at("ended at point 16");
    ASSERT_LT(endedAt, long(log.size())) << testing::PrintToString(log);
    EXPECT_LT(at("source mouse down"), willBegin);
    EXPECT_LT(willBegin, moved);
    EXPECT_LT(moved, entered);
    EXPECT_LT(entered, at("updated"));
    EXPECT_LT(at("updated"), at("prepare"));
    EXPECT_LT(at("prepare"), perform);
    EXPECT_LT(perform, at("conclude"));
    EXPECT_LT(at("conclude"), endedAt);
    // Only its presence is checked here; the next check, that the source's end is the last entry,
    // puts it before that.
    EXPECT_LT(at("destination ended"), long(log.size()));
    EXPECT_EQ(log.back(), "ended at point 16") << testing::PrintToString(log);
    EXPECT_EQ(destination->source, source);
    EXPECT_EQ(destination->payload, "item 7");
    // The end point is where the pointer let go, on the destination.
    const NSPoint end = window->convertPointFromScreen(source->endPoint);
    // Three units of tolerance cover the one-pixel wobble and the rounding to whole pixels.
    EXPECT_NEAR(end.x, 350, 3);
    EXPECT_NEAR(end.y, 80, 3);

    window->orderOut(nullptr);
    source->release();
    destination->release();
    window->release();
}
