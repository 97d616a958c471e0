/*
 * Drives NSTableView through the calls and events an application would give it and checks what the
 * table then reports, draws or hands back. A fixture puts a table into a window, a small in-memory
 * object serves as its data source and usually its delegate too, and simulated clicks, keys and
 * drags go in at one end while strings logged by that object come out at the other. TableFixture
 * covers a uniform 50-row table inside a scroll view; MixedTable covers four rows that use
 * different cells in one column. Data source and delegate are unretained by the table, so they
 * must be detached before they are released.
 */
#include "Platform/AppKit/NSTableView.h"

#include "ControlTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSPopUpButtonCell.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSliderCell.h"
#include "Platform/AppKit/NSTableHeaderView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSNumberFormatter.h"
#include "ScopedEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Rows of a name, a check box and a note; views for the "note" column of
// the rows the test asks for.
class Rows : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
    NS_DECLARE_CLASS(Rows, NSObject)
public:
    explicit Rows(int count)
    {
        // Both vectors grow together because the row number indexes either one. The names run from
        // "row 0", and later tests find edit fields by that exact text.
        for (int i = 0; i < count; ++i) {
            names.push_back("row " + std::to_string(i));
            checked.push_back(false);
        }
    }
    NSInteger numberOfRowsInTableView(NSTableView*) override { return NSInteger(names.size()); }
    id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        // The check column answers with a boolean number. Name and note share the string in names,
        // so the note cell of row 1 also reads "row 1".
        ++valueRequests;
        if (column->identifier()->isEqualToString("check"_ns))
            return NSNumber::numberWithBool(checked[size_t(row)]);
        return NSString::stringWithUTF8String(names[size_t(row)].c_str());
    }
    void tableViewSetObjectValueForTableColumnRow(NSTableView*, id value, NSTableColumn* column, NSInteger row) override
    {
        // Logs an entry as column@row=value before changing anything, for example "name@2=renamed"
        // or "check@7=1", so a test can compare both the number and the content of the stores.
        stored.push_back(std::string(column->identifier()->UTF8String()) + "@" + std::to_string(row) + "=" +
                         value->description()->UTF8String());
        // The column decides first, since the check column also receives a number. A number in
        // another column is marked " (number)" and leaves names alone, because the last branch
        // casts to a string without asking.
        if (column->identifier()->isEqualToString("check"_ns))
            checked[size_t(row)] = static_cast<NSNumber*>(value)->boolValue();
        else if (value->isKindOfClass(NSNumber::classObject()))
            stored.back() += " (number)";
        else
            names[size_t(row)] = static_cast<NSString*>(value)->UTF8String();
    }
    NSView* tableViewViewForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        // The test for a zero viewRows has to come before the remainder below, which would
        // otherwise divide by zero. Null means the row gets no view in that column and its cell
        // draws instead.
        if (!column->identifier()->isEqualToString("note"_ns) || !viewRows)
            return nullptr;
        if (row % viewRows != 0)
            return nullptr;
        NSTextField* label = NSTextField::labelWithString(NSString::stringWithFormat("view %ld", long(row)));
        ++viewsMade;
        return label;
    }
    BOOL tableViewShouldSelectRow(NSTableView*, NSInteger row) override { return row != unselectable; }
    // Not an override: it is reached by the selector name that NS_DEFINE_CLASS ties to it further
    // down.
    void selectionDidChange(NSNotification*) { ++selectionChanges; }

    std::vector<std::string> names;
    std::vector<bool> checked;
    std::vector<std::string> stored;
    int valueRequests = 0;
    int viewsMade = 0;
    int viewRows = 0;   // every n-th row gets a view in the note column (0: none)
    int selectionChanges = 0;
    // No row has the number -1, so every row can be selected until a test sets this.
    NSInteger unselectable = -1;
};

// A name column whose even rows are drawn by a cell of their own.
class AlternatingColumn : public NSTableColumn {
public:
    using NSTableColumn::NSTableColumn;
    // Even rows share one cell, made on first request; odd rows use the column's ordinary data
    // cell. Two even rows therefore return the same pointer, and preparing one overwrites what the
    // other showed.
    NSCell* dataCellForRow(NSInteger row) override
    {
        if (row % 2)
            return NSTableColumn::dataCellForRow(row);
        if (!m_evenCell) {
            m_evenCell = new NSTextFieldCell;
            // The editing tests double-click even rows, so this cell must accept edits itself.
            m_evenCell->setEditable(YES);
        }
        return m_evenCell;
    }
    ~AlternatingColumn() override { NSRelease(m_evenCell); }
    // Owned by the column from its creation in dataCellForRow until the destructor; callers only
    // borrow it.
    NSTextFieldCell* m_evenCell = nullptr;
};

// Takes Delete and Return as the keyboard-deletable tables of the kit do,
// and passes the rest on.
class KeyedTable : public NSTableView {
public:
    using NSTableView::NSTableView;
    void keyDown(NSEvent* event) override
    {
        const UniChar key = event->charactersIgnoringModifiers()->characterAtIndex(0);
        // These two keys stop here with the selected row logged, for example "delete 4". Others,
        // arrows and Escape among them, must reach NSTableView, which moves the selection or drops
        // an edit.
        if (key == NSDeleteCharacter || key == NSCarriageReturnCharacter) {
            keys.push_back(key == NSDeleteCharacter ? "delete " + std::to_string(selectedRow())
                                                    : "return " + std::to_string(selectedRow()));
            return;
        }
        NSTableView::keyDown(event);
    }
    std::vector<std::string> keys;
};

