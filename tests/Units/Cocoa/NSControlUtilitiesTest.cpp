// The split-view, table-view and control groups.
#include "Units/Cocoa/NSControlUtilities.h"

#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSplitView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/Cocoa/NSSplitViewUtilities.h"
#include "Units/Cocoa/NSTableViewUtilities.h"

#include <gtest/gtest.h>

namespace {

// Returns an autoreleased vertical split view, 409 points wide, with the given number of equal
// panes. The divider is placed only when there are two panes, since with fewer there is none to
// move.
NSSplitView* splitWithPanes(int panes)
{
    auto* split = NSAutorelease(new NSSplitView(NSMakeRect(0, 0, 409, 100)));
    split->setVertical(YES);
    for (int i = 0; i < panes; ++i) {
        auto* pane = new NSView(NSMakeRect(0, 0, 200, 100));
        split->addSubview(pane);
        // The split view retains its subviews, so this gives up the reference from new and leaves
        // the split view as owner.
        pane->release();
    }
    if (panes == 2)
        split->setPosition(200, 0);
    return split;
}

// A data source that supplies just a row count; the selection and scrolling checks need rows but
// no cell values.
class Rows : public NSObject, public NSTableViewDataSource {
public:
    NSInteger numberOfRowsInTableView(NSTableView*) override { return 100; }
};

}   // namespace

TEST(NSSplitViewUtilitiesTest, PanesCollapseAndRestoreThroughDividerZero)
{
    NSSplitView* split = splitWithPanes(2);
    // Left and top name the first subview, right and bottom the second. The names are
    // interchangeable whichever way the split view is turned, so the test mixes them on one
    // vertical view.
    EXPECT_EQ(NSSplitViewUtilities::leftPane(split), split->subviews()->objectAtIndex(0));
    EXPECT_EQ(NSSplitViewUtilities::bottomPane(split), split->subviews()->objectAtIndex(1));
    EXPECT_FALSE(NSSplitViewUtilities::isCollapsed(split));
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), 200);

    // Read before collapsing, so that the expected edge does not come from the state under test.
    const CGFloat maximum = split->maxPossiblePositionOfDividerAtIndex(0);
    NSSplitViewUtilities::setBottomPaneCollapsed(split, YES, 0);
    EXPECT_FLOAT_EQ(NSMaxX(NSSplitViewUtilities::leftPane(split)->frame()), maximum)
        << "the bottom form moves divider 0 to its maximum, as the right form does";
    EXPECT_TRUE(NSSplitViewUtilities::isCollapsed(split));
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), float(split->maxPossiblePositionOfDividerAtIndex(0)));
    NSSplitViewUtilities::setRightPaneCollapsed(split, NO);
    // Collapsing through the bottom form and restoring through the right form works because both
    // act on the same pane and divider.
    EXPECT_FALSE(NSSplitViewUtilities::isCollapsed(split));
    // The pane was about 200 points wide before it was collapsed. Restoring does not bring that
    // width back but uses a fixed 100 points.
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::rightPane(split)->frame().size.width, 100) << "restored to 100 points";

    NSSplitViewUtilities::setLeftPaneCollapsed(split, YES);
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), 0);
    NSSplitViewUtilities::setLeftPaneCollapsed(split, NO);
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::leftPane(split)->frame().size.width, 100) << "the minimum position plus 100";
    // An explicit position replaces the default of 100. The pane is already open here, so the call
    // simply moves the divider from 100 to 150.
    NSSplitViewUtilities::setTopPaneCollapsed(split, NO, 150);
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), 150);

    // Both collapsed: the left pane is tested first.
    NSSplitViewUtilities::leftPane(split)->setHidden(YES);
    // With the right pane tested first, the position would be the maximum and not 0.
    NSSplitViewUtilities::rightPane(split)->setHidden(YES);
    EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), 0);
}

TEST(NSSplitViewUtilitiesTest, SplitViewsWithFewerThanTwoPanesAreLeftAlone)
{
    // With no pane or a single one there is no divider, so queries answer nil, NO or 0 and the
    // setters do nothing.
    for (int panes : {0, 1}) {
        SCOPED_TRACE(panes);
        NSSplitView* split = splitWithPanes(panes);
        EXPECT_EQ(NSSplitViewUtilities::leftPane(split), nullptr);
        EXPECT_EQ(NSSplitViewUtilities::rightPane(split), nullptr);
        EXPECT_FALSE(NSSplitViewUtilities::isCollapsed(split));
        EXPECT_FLOAT_EQ(NSSplitViewUtilities::sliderPosition(split), 0);
        NSSplitViewUtilities::setLeftPaneCollapsed(split, YES);
        NSSplitViewUtilities::setBottomPaneCollapsed(split, NO);
        // The pane is looked up only when there is one, because index 0 of an empty array would
        // throw.
        if (panes == 1) {
            EXPECT_FALSE(static_cast<NSView*>(split->subviews()->objectAtIndex(0))->isHidden());
        }
    }
}

