// Drops reaching registered views, driven by the Qt drag events a window's
// widget receives (the offscreen platform runs no real drag: that is the
// X11 test's), and a drag that the offscreen platform ends at once.
#include "Platform/AppKit/NSDragging.h"

#include "AppKitTestSupport.h"

#include "Platform/AppKit/NSPasteboard.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the callbacks it gets into a log that the two views of a test share, as the view's name
// and one word, so a test can check the order across both. Entered and updated give back the one
// operation set at construction.
class DropView : public NSView, public NSDraggingDestination {
public:
    DropView(NSRect frame, std::vector<std::string>* log, std::string name, NSDragOperation answer)
        : NSView(frame),
          m_log(log),
          m_name(std::move(name)),
          m_answer(answer)
    {
    }
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override
    {
        note("entered", sender);
        return m_answer;
    }
    NSDragOperation draggingUpdated(NSDraggingInfo* sender) override
    {
        note("updated", sender);
        return m_answer;
    }
    void draggingExited(NSDraggingInfo* sender) override { note("exited", sender); }
    BOOL prepareForDragOperation(NSDraggingInfo* sender) override
    {
        note("prepare", sender);
        return YES;
    }
    BOOL performDragOperation(NSDraggingInfo* sender) override
    {
        note("perform", sender);
        // The contents are copied into plain members here, inside the callback, because the tests
        // look at them after the drop is over. Without a string on the board the result is empty
        // text, which keeps UTF8String off a null pointer.
        NSPasteboard* board = sender->draggingPasteboard();
        dropped = board->stringForType(NSPasteboardTypeString)
            ? board->stringForType(NSPasteboardTypeString)->UTF8String()
            : "";
        items = board->pasteboardItems()->count();
        // The count is tested first, so an empty board gives false and objectAtIndex is not asked
        // for an item it lacks.
        foreign = items && static_cast<NSPasteboardItem*>(board->pasteboardItems()->objectAtIndex(0))->isForeign();
        source = sender->draggingSource();
        // The answer comes after the recording, so a drop that is refused still leaves its perform
        // entry and its data to check.
        return m_accepts;
    }
    void concludeDragOperation(NSDraggingInfo* sender) override { note("conclude", sender); }
    void draggingEnded(NSDraggingInfo* sender) override { note("ended", sender); }

    void setAccepts(bool accepts) { m_accepts = accepts; }
    std::string dropped;
    NSUInteger items = 0;
    bool foreign = false;
    id source = nullptr;
    NSPoint lastLocation{};

private:
    void note(const char* what, NSDraggingInfo* info)
    {
        // Overwritten by each callback, so a test that wants the place of one move must read it
        // before it sends the next event.
        lastLocation = info->draggingLocation();
        m_log->push_back(m_name + " " + what);
    }
    // Not owned: it points at the fixture's log, which has to outlive the view's last callback.
    std::vector<std::string>* m_log;
    std::string m_name;
    NSDragOperation m_answer;
    bool m_accepts = true;
};

// Sets up a 300 by 100 window with one view at x 0 to 100, another at 200 to 300 and a bare strip
// between them. The tests of drops talk to it through move, drop and leave, which send Qt events
// straight to the window's widget.
class NSDraggingTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 300, 100));
        window->setTitle("drop test window"_ns);
        left = new DropView(NSMakeRect(0, 0, 100, 100), &log, "left", NSDragOperationCopy);
        right = new DropView(NSMakeRect(200, 0, 100, 100), &log, "right", NSDragOperationCopy);
        left->registerForDraggedTypes(NSArray::arrayWithObject(NSFilenamesPboardType));
        right->registerForDraggedTypes(NSArray::arrayWithObjects({NSPasteboardTypeString, NSPasteboardTypeHTML}));
        window->contentView()->addSubview(left);
        window->contentView()->addSubview(right);
        window->orderFront(nullptr);
        // The widget is recognised by the title set above, so that title must belong to no other
        // top-level widget. With no match the pointer stays null, and the tests that need it stop
        // at their first assertion.
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (candidate->windowTitle() == QStringLiteral("drop test window"))
                widget = candidate;
    }
    void TearDown() override
    {
        window->orderOut(nullptr);
        left->release();
        right->release();
        window->release();
    }
    // Qt's coordinates: y down from the top of the widget.
    void move(QMimeData* data, int x, int y, bool enter = false)
    {
        // A drag has to begin with an enter event, so the first move of each drag in these tests
        // passes true. This branch leaves lastAction as it was.
        if (enter) {
            QDragEnterEvent event(QPoint(x, y), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(widget, &event);
            lastAccepted = event.isAccepted();
            return;
        }
        QDragMoveEvent event(QPoint(x, y), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &event);
        lastAccepted = event.isAccepted();
        lastAction = event.dropAction();
    }
    bool drop(QMimeData* data, int x, int y)
    {
        QDropEvent event(QPointF(x, y), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(widget, &event);
    }
    NSWindow* window = nullptr;
    DropView* left = nullptr;
    DropView* right = nullptr;
    QWidget* widget = nullptr;
    std::vector<std::string> log;
    bool lastAccepted = false;
    Qt::DropAction lastAction = Qt::IgnoreAction;
};

}   // namespace

