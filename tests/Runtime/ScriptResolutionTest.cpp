/*
 * Checks how a script's stored details are matched to an installed bundle, and which bundle paths
 * count as installed. The fixture builds real bundle folders, moves them into the application's
 * scripts folder and remembers their paths, so that TearDown can delete them. The resolution tests
 * hand TDesktopScript::Resolve a dictionary of "bundle" path and "owner" identity, then look at
 * both results: the dictionary, which a match rewrites in place, and the text printed to standard
 * output. What a test puts into the scripts folder has to be in m_made, or later lookups would
 * find it.
 */
#include "Runtime/DesktopScript.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Globals.h"
#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace RuntimeTest;

namespace {

std::string bundlesFolder()
{
    return str(TQuorvaneApplication::scriptsDirectory(NSApp));
}

// Bundles made in the "Bundles" folder for one test, removed after it.
class ScriptResolutionTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The -f lets rm pass over a path that is already gone, as when a nested bundle went with
        // its folder.
        for (const std::string& path : m_made)
            TestEnvironment::runCommand({"rm", "-rf", path});
    }

    // The bundle is built elsewhere and then moved, so the folder must exist before the call. The
    // path returned and recorded is the one after the move.
    std::string bundleIn(const std::string& folder, const std::string& name, const char* plistBody)
    {
        const std::string made = makeBundle(name, plistBody);
        const std::string path = folder + "/" + name + ".pendrel";
        TestEnvironment::runCommand({"mv", made, path});
        m_made.push_back(path);
        return path;
    }
    std::string installedBundle(const std::string& name, const char* plistBody)
    {
        return bundleIn(bundlesFolder(), name, plistBody);
    }

    std::vector<std::string> m_made;
};

// A null argument leaves its key out, so details without an owner differ from details with an
// empty one.
NSMutableDictionary* detailsOf(NSString* bundle, NSString* owner)
{
    NSMutableDictionary* details = NSMutableDictionary::dictionary();
    if (bundle)
        details->setObject(bundle, "bundle"_ns);
    if (owner)
        details->setObject(owner, "owner"_ns);
    return details;
}

std::string bundleOf(NSDictionary* details)
{
    return str(static_cast<NSString*>(details->objectForKey("bundle"_ns)));
}

}   // namespace

TEST_F(ScriptResolutionTest, AMovedBundleIsFoundByItsIdentity)
{
    // B is installed before A, so a lookup that went by age would return B and fail the check
    // below.
    const std::string second = installedBundle("Moved B", "<key>uuid</key><string>MOVED-UUID</string>");
    const std::string first = installedBundle("Moved A", "<key>uuid</key><string>MOVED-UUID</string>");
    installedBundle("Unrelated", "<key>uuid</key><string>UNRELATED-UUID</string>");

    // No installed bundle is called Clock.pendrel, so the owner is all that can lead to a match.
    NSMutableDictionary* details = detailsOf("~/Old Place/Clock.pendrel"_ns, "MOVED-UUID"_ns);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(TDesktopScript::Resolve(details));
    const std::string printed = testing::internal::GetCapturedStdout();
    // The first in listing order, stored in full.
    EXPECT_EQ(bundleOf(details), first);
    // The message gives the old bundle by its last path component and shortens the home folder in
    // the new path to a tilde.
    EXPECT_EQ(printed, "Resolved Clock.pendrel to " + str(ns(first)->stringByAbbreviatingWithTildeInPath()) + "\n");
    EXPECT_NE(TDesktopScript::ScriptWithDetails(details), nullptr);

    NSMutableDictionary* unknown = detailsOf("/gone/X.pendrel"_ns, "NO-SUCH-UUID"_ns);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TDesktopScript::Resolve(unknown));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bundleOf(unknown), "/gone/X.pendrel");
}

TEST_F(ScriptResolutionTest, DetailsWithoutAUsableOwnerMatchNothing)
{
    // A stray file and a bundle without uuid both read as "????".
    const std::string stray = bundlesFolder() + "/Stray notes.txt";
    TestEnvironment::writeFile(stray, "not a bundle");
    m_made.push_back(stray);
    installedBundle("No Identity", "<key>name</key><string>No Identity</string>");
    installedBundle("Empty Identity", "<key>uuid</key><string></string>");

    const struct {
        const char* name;
        NSString* owner;
    } cases[] = {{"the unknown mark", "????"_ns}, {"an empty owner", ""_ns}, {"no owner", nullptr}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        NSMutableDictionary* details = detailsOf("/gone/X.pendrel"_ns, row.owner);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(TDesktopScript::Resolve(details));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(bundleOf(details), "/gone/X.pendrel");
    }
}

TEST_F(ScriptResolutionTest, InstalledMeansInsideBundlesOrInTheInstalledSet)
{
    const std::string direct = installedBundle("Direct", "<key>uuid</key><string>DIRECT-UUID</string>");
    const std::string sub = bundlesFolder() + "/Sub";
    ::mkdir(sub.c_str(), 0755);
    // bundleIn records the bundle it moves, not the folder around it.
    m_made.push_back(sub);
    const std::string nested = bundleIn(sub, "Nested", "<key>uuid</key><string>NESTED-UUID</string>");
    const std::string outside = makeBundle("Outside", "<key>uuid</key><string>OUTSIDE-UUID</string>");

    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(ns(direct)));
    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(ns(direct + "/")));
    // Being somewhere below "Bundles" is not enough; the bundle has to lie directly in it.
    EXPECT_FALSE(TDesktopScript::IsBundleInstalled(ns(nested)));
    EXPECT_FALSE(TDesktopScript::IsBundleInstalled(ns(outside)));
    EXPECT_FALSE(TDesktopScript::IsBundleInstalled(nullptr));
    // Paths that only seem to name an entry of "Bundles".
    for (const std::string& path : {bundlesFolder() + "/.", direct + "/..", bundlesFolder() + "/../Direct.pendrel",
                                    sub + "/../../Direct.pendrel", std::string()}) {
        // With the dots worked out, the first two paths name "Bundles" itself and the next two a
        // Direct.pendrel beside it.
        SCOPED_TRACE(path);
        EXPECT_FALSE(TDesktopScript::IsBundleInstalled(ns(path)));
    }
    // This one steps into Sub and out again, ending at the real Direct.pendrel, so dots alone do
    // not rule a path out.
    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(ns(sub + "/../Direct.pendrel")));
    // The application's own model bundles come with it.
    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(
        NSBundle::mainBundle()->resourcePath()->stringByAppendingPathComponent("Generic File.pendrel"_ns)));

    // Both paths were refused above, so those checks have to come before the paths join the
    // installed set.
    TQuorvaneApplication::addInstalledScript(NSApp, ns(nested));
    TQuorvaneApplication::addInstalledScript(NSApp, ns(outside));
    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(ns(nested)));
    EXPECT_TRUE(TDesktopScript::IsBundleInstalled(ns(outside)));
}
