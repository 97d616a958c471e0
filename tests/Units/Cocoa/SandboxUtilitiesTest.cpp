/*
 * Checks how access to folders outside the app's sandbox container is granted, remembered and
 * asked for. Grants are bookmark data in the user defaults, held in one dictionary keyed by path
 * or directly under a key the caller names. Sandboxed tests set APP_SANDBOX_CONTAINER_ID, call the
 * function under test, then look at its answer, the stored data and the panels and alerts it put
 * up. The fixture supplies a real folder and an emptied path dictionary, and scripted responders
 * play the user's part.
 */
#include "Units/Cocoa/SandboxUtilities.h"

#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/NSBookmarkUtilities.h"

#include <QDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

using AppKitDetail::ScopedHeadlessPanels;
using namespace SandboxUtilities;

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Reads the home from the account's password entry, so the expected value doesn't follow HOME or
// the container. Copying into a std::string matters because pw_dir points to storage that a later
// getpwuid call may overwrite.
std::string passwdHome()
{
    return getpwuid(getuid())->pw_dir;
}

// Leaves grants stored under a caller's own key alone: SetUp clears the path dictionary and
// nothing else, so a test that uses such a key has to relinquish it.
class SandboxUtilitiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kApplicationBookmarksKey);
        // Lies directly under NSHomeDirectory(), which is why the tests see this folder as
        // "~/Shared" in the store and in the alert text.
        folder = QDir(QString::fromUtf8(NSHomeDirectory()->UTF8String())).filePath("Shared").toStdString();
        // mkpath also succeeds when the folder already exists, so one left by an earlier test does
        // no harm.
        QDir().mkpath(QString::fromStdString(folder));
    }
    // The user chooses `choice` in the panel (creating it first when asked).
    void choose(const std::string& choice, bool create = false)
    {
        // The captures are copies because the responder runs after choose() has returned. Creating
        // the folder inside it keeps the path missing until the panel is answered; made earlier,
        // the folder would be reachable and no panel would appear.
        panels->setPanelResponder([choice, create](NSSavePanel* panel) {
            if (create)
                QDir().mkpath(QString::fromStdString(choice));
            panel->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(choice))));
            return NSModalResponseOK;
        });
    }
    // The recorded panels and alerts add up over a test, so the expected counts are totals and not
    // counts since the last call.
    ScopedHeadlessPanels panels;
    std::string folder;
};

}   // namespace

TEST_F(SandboxUtilitiesTest, OutsideTheSandboxEverythingIsGrantedAndNothingAsked)
{
    ScopedEnvironment unsandboxed({{"APP_SANDBOX_CONTAINER_ID", nullptr}});
    // The path doesn't exist, so a true answer can't come from reaching the folder.
    EXPECT_TRUE(StartAccessingBookmark(ns("/nowhere/at/all"), Boolean(true)));
    EXPECT_TRUE(RequestDirectoryAccessOutsideContainer(ns("/nowhere")));
    EXPECT_TRUE(RequestDirectoryAccessOutsideContainer(ns("/nowhere"), ShortString("grant")));
    EXPECT_TRUE(panels->shown().empty());
}

