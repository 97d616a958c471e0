/*
 * Drives views the way a user would and captures what they show. Clicks and drags are turned into
 * window events and sent through the window, so its normal dispatch picks the target view. Table
 * helpers supply points for these clicks or type into a cell through the Qt line editor behind it.
 * A counter and a window grabber let tests observe the results.
 */
#include "PopoverTestSupport.h"

#include "MainLoopTestSupport.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/Globals.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <cstdlib>

namespace PopoverTest {

namespace {

NSEvent* mouse(NSEventType type, NSWindow* window, NSPoint base, NSInteger clicks)
{
    return NSEvent::mouseEventWithType(type, base, 0, NSEventCurrentTimestamp(), window->windowNumber(), nullptr, 0,
                                       clicks, 1);
}

}   // namespace

void click(NSView* view, NSPoint point, NSInteger clicks)
{
    NSWindow* window = view->window();
    // Converting to a null view gives window coordinates, which is what a mouse event carries.
    const NSPoint base = view->convertPointToView(point, nullptr);
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, base, clicks));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, base, clicks));
}

void drag(NSView* view, NSPoint from, NSPoint to)
{
    NSWindow* window = view->window();
    window->sendEvent(mouse(NSEventTypeLeftMouseDown, window, view->convertPointToView(from, nullptr), 1));
    // One dragged event straight at the target stands for the whole movement; there are no points
    // in between.
    window->sendEvent(mouse(NSEventTypeLeftMouseDragged, window, view->convertPointToView(to, nullptr), 1));
    window->sendEvent(mouse(NSEventTypeLeftMouseUp, window, view->convertPointToView(to, nullptr), 1));
}

NSPoint centerOf(NSTableView* table, NSInteger column, NSInteger row)
{
    return pointIn(table, column, row, 0.5);
}

NSPoint pointIn(NSTableView* table, NSInteger column, NSInteger row, double fraction)
{
    // A click reaches only a row in sight.
    table->scrollRowToVisible(row);
    const NSRect cell = table->frameOfCellAtColumn(column, row);
    // A cell starting at x = 100 and 80 wide gives 120 for a fraction of 0.25; the height is
    // always the middle.
    return NSMakePoint(CGFloat(cell.origin.x + cell.size.width * fraction), NSMidY(cell));
}

void typeInto(NSTableView* table, NSInteger column, NSInteger row, const char* text)
{
    table->editColumn(column, row, nullptr, YES);
    // The edit field's line editor, as the user types into it.
    auto* top = static_cast<QWidget*>(table->window()->backingWidget());
    for (QLineEdit* line : top->findChildren<QLineEdit*>()) {
        // Hidden line editors are passed over. The test is relative to the top widget, so it works
        // even when that widget itself isn't on screen.
        if (!line->isVisibleTo(top))
            continue;
        // With everything selected, the insert replaces the old text instead of adding to it.
        line->selectAll();
        line->insert(QString::fromUtf8(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, so the event may live on the stack.
        // The loop then stops, as Return may end the edit and invalidate the editors found.
        QApplication::sendEvent(line, &enter);
        break;
    }
    // Whatever the field did, the edit ends here.
    if (table->currentEditor())
        table->endEditing(YES);
}

NS_DEFINE_CLASS(InstancesChangedCounter, NSObject, NS_METHOD(InstancesChangedCounter, "changed:", changed))

InstancesChangedCounter::InstancesChangedCounter()
{
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("changed:"),
                                                       TScriptInstancesChangedNotification, nullptr);
}

InstancesChangedCounter::~InstancesChangedCounter()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void InstancesChangedCounter::changed(id)
{
    ++count;
}

bool keepWindowImage(NSWindow* window, const std::string& name)
{
    if (!window)
        return false;
    window->displayIfNeeded();
    MainLoopTest::runFor(0.05);
    auto* widget = static_cast<QWidget*>(window->backingWidget());
    const QImage image = widget->grab().toImage();
    if (image.isNull() || image.width() == 0)
        return false;
    // Saving is optional and doesn't affect the result, which speaks only for the drawing.
    if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES"))
        image.save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
    return true;
}

}   // namespace PopoverTest
