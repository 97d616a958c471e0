/*
 * Opens path cells in a table by a click, a hit test or a direct edit and checks the panel and the
 * messages that follow. Panels go to a headless presenter, where a responder plays the user by
 * setting the chosen URLs and returning a result; with no responder the run ends like a cancel.
 * The row object logs the delegate messages, so their order shows how far a choice got.
 */
#include "Units/Cocoa/Controls/UPathCell.h"

#include "CellTableFixture.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/Foundation/NSIndexSet.h"

using AppKitDetail::ScopedHeadlessPanels;

namespace {

class PathCellTable : public CellTableFixture {
protected:
    void SetUp() override
    {
        CellTableFixture::SetUp();
        // The rows get separate cells that start with the same folder, so a test can tell which
        // row was used by its index alone.
        for (int i = 0; i < 3; ++i)
            rows->add(NSAutorelease(new NSPathSelectorCell), NSString::stringWithUTF8String(folder.c_str()));
        table->reloadData();
    }
    NSPathSelectorCell* cellAt(NSInteger row)
    {
        return static_cast<NSPathSelectorCell*>(NSCellPanelEdit::dataCellAt(table, 1, row));
    }
    // Initialised with the fixture object, so the folder exists before SetUp puts its path into
    // the rows.
    std::string folder = TestEnvironment::makeRealTemporaryFolder("paths");
    ScopedHeadlessPanels panels;
};

}   // namespace

TEST_F(PathCellTable, AChosenPathReachesTheDelegateForTheClickedRow)
{
    const std::string chosen = folder + "/chosen.txt";
    TestEnvironment::writeFile(chosen, "x");
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(PixelTest::fileURL(chosen)));
        return NSModalResponseOK;
    });
    clickCell(1, 1);
    ASSERT_EQ(panels->panels().size(), 1u);
    auto* panel = static_cast<NSOpenPanel*>(panels->panels()[0]);
    EXPECT_TRUE(panel->canChooseFiles());
    EXPECT_TRUE(panel->canChooseDirectories());
    EXPECT_FALSE(panel->allowsMultipleSelection());
    EXPECT_FALSE(panel->canCreateDirectories());
    EXPECT_TRUE(panel->canSelectHiddenExtension());
    // The path has to arrive between the two panel messages and carry row 1, the one clicked.
    EXPECT_EQ(rows->messages, (std::vector<std::string>{"will open", "path@1=" + chosen, "did close"}));
    EXPECT_EQ(cellAt(1)->clickedColumn(), 1);
}

TEST_F(PathCellTable, OneMouseDownOpensOnePanelAndCancelOnlyCloses)
{
    auto* cell = cellAt(2);
    const NSPoint base = table->convertPointToView(in(1, 2), nullptr);
    // The event has a fixed time, 42.5, and is hit tested twice. The cell keeps that time in
    // lastTime, and the second pass must not open another panel.
    NSEvent* down = ControlsTest::mouse(NSEventTypeLeftMouseDown, window, base, 42.5);
    cell->setControlView(table);
    EXPECT_EQ(cell->hitTestForEvent(down, table->frameOfCellAtColumn(1, 2), table), NSCellHitEditableTextArea);
    EXPECT_EQ(cell->hitTestForEvent(down, table->frameOfCellAtColumn(1, 2), table), NSCellHitEditableTextArea);
    EXPECT_EQ(panels->panels().size(), 1u) << "a second hit test of the same click opens nothing";
    EXPECT_EQ(cell->lastTime(), 42.5);
    EXPECT_EQ(table->selectedRow(), 2) << "the clicked row is selected";
    // No responder is set here, so no path message stands between opening and closing.
    EXPECT_EQ(rows->messages, (std::vector<std::string>{"will open", "did close"}));
}

TEST_F(PathCellTable, APathChosenAfterTheTableWentGoesNowhere)
{
    const std::string chosen = folder + "/late.txt";
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(PixelTest::fileURL(chosen)));
        closeTable();   // the popover closed while the panel ran
        return NSModalResponseOK;
    });
    // closeTable runs in the responder, in the middle of edit. The extra references keep the log
    // and the cell usable until the checks are done.
    ParameterRows* kept = NSRetain(rows);
    auto* cell = NSRetain(cellAt(0));
    cell->setControlView(table);
    cell->edit(ControlsTest::mouse(NSEventTypeLeftMouseDown, window, table->convertPointToView(in(1, 0), nullptr)));
    // Neither the path nor "did close" may follow once the table is gone.
    EXPECT_EQ(kept->messages, std::vector<std::string>{"will open"});
    cell->release();
    kept->release();
}

TEST(NSPathSelectorCellTest, WithoutATableNothingOpens)
{
    ScopedHeadlessPanels panels;
    auto* cell = NSAutorelease(new NSPathSelectorCell);
    // The cell was given no control view, so edit has to return before it makes a panel; the null
    // event must do no harm on that way.
    cell->edit(nullptr);
    EXPECT_TRUE(panels->panels().empty());
}
