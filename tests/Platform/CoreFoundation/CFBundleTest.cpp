/*
 * Looks up resources, property list values and localized strings in small bundles built on disk.
 * The fixture lays out the same file names in different language folders, so the path that comes
 * back tells which step of the search found it. The search order depends on the locale variables
 * of the process, so the tests that rely on it set them through a scoped object that has to live
 * as long as the lookups. The helpers adopt the references they get from Create and Copy
 * functions, which releases them on every way out.
 */
#include "Platform/CoreFoundation/CFBundle.h"

#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "ScopedEnvironment.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    // Each parent folder is created from the top down, starting after the leading slash. A mkdir
    // on a folder that exists fails harmlessly and is ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before a test reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// The result is empty when no bundle can be made from the folder, and the tests for missing
// bundles rely on that.
CFRef<CFBundleRef> bundleAt(const std::string& folder)
{
    NSString* path = NSString::stringWithUTF8String(folder.c_str());
    auto url = CFRef<CFURLRef>::adopt(CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true));
    return CFRef<CFBundleRef>::adopt(CFBundleCreate(nullptr, url));
}

// A null type is passed on as null and an empty one as an empty string, so callers can test both.
// A resource that is not found comes back as "(none)".
std::string resourceOf(CFBundleRef bundle, const char* name, const char* type, const char* subDirectory = nullptr)
{
    auto url = CFRef<CFURLRef>::adopt(CFBundleCopyResourceURL(
        bundle, NSString::stringWithUTF8String(name), type ? NSString::stringWithUTF8String(type) : nullptr,
        subDirectory ? NSString::stringWithUTF8String(subDirectory) : nullptr));
    if (!url)
        return "(none)";
    std::string path;
    EXPECT_TRUE(url->fileSystemPath(path));
    return path;
}

std::string localized(CFBundleRef bundle, NSString* key, NSString* value, NSString* table)
{
    auto text = CFRef<CFStringRef>::adopt(CFBundleCopyLocalizedString(bundle, key, value, table));
    return text ? text->UTF8String() : "(nil)";
}

// Each test gets a new folder and bundle. "all" exists at every level, "language" lacks the region
// and Base folders, "base" lacks the languages, and "plain" is at the top alone.
class CFBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestEnvironment::makeTemporaryFolder("bundle");
        for (const char* place : {"de_DE.lproj/", "de.lproj/", "en.lproj/", "Base.lproj/", ""})
            writeFile(m_folder + "/" + place + "all.txt", place);
        for (const char* place : {"de.lproj/", "en.lproj/", ""})
            writeFile(m_folder + "/" + place + "language.txt", place);
        for (const char* place : {"Base.lproj/", ""})
            writeFile(m_folder + "/" + place + "base.txt", place);
        writeFile(m_folder + "/plain.txt", "");
        writeFile(m_folder + "/Images/pic.png", "");
        writeFile(m_folder + "/en.lproj/Images/pic.png", "");
        mkdir((m_folder + "/Themes").c_str(), 0700);
        mkdir((m_folder + "/Themes/Dark").c_str(), 0700);
        m_bundle = bundleAt(m_folder);
        // A fatal failure in SetUp keeps the test body from running with an empty bundle.
        ASSERT_TRUE(m_bundle);
    }

    std::string m_folder;
    CFRef<CFBundleRef> m_bundle;
};

