/*
 * Drives the favourites popover of one script bundle through its real controller and checks what
 * the grid shows, how a favourite is renamed or removed, and what gets placed on the workspace.
 * The tests store their list with storeFavorites before they call show, so the grid is built from
 * that list, and they end with close. Around the popover the fixture keeps two bundles on disk,
 * the model made from the first, a window with a view to anchor to, and a workspace whose
 * instances are counted. Results are read in three places: the grid, the shared favourites manager
 * and the workspace.
 */
#include "Application/FavoriteBrowserViewController.h"

#include "Application/KeyboardDeletableCollectionView.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/TObjectUnit.h"
#include "WindowTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ApplicationTest;
using namespace BrowserTest;
using NSDictionaryScriptDetailsHelpers::scriptName;
using NSDictionaryScriptDetailsHelpers::scriptUUID;

namespace {

// Gives the bytes of a 64 by 48 JPEG filled with one colour. The width comes back in the grid
// test, which reads 64 from the tile's image to show that these bytes were decoded. The data is
// autoreleased, so a caller that needs it longer has to retain it or put it in a collection.
NSData* previewOf(QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into the byte array, so the array is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return NSAutorelease(new NSData(bytes.constData(), NSUInteger(bytes.size())));
}

// Builds one entry in the form the list under "favorites" holds. The owner is the uuid of the
// bundle the favourite belongs to and decides which popover shows it: "CLOCK-UUID" matches the
// uuid that SetUp writes into the Clock bundle.
NSDictionary* favorite(const char* id, const char* owner, const char* name, QColor color)
{
    return NSDictionary::dictionary({{"id"_ns, ns(id)},
                                     {"owner"_ns, ns(owner)},
                                     {"name"_ns, ns(name)},
                                     {"preview"_ns, previewOf(color)},
                                     {"properties"_ns, NSDictionary::dictionary()}});
}

// Holds one reference each to the script, the workspace, the window and the anchor, and gives them
// back in TearDown. A test that releases one of them itself must clear the member, as the last
// test does with the script.
class FavoriteBrowserViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The uuids are fixed here so that a favourite can name its owner before the model exists.
        bundle = makeScriptBundle("Clock", "echo 12:00", "<key>uuid</key><string>CLOCK-UUID</string>");
        other = makeScriptBundle("Disk", "echo 1G", "<key>uuid</key><string>DISK-UUID</string>");
        printedBy([&] { script = TDesktopScript::Create(ns(bundle)); });
        window = WindowTest::makeWindow(NSMakeRect(100, 100, 300, 200));
        anchor = new NSView(NSMakeRect(100, 80, 80, 24));
        window->contentView()->addSubview(anchor);
        window->makeKeyAndOrderFront(nullptr);
        // The tests count from zero instances, so the workspace gets a file in a temporary folder
        // of its own.
        const std::string path = TestEnvironment::makeRealTemporaryFolder("pendspaces") + "/Home.pendspace";
        quietly([&] {
            workspace = TWorkspace::Create(ns(path));
            workspace->Load();
        });
    }
    void TearDown() override
    {
        {
            // The pool ends before the fixture gives up its own workspace reference below, so
            // whatever closing autoreleases is gone by then.
            NSAutoreleaseScope pool;
            quietly([] {
                // There may be no shared workspace by now, hence the check. The fixture's own
                // pointer stays valid through the close because its reference is released later.
                if (TWorkspace* active = TWorkspace::SharedWorkspace())
                    active->Close();
            });
            TObjectUnit::DumpAutoreleaseTable();
        }
        workspace->Release();
        // Null when a test has already given the model up; releasing it again would be one release
        // too many.
        if (script)
            script->Release();
        // The anchor leaves its superview before the creator's reference goes, and the window is
        // closed before its own. The release after close means that closing must not give up that
        // same reference.
        anchor->removeFromSuperview();
        anchor->release();
        window->close();
        window->release();
    }
    // Replaces the whole stored list. The manager is shared and keeps its own state, so Load has
    // to follow the write for the new list to count; an entry of another bundle stays in the
    // manager even though the popover leaves it out.
    void storeFavorites(std::initializer_list<NSDictionary*> list)
    {
        auto* array = NSMutableArray::array();
        for (NSDictionary* entry : list)
            array->addObject(entry);
        NSUserDefaults::standardUserDefaults()->setObject(array, "favorites"_ns);
        TFavoritesManager::SharedManager()->Load();
    }
    // A shown popover; its creator's reference is given up, as the browser's row does.
    TFavoriteBrowserViewController* show()
    {
        TFavoriteBrowserViewController* controller = nullptr;
        quietly([&] { controller = new TFavoriteBrowserViewController(script); });
        controller->showRelativeToRect(anchor->bounds(), anchor, NSMinXEdge);
        EXPECT_TRUE(controller->isShown());
        // From here the shown popover keeps the controller alive, and the returned pointer is
        // borrowed: it is good until close.
        controller->release();
        return controller;
    }
    // Closes inside a pool of its own, so that what closing autoreleases is let go before this
    // returns. The caller must not use the controller afterwards; a test that goes on calls show
    // again for a new one.
    void close(TFavoriteBrowserViewController* controller)
    {
        NSAutoreleaseScope pool;
        controller->close();
    }
    // Walks the tiles until itemAtIndex answers null, so the names come in grid order and an empty
    // grid gives an empty list. A tile without a name field still counts, as "?", which keeps the
    // length equal to the number of tiles.
    std::vector<std::string> names(TFavoriteBrowserViewController* controller)
    {
        std::vector<std::string> found;
        NSKeyboardDeletableCollectionView* grid = controller->collectionView();
        for (NSUInteger i = 0; grid->itemAtIndex(i); ++i) {
            auto* tile = static_cast<TFavoriteCollectionViewItem*>(grid->itemAtIndex(i));
            found.push_back(tile->nameField() ? str(tile->nameField()->stringValue()) : "?");
        }
        return found;
    }
    // Counts the instances of the fixture's workspace whatever bundle they come from; a test that
    // cares about the bundle asks InstancesForPath as well.
    SInt32 placed() const { return workspace->GetInstances()->Count(); }
    // Sends the grid one mouse-down with a click count of 2, so selecting and placing both go
    // through the grid's own event handling rather than a direct call to the controller.
    void doubleClickFirstTile(TFavoriteBrowserViewController* controller)
    {
        NSKeyboardDeletableCollectionView* grid = controller->collectionView();
        NSView* tile = grid->itemAtIndex(0)->view();
        NSWindow* shown = grid->window();
        // A failed assertion leaves just this helper, and the calling test carries on with its own
        // checks.
        ASSERT_NE(shown, nullptr);
        // Mouse events carry window coordinates, and a null view as the target converts to those.
        // For a tile of 141 by 141 points at origin zero the point converted is 70.5, 70.5.
        const NSPoint centre =
            tile->convertPointToView(NSMakePoint(NSMidX(tile->bounds()), NSMidY(tile->bounds())), nullptr);
        quietly([&] { grid->mouseDown(mouse(NSEventTypeLeftMouseDown, shown, centre, 2)); });
    }

    // Declared first, so it is set up before the other members and torn down after them, and it is
    // in place for the whole of SetUp and TearDown.
    BrowserEnvironment environment;
    std::string bundle, other;
    TDesktopScript* script = nullptr;
    TWorkspace* workspace = nullptr;
    NSWindow* window = nullptr;
    NSView* anchor = nullptr;
};

}   // namespace

