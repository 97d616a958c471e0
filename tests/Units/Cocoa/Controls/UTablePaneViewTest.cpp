/*
 * Exercises a table whose rows are whole views, called panes, inside a scroll view and a real
 * window. The fixture hands each test a fresh, empty table; the test fills it with autoreleased
 * panes and reloads it before asking for rows or geometry. One test follows the list of panes, the
 * row heights and the answer to duplicate or out-of-range changes. The other renders a selected
 * row and samples pixels to see that it stays white.
 */
#include "Units/Cocoa/Controls/UTablePaneView.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Foundation/NSIndexSet.h"

#include <gtest/gtest.h>

using PixelTest::RGBA;

namespace {

class PaneTable : public testing::Test {
protected:
    void SetUp() override
    {
        window = ControlsTest::makeWindow(NSMakeRect(100, 100, 300, 240));
        scroll = new NSScrollView(NSMakeRect(0, 0, 300, 240));
        table = new NSTablePaneView(NSMakeRect(0, 0, 300, 240));
        auto* column = new NSTableColumn("pane"_ns);
        table->addTableColumn(column);
        column->release();
        table->awakeFromNib();
        scroll->setDocumentView(table);
        window->contentView()->addSubview(scroll);
    }
    void TearDown() override
    {
        window->orderOut(nullptr);
        scroll->release();
        table->release();
        window->release();
    }
    NSView* pane(CGFloat height, const char* title)
    {
        auto* view = NSAutorelease(new NSView(NSMakeRect(0, 0, 300, height)));
        auto* button = NSAutorelease(new NSButton(NSMakeRect(10, 4, 120, 24)));
        button->setTitle(NSString::stringWithUTF8String(title));
        view->addSubview(button);
        return view;
    }
    NSWindow* window = nullptr;
    NSScrollView* scroll = nullptr;
    NSTablePaneView* table = nullptr;
};

}   // namespace

TEST_F(PaneTable, ShowsEachPaneAtItsOwnHeight)
{
    EXPECT_EQ(table->dataSource(), table);
    EXPECT_EQ(table->delegate(), table);
    NSView* first = pane(40, "First");
    NSView* second = pane(80, "Second");
    table->setPanes(NSArray::arrayWithObjects({first, second}));
    table->addPane(first);
    EXPECT_EQ(table->panes()->count(), 2u) << "a pane already in the list is not added again";
    table->addPane(pane(30, "Third"));
    table->reloadData();
    ASSERT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->viewAtColumn(0, 0, YES), first);
    EXPECT_EQ(table->viewAtColumn(0, 1, YES), second);
    // rectOfRow includes the spacing between rows, so that is taken off before comparing with the
    // pane's own height.
    EXPECT_NEAR(table->rectOfRow(1).size.height - table->intercellSpacing().height, 80, 0.5);
    EXPECT_NEAR(table->rectOfRow(2).size.height - table->intercellSpacing().height, 30, 0.5);
    EXPECT_TRUE(table->rowViewAtRow(0, YES)->isKindOfClass(NSTablePaneRowView::classObject()));
    EXPECT_TRUE(table->validateProposedFirstResponder(nullptr, nullptr)) << "controls in panes take clicks";

    table->removePane(first);
    table->insertPane(first, 1);
    table->insertPane(first, 0);
    // The list went from first, second, third to second, third, then to second, first, third. The
    // insert at 0 found the pane already listed and left it at index 1.
    EXPECT_EQ(table->panes()->objectAtIndex(1), first);
    // Index 9 is past the end and changes nothing, so the next call still finds second at index 0.
    table->removePaneAtIndex(9);
    table->removePaneAtIndex(0);
    EXPECT_FALSE(table->isPaneAttached(second));
}

TEST_F(PaneTable, ASelectedRowKeepsItsWhiteBackground)
{
    table->setPanes(NSArray::arrayWithObjects({pane(40, "One"), pane(60, "Two")}));
    table->reloadData();
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(1), NO);
    EXPECT_EQ(table->selectedRow(), 1);
    window->makeKeyAndOrderFront(nullptr);
    window->displayIfNeeded();
    ControlsTest::keepView(scroll, "pane-table.png");
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(table->copyRenderedImage()));
    ASSERT_TRUE(image);
    CGContextRef pixels = ControlsTest::contextOf(image);
    const size_t height = CGImageGetHeight(image);
    const NSRect row = table->rectOfRow(1);
    // x = 280 is clear of the button, which ends at 130. The row is measured from the top and
    // pixel rows from the bottom, hence the subtraction.
    const RGBA background = PixelTest::pixel(pixels, 280, height - 1 - size_t(NSMidY(row)));
    EXPECT_TRUE(ControlsTest::isWhite(background)) << background;
    CGContextRelease(pixels);

    ControlsTest::FlippedCanvas canvas(50, 20, true);
    auto* rowView = NSAutorelease(new NSTablePaneRowView);
    rowView->setFrame(NSMakeRect(0, 0, 50, 20));
    rowView->drawSelectionInRect(rowView->bounds());
    EXPECT_EQ(canvas.at(25, 10), (RGBA{255, 255, 255, 255})) << "opaque white selection";
}