TEST_F(SandboxUtilitiesTest, OnlyALeadingTildeBecomesTheRealHome)
{
    struct Case {
        const char* path;
        std::string expected;
    };
    // Expansion needs "~" alone or followed by a slash. "~other/x" starts with a tilde too but
    // names another user's home, so it stays as given.
    for (const Case& c : {Case{"~/Documents", passwdHome() + "/Documents"}, Case{"~", passwdHome()},
                          Case{"/data/~/x", "/data/~/x"}, Case{"~other/x", "~other/x"}, Case{"rel/~", "rel/~"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExpandTildeInPathForSystemUser(ns(c.path))->UTF8String(), c.expected);
    }
    EXPECT_EQ(ExpandTildeInPathForSystemUser(nullptr), nullptr);
}

TEST_F(SandboxUtilitiesTest, TheFirstRegistrationOfAPathStays)
{
    EXPECT_EQ(GetRegisteredBookmark(ns(folder)), nullptr);
    StartAccessingBookmarks();   // nothing to start
    // These bytes are no real bookmark: registering stores the data without resolving it.
    RegisterBookmark(ns(folder), NSData::dataWithBytes("first", 5));
    RegisterBookmark(ns(folder), NSData::dataWithBytes("second", 6));
    NSData* kept = GetRegisteredBookmark(ns(folder));
    ASSERT_NE(kept, nullptr);
    // The data has no terminating NUL, so the string is built from pointer and length.
    EXPECT_EQ(std::string(static_cast<const char*>(kept->bytes()), kept->length()), "first");
    NSDictionary* store = NSUserDefaults::standardUserDefaults()->dictionaryForKey(kApplicationBookmarksKey);
    EXPECT_NE(store->objectForKey("~/Shared"_ns), nullptr) << "keyed by the tilde path";
}

TEST_F(SandboxUtilitiesTest, AReachableFolderIsGrantedWithoutAPanel)
{
    ScopedEnvironment sandboxed({{"APP_SANDBOX_CONTAINER_ID", "test"}});
    EXPECT_TRUE(StartAccessingBookmark(ns(folder), Boolean(true)));
    EXPECT_TRUE(panels->shown().empty());
    // Access without a panel still leaves a grant in the store for later calls.
    EXPECT_NE(GetRegisteredBookmark(ns(folder)), nullptr);
    EXPECT_FALSE(StartAccessingBookmark(nullptr));
}

TEST_F(SandboxUtilitiesTest, AMissingFolderIsLocatedThroughThePanel)
{
    ScopedEnvironment sandboxed({{"APP_SANDBOX_CONTAINER_ID", "test"}});
    // The parent exists but "Later" doesn't, so the folder can't be reached directly and the panel
    // is needed.
    const std::string missing = folder + "/Later";
    EXPECT_FALSE(StartAccessingBookmark(ns(missing), Boolean(true))) << "declined: the panel is cancelled";
    ASSERT_EQ(panels->panels().size(), 1u);
    // The cast fails for a plain save panel, so it also proves that an open panel was used.
    auto* panel = dynamic_cast<NSOpenPanel*>(panels->panels().front());
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->title()->UTF8String(), "Locate Folder");
    EXPECT_STREQ(panel->prompt()->UTF8String(), "Choose");
    EXPECT_FALSE(panel->canChooseFiles());
    EXPECT_TRUE(panel->canChooseDirectories());
    EXPECT_FALSE(panel->allowsMultipleSelection());
    EXPECT_FALSE(panel->canCreateDirectories());
    EXPECT_TRUE(panel->treatsFilePackagesAsDirectories());
    EXPECT_EQ(std::string(panel->directoryURL()->path()->UTF8String()), missing);
    // The message names the last path component, "Later", and not the whole path.
    EXPECT_STREQ(panel->message()->UTF8String(),
                 "Images doesn't have access to the folder \"Later\" which is outside "
                 "the sandbox. You will only need to locate the folder once.");
    EXPECT_EQ(GetRegisteredBookmark(ns(missing)), nullptr) << "the store is left as it was";

    // Another folder first: the alert, "Try Again", then the right one.
    int panelsShown = 0;
    panels->setPanelResponder([&](NSSavePanel* shown) {
        // The first panel answers with the wrong folder, which brings up the alert; the second
        // answers with the wanted one, created just before it is chosen.
        const std::string choice = ++panelsShown == 1 ? folder : missing;
        if (panelsShown == 2)
            QDir().mkpath(QString::fromStdString(missing));
        shown->setChosenURLs(NSArray::arrayWithObject(NSURL::fileURLWithPath(ns(choice))));
        return NSModalResponseOK;
    });
    // The first button is "Try Again", so this answer leads back to the panel.
    panels->setAlertResponder([](NSAlert*) { return NSAlertFirstButtonReturn; });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RequestDirectoryAccessOutsideContainer(ns(missing)));
    const std::string printed = testing::internal::GetCapturedStdout();
    // The mismatch is printed as the chosen path, then the wanted one.
    EXPECT_NE(printed.find(folder + " <> " + missing), std::string::npos) << printed;
    ASSERT_EQ(panels->alerts().size(), 1u);
    NSAlert* alert = panels->alerts().front();
    EXPECT_STREQ(alert->messageText()->UTF8String(),
                 "The location you selected (~/Shared) doesn't match the folder Images needs to access.");
    ASSERT_EQ(alert->buttonTitles()->count(), 2u);
    EXPECT_STREQ(static_cast<NSString*>(alert->buttonTitles()->objectAtIndex(0))->UTF8String(), "Try Again");
    EXPECT_EQ(panelsShown, 2);
    EXPECT_NE(GetRegisteredBookmark(ns(missing)), nullptr);

    // The alert's Cancel ends the flow.
    const std::string other = folder + "/Other";
    // This responder picks the wrong folder each time, so the alert's second button is what ends
    // the loop.
    choose(folder);
    panels->setAlertResponder([](NSAlert*) { return NSAlertSecondButtonReturn; });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RequestDirectoryAccessOutsideContainer(ns(other)));
    // Ends the capture and drops the mismatch line; GoogleTest allows one stdout capture at a
    // time.
    testing::internal::GetCapturedStdout();
}