// Stands at the end of a responder chain and keeps the first character of a key event that nobody
// before it took. It does not call the base class, so the event ends here.
class Catcher : public NSResponder {
public:
    void keyDown(NSEvent* event) override
    {
        caught.push_back(event->charactersIgnoringModifiers()->characterAtIndex(0));
    }
    std::vector<UniChar> caught;
};

// Builds a 50-row table with the columns name, check and note inside a 320 by 200 scroll view. The
// fixture holds one reference to the window, rows, scroll view, table and name column, and
// TearDown gives those back.
class TableFixture : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 320, 200));
        rows = new Rows(50);
        scroll = new NSScrollView(NSMakeRect(0, 0, 320, 200));
        scroll->setHasVerticalScroller(YES);
        table = new KeyedTable(NSMakeRect(0, 0, 300, 200));
        name = new AlternatingColumn("name"_ns);
        name->setWidth(120);
        auto* check = new NSTableColumn("check"_ns);
        check->setWidth(40);
        auto* checkCell = new NSButtonCell(""_ns);
        checkCell->setButtonType(NSSwitchButton);
        check->setDataCell(checkCell);
        // The column holds its own reference to the cell, so the one from new is given up here.
        checkCell->release();
        auto* note = new NSTableColumn("note"_ns);
        note->setWidth(100);
        table->addTableColumn(name);
        table->addTableColumn(check);
        table->addTableColumn(note);
        // The table keeps the two columns alive from here on. The name column is not released yet
        // because tests reach it through the fixture.
        check->release();
        note->release();
        table->setDataSource(rows);
        table->setDelegate(rows);
        scroll->setDocumentView(table);
        window->contentView()->addSubview(scroll);
        // Comes last, once columns, data source and delegate are in place, so that the table reads
        // its 50 rows with the full setup.
        table->reloadData();
    }
    void TearDown() override
    {
        // The table does not retain its data source and delegate.
        table->setDataSource(nullptr);
        // Must precede the release of rows at the end, since other references to the table could
        // outlast the one dropped here.
        table->setDelegate(nullptr);
        window->orderOut(nullptr);
        scroll->release();
        table->release();
        name->release();
        window->release();
        rows->release();
    }
    // A point inside the cell, in the table.
    NSPoint in(NSInteger column, NSInteger row) const
    {
        // Takes the centre so that a click misses the gaps between cells. For column 1, row 2 the
        // frame is (124, 39) with size 40 by 17, which gives (144, 47.5).
        const NSRect cell = table->frameOfCellAtColumn(column, row);
        return NSMakePoint(NSMidX(cell), NSMidY(cell));
    }
    NSWindow* window = nullptr;
    Rows* rows = nullptr;
    NSScrollView* scroll = nullptr;
    KeyedTable* table = nullptr;
    AlternatingColumn* name = nullptr;
};

}   // namespace

// Ties the selector "tableViewSelectionDidChange:" to selectionDidChange. Without the entry the
// notification would not find the method and selectionChanges would stay 0.
NS_DEFINE_CLASS(Rows, NSObject, NS_METHOD(Rows, "tableViewSelectionDidChange:", selectionDidChange))

TEST_F(TableFixture, GeometryFollowsRowsColumnsAndSpacing)
{
    EXPECT_EQ(table->numberOfRows(), 50);
    EXPECT_EQ(table->numberOfColumns(), 3);
    // 17-point rows with 2 points between them, 3 between columns.
    EXPECT_TRUE(CGRectEqualToRect(table->rectOfRow(2), NSMakeRect(0, 38, table->bounds().size.width, 19)));
    // x is 120 + 3 for the first column plus 1 point of the gap; y is 2 * 19 plus 1 point of the
    // row gap. The cell keeps its own size of 40 by 17, while rectOfRow includes the spacing.
    EXPECT_TRUE(CGRectEqualToRect(table->frameOfCellAtColumn(1, 2), NSMakeRect(124, 39, 40, 17)));
    // A row owns its upper edge: 38 is exactly 2 * 19. One point past the last row's end at 950
    // gives -1 in the next check.
    EXPECT_EQ(table->rowAtPoint(NSMakePoint(5, 38)), 2);
    EXPECT_EQ(table->rowAtPoint(NSMakePoint(5, 50 * 19 + 1)), -1);
    EXPECT_EQ(table->columnAtPoint(NSMakePoint(125, 5)), 1);
    EXPECT_EQ(table->columnWithIdentifier("note"_ns), 2);
    EXPECT_EQ(table->tableColumnWithIdentifier("nothing"_ns), nullptr);
    EXPECT_EQ(table->frame().size.height, 50 * 19);
    EXPECT_NEAR(NSMaxX(table->rectOfColumn(2)), scroll->contentSize().width, 0.5) << "the last column fills the width";
    // Row 10 starts at 190, inside the 200 visible points, and row 11 at 209, outside them. The
    // partly shown row counts, which makes 11.
    const NSRange visible = table->rowsInRect(table->visibleRect());
    EXPECT_EQ(visible.location, 0u);
    EXPECT_EQ(visible.length, 11u);

    // Row 30 spans 570 to 589. Scrolling down just far enough puts its lower edge at the bottom of
    // the view, so the visible part starts near 389.
    table->scrollRowToVisible(30);
    const NSRect shown = scroll->documentVisibleRect();
    EXPECT_LE(shown.origin.y, table->rectOfRow(30).origin.y);
    EXPECT_GE(NSMaxY(shown), NSMaxY(table->rectOfRow(30)));
    EXPECT_NEAR(NSMaxY(shown), NSMaxY(table->rectOfRow(30)), 0.5) << "scrolled just enough";
    EXPECT_GT(scroll->verticalScroller()->doubleValue(), 0);
    table->scrollRowToVisible(0);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 0);
}