TEST_F(NSDraggingTest, ADropFromAnotherProgramReachesTheViewThatTakesItsTypes)
{
    ASSERT_TRUE(widget);
    QMimeData data;
    data.setText(QStringLiteral("dropped text"));
    move(&data, 50, 50, true);   // over the left view, which takes file names only
    EXPECT_TRUE(log.empty());
    move(&data, 150, 50);   // between the views
    EXPECT_FALSE(lastAccepted);
    // The first point inside the right view gives entered, the next one updated, the bare strip
    // exited and the return entered again; the drop at the same place then adds no further update.
    move(&data, 250, 30);
    EXPECT_TRUE(lastAccepted);
    EXPECT_EQ(lastAction, Qt::CopyAction);
    move(&data, 260, 30);
    EXPECT_EQ(right->lastLocation.x, 260);
    // The content is 100 high, so Qt's y of 30 becomes 100 - 30 = 70.
    EXPECT_EQ(right->lastLocation.y, 70);   // window base coordinates, y up
    move(&data, 150, 50);
    move(&data, 255, 40);
    EXPECT_TRUE(drop(&data, 255, 40));
    EXPECT_EQ(log,
              (std::vector<std::string>{"right entered", "right updated", "right exited", "right entered",
                                        "right prepare", "right perform", "right conclude", "right ended"}));
    EXPECT_EQ(right->dropped, "dropped text");
    EXPECT_TRUE(right->foreign);
    EXPECT_EQ(right->source, nullptr);
}

TEST_F(NSDraggingTest, FilesGoToTheViewRegisteredForFileNames)
{
    ASSERT_TRUE(widget);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/a/one.pendrel")), QUrl::fromLocalFile(QStringLiteral("/b"))});
    move(&data, 250, 50, true);   // the right view takes no files
    EXPECT_TRUE(log.empty());
    move(&data, 40, 50);
    EXPECT_TRUE(lastAccepted);
    EXPECT_TRUE(drop(&data, 40, 50));
    EXPECT_EQ(left->items, 2u);
    EXPECT_EQ(
        log, (std::vector<std::string>{"left entered", "left prepare", "left perform", "left conclude", "left ended"}));
}

TEST_F(NSDraggingTest, ARefusedDropAndADragThatLeavesEndTheDrag)
{
    ASSERT_TRUE(widget);
    QMimeData data;
    data.setText(QStringLiteral("refused"));
    right->setAccepts(false);
    move(&data, 250, 50, true);
    EXPECT_FALSE(drop(&data, 250, 50));
    // A refused drop is no exit: the drag is over.
    EXPECT_EQ(log, (std::vector<std::string>{"right entered", "right prepare", "right perform", "right ended"}));

    // The second drag reuses the view and the log, so the first drag's entries must go. Leaving
    // the widget while over the view gives both exited and ended.
    log.clear();
    move(&data, 250, 50, true);
    leave();
    EXPECT_EQ(log, (std::vector<std::string>{"right entered", "right exited", "right ended"}));
}

namespace {

// Notes the steps of a drag session as seen by its source. The final operation is written as a
// number, so a drag that did nothing reads as "ended 0".
class RecordingSource : public NSView, public NSDraggingSource {
public:
    explicit RecordingSource(NSRect frame) : NSView(frame) {}
    void draggingSessionWillBeginAtPoint(NSDraggingSession* session, NSPoint) override
    {
        log.push_back("will begin");
        pasteboard = session->draggingPasteboard();
    }
    void draggingSessionMovedToPoint(NSDraggingSession*, NSPoint) override { log.push_back("moved"); }
    void draggingSessionEndedAtPoint(NSDraggingSession*, NSPoint, NSDragOperation operation) override
    {
        log.push_back("ended " + std::to_string(operation));
    }
    std::vector<std::string> log;
    NSPasteboard* pasteboard = nullptr;
};

}   // namespace

TEST_F(NSDraggingTest, WithoutADragOnThePlatformTheSessionBeginsAndEndsWithNoOperation)
{
    auto* source = new RecordingSource(NSMakeRect(100, 0, 100, 100));
    window->contentView()->addSubview(source);
    NSPasteboard* board = NSPasteboard::pasteboardWithName(NSDragPboard);
    board->clearContents();
    board->declareTypes(NSArray::arrayWithObject(NSPasteboardTypeString), nullptr);
    board->setString("from the source"_ns, NSPasteboardTypeString);
    NSEvent* down = AppKitTest::mouse(NSEventTypeLeftMouseDown, window, NSMakePoint(150, 50));
    source->dragImage(nullptr, NSMakePoint(0, 0), NSSize{}, down, board, source, YES);
    // Calling front or back on an empty vector is undefined, so this must stop the test first. It
    // also shows that the session ran inside dragImage, as the test turns no event loop of its
    // own.
    ASSERT_FALSE(source->log.empty());
    EXPECT_EQ(source->log.front(), "will begin");
    EXPECT_EQ(source->log.back(), "ended 0");
    EXPECT_EQ(source->pasteboard, board);
    source->removeFromSuperview();
    source->release();
}
