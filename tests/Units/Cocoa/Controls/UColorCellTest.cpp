/*
 * Checks a colour cell drawn alone on a canvas and then inside a table, where a click opens the
 * shared colour panel. A colour chosen in the panel travels through the clicked cell to the
 * table's rows, whose log records a write as "value@" and the row. The panel belongs to the whole
 * application and can outlive the table, so several tests read its target to see whether an edit
 * still holds it.
 */
#include "Units/Cocoa/Controls/UColorCell.h"

#include "CellTableFixture.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/Foundation/NSIndexSet.h"

using PixelTest::RGBA;

namespace {

NSColorCell* makeColorCell(BOOL editable = YES)
{
    auto* cell = NSAutorelease(new NSColorCell);
    cell->setEditable(editable);
    // The cell is its own target, so a click in the table sends chooseColor: to the cell itself.
    cell->setTarget(cell);
    cell->setAction(sel_registerName("chooseColor:"));
    return cell;
}

// Row 0 is plain text, row 1 red and row 2 green; the tests click and select by these indexes. The
// base set-up runs first because it makes the rows and the table used here.
class ColorCellTable : public CellTableFixture {
protected:
    void SetUp() override
    {
        CellTableFixture::SetUp();
        rows->add(NSAutorelease(new NSTextFieldCell), "text"_ns);
        rows->add(makeColorCell(), NSColor::redColor());
        rows->add(makeColorCell(), NSColor::greenColor());
        table->reloadData();
    }
};

}   // namespace

