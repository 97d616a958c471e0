/*
 * Tests the shared favourites manager against the user defaults behind it. Favourites are
 * dictionaries with an id and an owner; the tests add, rename, remove and look them up through the
 * manager, then compare its list in memory with the defaults or with the preferences file. The
 * manager outlives each test, so the fixture empties the stored list and reloads before and after
 * every one.
 */
#include "Runtime/FavoritesManager.h"

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;
using NSDictionaryScriptDetailsHelpers::scriptUUID;

namespace {

NSUserDefaults* defaults()
{
    return NSUserDefaults::standardUserDefaults();
}

// Makes the details of a favourite without a "bundle" entry. The owner is what later tests match
// with a bundle's uuid. Properties left out become an empty dictionary, so no null is put in as a
// value.
NSDictionary* favorite(NSString* id, NSString* owner, NSDictionary* properties = nullptr)
{
    return NSDictionary::dictionary({{"id"_ns, id},
                                     {"owner"_ns, owner},
                                     {"name"_ns, "Untitled"_ns},
                                     {"properties"_ns, properties ? properties : NSDictionary::dictionary()}});
}

// The stored favourites as the next launch would read them: from the file.
NSArray* storedOnDisk()
{
    // Going to the file passes by whatever the defaults hold in memory, so a change that was never
    // written out shows up. The answer is null if the file holds no dictionary or "favorites" is
    // no array.
    const std::string file = CFPreferencesDetail::domainFilePath(kCFPreferencesCurrentApplication);
    auto* domain = dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(ns(file), kCFPropertyListImmutable));
    return domain ? dynamic_cast<NSArray*>(domain->objectForKey("favorites"_ns)) : nullptr;
}

// A null list gives an empty vector, so a missing stored list fails a comparison instead of
// crashing.
std::vector<std::string> idsOf(NSArray* list)
{
    std::vector<std::string> ids;
    for (NSUInteger i = 0; list && i < list->count(); ++i)
        ids.push_back(str(scriptUUID(static_cast<NSDictionary*>(list->objectAtIndex(i)))));
    return ids;
}

class FavoritesManagerTest : public testing::Test {
protected:
    // The default is removed before Load, which makes the manager drop the list of the previous
    // test; in the other order it would read the old entries back.
    void SetUp() override
    {
        defaults()->removeObjectForKey("favorites"_ns);
        defaults()->synchronize();
        manager()->Load();
    }
    void TearDown() override { SetUp(); }
    static TFavoritesManager* manager() { return TFavoritesManager::SharedManager(); }
};

}   // namespace

TEST_F(FavoritesManagerTest, TheSharedManagerLoadsTheStoredList)
{
    EXPECT_EQ(manager(), TFavoritesManager::SharedManager());
    EXPECT_EQ(manager()->GetFavorites()->count(), 0u);
    // Written behind the manager's back; its list takes this up at the next Load. The string in
    // the middle is not a dictionary and has to be dropped, with the order of the others kept.
    defaults()->setObject(
        NSArray::arrayWithObjects({favorite("A"_ns, "O"_ns), "not details"_ns, favorite("B"_ns, "O"_ns)}),
        "favorites"_ns);
    manager()->Load();
    EXPECT_EQ(idsOf(manager()->GetFavorites()), (std::vector<std::string>{"A", "B"}));
    // Mutable copies: a rename changes the list, not the stored default.
    auto* first = dynamic_cast<NSMutableDictionary*>(manager()->GetFavorites()->objectAtIndex(0));
    ASSERT_NE(first, nullptr);
    first->setObject("Renamed"_ns, "name"_ns);
    auto* stored = static_cast<NSDictionary*>(defaults()->arrayForKey("favorites"_ns)->objectAtIndex(0));
    EXPECT_EQ(str(static_cast<NSString*>(stored->objectForKey("name"_ns))), "Untitled");
}

TEST_F(FavoritesManagerTest, AddedFavouritesAreStoredAsCopiesInOrder)
{
    // Kept by the test and changed from 1 to 9 after the favourite is added; the stored favourite
    // must still say 1.
    NSMutableDictionary* live = NSMutableDictionary::dictionary({{"padding"_ns, NSNumber::numberWithInt(1)}});
    manager()->AddFavorite(favorite("A"_ns, "CLOCK"_ns, live));
    manager()->AddFavorite(favorite("B"_ns, "CLOCK"_ns));
    // The instance goes on changing its live properties.
    live->setObject(NSNumber::numberWithInt(9), "padding"_ns);
    // Nothing here synchronizes the defaults, so AddFavorite itself must have written the file.
    EXPECT_EQ(idsOf(storedOnDisk()), (std::vector<std::string>{"A", "B"}));
    NSMutableDictionary* stored = manager()->GetFavorite("A"_ns);
    ASSERT_NE(stored, nullptr);
    auto* properties = NSDictionaryScriptDetailsHelpers::scriptProperties(stored);
    EXPECT_EQ(static_cast<NSNumber*>(properties->objectForKey("padding"_ns))->intValue(), 1);
    // An unknown id and a null id both answer null.
    EXPECT_EQ(manager()->GetFavorite("C"_ns), nullptr);
    EXPECT_EQ(manager()->GetFavorite(nullptr), nullptr);
}