// A header view stands above the rows, its sections over the columns with
// their titles; it follows the rows sideways, and goes with the table's.
TEST_F(TableFixture, AHeaderViewNamesTheColumnsAboveTheRows)
{
    name->setTitle("Name"_ns);
    const NSRect clipBefore = scroll->contentView()->frame();
    // The test's own reference keeps the header alive after the table lets go of it, since its
    // tableView is still read at the end.
    auto kept = CFRef<NSTableHeaderView*>::adopt(new NSTableHeaderView);
    NSTableHeaderView* header = kept.get();
    table->setHeaderView(header);
    ASSERT_EQ(table->headerView(), header);
    EXPECT_EQ(header->tableView(), table);
    EXPECT_EQ(header->superview(), scroll) << "the scroll view shows it";
    const CGFloat height = header->frame().size.height;
    EXPECT_GT(height, 10);
    EXPECT_NEAR(scroll->contentView()->frame().size.height, clipBefore.size.height - height, 0.5)
        << "the rows make room for it";
    // The scroll view's y axis points up, so standing above the rows means starting at the clip
    // view's largest y.
    EXPECT_NEAR(header->frame().origin.y, NSMaxY(scroll->contentView()->frame()), 0.5) << "above the rows";
    EXPECT_NEAR(header->frame().size.width, scroll->bounds().size.width, 0.5) << "over the scroller too";
    EXPECT_NEAR(scroll->verticalScroller()->frame().size.height, scroll->contentView()->frame().size.height, 0.5)
        << "the scroller stays below it";
    for (NSInteger column = 0; column < 3; ++column) {
        const NSRect section = header->headerRectOfColumn(column), inTable = table->rectOfColumn(column);
        EXPECT_EQ(section.origin.x, inTable.origin.x) << column;
        EXPECT_EQ(section.size.width, inTable.size.width) << column;
        EXPECT_EQ(header->columnAtPoint(NSMakePoint(NSMidX(section), height / 2)), column);
    }

    // The title shows: the first section is not one colour.
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(header->copyImageOfRect(header->bounds())));
    auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    ASSERT_TRUE(pixels);
    // Dividing by 32 leaves eight steps per channel, so 200 and 220 both become 6 and most slight
    // shade differences do not count as separate colours. The loops skip the outermost two pixels,
    // and y + 2 is compared with the height so that no unsigned subtraction can wrap.
    std::set<std::tuple<int, int, int>> colours;
    for (size_t x = 2; x < 60; ++x)
        for (size_t y = 2; y + 2 < size_t(height); ++y) {
            const PixelTest::RGBA p = PixelTest::pixel(pixels, x, y);
            colours.insert({p.r / 32, p.g / 32, p.b / 32});
        }
    EXPECT_GE(colours.size(), 2u) << "the title is drawn on the section";

    // Scrolled sideways, the sections move with the columns.
    name->setWidth(500);
    // The 500-point first column makes the table wider than its scroll view, so there is something
    // to scroll. Column 1 then starts at 503 in the table and should appear at 463 in the header.
    scroll->contentView()->scrollToPoint(NSMakePoint(40, 0));
    EXPECT_NEAR(header->headerRectOfColumn(1).origin.x, table->rectOfColumn(1).origin.x - 40, 0.5);

    // A table without a header view gives the room back.
    table->setHeaderView(nullptr);
    EXPECT_EQ(header->tableView(), nullptr);
    EXPECT_EQ(scroll->contentView()->frame().size.height, clipBefore.size.height);
}

// The table fills in a column's cell for a given row and returns that same object, not a copy. Its
// contents have to be checked before another row with the same cell is prepared, which is why the
// checks on row 4 follow directly.
TEST_F(TableFixture, CellsArePreparedPerRowWithTheirValueAndSelection)
{
    NSCell* even = table->preparedCellAtColumn(0, 4);
    EXPECT_EQ(even, name->m_evenCell) << "the column's own cell for the row";
    EXPECT_STREQ(even->stringValue()->UTF8String(), "row 4");
    NSCell* odd = table->preparedCellAtColumn(0, 5);
    EXPECT_EQ(odd, name->dataCell());
    NSCell* check = table->preparedCellAtColumn(1, 5);
    EXPECT_EQ(check->state(), NSControlStateValueOff);
    // The dark background style needs both conditions: the row is selected and the table is first
    // responder. Row 6, not selected, shows the other result with the keyboard still in the table.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(5), NO);
    window->makeFirstResponder(table);
    EXPECT_EQ(table->preparedCellAtColumn(0, 5)->backgroundStyle(), NSBackgroundStyleDark)
        << "a selected row draws light text while the table has the keyboard";
    EXPECT_EQ(table->preparedCellAtColumn(0, 6)->backgroundStyle(), NSBackgroundStyleLight);
    // Valid columns are 0 to 2, so 3 yields null instead of a cell.
    EXPECT_EQ(table->preparedCellAtColumn(3, 0), nullptr);
}