// The Disk favourite sits between the two Clock ones, so the test shows both that other owners are
// left out and that the stored order is kept: of F1, D1, F2 the grid shows F1, F2.
TEST_F(FavoriteBrowserViewControllerTest, TheGridShowsTheFavouritesOfItsBundleThreeToARow)
{
    storeFavorites({favorite("F1", "CLOCK-UUID", "Morning", Qt::yellow), favorite("D1", "DISK-UUID", "Disk", Qt::gray),
                    favorite("F2", "CLOCK-UUID", "Evening", Qt::darkBlue)});
    TFavoriteBrowserViewController* controller = show();
    NSKeyboardDeletableCollectionView* grid = controller->collectionView();
    ASSERT_NE(grid, nullptr) << "the interface file connects the grid";
    EXPECT_EQ(names(controller), (std::vector<std::string>{"Morning", "Evening"}));
    auto* tile = static_cast<TFavoriteCollectionViewItem*>(grid->itemAtIndex(0));
    // The cast above is unchecked, so the class is confirmed before the tile's own members are
    // used.
    ASSERT_TRUE(tile->isKindOfClass(TFavoriteCollectionViewItem::classObject()));
    ASSERT_NE(tile->previewImageView()->image(), nullptr) << "the favourite's preview";
    EXPECT_EQ(tile->previewImageView()->image()->size().width, 64);
    ASSERT_NE(tile->selectionView(), nullptr);
    EXPECT_EQ(tile->selectionView()->superview(), tile->view());

    EXPECT_TRUE(controller->itemSizeSlider()->isHidden());
    EXPECT_EQ(controller->popover()->contentSize().width, 424);
    EXPECT_EQ(controller->popover()->contentSize().height, 300);
    EXPECT_EQ(grid->target(), controller);
    // The second tile starts selected.
    EXPECT_TRUE(grid->itemAtIndex(1)->isSelected());
    // The selected index counts tiles, not stored entries. Entry 1 of the stored list is D1, but
    // tile 1 is F2.
    EXPECT_EQ(str(scriptUUID(controller->selectedFavorite())), "F2");
    keepImage(controller->popover()->window()->contentView(), "favourites-popover.png");

    // A grid 424 points wide has tiles of 141 points, at most three a row.
    grid->setFrameSize(NSMakeSize(424, grid->frame().size.height));
    // The tile size comes from the grid's current width, so the frame is set first. 424 / 3 is
    // 141.33, taken as 141, and three tiles use 423 of the 424 points.
    controller->itemSizeChanged(nullptr);
    EXPECT_EQ(grid->minItemSize().width, 141);
    EXPECT_EQ(grid->maxItemSize().height, 141);
    EXPECT_EQ(grid->maxNumberOfColumns(), 3u);
    // Tile 1 begins where tile 0 ends, so there is no gap between columns.
    EXPECT_EQ(grid->frameForItemAtIndex(1).origin.x, 141);

    close(controller);
    EXPECT_EQ(grid->target(), nullptr) << "closing lets the controller go";
}

