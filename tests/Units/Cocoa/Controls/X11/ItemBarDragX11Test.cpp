// Real drags of bar items: the pointer pressed on an item, moved through
// XTEST and let go (or the drag cancelled with Escape), with QDrag and the X
// server's drag protocol between source and bar.
#include "Units/Cocoa/Controls/UItemBar.h"
#include "X11SkipReason.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Units/Cocoa/NSPasteboardUtilities.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

using X11Test::skipReason;

// The condition is never true, so the loop runs for the whole time and goes on serving events and
// timers, which a plain sleep would not.
void pause(double seconds)
{
    CFRunLoopRunUntil([] { return false; }, seconds);
}

// Gives "?" for a null item or a represented object that is no string, so a wrong item shows up as
// a failed comparison of names.
std::string nameOf(NSBarItem* item)
{
    auto* name = item ? static_cast<NSString*>(item->representedObject()) : nullptr;
    return name && name->isKindOfClass(NSString::classObject()) ? name->UTF8String() : "?";
}

std::vector<std::string> namesIn(NSItemBar* bar)
{
    std::vector<std::string> names;
    for (id item : *bar->items())
        names.push_back(nameOf(static_cast<NSBarItem*>(item)));
    return names;
}

// An item that notes the end of its drag.
class WatchedItem : public NSBarItem {
public:
    // The name is kept as the represented object, where nameOf finds it again. The flag is
    // borrowed and has to outlive the item.
    WatchedItem(const char* name, bool* ended) : NSBarItem(60), m_ended(ended)
    {
        setRepresentedObject(NSString::stringWithUTF8String(name));
    }
    void draggingSessionEndedAtPoint(NSDraggingSession* session, NSPoint point, NSDragOperation operation) override
    {
        // The bar item's own handling runs first, so the flag that drag() waits for goes up only
        // when that is finished.
        NSBarItem::draggingSessionEndedAtPoint(session, point, operation);
        *m_ended = true;
    }

private:
    bool* m_ended;
};

// Writes to the same log as the data source, so a test sees removals and insertions in one
// sequence.
class Delegate : public NSObject, public NSItemBarDelegate {
public:
    explicit Delegate(Log* log) : m_log(log) {}
    void itemBarDidRemoveItemFromBar(NSItemBar*, NSBarItem* item) override
    {
        m_log->push_back("removed " + nameOf(item));
    }

private:
    Log* m_log;
};

// Takes every dropped file, in the order it is offered.
class DataSource : public NSObject, public NSItemBarDataSource {
public:
    explicit DataSource(Log* log) : m_log(log) {}
    NSInteger itemBarItemCount(NSItemBar*) override { return NSInteger(names.size()); }
    // An index outside the names gives null; otherwise a new autoreleased item is built from the
    // name at that index on each call.
    NSBarItem* itemBarCreatetem(NSItemBar*, NSInteger index) override
    {
        if (index < 0 || size_t(index) >= names.size())
            return nullptr;
        auto* item = NSAutorelease(new NSBarItem(60));
        item->setRepresentedObject(NSString::stringWithUTF8String(names[size_t(index)].c_str()));
        return item;
    }
    BOOL itemBarInsertObjectForPasteboardItem(NSItemBar*, NSPasteboardItem* item, NSInteger index) override
    {
        NSString* path = NSPasteboardItemCommonTypes::filePathType(item);
        // An index equal to the size is accepted and appends. A refused item leaves both the log
        // and the names as they were.
        if (!path || index < 0 || size_t(index) > names.size())
            return NO;
        const std::string name = path->lastPathComponent()->UTF8String();
        m_log->push_back("insert " + name + " at " + std::to_string(index));
        names.insert(names.begin() + index, name);
        return YES;
    }
    std::vector<std::string> names;

private:
    Log* m_log;
};

// A view that drags three files when the mouse moves over it pressed.
class FileSource : public NSView, public NSDraggingSource {
public:
    FileSource(NSRect frame, bool* ended) : NSView(frame), m_ended(ended) {}
    // Lets the press that activates the window count as the start of a drag as well, so the window
    // need not be key beforehand.
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    void mouseDown(NSEvent*) override {}
    void mouseDragged(NSEvent* event) override
    {
        // Moves keep arriving while the button is down; only the first may start a drag.
        if (m_dragged)
            return;
        m_dragged = true;
        NSPasteboard* board = NSPasteboard::pasteboardWithName(NSDragPboard);
        board->clearContents();
        NSMutableArray* files = NSMutableArray::array();
        for (const char* path : {"/tmp/one.pendrel", "/tmp/two.pendrel", "/tmp/three.pendrel"})
            files->addObject(NSPasteboardItemCommonTypes::itemWithFileURL(
                NSURL::fileURLWithPath(NSString::stringWithUTF8String(path))));
        board->writeObjects(files);
        auto* image = new NSImage(NSMakeSize(20, 20));
        dragImage(image, NSMakePoint(0, 0), NSSize{}, event, board, this, YES);
        image->release();
    }
    void draggingSessionEndedAtPoint(NSDraggingSession*, NSPoint, NSDragOperation) override { *m_ended = true; }
    bool dragged() const { return m_dragged; }

private:
    bool* m_ended;
    bool m_dragged = false;
};