// The steps build on one another: the selection and anchor left by one click or key are the
// starting point of the next, so reordering them changes the expected counts.
TEST_F(TableFixture, SelectionByClicksKeysAndCalls)
{
    table->setAllowsMultipleSelection(YES);
    ControlTest::click(table, in(0, 3));
    EXPECT_EQ(table->selectedRow(), 3);
    EXPECT_EQ(table->clickedRow(), 3);
    EXPECT_EQ(table->clickedColumn(), 0);
    // From the anchor at row 3 the range becomes 3 to 6, four rows. The Command click then removes
    // row 4 and leaves 3, 5 and 6.
    ControlTest::click(table, in(0, 6), NSEventModifierFlagShift);
    EXPECT_EQ(table->numberOfSelectedRows(), 4) << "Shift extends from the anchor";
    ControlTest::click(table, in(0, 4), NSEventModifierFlagCommand);
    EXPECT_FALSE(table->isRowSelected(4)) << "Command toggles a row";
    EXPECT_EQ(table->numberOfSelectedRows(), 3);
    const int changes = rows->selectionChanges;
    EXPECT_GT(changes, 0) << "the delegate hears of each change";

    // selectRowIndexes without extending replaces the selection.
    auto* two = NSMutableIndexSet::indexSet();
    two->addIndex(1);
    two->addIndex(3);
    table->selectRowIndexes(two, NO);
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(8), NO);
    EXPECT_EQ(table->numberOfSelectedRows(), 1);
    EXPECT_EQ(table->selectedRow(), 8);

    // Arrows move the selection; an unselectable row is passed over.
    window->makeFirstResponder(table);
    // With row 8 selected, Down would land on 9. Since the delegate refuses that row, the
    // selection goes on to 10.
    rows->unselectable = 9;
    ControlTest::key(window, ControlTest::character(NSDownArrowFunctionKey));
    EXPECT_EQ(table->selectedRow(), 10);
    ControlTest::click(table, in(0, 9));
    EXPECT_EQ(table->selectedRow(), 10) << "a click on an unselectable row leaves the selection";
    // Row 9 has to be selectable again for the range to be whole: two Shift-Up keys from 10 take
    // in 9 and 8, three rows, and selectedRow reports 8.
    rows->unselectable = -1;
    ControlTest::key(window, ControlTest::character(NSUpArrowFunctionKey), NSEventModifierFlagShift);
    ControlTest::key(window, ControlTest::character(NSUpArrowFunctionKey), NSEventModifierFlagShift);
    EXPECT_EQ(table->numberOfSelectedRows(), 3) << "Shift-arrows extend";
    EXPECT_EQ(table->selectedRow(), 8);

    // Clicking below the last row empties the selection.
    table->scrollRowToVisible(49);
    ControlTest::click(scroll->contentView(), NSMakePoint(5, NSMaxY(scroll->contentView()->bounds()) - 1));
    rows->names.resize(5);
    // Row 4 is the last of the five names. Cutting the data to three leaves only rows 0 to 2, so
    // the reload must drop 4 from the selection. The checked vector shrinks as well, to match the
    // rows.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(4), NO);
    rows->names.resize(3);
    rows->checked.resize(3);
    table->reloadData();
    EXPECT_EQ(table->numberOfSelectedRows(), 0) << "rows that went leave the selection";
}

TEST_F(TableFixture, EditingStoresThroughTheDataSource)
{
    // A double click in an editable text column opens a field over the cell.
    ControlTest::click(table, in(0, 2), 0, 1);
    // A double click arrives as two clicks with the counts 1 and 2; the second one opens the
    // editor.
    ControlTest::click(table, in(0, 2), 0, 2);
    // Held by the test because the table forgets its editor on commit, while the field's superview
    // is still checked afterwards.
    auto editor = CFRef<NSTextField*>::retain(table->currentEditor());
    ASSERT_NE(editor.get(), nullptr);
    EXPECT_EQ(table->editedRow(), 2);
    EXPECT_EQ(table->editedColumn(), 0);
    EXPECT_TRUE(CGRectEqualToRect(editor->frame(), table->frameOfCellAtColumn(0, 2)));
    EXPECT_STREQ(editor->stringValue()->UTF8String(), "row 2");
    // The native line edit behind the field is not reachable from the table, so it is found among
    // the application's widgets by its text. The match is exact, so "row 20" would not do, and the
    // text must be unique among live line edits.
    QLineEdit* line = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<QLineEdit*>(widget); candidate && candidate->text() == "row 2")
            line = candidate;
    ASSERT_NE(line, nullptr);
    line->setText("renamed");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &press);
    EXPECT_EQ(table->currentEditor(), nullptr);
    ASSERT_EQ(rows->stored.size(), 1u);
    EXPECT_EQ(rows->stored[0], "name@2=renamed");
    // Preparing the cell asks the data source again, so this shows that the new name really
    // reached names[2].
    EXPECT_STREQ(table->preparedCellAtColumn(0, 2)->stringValue()->UTF8String(), "renamed");
    // The field goes once its own callbacks have returned.
    EXPECT_EQ(editor->superview(), table);
    EXPECT_TRUE(AppKitTest::runUntil([&] { return !editor->superview(); }, 2));

    // Escape drops an edit.
    table->editColumn(0, 3, nullptr, YES);
    ASSERT_NE(table->currentEditor(), nullptr);
    table->currentEditor()->setStringValue("dropped"_ns);
    // Gives the keyboard back to the table so that Escape runs through KeyedTable::keyDown, which
    // hands it to NSTableView. The store count stays at 1, from the earlier rename.
    window->makeFirstResponder(table);
    ControlTest::key(window, ControlTest::character(0x1B));
    EXPECT_EQ(table->currentEditor(), nullptr);
    EXPECT_EQ(rows->stored.size(), 1u);

    // A non-editable column opens nothing.
    name->setEditable(NO);
    // Row 4 is even and its cell is editable, so it is the column's setting alone that keeps the
    // editor closed.
    ControlTest::click(table, in(0, 4), 0, 2);
    EXPECT_EQ(table->currentEditor(), nullptr);
    // The condition is never true, so the event loop runs for the full interval. That gives the
    // dropped edit field time to be removed before TearDown takes the table apart.
    AppKitTest::runUntil([] { return false; }, 0.05);
}