TEST_F(SandboxUtilitiesTest, AStaleGrantIsReplacedOnceTheFolderIsLocatedAgain)
{
    ScopedEnvironment sandboxed({{"APP_SANDBOX_CONTAINER_ID", "test"}});
    // A grant that no longer resolves (made for another system, or damaged).
    RegisterBookmark(ns(folder), NSData::dataWithBytes("stale", 5));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(StartAccessingBookmark(ns(folder))) << "the stale grant is tried first";
    // Unlike a plain second registration, which keeps the first data, this call may replace the
    // data that failed to resolve.
    EXPECT_TRUE(StartAccessingBookmark(ns(folder), Boolean(true)));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Warning: failed to resolve bookmark data."), std::string::npos);
    EXPECT_TRUE(panels->shown().empty()) << "the folder is reachable: no panel";
    NSData* now = GetRegisteredBookmark(ns(folder));
    ASSERT_NE(now, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(now->bytes()), now->length()), "stale")
        << "the new grant took the stale one's place";
    EXPECT_TRUE(StartAccessingBookmark(ns(folder))) << "and is used from now on";
}

TEST_F(SandboxUtilitiesTest, KeyedGrantsLiveUnderTheirKey)
{
    ScopedEnvironment sandboxed({{"APP_SANDBOX_CONTAINER_ID", "test"}});
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // With a name given, the data goes under that name at the top level of the defaults and not
    // into the path dictionary.
    EXPECT_TRUE(StartAccessingBookmark(ns(folder), ShortString("scriptFolder")));
    EXPECT_NE(defaults->dataForKey("scriptFolder"_ns), nullptr);
    RelinquishDirectoryAccess(ShortString("scriptFolder"));
    EXPECT_EQ(defaults->dataForKey("scriptFolder"_ns), nullptr);

    const std::string missing = folder + "/Keyed";
    choose(missing, true);
    EXPECT_TRUE(RequestDirectoryAccessOutsideContainer(ns(missing), ShortString("keyed")));
    EXPECT_EQ(panels->panels().size(), 1u);
    EXPECT_NE(defaults->dataForKey("keyed"_ns), nullptr);

    // A grant that no longer resolves answers false, not true.
    QDir(QString::fromStdString(missing)).removeRecursively();
    testing::internal::CaptureStdout();
    // The folder is gone but its data is still under the key. Stored data is tried in place of the
    // panel, so the call fails without asking.
    EXPECT_FALSE(RequestDirectoryAccessOutsideContainer(ns(missing), ShortString("keyed")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(panels->panels().size(), 1u) << "the key held data, so nothing was asked";
    // Relinquishing first asks again.
    panels->setPanelResponder([](NSSavePanel*) { return NSModalResponseCancel; });
    // The last argument drops the stored data first, so the panel comes up again and the total
    // rises from 1 to 2; cancelling it gives false.
    EXPECT_FALSE(RequestDirectoryAccessOutsideContainer(ns(missing), ShortString("keyed"), Boolean(true)));
    EXPECT_EQ(panels->panels().size(), 2u);
}