class ItemBarDragX11Test : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        // Opened only when the test is not skipped. TearDown also runs after a skip and takes a
        // null connection to mean that nothing was built.
        m_connection = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        window = new NSWindow(NSMakeRect(120, 260, 420, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
        window->setReleasedWhenClosed(NO);
        bar = new NSItemBar(NSMakeRect(10, 60, 400, 30));
        // Without animation the items take their final frames at once, and the tests can compare
        // exact origins.
        bar->setAnimationDuration(0);
        delegate = new Delegate(&log);
        source = new DataSource(&log);
        bar->setDelegate(delegate);
        bar->setDataSource(source);
        for (const char* name : {"a", "b", "c"}) {
            auto* item = new WatchedItem(name, &ended);
            bar->addItem(item);
            item->release();
        }
        bar->arrangeItems();   // a at 0, b at 62, c at 124 in the bar
        window->contentView()->addSubview(bar);
        window->makeKeyAndOrderFront(nullptr);
        pause(0.8);   // mapped, placed and activated by the window manager
    }
    void TearDown() override
    {
        if (!m_connection)
            return;
        window->orderOut(nullptr);
        bar->removeFromSuperview();
        bar->release();
        delegate->release();
        source->release();
        window->release();
        xcb_disconnect(m_connection);
    }
    // X root coordinates of a point of a window (base coordinates).
    QPoint onRoot(NSWindow* in, NSPoint point) const
    {
        // Cocoa counts y up from the bottom of the primary screen and X counts it down from the
        // top. On a screen 1080 high at the origin, a Cocoa y of 300 becomes 780.
        const NSPoint screen = in->convertPointToScreen(point);
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        return QPoint(primary.x() + int(screen.x), primary.y() + primary.height() - int(screen.y));
    }
    // 15 is half the bar's height of 30, so only x decides which item is hit. Converting to a null
    // view gives the window coordinates onRoot expects.
    QPoint inBar(CGFloat x) const { return onRoot(window, bar->convertPointToView(NSMakePoint(x, 15), nullptr)); }
    void motion(QPoint point)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(point.x()),
                            int16_t(point.y()), 0);
        // xcb queues requests on the client side; without the flush the server might not see the
        // move until much later.
        xcb_flush(m_connection);
    }
    void button(bool press)
    {
        xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_flush(m_connection);
    }
    void escape()
    {
        // Keycode 9 is Escape in the X servers' default keymaps.
        for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)})
            xcb_test_fake_input(m_connection, type, 9, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    // Presses at `from`, moves to `to` in steps, rests there, then lets go
    // (or presses Escape and lets go after). Input runs from a timer, so it
    // goes on inside the drag's own loop; answers whether the drag ended.
    bool drag(QPoint from, QPoint to, bool cancel, bool* done, const std::function<bool()>& begun)
    {
        // One step runs for each 40 ms tick. Two steps move and press, 20 travel and 8 rest, which
        // makes `rested` 30; four idle ticks, the optional Escape and the release follow.
        std::vector<std::function<void()>> steps;
        steps.push_back([=, this] { motion(from); });
        steps.push_back([=, this] { button(true); });
        for (int i = 1; i <= 20; ++i)
            steps.push_back([=, this] { motion(from + (to - from) * i / 20); });
        // Swings between the target and one pixel to its right, so the pointer keeps producing
        // real moves while it rests.
        for (int i = 0; i < 8; ++i)
            steps.push_back([=, this] { motion(to + QPoint(i % 2, 0)); });
        const size_t rested = steps.size();
        for (int i = 0; i < 4; ++i)
            steps.push_back([] {});
        if (cancel)
            steps.push_back([this] { escape(); });
        steps.push_back([this] { button(false); });
        QTimer driver;
        size_t next = 0;
        // The lambda holds this function's locals by reference. The driver is a local too, so the
        // connection cannot outlive them.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // A loaded machine may start the drag late: the drag ends only
            // once it runs, with the pointer where it should end.
            if (next == rested && !begun()) {
                motion(to);
                return;
            }
            if (next < steps.size())
                steps[next++]();
        });
        driver.start(40);
        // Both conditions are needed: a cancelled drag ends on Escape, before the button has been
        // let go, and returning then would leave the release unsent. After 15 seconds the wait
        // gives up and the answer is false.
        const bool finished = CFRunLoopRunUntil([&] { return *done && next >= steps.size(); }, 15);
        driver.stop();
        // After a timeout the button may still be down in the X server, which would spoil the next
        // drag, so it is let go here.
        if (next < steps.size())
            button(false);
        pause(0.3);
        return finished;
    }

    // Some item of the bar is being dragged.
    std::function<bool()> itemDragged()
    {
        // Looks through the bar each time it is called, not when it is made, so it follows items
        // that are added, moved or removed.
        return [this] {
            for (id item : *bar->items())
                if (static_cast<NSBarItem*>(item)->isDragging())
                    return true;
            return false;
        };
    }

    Log log;
    // Shared by the three items of the bar, so a test that drags twice has to clear it in between.
    bool ended = false;
    NSWindow* window = nullptr;
    NSItemBar* bar = nullptr;
    Delegate* delegate = nullptr;
    DataSource* source = nullptr;

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

}   // namespace