TEST_F(TableFixture, ACellWithAFormatterStoresTheNumberItReads)
{
    // Fixes the locale while the test runs, so that reading the number does not depend on the
    // machine's settings.
    ScopedEnvironment env{{"LC_ALL", "en_US.UTF-8"}};
    auto* cell = new NSTextFieldCell;
    cell->setEditable(YES);
    auto* formatter = new NSNumberFormatter;
    formatter->setMaximum(NSNumber::numberWithInt(10));
    cell->setFormatter(formatter);
    formatter->release();
    // The note column normally shows the strings from names. Its new cell has a formatter, so
    // typed text should come back to the data source as a number.
    table->tableColumnWithIdentifier("note"_ns)->setDataCell(cell);
    cell->release();

    table->editColumn(2, 1, nullptr, YES);
    NSTextField* editor = table->currentEditor();
    ASSERT_NE(editor, nullptr);
    // Compares pointers: the field must carry the very formatter object of the cell. The pointer
    // is still valid after the release above because the cell holds the formatter.
    EXPECT_EQ(editor->formatter(), formatter) << "the edit field reads the text as the cell does";
    QLineEdit* line = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<QLineEdit*>(widget); candidate && candidate->text() == "row 1")
            line = candidate;
    ASSERT_NE(line, nullptr);
    // The field opens with "row 1", which is no number. Selecting it all makes the typed 7 replace
    // the text, where otherwise it would be added to it.
    line->selectAll();
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(line, &seven);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
    ASSERT_EQ(rows->stored.size(), 1u);
    // The suffix is added by Rows only when an NSNumber arrives outside the check column, so a
    // plain string "7" would fail here. The value 7 is below the formatter's maximum of 10.
    EXPECT_EQ(rows->stored[0], "note@1=7 (number)");
    AppKitTest::runUntil([] { return false; }, 0.05);
}

TEST_F(TableFixture, CheckBoxCellsToggleThroughTheDataSource)
{
    // One click is enough for a check box: the table stores the opposite of the current state,
    // first 1, then 0 on the second click. No edit field is involved.
    ControlTest::click(table, in(1, 7));
    EXPECT_EQ(rows->stored, (std::vector<std::string>{"check@7=1"}));
    EXPECT_TRUE(rows->checked[7]);
    EXPECT_EQ(table->preparedCellAtColumn(1, 7)->state(), NSControlStateValueOn);
    ControlTest::click(table, in(1, 7));
    EXPECT_FALSE(rows->checked[7]);
    EXPECT_EQ(table->selectedRow(), 7) << "the click selects the row too";
}

