/*
 * Builds a small bundle folder on disk and checks what NSBundle finds in it: paths, resources,
 * Info.plist values and localized strings. The files must be written before the bundle is opened.
 * A second test compares the main bundle with the one CFBundle reports.
 */
#include "Platform/Foundation/NSBundle.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// Makes a null string comparable, so a failed lookup shows as "(nil)" in the message and does not
// crash the test.
std::string text(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

// The bundle's lookups and tables come from CFBundle; these check the NS face.
TEST(NSBundleTest, PathsResourcesAndStrings)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("nsbundle");
    mkdir((folder + "/en.lproj").c_str(), 0700);
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before the bundle reads them. The escaped bytes are the UTF-8 form of an ellipsis.
    std::ofstream(folder + "/en.lproj/Localizable.strings") << "\"Open\" = \"Open\xE2\x80\xA6\";";
    std::ofstream(folder + "/icon.png") << "png";
    std::ofstream(folder + "/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>org.example.bundle</string></dict></plist>\n";

    // The trailing slash must not show up in the paths the bundle gives back.
    NSBundle* bundle = NSBundle::bundleWithPath(ns(folder + "/"));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(text(bundle->bundlePath()), folder);
    EXPECT_EQ(text(bundle->resourcePath()), folder);
    // This path is composed, not looked up: no SharedSupport folder was made. A resource, by
    // contrast, must exist, or the result is null.
    EXPECT_EQ(text(bundle->sharedSupportPath()), folder + "/SharedSupport");
    EXPECT_EQ(text(bundle->pathForResource("icon"_ns, "png"_ns)), folder + "/icon.png");
    EXPECT_EQ(text(bundle->pathForResource("icon.png"_ns, nullptr, nullptr)), folder + "/icon.png");
    EXPECT_EQ(bundle->pathForResource("absent"_ns, "png"_ns), nullptr);
    NSURL* url = bundle->URLForResource("icon"_ns, "png"_ns);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(text(url->path()), folder + "/icon.png");
    EXPECT_EQ(bundle->URLForResource("absent"_ns, "png"_ns), nullptr);

    EXPECT_EQ(text(bundle->bundleIdentifier()), "org.example.bundle");
    EXPECT_EQ(text(static_cast<NSString*>(bundle->objectForInfoDictionaryKey("CFBundleIdentifier"_ns))),
              "org.example.bundle");

    EXPECT_EQ(text(bundle->localizedStringForKey("Open"_ns, ""_ns, nullptr)), "Open\xE2\x80\xA6");
    EXPECT_EQ(text(bundle->localizedStringForKey("Close"_ns, ""_ns, nullptr)), "Close");
    // "Close" is not in the strings table, so the default passed by the caller comes back.
    EXPECT_EQ(text(bundle->localizedStringForKey("Close"_ns, "Shut"_ns, nullptr)), "Shut");

    EXPECT_EQ(NSBundle::bundleWithPath(ns(folder + "/absent")), nullptr);
    // An existing path is not enough; a plain file is no bundle.
    EXPECT_EQ(NSBundle::bundleWithPath(ns(folder + "/icon.png")), nullptr);
}

TEST(NSBundleTest, MainBundleIsTheResourceFolder)
{
    NSBundle* main = NSBundle::mainBundle();
    EXPECT_EQ(main, NSBundle::mainBundle());
    EXPECT_EQ(main->cfBundle(), CFBundleGetMainBundle());
    EXPECT_EQ(text(main->resourcePath()), CFBundleGetMainBundle()->folder());
    EXPECT_EQ(text(NSLocalizedString("Surely.Not.A.Key"_ns, "comment"_ns)), "Surely.Not.A.Key");
}

}   // namespace