// Renames through the tile and checks the shared manager, since the favourite has to outlive the
// popover. An empty name is refused and the last good one stays.
TEST_F(FavoriteBrowserViewControllerTest, AFavouriteIsNamedOnItsTile)
{
    storeFavorites({favorite("F1", "CLOCK-UUID", "Untitled", Qt::yellow)});
    TFavoriteBrowserViewController* controller = show();
    auto* tile = static_cast<TFavoriteCollectionViewItem*>(controller->collectionView()->itemAtIndex(0));
    ASSERT_TRUE(tile && tile->nameField());
    EXPECT_TRUE(tile->nameField()->isEditable());
    tile->nameField()->setStringValue("Morning"_ns);
    // Setting a field's value from code sends no action, so the test calls the handler that an
    // edit by the user would reach.
    tile->nameChanged(tile->nameField());
    EXPECT_EQ(str(scriptName(TFavoritesManager::SharedManager()->GetFavorite("F1"_ns))), "Morning") << "kept";
    tile->nameField()->setStringValue(""_ns);
    tile->nameChanged(tile->nameField());
    // The field now holds an empty text while the manager still answers "Morning": the refusal is
    // judged by what is kept, not by what the tile shows.
    EXPECT_EQ(str(scriptName(TFavoritesManager::SharedManager()->GetFavorite("F1"_ns))), "Morning")
        << "an empty name is not taken";
    close(controller);
    // A second popover builds its tiles afresh, so the name it shows comes from the manager and
    // not from the field edited above.
    TFavoriteBrowserViewController* again = show();
    EXPECT_EQ(names(again), (std::vector<std::string>{"Morning"}));
    close(again);
}

// The popover starts with tile 1 selected. With a single favourite there is no such tile, so the
// selection stays empty and adding does nothing until a tile is chosen.
TEST_F(FavoriteBrowserViewControllerTest, WithOneFavouriteNothingStartsSelectedAndADoubleClickPlacesIt)
{
    storeFavorites({favorite("F1", "CLOCK-UUID", "Morning", Qt::yellow)});
    TFavoriteBrowserViewController* controller = show();
    NSKeyboardDeletableCollectionView* grid = controller->collectionView();
    ASSERT_EQ(names(controller).size(), 1u);
    EXPECT_FALSE(grid->itemAtIndex(0)->isSelected()) << "the index 1 selects no tile";
    EXPECT_EQ(controller->selectedFavorite(), nullptr);
    quietly([&] { controller->addScript(grid); });
    EXPECT_EQ(placed(), 0) << "nothing selected, nothing placed";
    EXPECT_EQ(environment.delegate->started, 0);

    // One event has to do both jobs, select the tile and place it. The count of exactly 1 also
    // shows that the double click places one instance, not two.
    doubleClickFirstTile(controller);
    EXPECT_TRUE(grid->itemAtIndex(0)->isSelected());
    EXPECT_EQ(placed(), 1);
    EXPECT_EQ(environment.delegate->started, 1) << "edit mode starts";
    close(controller);
}