TEST(NSColorCellTest, DrawsASwatchInABevel32PointsWide)
{
    ControlsTest::FlippedCanvas canvas(80, 24);
    auto* cell = makeColorCell();
    cell->setObjectValue(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
    // The frame starts at x 4 and the bevel is 32 wide, so it ends at 36 although the frame goes
    // on to 80. With a border of 2 the colour begins at (6, 4): (7, 5) lies inside it, (5, 12)
    // lies on the bevel, and the strip from 37 on must hold none of it.
    cell->drawWithFrame(NSMakeRect(4, 2, 76, 20), nullptr);
    canvas.keep("color-cell.png");
    EXPECT_TRUE(PixelTest::near(canvas.at(20, 12), RGBA{0, 0, 255, 255}, 2)) << "the swatch is the colour";
    EXPECT_TRUE(PixelTest::near(canvas.at(7, 5), RGBA{0, 0, 255, 255}, 2)) << "2 points in from the corner";
    EXPECT_FALSE(canvas.any(NSMakeRect(37, 0, 43, 24), [](const RGBA& p) { return p.b > 200 && p.r < 60; }))
        << "nothing of the colour beyond 32 points";
    EXPECT_FALSE(PixelTest::near(canvas.at(5, 12), RGBA{0, 0, 255, 255}, 40)) << "the bevel's edge frames it";
}

TEST_F(ColorCellTable, ThePanelsColourReachesTheRowWhereTheEditBegan)
{
    clickCell(1, 1);
    ASSERT_TRUE(NSColorPanel::sharedColorPanelExists()) << "the click opened the colour panel";
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    EXPECT_TRUE(panel->isContinuous());
    EXPECT_TRUE(panel->showsAlpha());
    EXPECT_TRUE(panel->color()->isEqual(NSColor::redColor())) << "the panel shows the cell's colour";
    auto* cell = static_cast<NSColorCell*>(NSCellPanelEdit::dataCellAt(table, 1, 1));
    // The cell remembers where the edit began, and the later choices are written there whatever
    // the selection says.
    EXPECT_EQ(cell->clickedColumn(), 1);
    EXPECT_EQ(cell->clickedRow(), 1);

    panel->userChoseColor(NSColor::blueColor());
    EXPECT_EQ(rows->stored, std::vector<std::string>{"value@1"});
    // The user selects another row while the continuous panel stays open.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(2), NO);
    panel->userChoseColor(NSColor::yellowColor());
    EXPECT_EQ(rows->stored, (std::vector<std::string>{"value@1", "value@1"}));
    EXPECT_TRUE(rows->value(1)->isEqual(NSColor::yellowColor()));
    EXPECT_TRUE(rows->value(2)->isEqual(NSColor::greenColor())) << "the newly selected row keeps its colour";
    table->deselectAll(nullptr);
    // With nothing selected the table's selected row is -1; a cell that asked for the selection
    // now would write to that row.
    panel->userChoseColor(NSColor::blackColor());
    EXPECT_EQ(rows->stored.size(), 3u) << "no selection is no row -1";
    EXPECT_EQ(rows->stored.back(), "value@1");
}

TEST_F(ColorCellTable, AnEditThatNoLongerStandsDetachesThePanel)
{
    clickCell(1, 2);
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    // The row now shows another kind of parameter.
    rows->replaceCell(2, NSAutorelease(new NSTextFieldCell));
    // Row 2 no longer holds the cell that was clicked. The choice is dropped, and the panel is
    // detached so that later choices do not come here either.
    panel->userChoseColor(NSColor::blueColor());
    EXPECT_TRUE(rows->stored.empty());
    EXPECT_EQ(panel->target(), nullptr);
    EXPECT_EQ(panel->action(), nullptr);
}

TEST_F(ColorCellTable, ThePanelOutlivesItsTableAndLetsGoWhenClosed)
{
    clickCell(1, 1);
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    closeTable();   // as the argument popover frees its table
    // The cell still answers the panel after its table is gone, so it has to notice that before it
    // writes.
    panel->userChoseColor(NSColor::blueColor());
    EXPECT_TRUE(rows->stored.empty());
    EXPECT_EQ(panel->target(), nullptr);

    // And an open edit lets go of the panel when the panel closes.
    auto* other = makeColorCell();
    // Called without a click or a table, which is enough to make the cell the panel's target.
    other->chooseColor(nullptr);
    EXPECT_NE(panel->target(), nullptr);
    panel->close();
    EXPECT_EQ(panel->target(), nullptr);
}

TEST_F(ColorCellTable, ACellThatIsNotEditableOpensNoPanel)
{
    rows->replaceCell(1, makeColorCell(NO));
    table->reloadData();
    clickCell(1, 1);
    // Asks whether the panel exists, because sharedColorPanel() would create one and spoil the
    // check.
    EXPECT_FALSE(NSColorPanel::sharedColorPanelExists());
    EXPECT_TRUE(rows->stored.empty());
}

TEST_F(ColorCellTable, RowsOfSwatchesDrawInTheTable)
{
    window->makeKeyAndOrderFront(nullptr);
    // Row 1 is selected and row 2 is measured, so the selection's highlight cannot tint the
    // sampled green.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(1), NO);
    window->displayIfNeeded();
    ControlsTest::keepView(scroll, "color-cell-table.png");
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(table->copyRenderedImage()));
    ASSERT_TRUE(image) << "the offscreen platform renders widgets";
    CGContextRef pixels = ControlsTest::contextOf(image);
    const size_t height = CGImageGetHeight(image);
    const NSRect green = table->frameOfCellAtColumn(1, 2);
    // The bitmap's rows run the other way from the table's, hence height - 1 - y. An offset of 16
    // is the middle of the 32 point swatch, and 60 in the second sample is well past its end.
    const RGBA swatch = PixelTest::pixel(pixels, size_t(green.origin.x + 16), height - 1 - size_t(NSMidY(green)));
    EXPECT_TRUE(swatch.g > 200 && swatch.r < 60 && swatch.b < 60) << swatch;
    const RGBA after = PixelTest::pixel(pixels, size_t(green.origin.x + 60), height - 1 - size_t(NSMidY(green)));
    EXPECT_FALSE(after.g > 200 && after.r < 60) << "the swatch ends at 32 points";
    // contextOf() hands over ownership, and this context is held in a plain pointer.
    CGContextRelease(pixels);
}