TEST_F(CFBundleTest, FindsResourcesInTheUsersLanguagesFirst)
{
    struct Case {
        const char* language;   // LANGUAGE
        const char* lang;   // LANG
        const char* resource;
        const char* expected;   // below the bundle folder
    };
    // The region folder comes first, then the plain language, English, Base and the top folder.
    // With de_AT there is no de_AT.lproj, so de.lproj is used. French has no folder at all and
    // ends at English, unless LANGUAGE names German as the next choice.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "all", "de_DE.lproj/all.txt"},
        {nullptr, "de_AT.UTF-8", "all", "de.lproj/all.txt"},
        {nullptr, "de_DE.UTF-8@euro", "language", "de.lproj/language.txt"},
        {nullptr, "fr_FR.UTF-8", "all", "en.lproj/all.txt"},
        {"fr:de", "en_US.UTF-8", "all", "de.lproj/all.txt"},
        {"de", "C", "all", "en.lproj/all.txt"},   // LANGUAGE counts only outside the C locale
        {nullptr, "fr_FR.UTF-8", "base", "Base.lproj/base.txt"},
        {nullptr, "de_DE.UTF-8", "plain", "plain.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " / " + c.lang + " / " + c.resource);
        // LC_ALL and LC_MESSAGES outrank LANG, so a value left over from the session would decide
        // the outcome if they were not overridden.
        ScopedEnvironment environment{
            {"LANGUAGE", c.language}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", c.lang}};
        EXPECT_EQ(resourceOf(m_bundle, c.resource, "txt"), m_folder + "/" + c.expected);
    }
}

TEST_F(CFBundleTest, LocaleVariablesGoInGettextOrder)
{
    ScopedEnvironment environment{
        {"LANGUAGE", nullptr}, {"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}};
    // LC_ALL wins, so neither French nor Italian appears. Its codeset is dropped, and the name is
    // tried with an underscore, with a hyphen and as the bare language before the fixed fallbacks.
    std::vector<std::string> expected = {"de_DE", "de-DE", "de", "en", "English", "Base"};
    EXPECT_EQ(CFBundleDetail::localizationSearchOrder(), expected);
}

TEST_F(CFBundleTest, ResourceNamesTypesAndFolders)
{
    ScopedEnvironment environment{{"LANGUAGE", nullptr}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", "C"}};
    // The type may be part of the name, may carry its own dot, or may be empty, and all three
    // forms lead to the same file.
    EXPECT_EQ(resourceOf(m_bundle, "plain.txt", nullptr), m_folder + "/plain.txt");
    EXPECT_EQ(resourceOf(m_bundle, "plain", ".txt"), m_folder + "/plain.txt");
    EXPECT_EQ(resourceOf(m_bundle, "plain.txt", ""), m_folder + "/plain.txt");
    // The picture is in the top Images folder too, but the one under the English folder is found
    // first. Without the subfolder's name it is not found at all, as the next line shows.
    EXPECT_EQ(resourceOf(m_bundle, "pic", "png", "Images"), m_folder + "/en.lproj/Images/pic.png");
    EXPECT_EQ(resourceOf(m_bundle, "pic", "png"), "(none)");
    EXPECT_EQ(resourceOf(m_bundle, "missing", "txt"), "(none)");

    // A folder is a resource too, and its URL says so.
    auto folder = CFRef<CFURLRef>::adopt(CFBundleCopyResourceURL(m_bundle, "Dark"_cf, nullptr, "Themes"_cf));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(CFURLHasDirectoryPath(folder));
}

TEST_F(CFBundleTest, BundleURLsAndMissingBundles)
{
    auto resources = CFRef<CFURLRef>::adopt(CFBundleCopyResourcesDirectoryURL(m_bundle));
    auto support = CFRef<CFURLRef>::adopt(CFBundleCopySharedSupportURL(m_bundle));
    std::string path;
    ASSERT_TRUE(resources && resources->fileSystemPath(path));
    // In this flat layout the bundle folder is itself the resources folder.
    EXPECT_EQ(path, m_folder);
    ASSERT_TRUE(support && support->fileSystemPath(path));
    // SetUp creates no SharedSupport folder, so the URL is given whether or not the folder exists.
    EXPECT_EQ(path, m_folder + "/SharedSupport");

    // A missing folder, a plain file and a URL that is no file URL all give no bundle.
    EXPECT_FALSE(bundleAt(m_folder + "/no-such-folder"));
    EXPECT_FALSE(bundleAt(m_folder + "/plain.txt"));
    auto web = CFRef<CFURLRef>::adopt(CFURLCreateWithString(nullptr, "http://example.invalid/"_cf, nullptr));
    EXPECT_EQ(CFBundleCreate(nullptr, web), nullptr);
}

TEST_F(CFBundleTest, InfoDictionaryAndIdentifier)
{
    // Without an Info.plist there is no identifier, yet the dictionary is an empty object and not
    // null, so callers may query it directly.
    EXPECT_EQ(CFBundleGetIdentifier(m_bundle), nullptr);
    EXPECT_EQ(CFBundleGetInfoDictionary(m_bundle)->count(), 0u);

    std::string other = TestEnvironment::makeTemporaryFolder("info");
    writeFile(other + "/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>org.example.tool</string>"
              "<key>CFBundleVersion</key><string>1.2</string>"
              "</dict></plist>\n");
    auto bundle = bundleAt(other);
    ASSERT_TRUE(bundle);
    ASSERT_NE(CFBundleGetIdentifier(bundle), nullptr);
    EXPECT_STREQ(CFBundleGetIdentifier(bundle)->UTF8String(), "org.example.tool");
    // Values from a Get function are borrowed and must not be released. The cast gives null if the
    // value is not a string, which the next line catches.
    auto* version = dynamic_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, "CFBundleVersion"_cf));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->UTF8String(), "1.2");
    EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle, "Missing"_cf), nullptr);
}

