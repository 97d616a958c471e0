/*
 * Checks the preferences functions against real plist files: where a domain is stored, when
 * changes reach the disk, how other writers' changes are merged, and what happens to unsuitable
 * values and unreadable files. Each domain is read into memory and changed there; a synchronize
 * or, later, the run loop brings memory and file together. The small helpers turn missing or
 * wrongly typed values into sentinels, so the tests can compare plain strings and numbers. A child
 * run of this binary plays the second process that shares the folder.
 */
#include "Platform/CoreFoundation/CFPreferences.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "PrivateConfigTest.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// True for anything stat can reach, folders included; every failure of stat counts as absent.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// A file that cannot be opened gives an empty string. A check that some text is absent would then
// pass by itself, so pair it with one for text that must be present.
std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text)
{
    // Creates the last folder of the path only; its parent must exist. The result is ignored
    // because the folder is often there already, and the path has to contain a slash.
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// The body goes in as it stands, without escaping, so it has to be well-formed key and value
// elements.
std::string xmlPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict>" +
        body + "</dict></plist>\n";
}

CFRef<CFPropertyListRef> copyValue(const char* key, CFStringRef domain)
{
    // The Copy function returns an owned reference; adopting it releases it when the CFRef goes. A
    // missing key gives an empty CFRef.
    return CFRef<CFPropertyListRef>::adopt(CFPreferencesCopyAppValue(NSString::stringWithUTF8String(key), domain));
}

// The two markers in parentheses keep a missing value apart from one of another type, so a failure
// says which of them happened.
std::string stringValue(const char* key, CFStringRef domain)
{
    auto value = copyValue(key, domain);
    auto* text = dynamic_cast<const NSString*>(value.get());
    return text ? text->UTF8String() : value ? "(not a string)" : "(nil)";
}

// Returns -1 both for a missing value and for one that is not a number, so tests must not store -1
// themselves.
long numberValue(const char* key, CFStringRef domain)
{
    auto value = copyValue(key, domain);
    auto* number = dynamic_cast<const NSNumber*>(value.get());
    return number ? number->longValue() : -1;
}

// Every test works in a config folder of its own, so domains never meet.
class CFPreferencesTest : public PrivateConfigTest {};

TEST_F(CFPreferencesTest, DomainFiles)
{
    // A domain maps to its name plus ".plist" in the Pendrels folder. The slash in "../escape"
    // becomes an underscore, giving ".._escape.plist", so a domain name cannot lead out of the
    // folder.
    EXPECT_EQ(fileOf("org.example.app"_cf), m_config + "/Pendrels/org.example.app.plist");
    EXPECT_EQ(fileOf(kCFPreferencesAnyApplication), m_config + "/Pendrels/.GlobalPreferences.plist");
    EXPECT_EQ(fileOf("../escape"_cf), m_config + "/Pendrels/.._escape.plist");

    CFPreferencesSetCurrentApplicationID("org.example.current"_cf);
    EXPECT_EQ(fileOf(kCFPreferencesCurrentApplication), m_config + "/Pendrels/org.example.current.plist");
    // The identifier outlasts the test unless it is reset, and would change what the
    // current-application domain means for tests that run later.
    CFPreferencesSetCurrentApplicationID(nullptr);
    // The source tree's bundle may name an identifier; without one it is ours.
    EXPECT_NE(fileOf(kCFPreferencesCurrentApplication).find("/Pendrels/"), std::string::npos);
}