TEST_F(TableFixture, ViewColumnsHostViewsInRowViewsBesideCellColumns)
{
    // Rows 0, 2, 4 and so on now get a view in the note column. The reload is needed for the table
    // to ask the delegate again.
    rows->viewRows = 2;
    table->reloadData();
    // NO asks only for a view that already exists, so these lookups do not create views and cannot
    // disturb the viewsMade count.
    NSView* view = table->viewAtColumn(2, 0, NO);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isKindOfClass(NSTextField::classObject()));
    NSTableRowView* rowView = table->rowViewAtRow(0, NO);
    ASSERT_NE(rowView, nullptr);
    EXPECT_EQ(view->superview(), rowView);
    EXPECT_TRUE(CGRectEqualToRect(rowView->frame(), table->rectOfRow(0)));
    EXPECT_EQ(table->viewAtColumn(2, 1, NO), nullptr) << "odd rows have no view: their cell draws";
    // A row view exists only where some column supplies a view; row 1 is drawn entirely by cells.
    EXPECT_EQ(table->rowViewAtRow(1, NO), nullptr);
    EXPECT_EQ(table->viewAtColumn(0, 0, NO), nullptr) << "the name column stays cell-drawn";
    // Rows 0 to 10 are in sight, and six of them are even: 0, 2, 4, 6, 8 and 10.
    EXPECT_LE(rows->viewsMade, 6) << "only rows in sight are asked for views";

    // Scrolling brings views for the rows coming into sight.
    table->scrollRowToVisible(40);
    EXPECT_NE(table->viewAtColumn(2, 40, NO), nullptr);
    // Row 20 is even, so its missing view comes from being out of sight and not from the
    // delegate's answer.
    EXPECT_EQ(table->viewAtColumn(2, 20, NO), nullptr);

    // The row view follows the selection.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(40), NO);
    EXPECT_TRUE(table->rowViewAtRow(40, NO)->isSelected());
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(41), NO);
    EXPECT_FALSE(table->rowViewAtRow(40, NO)->isSelected());

    // Reloading one cell asks for its view again, and for its value only.
    NSView* before = table->viewAtColumn(2, 40, NO);
    // The count is taken just before the reload, so views made by the earlier scrolling do not
    // matter; exactly one more may be requested.
    const int made = rows->viewsMade;
    table->reloadDataForRowIndexes(NSIndexSet::indexSetWithIndex(40), NSIndexSet::indexSetWithIndex(2));
    EXPECT_EQ(rows->viewsMade, made + 1);
    EXPECT_NE(table->viewAtColumn(2, 40, NO), before);

    // A click on a label in a row selects the row (labels take no clicks).
    ControlTest::click(table, in(2, 40));
    // Row 41 was selected before the click, so 40 here can only come from the click itself.
    EXPECT_EQ(table->selectedRow(), 40);
}

namespace {

// Rows that record where drops are offered and taken.
class DropRows : public NSObject, public NSTableViewDataSource {
public:
    // Five rows give the drop positions "above 0" to "above 5", the last one meaning after the
    // final row.
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 5; }
    NSDragOperation tableViewValidateDrop(NSTableView*, NSDraggingInfo*, NSInteger row,
                                          NSTableViewDropOperation operation) override
    {
        log.push_back("validate " + std::to_string(row) + (operation == NSTableViewDropOn ? " on" : " above"));
        // A test changes the answer between drags to have a drop accepted or refused.
        return answer;
    }
    BOOL tableViewAcceptDrop(NSTableView*, NSDraggingInfo*, NSInteger row, NSTableViewDropOperation operation) override
    {
        log.push_back("accept " + std::to_string(row) + (operation == NSTableViewDropOn ? " on" : " above"));
        return YES;
    }
    std::vector<std::string> log;
    NSDragOperation answer = NSDragOperationCopy;
};

}   // namespace

// Where the pointer stands within a row decides the kind of drop: the middle means on the row, a
// point near an edge means between rows. The log shows which positions the table proposed and
// whether it went on to accept.
TEST_F(TableFixture, DropsLandOnOrAboveARowAndTheDataSourceDecides)
{
    auto* drops = new DropRows;
    table->setDataSource(drops);
    table->reloadData();
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    board->writeObjects(NSArray::arrayWithObject("text"_ns));
    auto* info = new NSDraggingInfo(board, nullptr, NSDragOperationCopy, 1);
    // Dragging locations are in window coordinates, so the point is converted from the table's; a
    // null view stands for the window.
    auto at = [&](CGFloat y) { info->setDestination(window, table->convertPointToView(NSMakePoint(10, y), nullptr)); };
    const NSRect second = table->rectOfRow(1);

    // Row 1 spans 19 to 38. Its middle, 28.5, gives "1 on"; 20, near the upper edge, gives "1
    // above"; 37, near the lower edge, gives "2 above".
    at(NSMidY(second));
    EXPECT_EQ(table->draggingEntered(info), NSDragOperationCopy);
    at(NSMinY(second) + 1);
    EXPECT_EQ(table->draggingUpdated(info), NSDragOperationCopy);
    at(NSMaxY(second) - 1);
    EXPECT_TRUE(table->performDragOperation(info));
    // The rows end at 95, so 115 lies below them and becomes a drop above row 5. With the answer
    // None the table validates but never calls accept, hence no fifth accept entry in the log.
    at(NSMaxY(table->rectOfRow(4)) + 20);
    drops->answer = NSDragOperationNone;
    EXPECT_FALSE(table->performDragOperation(info)) << "a refused drop is not taken";
    EXPECT_EQ(drops->log,
              (std::vector<std::string>{"validate 1 on", "validate 1 above", "validate 2 above", "accept 2 above",
                                        "validate 5 above"}));
    info->release();
    // The table does not retain its data source, so it must point back to rows before drops is
    // released.
    table->setDataSource(rows);
    drops->release();
}

TEST_F(TableFixture, TheMenuOfARightClickKnowsTheRowItFellOn)
{
    auto* menu = new NSMenu(""_ns);
    table->setMenu(menu);
    // Event locations are in window coordinates too. Asking for the menu is what records the
    // clicked row and column; no mouse-down is sent.
    NSEvent* onRow = AppKitTest::mouse(NSEventTypeRightMouseDown, window, table->convertPointToView(in(0, 4), nullptr));
    EXPECT_EQ(table->menuForEvent(onRow), menu);
    EXPECT_EQ(table->clickedRow(), 4);
    EXPECT_EQ(table->clickedColumn(), 0);
    // The rows end at 950, so 954 belongs to none, and the 4 left by the previous event must be
    // replaced by -1.
    const NSPoint below = NSMakePoint(10, NSMaxY(table->rectOfRow(table->numberOfRows() - 1)) + 4);
    table->menuForEvent(
        AppKitTest::mouse(NSEventTypeRightMouseDown, window, table->convertPointToView(below, nullptr)));
    EXPECT_EQ(table->clickedRow(), -1);
    table->setMenu(nullptr);
    menu->release();
}

