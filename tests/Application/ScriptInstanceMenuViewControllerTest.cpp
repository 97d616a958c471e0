/*
 * Checks the menu rows that stand for placed widgets: what a row displays, and what its segments
 * do to the widget, its window and the workspace. The fixture opens a workspace in a temporary
 * folder, places script bundles in it and wraps the resulting instances in rows. Clicks are
 * simulated by selecting a segment and calling the row's action directly. Effects are then read
 * from the script's hidden flag, the workspace's list of instances, the alerts shown and a counter
 * of change notifications. Rows can outlive their widget or the active workspace, and the later
 * tests click such rows.
 */
#include "Application/ScriptInstanceMenuViewController.h"

#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageNames.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/NSStringUtilities.h"
#include "Units/TObjectUnit.h"

#include <gtest/gtest.h>

using namespace ApplicationTest;
using namespace BrowserTest;

namespace {

// Counts "NSApp.scriptInstancesChanged" on the default centre.
class InstancesChangedCounter : public NSObject {
    // The counter starts observing as soon as it is made, so only later changes count. Call stop()
    // before releasing it, or the centre would still have a dead object registered.
    NS_DECLARE_CLASS(InstancesChangedCounter, NSObject)
public:
    InstancesChangedCounter()
    {
        NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("seen:"),
                                                           TScriptInstancesChangedNotification, nullptr);
    }
    void seen(NSNotification*) { ++count; }
    void stop() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    int count = 0;
};

}   // namespace

// Ties the selector registered in the constructor to seen(); the two "seen:" strings have to stay
// the same. It stands between two unnamed namespace blocks, outside both.
NS_DEFINE_CLASS(InstancesChangedCounter, NSObject, NS_METHOD(InstancesChangedCounter, "seen:", seen))

namespace {

class ScriptInstanceMenuViewControllerTest : public testing::Test {
protected:
    // Create hands the test a reference that TearDown gives back at its very end.
    void SetUp() override
    {
        const std::string path = TestEnvironment::makeRealTemporaryFolder("pendspaces") + "/Home.pendspace";
        quietly([&] {
            workspace = TWorkspace::Create(ns(path));
            workspace->Load();
        });
    }
    // The order matters: rows go first, as they refer to instances, then the workspace is closed,
    // and only after that is the fixture's own reference dropped.
    void TearDown() override
    {
        for (TScriptInstanceMenuViewController* row : rows)
            row->release();
        {
            NSAutoreleaseScope pool;
            quietly([] {
                // Asks for the active workspace instead of closing the member directly, since a
                // test may already have closed it.
                if (TWorkspace* active = TWorkspace::SharedWorkspace())
                    active->Close();
            });
            TObjectUnit::DumpAutoreleaseTable();
        }
        workspace->Release();
    }
    // Puts a new widget into the workspace and returns its instance, or null if the workspace
    // gives back something else. The caller gets no reference to release. The script echoes the
    // first letter of its name, so "Clock" runs "echo C".
    TScriptInstance* place(const std::string& name, bool hidden = false)
    {
        const std::string bundle = makeScriptBundle(name, "echo " + name.substr(0, 1));
        TScriptInstance* instance = nullptr;
        quietly([&] {
            TDesktopScript* model = TDesktopScript::Create(ns(bundle));
            // Hidden is set before the model is instantiated, so the widget starts out hidden
            // instead of being shown and then switched.
            if (hidden)
                model->SetHidden(true);
            instance = dynamic_cast<TScriptInstance*>(workspace->Instantiate(model));
            model->Release();
        });
        return instance;
    }
    // A loaded row; the test's reference goes at the end.
    TScriptInstanceMenuViewController* rowFor(TScriptInstance* instance)
    {
        auto* row = new TScriptInstanceMenuViewController(instance);
        // Asking for the view makes the row load it, so the name field and segments exist before a
        // test reads them.
        quietly([&] { row->view(); });
        rows.push_back(row);
        return row;
    }
    void click(TScriptInstanceMenuViewController* row, NSInteger segment)
    {
        NSAutoreleaseScope pool;
        // The action receives only the control, so the segment has to be selected first for the
        // row to know which one was meant.
        row->segmentView()->setSelectedSegment(segment);
        quietly([&] { row->segmentChanged(row->segmentView()); });
    }
    bool placed(TScriptInstance* instance) const
    {
        // Looks for the very same object, not for an equal name. Both sides are cast to TObject so
        // that the pointers compared have one type.
        TObjectArray* instances = workspace->GetInstances();
        for (SInt32 i = 0; i < instances->Count(); ++i)
            if (static_cast<TObject*>(instances->GetValue(i)) == static_cast<TObject*>(instance))
                return true;
        return false;
    }
    static TDesktopWindowController* host(TScriptInstance* instance)
    {
        // Gives null when there is no delegate or when it isn't a desktop window controller, which
        // is why a test asserts on it before use.
        return dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(instance->GetDelegate()));
    }