TEST(NSTableViewUtilitiesTest, SelectRowMakesTheWholeSelection)
{
    auto* rows = new Rows;
    auto* scroll = NSAutorelease(new NSScrollView(NSMakeRect(0, 0, 200, 100)));
    auto* table = NSAutorelease(new NSTableView(NSMakeRect(0, 0, 200, 100)));
    auto* column = NSAutorelease(new NSTableColumn("c"_ns));
    table->addTableColumn(column);
    table->setAllowsMultipleSelection(YES);
    table->setDataSource(rows);
    scroll->setDocumentView(table);
    table->reloadData();
    // Rows 1 and 3 are selected beforehand, so a call that extended the selection would leave
    // three rows selected and not one.
    auto* both = NSMutableIndexSet::indexSet();
    both->addIndex(1);
    both->addIndex(3);
    table->selectRowIndexes(both, NO);
    NSTableViewUtilities::selectRow(table, 60);
    EXPECT_EQ(table->numberOfSelectedRows(), 1);
    EXPECT_EQ(table->selectedRow(), 60);
    NSTableViewUtilities::scrollSelectedRowToVisible(table);
    // The row's whole rectangle must lie within the visible part, so a partly shown row is not
    // enough.
    EXPECT_TRUE(CGRectContainsRect(scroll->documentVisibleRect(), table->rectOfRow(60)));
    // The table is autoreleased and outlives this function, so it must let go of the data source
    // before that is released.
    table->setDataSource(nullptr);
    rows->release();
}

TEST(NSControlUtilitiesTest, SegmentsTokensPopUpsBoxesAndButtons)
{
    auto* segments = NSAutorelease(new NSSegmentedControl(NSMakeRect(0, 0, 90, 24)));
    segments->setSegmentCount(3);
    // Needed for the next step: a mode that selects one segment at a time could not keep all three
    // on.
    segments->setTrackingMode(NSSegmentSwitchTrackingSelectAny);
    NSSegmentedControlUtilities::selectAllSegments(segments, YES);
    for (NSInteger i = 0; i < 3; ++i)
        EXPECT_TRUE(segments->isSelectedForSegment(i));
    NSSegmentedControlUtilities::selectAllSegments(segments, NO);
    // -1 means that no segment is selected.
    EXPECT_EQ(segments->selectedSegment(), -1);

    auto* tokens = NSAutorelease(new NSTokenField(NSMakeRect(0, 0, 90, 24)));
    tokens->setStringValue("a, b"_ns);
    // The comma separates the text into two tokens.
    EXPECT_EQ(NSTokenFieldUtilities::tokens(tokens)->count(), 2u);

    auto* popUp = NSAutorelease(new NSPopUpButton(NSMakeRect(0, 0, 90, 24)));
    popUp->addItemsWithTitles(NSArray::arrayWithObjects({"One"_ns, "Two"_ns}));
    // The tag 42 differs from the item's index 1, so a helper that mixed up the two would be
    // caught.
    popUp->itemAtIndex(1)->setTag(42);
    popUp->selectItemAtIndex(1);
    EXPECT_EQ(NSPopupButtonUtilities::tagOfSelectedItem(popUp), 42);
    EXPECT_EQ(NSPopupButtonUtilities::itemWithTag(popUp, 42), popUp->itemAtIndex(1));
    // A tag that no item carries gives nil.
    EXPECT_EQ(NSPopupButtonUtilities::itemWithTag(popUp, 7), nullptr);

    // Only the controls directly in the box's content view.
    auto* box = NSAutorelease(new NSBox(NSMakeRect(0, 0, 200, 100)));
    auto* direct = NSAutorelease(new NSButton(NSMakeRect(0, 0, 50, 20)));
    auto* nest = NSAutorelease(new NSView(NSMakeRect(0, 30, 100, 40)));
    // This button sits one level deeper, inside a plain view, and shows that disabling the box
    // does not descend: direct is switched off and nested stays enabled.
    auto* nested = NSAutorelease(new NSButton(NSMakeRect(0, 0, 50, 20)));
    box->contentView()->addSubview(direct);
    box->contentView()->addSubview(nest);
    nest->addSubview(nested);
    NSBoxUtilities::setEnabled(box, NO);
    EXPECT_FALSE(direct->isEnabled());
    EXPECT_TRUE(nested->isEnabled());

    // The helper sets the state from code, so it works although the button was disabled just
    // above.
    NSButtonUtilities::setChecked(direct, YES);
    EXPECT_EQ(direct->state(), NSControlStateValueOn);
    EXPECT_TRUE(NSButtonUtilities::checkedState(direct));
    NSButtonUtilities::setChecked(direct, NO);
    EXPECT_FALSE(NSButtonUtilities::checkedState(direct));
}