TEST_F(ItemBarDragX11Test, ADragWithinTheBarReordersIt)
{
    // From the middle of a to the first half of b: a lands between b and c.
    ASSERT_TRUE(drag(inBar(30), inBar(45), false, &ended, itemDragged())) << testing::PrintToString(namesIn(bar));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(log.empty()) << testing::PrintToString(log);
    for (NSUInteger i = 0; i < 3; ++i) {
        auto* item = static_cast<NSBarItem*>(bar->items()->objectAtIndex(i));
        EXPECT_EQ(item->superview(), bar);
        // Items are 60 wide with a gap of 2, so the origins are 0, 62 and 124 whatever the order
        // of the names.
        EXPECT_EQ(item->frame().origin.x, CGFloat(62 * i));
    }
    EXPECT_FALSE(bar->isTrackingDrag());
}

TEST_F(ItemBarDragX11Test, ADragOffTheBarRemovesTheItemWhereAllowed)
{
    const QPoint away = onRoot(window, NSMakePoint(200, -150));   // below the window, over the desktop
    // x = 90 falls in b, which covers 62 to 122. Once b is gone, c closes up from 124 to 62.
    ASSERT_TRUE(drag(inBar(90), away, false, &ended, itemDragged()));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(log, (Log{"removed b"}));
    EXPECT_EQ(bar->itemAtIndex(1)->frame().origin.x, 62);

    // Left set by the first drag, the flag would let the next drag() count as ended before its own
    // session was over.
    ended = false;
    bar->setAllowDraggingOffItems(NO);
    ASSERT_TRUE(drag(inBar(30), away, false, &ended, itemDragged()));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(bar->itemAtIndex(0)->superview(), bar);
}

TEST_F(ItemBarDragX11Test, ACancelledDragKeepsTheItem)
{
    const QPoint away = onRoot(window, NSMakePoint(200, -150));
    // Same path as the drag that removes b, but Escape comes before the release, so the item stays
    // although the pointer is off the bar.
    ASSERT_TRUE(drag(inBar(90), away, true, &ended, itemDragged()));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(log.empty()) << testing::PrintToString(log);
    EXPECT_EQ(bar->itemAtIndex(1)->superview(), bar);
    EXPECT_EQ(bar->itemAtIndex(1)->frame().origin.x, 62);
}

TEST_F(ItemBarDragX11Test, FilesDroppedOnTheBarReachTheDataSourceInOrder)
{
    // The source has to start with the bar's own names: with an empty list, index 1 would lie past
    // the end and the insert would be refused.
    source->names = {"a", "b", "c"};
    auto* other = new NSWindow(NSMakeRect(120, 420, 200, 100), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    other->setReleasedWhenClosed(NO);
    // The drag starts from a view, not from a bar item, so its end is reported through a flag of
    // its own and not through `ended`.
    bool done = false;
    auto* files = new FileSource(NSMakeRect(10, 10, 100, 60), &done);
    other->contentView()->addSubview(files);
    other->makeKeyAndOrderFront(nullptr);
    pause(0.8);
    ASSERT_TRUE(drag(onRoot(other, NSMakePoint(60, 40)), inBar(45), false, &done, [&] { return files->dragged(); }));
    // x = 45 is in the second half of a, so the files go in before b. The index rises by one for
    // each file, which keeps them in the order they were written to the pasteboard.
    EXPECT_EQ(log, (Log{"insert one.pendrel at 1", "insert two.pendrel at 2", "insert three.pendrel at 3"}));
    EXPECT_EQ(namesIn(bar), (std::vector<std::string>{"a", "one.pendrel", "two.pendrel", "three.pendrel", "b", "c"}));
    other->orderOut(nullptr);
    files->release();
    other->release();
}