    BrowserEnvironment environment;
    TWorkspace* workspace = nullptr;
    std::vector<TScriptInstanceMenuViewController*> rows;
};

// A visible widget has the remove image on segment 0 and a name that isn't in the disabled colour.
// No text colour at all is accepted too, hence the check for null before isEqual.
TEST_F(ScriptInstanceMenuViewControllerTest, RowShowsTheWidget)
{
    TScriptInstance* shown = place("Clock");
    ASSERT_NE(shown, nullptr);
    TScriptInstanceMenuViewController* row = rowFor(shown);
    ASSERT_NE(row->nameField(), nullptr);
    ASSERT_NE(row->segmentView(), nullptr);
    ASSERT_NE(row->imageView(), nullptr);
    EXPECT_EQ(str(row->nameField()->stringValue()), "Clock");
    NSColor* color = row->nameField()->textColor();
    EXPECT_FALSE(color && color->isEqual(NSColor::disabledControlTextColor()));
    ASSERT_EQ(row->segmentView()->segmentCount(), 3);
    EXPECT_EQ(row->segmentView()->imageForSegment(0), NSImage::imageNamed(NSImageNameRemoveTemplate));
    EXPECT_EQ(row->segmentView()->imageForSegment(1), NSImage::imageNamed(NSImageNameRefreshTemplate));
    EXPECT_EQ(row->segmentView()->imageForSegment(2), NSImage::imageNamed(NSImageNameStopProgressTemplate));
    ASSERT_NE(row->imageView()->image(), nullptr);
    EXPECT_EQ(row->imageView()->image()->size().width, 16);
    keepImage(row->view(), "instance-row.png");
}

// Both ends of the name must survive, "A " in front and "all" at the back, with the dots somewhere
// between. The limit is a drawn width in the row's own font, not a number of characters.
TEST_F(ScriptInstanceMenuViewControllerTest, LongNamesAreShortenedInTheMiddle)
{
    const std::string name = "A widget whose name is far too long to fit in any menu row at all";
    TScriptInstanceMenuViewController* row = rowFor(place(name));
    const std::string shown = str(row->nameField()->stringValue());
    EXPECT_NE(shown, name);
    EXPECT_EQ(shown.substr(0, 2), "A ");
    EXPECT_EQ(shown.substr(shown.size() - 3), "all");
    EXPECT_NE(shown.find("..."), std::string::npos);
    const CGFloat width =
        NSStringUtilities::sizeWithFont(row->nameField()->stringValue(), TScriptInstanceMenuViewController::nameFont())
            .width;
    EXPECT_LE(width, TScriptInstanceMenuViewController::kNameMaximumWidth);
}