// Presses the delete key on a selected tile and answers the question with Cancel, then with
// Remove. A transient popover closes on a click outside it, and the question's buttons are outside
// it, so the behaviour has to change while the question is up and change back afterwards.
TEST_F(FavoriteBrowserViewControllerTest, RemovingAsksWithThePopoverHeldOpen)
{
    storeFavorites(
        {favorite("F1", "CLOCK-UUID", "Morning", Qt::yellow), favorite("F2", "CLOCK-UUID", "Evening", Qt::darkBlue)});
    TFavoriteBrowserViewController* controller = show();
    NSKeyboardDeletableCollectionView* grid = controller->collectionView();
    NSPopover* popover = controller->popover();
    EXPECT_EQ(popover->behavior(), NSPopoverBehaviorTransient);

    // One answer to the question and the names the grid should show after it.
    struct Case {
        const char* name;
        CFOptionFlags answer;
        std::vector<std::string> left;
    };
    // Cancel comes first because it leaves both favourites in place. After Remove there would be
    // no tile at index 1 for another round.
    for (const Case& c : {Case{"Cancel", kCFUserNotificationAlternateResponse, {"Morning", "Evening"}},
                          Case{"Remove", kCFUserNotificationDefaultResponse, {"Morning"}}}) {
        SCOPED_TRACE(c.name);
        grid->setSelectionIndexes(NSIndexSet::indexSetWithIndex(1));
        // A value that matches neither behaviour checked here; if the callback did not run, the
        // comparison below would fail.
        NSPopoverBehavior during = -1;
        // The answer is prepared before the key press, because the question is put and answered
        // within keyDown. The callback runs while the question is up, the one moment the changed
        // behaviour can be seen.
        environment.alerts.answer(c.answer,
                                  [&](const CFUserNotificationDetail::Alert&) { during = popover->behavior(); });
        // The character 0x7f is DEL, which the backspace key sends on macOS.
        grid->keyDown(key(grid->window(), "\x7f"));
        ASSERT_FALSE(environment.alerts.shown().empty());
        // The list can still hold the question of the round before, so the last one is the one
        // just asked.
        const CFUserNotificationDetail::Alert& question = environment.alerts.shown().back();
        EXPECT_EQ(question.header.value_or(""), "Are you sure you want to remove the favorite \"Evening\"?");
        EXPECT_EQ(question.message.value_or(""), "This action is undoable.");
        EXPECT_EQ(question.defaultButton.value_or(""), "Remove");
        EXPECT_EQ(question.alternateButton.value_or(""), "Cancel");
        EXPECT_EQ(during, NSPopoverBehaviorApplicationDefined) << "open while the question is up";
        EXPECT_EQ(popover->behavior(), NSPopoverBehaviorTransient) << "and closing on a click elsewhere after";
        EXPECT_EQ(names(controller), c.left);
    }
    // Checked in the manager too: the favourite itself has to go, not just its tile, and its
    // neighbour has to stay.
    EXPECT_EQ(TFavoritesManager::SharedManager()->GetFavorite("F2"_ns), nullptr);
    EXPECT_NE(TFavoritesManager::SharedManager()->GetFavorite("F1"_ns), nullptr);
    close(controller);
}

// With a single favourite nothing starts selected, so this also shows that the defaults button
// does not depend on the selection. The count for the bundle's path confirms that the instance is
// one of Clock.
TEST_F(FavoriteBrowserViewControllerTest, TheDefaultsButtonPlacesTheBundleAsItComes)
{
    storeFavorites({favorite("F1", "CLOCK-UUID", "Morning", Qt::yellow)});
    TFavoriteBrowserViewController* controller = show();
    quietly([&] { controller->addDefaultScript(nullptr); });
    EXPECT_EQ(placed(), 1);
    EXPECT_EQ(workspace->InstancesForPath(ns(bundle))->Count(), 1);
    EXPECT_EQ(environment.delegate->started, 1);
    close(controller);
}

// Gives up the fixture's reference while the popover is shown. The controller must hold one of its
// own, or the calls that follow would reach a model that is gone.
TEST_F(FavoriteBrowserViewControllerTest, ThePopoverKeepsItsModelWhenTheRowThatMadeItGoes)
{
    storeFavorites({favorite("F1", "CLOCK-UUID", "Morning", Qt::yellow)});
    TFavoriteBrowserViewController* controller = show();
    // The browser rebuilds its rows: the row's model goes with its row.
    script->Release();
    // Keeps TearDown from releasing the model a second time.
    script = nullptr;
    ASSERT_NE(controller->script(), nullptr);
    EXPECT_EQ(controller->favorites()->count(), 1u) << "the model is still there to ask";
    quietly([&] { controller->addDefaultScript(nullptr); });
    EXPECT_EQ(placed(), 1);
    close(controller);
}