TEST_F(TableFixture, DeleteAndReturnReachTheTableAndOtherKeysGoOn)
{
    auto* catcher = new Catcher;
    window->makeFirstResponder(table);
    // Puts the catcher in place of the scroll view's usual next responder, so a key that the
    // table, clip view and scroll view pass on ends up there.
    scroll->setNextResponder(catcher);
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(4), NO);
    ControlTest::key(window, ControlTest::character(NSDeleteCharacter));
    ControlTest::key(window, "\r"_ns);
    ControlTest::key(window, "x"_ns);
    EXPECT_EQ(table->keys, (std::vector<std::string>{"delete 4", "return 4"}));
    // The key the table does not take climbs the chain: table, clip view,
    // scroll view, then the catcher set as the scroll view's next responder.
    EXPECT_EQ(catcher->caught, (std::vector<UniChar>{'x'}));
    // Restores the link to the content view before the catcher is released, so the chain does not
    // lead to an object that is gone.
    scroll->setNextResponder(window->contentView());
    catcher->release();
}

namespace {

// Rows of a heading, a pop-up, a slider and a plain text: the kinds a table
// of settings mixes in one value column.
class MixedRows : public NSObject, public NSTableViewDataSource, public NSTableViewDelegate {
public:
    MixedRows()
    {
        // The data source owns the three special cells and lends them to the table. The pop-up's
        // items have the indexes 0 to 2, and the slider runs from 0 to 10.
        popUp = new NSPopUpButtonCell(""_ns, NO);
        popUp->addItemsWithTitles(NSArray::arrayWithObjects({"Small"_ns, "Medium"_ns, "Large"_ns}));
        slider = new NSSliderCell;
        slider->setMinValue(0);
        slider->setMaxValue(10);
        text = new NSTextFieldCell(""_ns);
    }
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 4; }
    id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        if (column->identifier()->isEqualToString("name"_ns))
            return NSString::stringWithFormat("name %ld", long(row));
        // The value column reads straight from the array: null for the heading, an item index for
        // the pop-up, a number for the slider and a string for the text row.
        return values[size_t(row)];
    }
    void tableViewSetObjectValueForTableColumnRow(NSTableView*, id value, NSTableColumn*, NSInteger row) override
    {
        stored.push_back(std::to_string(row) + "=" + value->description()->UTF8String());
        // Retain comes before release because the new value may be the object already stored; in
        // the other order it could be freed while still needed.
        NSRetain(value);
        NSRelease(values[size_t(row)]);
        values[size_t(row)] = value;
    }
    NSCell* tableViewDataCellForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
    {
        // A null column asks about one cell for the whole row. Returning null there, and for the
        // name column, leaves the choice to the table.
        if (!column || column->identifier()->isEqualToString("name"_ns))
            return nullptr;
        // The casts give the pop-up and slider branches the common type NSCell, which the
        // conditional operator needs. Rows 0 and 3 both fall through to the text cell.
        return row == 1 ? static_cast<NSCell*>(popUp) : row == 2 ? static_cast<NSCell*>(slider) : text;
    }
    BOOL tableViewIsGroupRow(NSTableView*, NSInteger row) override { return row == 0; }
    BOOL tableViewShouldSelectRow(NSTableView*, NSInteger row) override { return row != 0; }
    NSString* tableViewToolTipForCell(NSTableView*, NSCell*, NSTableColumn* column, NSInteger row) override
    {
        // Only row 3 has tips; null for the others lets the table fall back on its own tool tip.
        if (row != 3)
            return nullptr;
        return NSString::stringWithFormat("tip of %s %ld", column->identifier()->UTF8String(), long(row));
    }

    NSPopUpButtonCell* popUp;
    NSSliderCell* slider;
    NSTextFieldCell* text;
    // The array owns one reference per value, which is why the initial numbers and string are
    // retained here and released in the destructor.
    id values[4] = {nullptr, NSRetain(NSNumber::numberWithInt(0)), NSRetain(NSNumber::numberWithDouble(5)),
                    NSRetain("plain"_ns)};
    std::vector<std::string> stored;

protected:
    // Protected, so code outside cannot delete the object directly; it ends when its last
    // reference is released.
    ~MixedRows() override
    {
        for (id value : values)
            NSRelease(value);
        popUp->release();
        slider->release();
        text->release();
    }
};