// One segment works as a switch. After each click the script's flag, the host window and the
// segment's image must agree: add while hidden, remove while shown.
TEST_F(ScriptInstanceMenuViewControllerTest, HiddenWidgetIsShownFromItsRow)
{
    TScriptInstance* instance = place("Sleepy", true);
    ASSERT_NE(instance, nullptr);
    TScriptInstanceMenuViewController* row = rowFor(instance);
    ASSERT_NE(row->nameField()->textColor(), nullptr);
    EXPECT_TRUE(row->nameField()->textColor()->isEqual(NSColor::disabledControlTextColor()));
    EXPECT_EQ(row->segmentView()->imageForSegment(0), NSImage::imageNamed(NSImageNameAddTemplate));
    keepImage(row->view(), "instance-row-hidden.png");

    auto* changes = new InstancesChangedCounter;
    click(row, TScriptInstanceMenuViewController::kShowOrHide);
    EXPECT_FALSE(instance->GetScript()->IsHidden());
    ASSERT_NE(host(instance), nullptr);
    EXPECT_FALSE(host(instance)->isHidden());
    EXPECT_EQ(row->segmentView()->imageForSegment(0), NSImage::imageNamed(NSImageNameRemoveTemplate));
    // Exactly one notification for each click; the total reaches 2 after switching back.
    EXPECT_EQ(changes->count, 1);

    // And back.
    click(row, TScriptInstanceMenuViewController::kShowOrHide);
    EXPECT_TRUE(instance->GetScript()->IsHidden());
    EXPECT_TRUE(host(instance)->isHidden());
    EXPECT_EQ(row->segmentView()->imageForSegment(0), NSImage::imageNamed(NSImageNameAddTemplate));
    EXPECT_EQ(changes->count, 2);
    changes->stop();
    changes->release();
}

TEST_F(ScriptInstanceMenuViewControllerTest, CloseAsksFirst)
{
    TScriptInstance* instance = place("Keep");
    TScriptInstanceMenuViewController* row = rowFor(instance);
    // The answer is prepared before the click because the alert is raised and answered while the
    // click is being handled. The alternate response means the widget stays.
    environment.alerts.answer(kCFUserNotificationAlternateResponse);
    click(row, TScriptInstanceMenuViewController::kClose);
    ASSERT_EQ(environment.alerts.shown().size(), 1u);
    EXPECT_TRUE(placed(instance));
}

// The menu keeps its rows until its next rebuild, a second after the
// change: a row whose widget was closed meanwhile acts on nothing.
TEST_F(ScriptInstanceMenuViewControllerTest, RowOfAClosedWidgetDoesNothing)
{
    // Two widgets are placed so that the test can tell closing one from emptying the workspace,
    // and a dead row from a broken menu.
    TScriptInstance* closing = place("Going");
    TScriptInstance* other = place("Staying");
    TScriptInstanceMenuViewController* row = rowFor(closing);
    TScriptInstanceMenuViewController* otherRow = rowFor(other);
    environment.alerts.answer(kCFUserNotificationDefaultResponse);
    click(row, TScriptInstanceMenuViewController::kClose);
    {
        NSAutoreleaseScope pool;
        TObjectUnit::DumpAutoreleaseTable();
    }
    EXPECT_FALSE(placed(closing));
    EXPECT_TRUE(placed(other));
    // The row still names its old instance after the close, so it can't learn from a null pointer
    // that the widget is gone.
    EXPECT_EQ(row->instance(), closing);

    // Taken after the close, whose own question is already in this count; the dead row must not
    // add another. The counter is likewise made late, so it misses the notification of the close.
    const size_t asked = environment.alerts.shown().size();
    auto* changes = new InstancesChangedCounter;
    // Tries every segment and then the first once more, in case an earlier click left the row in
    // another state.
    for (NSInteger segment : {0, 1, 2, 0})
        click(row, segment);
    EXPECT_EQ(changes->count, 0);
    EXPECT_EQ(environment.alerts.shown().size(), asked);
    EXPECT_EQ(workspace->GetInstances()->Count(), 1);

    // The other rows still work.
    click(otherRow, TScriptInstanceMenuViewController::kShowOrHide);
    EXPECT_TRUE(other->GetScript()->IsHidden());
    EXPECT_EQ(changes->count, 1);
    changes->stop();
    changes->release();
}

// Here the whole workspace is closed while the row lives on. There is no state left to compare, so
// the test passes if both clicks return normally.
TEST_F(ScriptInstanceMenuViewControllerTest, RowsOutsideTheActivePendspaceDoNothing)
{
    TScriptInstance* instance = place("Elsewhere");
    TScriptInstanceMenuViewController* row = rowFor(instance);
    {
        NSAutoreleaseScope pool;
        quietly([&] { workspace->Close(); });
        TObjectUnit::DumpAutoreleaseTable();
    }
    click(row, TScriptInstanceMenuViewController::kShowOrHide);
    click(row, TScriptInstanceMenuViewController::kRefresh);
    SUCCEED();
}

}   // namespace