TEST_F(CFPreferencesTest, ValuesAreWrittenOnSynchronizeOnly)
{
    CFStringRef domain = "test.prefs.write"_cf;
    CFPreferencesSetAppValue("name"_cf, "Ada"_cf, domain);
    CFPreferencesSetAppValue("count"_cf, NSNumber::numberWithInt(3), domain);
    EXPECT_EQ(stringValue("name", domain), "Ada");
    // The value can be read back at this point although no file exists, so the reads above were
    // served from memory.
    EXPECT_FALSE(exists(fileOf(domain))) << "a set must not write";

    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    std::string text = readText(fileOf(domain));
    EXPECT_NE(text.find("<key>name</key>"), std::string::npos) << text;
    EXPECT_NE(text.find("<string>Ada</string>"), std::string::npos) << text;

    CFPreferencesSetAppValue("name"_cf, nullptr, domain);   // nil removes
    EXPECT_EQ(stringValue("name", domain), "(nil)");
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    text = readText(fileOf(domain));
    EXPECT_EQ(text.find("<key>name</key>"), std::string::npos) << text;
    // Also shows that the file was really read: an empty text would have passed the check for the
    // missing name.
    EXPECT_NE(text.find("<key>count</key>"), std::string::npos) << text;

    // Nothing changed since: the file stays as it is.
    struct stat before {
    }, after{};
    // Taken after the last write. Replacing the file with a new one would give it another inode
    // number, so equal numbers show that the idle synchronize did not replace it.
    stat(fileOf(domain).c_str(), &before);
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    stat(fileOf(domain).c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(CFPreferencesTest, AChangeIsWrittenSoonWithoutSynchronize)
{
    CFStringRef domain = "test.prefs.later"_cf;
    CFPreferencesSetAppValue("soon"_cf, kCFBooleanTrue, domain);
    EXPECT_FALSE(exists(fileOf(domain)));
    std::string file = fileOf(domain);
    // No synchronize is called: the write has to come from the run loop, and the condition ends
    // the wait as soon as the file appears.
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return exists(file); }, 10.0));
    EXPECT_NE(readText(file).find("<true/>"), std::string::npos);
}

TEST_F(CFPreferencesTest, StoresACopyOfPropertyListsAndRefusesOtherValues)
{
    CFStringRef domain = "test.prefs.values"_cf;
    // Both containers are kept and changed after the set. The store must then still show two keys
    // and a list of two items, while the originals have three of each, so the copy has to be deep.
    auto* list = NSMutableArray::arrayWithObjects({"a"_ns, NSNumber::numberWithDouble(1.5)});
    auto* nested = NSMutableDictionary::dictionary({{"list"_ns, list}, {"data"_ns, NSData::dataWithBytes("xy", 2)}});
    CFPreferencesSetAppValue("nested"_cf, nested, domain);
    list->addObject("added later"_ns);
    nested->setObject("also later"_ns, "extra"_ns);

    auto stored = copyValue("nested", domain);
    auto* dictionary = dynamic_cast<const NSDictionary*>(stored.get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->count(), 2u);
    auto* storedList = dynamic_cast<NSArray*>(dictionary->objectForKey("list"_ns));
    ASSERT_NE(storedList, nullptr);
    EXPECT_EQ(storedList->count(), 2u);

    // Values that a property list cannot hold: a null, a null inside an otherwise valid array, and
    // a dictionary whose key is not a string. The last two show that the check looks inside
    // containers.
    struct Bad {
        const char* name;
        NSObject* value;
    };
    const Bad cases[] = {
        {"null", NSNull::null()},
        {"array holding null", NSArray::arrayWithObject(NSNull::null())},
        {"number key", NSDictionary::dictionary({{NSNumber::numberWithInt(1), "one"_ns}})},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        // Output is captured anew for each case, so each refused value must give a warning of its
        // own.
        testing::internal::CaptureStdout();
        CFPreferencesSetAppValue("bad"_cf, c.value, domain);
        std::string output = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with".
        EXPECT_EQ(output.rfind("Warning: ", 0), 0u) << output;
        EXPECT_EQ(stringValue("bad", domain), "(nil)");
    }
}