// Places a two-column table straight into a 300 by 120 window, without a scroll view, so window
// and table share the same extent.
class MixedTable : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 300, 120));
        rows = new MixedRows;
        table = new NSTableView(NSMakeRect(0, 0, 300, 120));
        for (const char* name : {"name", "value"}) {
            auto* column = new NSTableColumn(NSString::stringWithUTF8String(name));
            column->setWidth(140);
            table->addTableColumn(column);
            column->release();
        }
        // With the 2 points of spacing a row takes 24, so four rows end at 96 and leave 24 empty
        // points below them for the tests that need a spot without a row.
        table->setRowHeight(22);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->contentView()->addSubview(table);
        table->reloadData();
    }
    void TearDown() override
    {
        // The presenter is set for all menus, not for one table, so it is cleared here even when a
        // test has stopped early.
        NSMenu::setPresenterForTesting(nullptr);
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
        window->orderOut(nullptr);
        table->release();
        rows->release();
        window->release();
    }
    NSPoint in(NSInteger column, NSInteger row, double fraction = 0.5) const
    {
        const NSRect cell = table->frameOfCellAtColumn(column, row);
        // The fraction runs along the cell's width: 0.5 is the centre and 1.0 the right edge, used
        // as the end of a slider drag.
        return NSMakePoint(CGFloat(cell.origin.x + cell.size.width * fraction), NSMidY(cell));
    }
    NSWindow* window = nullptr;
    MixedRows* rows = nullptr;
    NSTableView* table = nullptr;
};

}   // namespace

TEST_F(MixedTable, AGroupRowIsAHeadingAcrossTheRowThatTakesNoClicks)
{
    EXPECT_TRUE(table->isGroupRow(0));
    EXPECT_FALSE(table->isGroupRow(1));
    EXPECT_FALSE(table->isGroupRow(9)) << "no such row";
    const NSRect heading = table->frameOfGroupRow(0);
    EXPECT_EQ(heading.origin.x, table->frameOfCellAtColumn(0, 0).origin.x);
    EXPECT_GT(NSMaxX(heading), table->frameOfCellAtColumn(1, 0).origin.x) << "over every column";

    // The click falls in the value column, where other rows would track a cell. For the heading
    // neither a selection nor a store may follow.
    ControlTest::click(table, in(1, 0));
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_TRUE(rows->stored.empty());

    // Drawn: the band across the whole row, under both columns.
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(300, 120));
    // Flips the bitmap to match the table's downward y axis: y becomes 120 - y, so the table's top
    // edge lands at the top of the image.
    CGContextConcatCTM(context.get(), CGAffineTransformMake(1, 0, 0, -1, 0, 120));
    NSGraphicsContext::saveCurrentGraphicsState();
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(context.get(), YES));
    table->drawRect(table->bounds());
    NSGraphicsContext::restoreCurrentGraphicsState();
    // y counts from the bottom of the bitmap: row 0 is at the top.
    const PixelTest::RGBA band = PixelTest::pixel(context.get(), 290, 120 - 1 - 5);
    // Counted from the top, 5 lies in the heading (0 to 24) and 83 in row 3 (72 to 96), an
    // ordinary row. Both samples use the same x, so only the row differs.
    const PixelTest::RGBA plain = PixelTest::pixel(context.get(), 290, 120 - 1 - 83);
    EXPECT_FALSE(PixelTest::near(band, plain, 4)) << "the heading row has a band of its own";
}

TEST_F(MixedTable, APopUpCellStoresTheChosenIndexAndASliderTheValueUnderThePointer)
{
    // Answers in place of the user and picks the third item without opening a menu. The store is
    // then "1=2": row 1, index 2.
    NSMenu::setPresenterForTesting([](NSMenu* menu, NSPoint) { return menu->itemAtIndex(2); });
    ControlTest::click(table, in(1, 1));
    EXPECT_EQ(rows->stored, std::vector<std::string>{"1=2"}) << "Large";
    // Null stands for a menu closed without a choice. The cast gives the lambda the return type
    // NSMenuItem pointer, which a bare nullptr would not.
    NSMenu::setPresenterForTesting([](NSMenu*, NSPoint) { return static_cast<NSMenuItem*>(nullptr); });
    ControlTest::click(table, in(1, 1));
    EXPECT_EQ(rows->stored.size(), 1u) << "a dismissed menu stores nothing";

    rows->stored.clear();
    // Starts at the cell's centre and ends at its right edge, where the slider reaches its maximum
    // of 10. Several stores may be logged on the way, so only the last is compared.
    ControlTest::drag(table, in(1, 2), in(1, 2, 1.0));
    ASSERT_FALSE(rows->stored.empty());
    EXPECT_EQ(rows->stored.back(), "2=10") << "dragged to the end";
    EXPECT_EQ(static_cast<NSNumber*>(rows->values[2])->doubleValue(), 10);
    for (const std::string& value : rows->stored)
        EXPECT_NE(value, "2=1") << "never a check box's state";
}

TEST_F(MixedTable, TheToolTipIsTheDelegatesForTheCellUnderThePointer)
{
    // The fallback text differs from the delegate's "tip of ..." strings, so the checks can tell
    // which source answered.
    table->setToolTip("the table's own"_ns);
    EXPECT_STREQ(table->toolTipAtPoint(in(1, 3))->UTF8String(), "tip of value 3");
    EXPECT_STREQ(table->toolTipAtPoint(in(0, 3))->UTF8String(), "tip of name 3");
    EXPECT_STREQ(table->toolTipAtPoint(in(1, 1))->UTF8String(), "the table's own") << "no tip for that cell";
    // The rows end at 96, so at y 110 there is no cell to ask the delegate about.
    EXPECT_STREQ(table->toolTipAtPoint(NSMakePoint(10, 110))->UTF8String(), "the table's own") << "below the rows";
}