TEST_F(CFBundleTest, LocalizedStringsFromTheLanguagesTable)
{
    // The tables are written after SetUp has made the bundle, so they have to be read at lookup.
    // The escape \x73 is the letter s, which makes this text equal to the one expected below.
    writeFile(m_folder + "/de.lproj/Localizable.strings", "\"Hello\" = \"Hallo\";\n\"Bye\" = \"Tsch\xC3\xBC\x73\";");
    writeFile(m_folder + "/en.lproj/Localizable.strings", "\"Hello\" = \"Hello there\";\n\"Only\" = \"English\";");
    writeFile(m_folder + "/en.lproj/Errors.strings", "\"E1\" = \"Disk full\";");

    struct Case {
        const char* lang;
        NSString* key;
        NSString* value;
        NSString* table;
        const char* expected;
    };
    // A null or empty table name means Localizable. If the key is not found, the given value is
    // returned, or the key itself when that value is null or empty. So "Missing" with "Fallback"
    // gives "Fallback", and with an empty value gives "Missing".
    const Case cases[] = {
        {"de_DE.UTF-8", "Hello"_ns, nullptr, nullptr, "Hallo"},
        {"de_DE.UTF-8", "Bye"_ns, nullptr, ""_ns, "Tsch\xC3\xBCs"},
        // The table of the best language is the only one read, as on the platform.
        {"de_DE.UTF-8", "Only"_ns, nullptr, nullptr, "Only"},
        {"fr_FR.UTF-8", "Hello"_ns, nullptr, nullptr, "Hello there"},
        {"fr_FR.UTF-8", "Missing"_ns, "Fallback"_ns, nullptr, "Fallback"},
        {"fr_FR.UTF-8", "Missing"_ns, ""_ns, nullptr, "Missing"},
        {"fr_FR.UTF-8", "E1"_ns, nullptr, "Errors"_ns, "Disk full"},
        {"fr_FR.UTF-8", "E1"_ns, nullptr, "NoSuchTable"_ns, "E1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " / " + c.key->UTF8String());
        ScopedEnvironment environment{
            {"LANGUAGE", nullptr}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", c.lang}};
        EXPECT_EQ(localized(m_bundle, c.key, c.value, c.table), c.expected);
    }
}

TEST_F(CFBundleTest, BrokenTableWarnsOnceAndGivesTheFallbacks)
{
    // The missing semicolon makes the table invalid. A lookup that returned "b" would show that
    // the entry had been used all the same.
    writeFile(m_folder + "/Broken.strings", "\"a\" = \"b\"\n");
    ScopedEnvironment environment{{"LANGUAGE", nullptr}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", "C"}};
    // Capturing starts before the first lookup, because that is the one expected to print the
    // warning.
    testing::internal::CaptureStdout();
    EXPECT_EQ(localized(m_bundle, "a"_ns, nullptr, "Broken"_ns), "a");
    EXPECT_EQ(localized(m_bundle, "a"_ns, "x"_ns, "Broken"_ns), "x");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.rfind("Warning: ", 0), 0u) << output;
    // Both lookups ran while output was captured, so a single newline shows that the second one
    // did not warn again.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST(CFBundleMainTest, MainBundleFolderOrder)
{
    {
        ScopedEnvironment environment{{"PENDRELS_BUNDLE", "/opt/somewhere/share/pendrels/"}};
        // The variable names the bundle folder, and its trailing slash is dropped so that paths
        // can be joined with one.
        EXPECT_EQ(CFBundleDetail::locateMainBundle(), "/opt/somewhere/share/pendrels");
    }
    {
        // Tests are not installed, so the source tree's resources stand in.
        ScopedEnvironment environment{{"PENDRELS_BUNDLE", nullptr}};
        EXPECT_EQ(CFBundleDetail::locateMainBundle(), std::string(PENDRELS_SOURCE_DIR) + "/Resources");
    }
    // The main bundle is one shared object, so repeated calls must give the same pointer.
    EXPECT_EQ(CFBundleGetMainBundle(), CFBundleGetMainBundle());
}

TEST(CFBundleMainTest, CopyLocalizedStringFallsBackToTheKey)
{
    // The second argument is a note for translators and must not turn up in the result.
    auto text = CFRef<CFStringRef>::adopt(CFCopyLocalizedString("NoSuchKey.ForSure"_cf, "comment"_cf));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text->UTF8String(), "NoSuchKey.ForSure");
}

}   // namespace
