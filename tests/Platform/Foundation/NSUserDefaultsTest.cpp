/*
 * Checks user defaults from typed reads and writes down to the file on disk. The fixture gives
 * each test a suite named after it, so values set by one test do not show up in another. Reads
 * look at stored values first and then at registered ones, and synchronize puts the stored ones
 * into the domain file. The last test leaves the fixture's suite aside and works on the shared
 * defaults object, which follows the current application ID.
 */
#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "PrivateConfigTest.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

// Gives a null string a printable form, so that the case table can expect "(nil)" where a getter
// finds nothing.
std::string text(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

// A suite of its own per test, in a config folder of its own.
class NSUserDefaultsTest : public PrivateConfigTest {
protected:
    void SetUp() override
    {
        // The test name makes the suite unique, as in test.defaults.TypedSettersRoundTrip. The
        // reference taken here is given back in TearDown.
        m_suite = NSRetain(NSString::stringWithFormat("test.defaults.%s",
                                                      testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_defaults = CFRef<const NSUserDefaults*>::adopt(new NSUserDefaults(m_suite));
    }
    void TearDown() override { NSRelease(m_suite); }

    // The reference holds a pointer to const, while the setters need a mutable object.
    NSUserDefaults* defaults() const { return const_cast<NSUserDefaults*>(m_defaults.get()); }

    NSString* m_suite = nullptr;
    CFRef<const NSUserDefaults*> m_defaults;
};

TEST_F(NSUserDefaultsTest, TypedGettersConvertOrGiveNothing)
{
    NSUserDefaults* d = defaults();
    d->setObject("15px"_ns, "text"_ns);
    d->setObject("YES"_ns, "yesText"_ns);
    d->setObject("2.5"_ns, "realText"_ns);
    d->setObject(NSNumber::numberWithInt(3), "three"_ns);
    d->setObject(NSNumber::numberWithDouble(2.75), "real"_ns);
    d->setObject(NSArray::arrayWithObject("a"_ns), "list"_ns);
    d->setObject(NSDictionary::dictionary({{"k"_ns, "v"_ns}}), "table"_ns);
    d->setObject(NSData::dataWithBytes("ab", 2), "bytes"_ns);

    struct Case {
        const char* key;
        NSInteger integer;
        double real;
        BOOL flag;
        const char* string;
        bool isArray, isDictionary, isData;
    };
    // Numbers are read from the start of a string, so "15px" gives 15 and "2.5" gives 2 as an
    // integer; "YES" has no digits and gives 0, yet is true as a flag. Reals are cut, not rounded:
    // 2.75 gives 2. Numbers also read as strings, but arrays, dictionaries and data answer only
    // their own getter.
    const Case cases[] = {
        {"missing", 0, 0.0, NO, "(nil)", false, false, false}, {"text", 15, 15.0, YES, "15px", false, false, false},
        {"yesText", 0, 0.0, YES, "YES", false, false, false},  {"realText", 2, 2.5, YES, "2.5", false, false, false},
        {"three", 3, 3.0, YES, "3", false, false, false},      {"real", 2, 2.75, YES, "2.75", false, false, false},
        {"list", 0, 0.0, NO, "(nil)", true, false, false},     {"table", 0, 0.0, NO, "(nil)", false, true, false},
        {"bytes", 0, 0.0, NO, "(nil)", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NSString* key = NSString::stringWithUTF8String(c.key);
        EXPECT_EQ(d->integerForKey(key), c.integer);
        EXPECT_DOUBLE_EQ(d->doubleForKey(key), c.real);
        EXPECT_FLOAT_EQ(d->floatForKey(key), static_cast<float>(c.real));
        EXPECT_EQ(d->boolForKey(key), c.flag);
        EXPECT_EQ(text(d->stringForKey(key)), c.string);
        EXPECT_EQ(d->arrayForKey(key) != nullptr, c.isArray);
        EXPECT_EQ(d->dictionaryForKey(key) != nullptr, c.isDictionary);
        EXPECT_EQ(d->dataForKey(key) != nullptr, c.isData);
    }
}

TEST_F(NSUserDefaultsTest, TypedSettersRoundTrip)
{
    NSUserDefaults* d = defaults();
    d->setInteger(-7, "i"_ns);
    d->setFloat(0.1f, "f"_ns);
    d->setDouble(0.1, "d"_ns);
    d->setBool(YES, "b"_ns);
    EXPECT_EQ(d->integerForKey("i"_ns), -7);
    // Exact comparison is meant here: 0.1f has to come back with the same bits, not merely close
    // to it.
    EXPECT_EQ(d->floatForKey("f"_ns), 0.1f);
    EXPECT_EQ(d->doubleForKey("d"_ns), 0.1);
    EXPECT_TRUE(d->boolForKey("b"_ns));
    d->setBool(NO, "b"_ns);
    EXPECT_FALSE(d->boolForKey("b"_ns));
    EXPECT_NE(d->objectForKey("b"_ns), nullptr) << "NO is a stored value";
    // Setting null removes the key, unlike setting NO, which stays as a value.
    d->setObject(nullptr, "i"_ns);
    EXPECT_EQ(d->objectForKey("i"_ns), nullptr);
}

TEST_F(NSUserDefaultsTest, RegisteredDefaultsAnswerWhenNothingIsStored)
{
    NSUserDefaults* d = defaults();
    d->registerDefaults(NSDictionary::dictionary(
        {{"launchFirstTime"_ns, NSNumber::numberWithBool(YES)}, {"size"_ns, NSNumber::numberWithInt(12)}}));
    // A second registration adds to the first and wins for keys in both: size goes from 12 to 14,
    // while launchFirstTime stays registered.
    d->registerDefaults(NSDictionary::dictionary({{"size"_ns, NSNumber::numberWithInt(14)}}));
    EXPECT_TRUE(d->boolForKey("launchFirstTime"_ns));
    EXPECT_EQ(d->integerForKey("size"_ns), 14);

    d->setBool(NO, "launchFirstTime"_ns);
    EXPECT_FALSE(d->boolForKey("launchFirstTime"_ns));
    // Removing the stored NO uncovers the registered YES again.
    d->removeObjectForKey("launchFirstTime"_ns);
    EXPECT_TRUE(d->boolForKey("launchFirstTime"_ns));

    d->setObject("stored"_ns, "own"_ns);
    // The combined dictionary holds both stored and registered values, so "own" and "size" are
    // each found in it.
    NSDictionary* all = d->dictionaryRepresentation();
    EXPECT_EQ(text(static_cast<NSString*>(all->objectForKey("own"_ns))), "stored");
    EXPECT_EQ(static_cast<NSNumber*>(all->objectForKey("size"_ns))->intValue(), 14);

    // Registered values are never written.
    ASSERT_TRUE(d->synchronize());
    // Reading the raw file, not the defaults object, is what tells the two kinds apart, as the
    // object would answer for registered keys too.
    std::ifstream file(CFPreferencesDetail::domainFilePath(m_suite));
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("<key>own</key>"), std::string::npos) << written;
    EXPECT_EQ(written.find("size"), std::string::npos) << written;
}

TEST_F(NSUserDefaultsTest, StandardDefaultsUseTheCurrentApplicationDomain)
{
    // Has to come before the shared object is used, so that the value set below lands in this
    // test's domain.
    CFPreferencesSetCurrentApplicationID("test.defaults.standard"_cf);
    NSUserDefaults* standard = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(standard, NSUserDefaults::standardUserDefaults());
    standard->setObject("value"_ns, "standardKey"_ns);
    // Reads the value back through CFPreferences before synchronize is called, so a set must be
    // visible there at once.
    auto stored =
        CFRef<CFPropertyListRef>::adopt(CFPreferencesCopyAppValue("standardKey"_cf, "test.defaults.standard"_cf));
    EXPECT_TRUE(stored && CFEqual(stored, "value"_cf));
    EXPECT_TRUE(standard->synchronize());
    struct stat info {};
    EXPECT_EQ(stat(CFPreferencesDetail::domainFilePath("test.defaults.standard"_cf).c_str(), &info), 0);
    standard->removeObjectForKey("standardKey"_ns);
    // Drops the ID set at the start, so that it does not carry over to later tests in this
    // process.
    CFPreferencesSetCurrentApplicationID(nullptr);
}

}   // namespace