TEST_F(FavoritesManagerTest, RenamingAndRemovingSaveEachTime)
{
    // The third entry equals the first in every field, which the lookup and the removal below
    // depend on.
    manager()->AddFavorite(favorite("A"_ns, "CLOCK"_ns));
    manager()->AddFavorite(favorite("B"_ns, "CLOCK"_ns));
    manager()->AddFavorite(favorite("A"_ns, "CLOCK"_ns));
    manager()->AddFavorite(favorite("C"_ns, "CLOCK"_ns));

    // Of two favourites with one id, the first.
    EXPECT_EQ(manager()->GetFavorite("A"_ns), manager()->GetFavorites()->objectAtIndex(0));
    // "B" is the second entry, so the new name is looked for at index 1 on disk.
    manager()->SetProperty("B"_ns, "name", "Morning"_ns);
    NSArray* stored = storedOnDisk();
    ASSERT_EQ(stored->count(), 4u);
    EXPECT_EQ(
        str(static_cast<NSString*>(static_cast<NSDictionary*>(stored->objectAtIndex(1))->objectForKey("name"_ns))),
        "Morning");
    // No favourite with the id: nothing changes, nothing is written.
    defaults()->setObject(NSArray::array(), "favorites"_ns);
    // The manager still holds four favourites, so a save would put them over the empty array just
    // set, and the count would be 4.
    manager()->SetProperty("Z"_ns, "name", "Nobody"_ns);
    EXPECT_EQ(defaults()->arrayForKey("favorites"_ns)->count(), 0u);

    // The first "A" and every entry equal to it go.
    manager()->RemoveFavorite("A"_ns);
    EXPECT_EQ(idsOf(storedOnDisk()), (std::vector<std::string>{"B", "C"}));
    // An id no favourite has still rewrites the default.
    defaults()->setObject(NSArray::array(), "favorites"_ns);
    // Makes sure the file holds the empty list. Otherwise "B" and "C" could still be there from
    // the removal before, and the check would prove nothing.
    defaults()->synchronize();
    manager()->RemoveFavorite("missing"_ns);
    EXPECT_EQ(idsOf(storedOnDisk()), (std::vector<std::string>{"B", "C"}));
}

TEST_F(FavoritesManagerTest, FavouritesOfABundleArePointedAtIt)
{
    Owned<TDesktopScript> clock(makeBundle("Clock", "<key>uuid</key><string>CLOCK-UUID</string>"));
    Owned<TDesktopScript> other(makeBundle("Other", "<key>uuid</key><string>OTHER-UUID</string>"));
    manager()->AddFavorite(favorite("A"_ns, "CLOCK-UUID"_ns));
    manager()->AddFavorite(favorite("B"_ns, "OTHER-UUID"_ns));
    manager()->AddFavorite(favorite("C"_ns, "CLOCK-UUID"_ns));

    // Matches the owner of each favourite with the script's uuid, so "B" is left out, and writes
    // the script's bundle path into the ones found.
    NSArray* found = manager()->FavoritesForBundle(clock.script);
    EXPECT_EQ(idsOf(found), (std::vector<std::string>{"A", "C"}));
    for (NSUInteger i = 0; i < found->count(); ++i)
        EXPECT_TRUE(static_cast<NSDictionary*>(found->objectAtIndex(i))
                        ->objectForKey("bundle"_ns)
                        ->isEqual(clock.script->GetBundle()));
    // The favourites themselves, changed in memory only.
    EXPECT_EQ(found->objectAtIndex(0), manager()->GetFavorite("A"_ns));
    EXPECT_EQ(static_cast<NSDictionary*>(storedOnDisk()->objectAtIndex(0))->objectForKey("bundle"_ns), nullptr);

    // A bundle that has gone is left out.
    TDesktopScript* gone = TDesktopScript::Create();
    // The uuid matches "A" and "C", but the path doesn't exist. Each match is reported and
    // skipped, hence the same line twice in the output.
    gone->SetUUID("CLOCK-UUID"_ns);
    gone->SetBundle("/no/such/Clock.pendrel"_ns);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager()->FavoritesForBundle(gone)->count(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bundle can't be found: /no/such/Clock.pendrel\nBundle can't be found: /no/such/Clock.pendrel\n");
    gone->Release();
}

TEST_F(FavoritesManagerTest, AFavouriteWhoseBundleHasMovedIsResolvedWhenAskedFor)
{
    // The bundle is copied into the scripts folder, where a search by uuid can find it.
    const std::string installed = str(TQuorvaneApplication::scriptsDirectory(NSApp)) + "/Favourite Clock.pendrel";
    ASSERT_EQ(TestEnvironment::runCommand(
                  {"cp", "-R", makeBundle("Clock", "<key>uuid</key><string>FAVOURITE-CLOCK</string>"), installed}),
              0);
    NSMutableDictionary* moved = favorite("A"_ns, "FAVOURITE-CLOCK"_ns)->mutableCopy();
    // A path that leads nowhere, so GetFavorite has to look for the bundle by its owner.
    moved->setObject("/gone/Clock.pendrel"_ns, "bundle"_ns);
    manager()->AddFavorite(moved);
    // The mutable copy belongs to the test, which lets go of it once the favourite is added.
    moved->release();
    manager()->AddFavorite(favorite("B"_ns, "NO-SUCH-BUNDLE"_ns));

    testing::internal::CaptureStdout();
    NSMutableDictionary* found = manager()->GetFavorite("A"_ns);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(str(static_cast<NSString*>(found->objectForKey("bundle"_ns))), installed);
    // Not found: the favourite is answered all the same.
    NSMutableDictionary* lost = manager()->GetFavorite("B"_ns);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->objectForKey("bundle"_ns), nullptr);
    // The copy sits in the shared scripts folder and would otherwise be found by later tests.
    TestEnvironment::runCommand({"rm", "-rf", installed});
}
