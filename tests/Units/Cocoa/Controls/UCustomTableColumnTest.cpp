/*
 * Checks that a table column asks the table's delegate which cell a row should use and falls back
 * on its own cell when there is no delegate or the answer is nil. One object serves as data source
 * and delegate and logs the questions it gets.
 */
#include "Units/Cocoa/Controls/UCustomTableColumn.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Units/Cocoa/Controls/UColorCell.h"

#include <gtest/gtest.h>

namespace {

// Answers a colour cell for odd rows and nil (the column's own) for even ones.
class MixedCells : public NSObject, public NSTableViewDataSource, public NSCustomTableColumnDelegate {
public:
    MixedCells() : color(new NSColorCell) {}
    ~MixedCells() override { color->release(); }
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 4; }
    NSCell* tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row) override
    {
        asked.push_back({column, row});
        // Row 3 gets the colour cell; row 2 gets nil, and so the column's own.
        return row % 2 ? color : nullptr;
    }
    NSColorCell* color;
    std::vector<std::pair<NSCustomTableColumn*, SInt32>> asked;
};

}   // namespace

TEST(NSCustomTableColumnTest, AsksTheTablesDelegateForEachRowsCell)
{
    auto* table = NSAutorelease(new NSTableView(NSMakeRect(0, 0, 200, 100)));
    auto* column = NSAutorelease(new NSCustomTableColumn("value"_ns));
    table->addTableColumn(column);
    EXPECT_EQ(column->dataCellForRow(1), column->dataCell()) << "no delegate: the column's own cell";

    auto* cells = NSAutorelease(new MixedCells);
    table->setDataSource(cells);
    table->setDelegate(cells);
    table->reloadData();
    EXPECT_EQ(column->dataCellForRow(3), cells->color);
    EXPECT_EQ(column->dataCellForRow(2), column->dataCell());
    // Counted before the prepared cell is fetched below, since that may ask the delegate again.
    ASSERT_EQ(cells->asked.size(), 2u);
    EXPECT_EQ(cells->asked[0].first, column);
    EXPECT_EQ(cells->asked[0].second, 3);
    EXPECT_EQ(table->preparedCellAtColumn(0, 1), cells->color) << "the table draws the row with it";
    // Table and delegate are both autoreleased; cutting the links makes the order in which they
    // are freed irrelevant.
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}
