/*
 * Checks a table cell that edits a font through the shared font panel. A click on a cell selects
 * its row and sets the font manager's target and action; a font chosen in the panel then goes
 * through the manager to the table's delegate, and rows records it as a message such as font@2.
 * Panel and manager are shared objects, so the tests also check that the target is cleared when
 * the row changes kind, the table closes or the panel closes. The last two tests draw the cell
 * without a table.
 */
#include "Units/Cocoa/Controls/UFontSelectorCell.h"

#include "CellTableFixture.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/Foundation/NSIndexSet.h"

namespace {

class FontCellTable : public CellTableFixture {
protected:
    void SetUp() override
    {
        // The base class must run first, since rows and table are used right after it.
        CellTableFixture::SetUp();
        // The sizes 10, 11 and 12 differ by row, so a test can tell whose font the panel shows.
        for (int i = 0; i < 3; ++i)
            rows->add(NSAutorelease(new NSFontSelectorCell), NSFont::systemFontOfSize(10 + i));
        table->setRowHeight(30);
        table->reloadData();
    }
};

}   // namespace

TEST_F(FontCellTable, AClickSelectsTheRowAndOpensTheFontPanel)
{
    // Starting on row 0 makes the move to row 2 the work of the click.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(0), NO);
    clickCell(1, 2);
    EXPECT_EQ(table->selectedRow(), 2);
    ASSERT_TRUE(NSFontPanel::sharedFontPanelExists());
    NSFontManager* manager = NSFontManager::sharedFontManager();
    EXPECT_EQ(manager->action(), sel_registerName("fontCellValueChanged:"));
    EXPECT_TRUE(manager->selectedFont()->isEqual(rows->value(2))) << "the panel shows the cell's font";
    EXPECT_FALSE(manager->isMultiple());
    auto* cell = static_cast<NSFontSelectorCell*>(NSCellPanelEdit::dataCellAt(table, 1, 2));
    EXPECT_EQ(cell->clickedColumn(), 1);
    EXPECT_EQ(cell->clickedRow(), 2);

    NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::boldSystemFontOfSize(14));
    EXPECT_EQ(rows->messages, std::vector<std::string>{"font@2"});
    EXPECT_EQ(rows->fontManagers.at(0), manager) << "the delegate gets the font manager";
}

TEST_F(FontCellTable, APickAfterTheSelectionMovedStillReachesTheEditedRow)
{
    clickCell(1, 1);
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(0), NO);
    NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::systemFontOfSize(20));
    EXPECT_EQ(rows->messages, std::vector<std::string>{"font@1"});
    // The pick moves the selection back from row 0 to the row being edited.
    EXPECT_EQ(table->selectedRow(), 1);

    // The row shows another kind of parameter now: the pick goes nowhere.
    rows->replaceCell(1, NSAutorelease(new NSTextFieldCell));
    NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::systemFontOfSize(22));
    // The count is still the one message from the first pick.
    EXPECT_EQ(rows->messages.size(), 1u);
    EXPECT_EQ(NSFontManager::sharedFontManager()->target(), nullptr);
    EXPECT_EQ(NSFontManager::sharedFontManager()->action(), nullptr);
}

TEST_F(FontCellTable, TheFontManagerOutlivesTheTableAndLetsGoWhenThePanelCloses)
{
    clickCell(1, 0);
    // The click left the manager with an edit whose table is now closed; the next pick must reach
    // nobody and clear the target.
    closeTable();
    NSFontPanel::sharedFontPanel()->userChoseFont(NSFont::systemFontOfSize(20));
    EXPECT_TRUE(rows->messages.empty());
    EXPECT_EQ(NSFontManager::sharedFontManager()->target(), nullptr);
}

TEST_F(FontCellTable, ThePanelClosingDetachesTheManager)
{
    clickCell(1, 0);
    EXPECT_NE(NSFontManager::sharedFontManager()->target(), nullptr);
    NSFontPanel::sharedFontPanel()->close();
    EXPECT_EQ(NSFontManager::sharedFontManager()->target(), nullptr);
}

TEST_F(FontCellTable, AClickWhileTheFontPanelIsKeyOpensNothing)
{
    clickCell(1, 0);
    NSFontPanel* panel = NSFontPanel::sharedFontPanel();
    panel->makeKeyAndOrderFront(nullptr);
    if (!panel->isKeyWindow())
        GTEST_SKIP() << "the platform gave the font panel no key status";
    auto* cell = static_cast<NSFontSelectorCell*>(NSCellPanelEdit::dataCellAt(table, 1, 2));
    NSEvent* down = ControlsTest::mouse(NSEventTypeLeftMouseDown, window, table->convertPointToView(in(1, 2), nullptr));
    // The hit test is called directly and still answers with the editable text area; that no edit
    // started shows in clickedRow being -1.
    EXPECT_EQ(cell->hitTestForEvent(down, table->frameOfCellAtColumn(1, 2), table), NSCellHitEditableTextArea);
    EXPECT_EQ(cell->clickedRow(), -1) << "no edit began";
}

TEST(NSFontSelectorCellTest, DrawsTheFontsNameAndSize)
{
    ControlsTest::FlippedCanvas canvas(200, 40);
    auto* cell = NSAutorelease(new NSFontSelectorCell);
    cell->setObjectValue(NSFont::systemFontOfSize(13));
    cell->drawWithFrame(NSMakeRect(0, 0, 200, 30), nullptr);
    canvas.keep("font-cell.png");
    EXPECT_FALSE(canvas.any(NSMakeRect(0, 0, 200, 11), ControlsTest::isDark)) << "the label is moved down by 11";
    EXPECT_TRUE(canvas.any(NSMakeRect(0, 11, 200, 19), ControlsTest::isDark));
}

TEST(NSFontSelectorCellTest, InAShortRowTheLabelStaysInside)
{
    ControlsTest::FlippedCanvas canvas(200, 30);
    auto* cell = NSAutorelease(new NSFontSelectorCell);
    cell->setObjectValue(NSFont::systemFontOfSize(10));
    cell->setFont(NSFont::systemFontOfSize(10));
    // The row covers y from 5 to 22. Moving the label down by the usual 11 would leave 17 - 11 = 6
    // points, too few for a 10-point font, which is why the strip from 22 to 30 is checked for
    // spilled text.
    cell->drawWithFrame(NSMakeRect(0, 5, 200, 17), nullptr);
    canvas.keep("font-cell-short.png");
    EXPECT_TRUE(canvas.any(NSMakeRect(0, 5, 200, 17), ControlsTest::isDark));
    EXPECT_FALSE(canvas.any(NSMakeRect(0, 22, 200, 8), ControlsTest::isDark)) << "nothing below the row";
}
