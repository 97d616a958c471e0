/*
 * Checks that loading a script returns null and fills in an error that says the feature is
 * unsupported and names the file. The script really exists on disk, so the failure cannot come
 * from a missing file.
 */
#include "Platform/Foundation/NSAppleScript.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(NSAppleScriptTest, LoadingSaysThatThereIsNoAppleScriptHere)
{
    // An existing script file changes nothing: there is no interpreter.
    const std::string path = TestEnvironment::makeTemporaryFolder("script") + "/hello.applescript";
    TestEnvironment::writeFile(path, "return \"hello\"\n");
    NSURL* url = NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()));

    NSError* error = nullptr;
    EXPECT_EQ(NSAppleScript::initWithContentsOfURL(url, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->localizedDescription()->UTF8String(), "AppleScript is not available on this system.");
    EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
    EXPECT_EQ(error->code(), NSFeatureUnsupportedError);
    // The cast gives null if the entry is absent or no string, and the assertion then stops the
    // test before the path is read.
    auto* named = dynamic_cast<NSString*>(error->userInfo()->objectForKey(NSFilePathErrorKey));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->UTF8String()), path);

    EXPECT_EQ(NSAppleScript::initWithContentsOfURL(nullptr, nullptr), nullptr) << "no error asked for, none given";
}