TEST_F(CFPreferencesTest, AnyApplicationValuesAreTheFallback)
{
    CFStringRef app = "test.prefs.app"_cf;
    // Three sets cover both sides of the rule: "shared" exists only in the any-application domain
    // and is found there, while "own" exists in both and the application's value wins.
    CFPreferencesSetAppValue("shared"_cf, "global"_cf, kCFPreferencesAnyApplication);
    CFPreferencesSetAppValue("own"_cf, "app"_cf, app);
    CFPreferencesSetAppValue("own"_cf, "global"_cf, kCFPreferencesAnyApplication);

    EXPECT_EQ(stringValue("shared", app), "global");
    EXPECT_EQ(stringValue("own", app), "app");
    // CopyValue looks in exactly the domain it is given, without the fallback, so "shared" is not
    // found in the application's.
    auto exact = CFRef<CFPropertyListRef>::adopt(
        CFPreferencesCopyValue("shared"_cf, app, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    EXPECT_FALSE(exact);

    // Set for the current host but listed below for any host, and the key still shows up: the two
    // host constants lead to the same store here.
    CFPreferencesSetValue("second"_cf, "2"_cf, app, kCFPreferencesCurrentUser, kCFPreferencesCurrentHost);
    auto keys =
        CFRef<CFArrayRef>::adopt(CFPreferencesCopyKeyList(app, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    ASSERT_TRUE(keys);
    // The list holds the application's own two keys; "shared" comes from the fallback and does not
    // belong to it.
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_TRUE(static_cast<NSString*>(keys->objectAtIndex(0))->isEqualToString("own"_ns));
    EXPECT_TRUE(static_cast<NSString*>(keys->objectAtIndex(1))->isEqualToString("second"_ns));
    // A domain without values gives null, not an empty array, so callers have to check before
    // counting.
    EXPECT_FALSE(CFRef<CFArrayRef>::adopt(
        CFPreferencesCopyKeyList("test.prefs.empty"_cf, kCFPreferencesCurrentUser, kCFPreferencesAnyHost)));
}

TEST_F(CFPreferencesTest, SynchronizeTakesInOtherWritersChanges)
{
    CFStringRef domain = "test.prefs.merge"_cf;
    std::string file = fileOf(domain);
    writeText(file, xmlPlist("<key>kept</key><string>old</string><key>mine</key><string>theirs</string>"));
    // This read is needed for what follows: it loads the domain into memory, so the replacement of
    // the file below goes unseen until the synchronize.
    EXPECT_EQ(stringValue("kept", domain), "old");

    // Another writer replaces the file while this process has an unsaved change.
    CFPreferencesSetAppValue("mine"_cf, "ours"_cf, domain);
    writeText(file + ".new",
              xmlPlist("<key>kept</key><string>new</string><key>mine</key><string>theirs</string>"
                       "<key>added</key><integer>7</integer>"));
    // The new text is written beside the file and renamed over it, so the path leads to either the
    // old content or the new, never to half of it.
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    EXPECT_EQ(stringValue("kept", domain), "old") << "reads come from memory until a synchronize";

    // The merge goes key by key. "kept" was not changed here and takes the file's new value,
    // "added" comes in from the file, and "mine" has an unsaved change, which wins over "theirs".
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    EXPECT_EQ(stringValue("kept", domain), "new");
    EXPECT_EQ(numberValue("added", domain), 7);
    EXPECT_EQ(stringValue("mine", domain), "ours");
    std::string text = readText(file);
    EXPECT_NE(text.find("<string>ours</string>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>added</key>"), std::string::npos) << text;
}

TEST_F(CFPreferencesTest, ACorruptFileIsKeptAside)
{
    CFStringRef domain = "test.prefs.corrupt"_cf;
    std::string file = fileOf(domain);
    const std::string garbage = "<?xml version=\"1.0\"?><plist><dict><key>broken";
    writeText(file, garbage);

    testing::internal::CaptureStdout();
    // The first read meets the broken file, warns and sets it aside. The second must find the
    // matter settled, which is why a single newline is expected in the output.
    EXPECT_EQ(stringValue("anything", domain), "(nil)");
    EXPECT_EQ(stringValue("other", domain), "(nil)");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Warning: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(readText(file + ".corrupt"), garbage);

    // Nothing set yet: a synchronize writes no empty store in its place.
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    // Also shows that the broken file was moved rather than copied, since nothing is left under
    // the old name.
    EXPECT_FALSE(exists(file));

    CFPreferencesSetAppValue("fresh"_cf, "start"_cf, domain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    EXPECT_NE(readText(file).find("<string>start</string>"), std::string::npos);
    // Saving new values must leave the set-aside content alone; it is the only copy of what the
    // user had.
    EXPECT_EQ(readText(file + ".corrupt"), garbage);

    // A file whose top level is no dictionary is no preferences file either.
    CFStringRef listDomain = "test.prefs.list"_cf;
    writeText(fileOf(listDomain), "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    testing::internal::CaptureStdout();
    EXPECT_EQ(stringValue("anything", listDomain), "(nil)");
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Warning: ", 0), 0u) << output;
    EXPECT_TRUE(exists(fileOf(listDomain) + ".corrupt"));
}

// The other process of OtherProcessSeesWrites: the test binary run again with
// PENDRELS_PREFERENCES_CHILD naming the config folder. Only that run has this test.
class ChildReadsAndWritesBack : public testing::Test {
    void TestBody() override
    {
        // This class does not derive from the fixture, so it chooses the config folder itself,
        // before the first preferences call. The variable is set whenever this runs, because
        // registration depends on it.
        setenv("XDG_CONFIG_HOME", std::getenv("PENDRELS_PREFERENCES_CHILD"), 1);
        CFStringRef domain = "test.prefs.processes"_cf;
        EXPECT_EQ(stringValue("fromParent", domain), "hello");
        CFPreferencesSetAppValue("fromChild"_cf, NSNumber::numberWithInt(42), domain);
        ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    }
};

// Initialized before main, because GoogleTest accepts RegisterTest only ahead of RUN_ALL_TESTS.
// The constant exists for this side effect alone, hence maybe_unused.
[[maybe_unused]] const bool kChildRegistered = [] {
    if (!std::getenv("PENDRELS_PREFERENCES_CHILD"))
        return false;
    testing::RegisterTest("CFPreferencesChild", "ReadsAndWritesBack", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new ChildReadsAndWritesBack; });
    return true;
}();

TEST_F(CFPreferencesTest, OtherProcessSeesWrites)
{
    CFStringRef domain = "test.prefs.processes"_cf;
    CFPreferencesSetAppValue("fromParent"_cf, "hello"_cf, domain);
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    // Set after the synchronize and left unsaved on purpose, so that this process has a pending
    // change while the child writes the same file.
    CFPreferencesSetAppValue("parentPending"_cf, NSNumber::numberWithInt(1), domain);

    std::string log = m_config + "/child.log";
    const int status = TestEnvironment::runSelfAsChild("CFPreferencesChild.ReadsAndWritesBack",
                                                       "PENDRELS_PREFERENCES_CHILD=" + m_config, log);
    ASSERT_EQ(status, 0) << readText(log);
    // An exit status of 0 alone is not enough, as a run whose filter matches no test can end with
    // 0 too.
    EXPECT_NE(readText(log).find("[  PASSED  ] 1 test"), std::string::npos) << readText(log);

    // The -1 is the helper's marker for a missing value: the child's 42 is on disk, but this
    // process still reads from memory.
    EXPECT_EQ(numberValue("fromChild", domain), -1) << "not read before a synchronize";
    ASSERT_TRUE(CFPreferencesAppSynchronize(domain));
    EXPECT_EQ(numberValue("fromChild", domain), 42);
    // The pending change has to survive taking in the child's file, and the check of the text
    // below shows that it was written out as well.
    EXPECT_EQ(numberValue("parentPending", domain), 1);
    std::string text = readText(fileOf(domain));
    for (const char* key : {"fromParent", "fromChild", "parentPending"})
        EXPECT_NE(text.find(std::string("<key>") + key + "</key>"), std::string::npos) << key << "\n" << text;
}

}   // namespace
