/*
 * Checks the file-reference utilities against real files, folders and links. Tests that need items
 * on disk build them in a temporary folder, turn paths into references with refOf, and judge the
 * answers by turning references back with pathOf or by isZero for a reference that names nothing.
 * Much of what is pinned here is failure behaviour: some calls clear the reference they were given
 * and others leave it as it was, so references are loaded with a known item before a call that
 * must fail. Helpers that return owned strings, blocks or icons are paired with a release.
 */
#include "Units/Utilities/FSUtilities.h"

#include "FSTestSupport.h"
#include "Platform/Carbon/Folders.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreServices/UTType.h"
#include "TestEnvironment.h"
#include "TextArrayTestSupport.h"
#include "Units/Utilities/ToolboxAll.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace FSUtilities;

namespace {

using TestEnvironment::writeFile;

// Makes a string comparable and, by default, releases it, so the result of a Copy call can be
// passed straight in. Pass false for a string the caller does not own. Null gives "(nil)", which
// keeps it apart from an empty string.
std::string textOf(CFStringRef text, bool release = true)
{
    // The bytes are copied before the release, because the pointer from UTF8String need not
    // outlive the string.
    std::string result = text ? text->UTF8String() : "(nil)";
    if (text && release)
        CFRelease(text);
    return result;
}

}   // namespace

TEST(FSUtilitiesTest, ReferencesFromParentsAndNames)
{
    // pathOf is compared with this text letter for letter and a path reference resolves links, so
    // the folder's own path must not go through one.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("lookup");
    mkdir((folder + "/sub").c_str(), 0755);
    writeFile(folder + "/sub/file", "x");
    const FSRef parent = refOf(folder);

    // Starts on an existing item, so that the zero check shows the failing call cleared it.
    FSRef ref = refOf(folder + "/sub");
    EXPECT_EQ(FSGetPathRef(parent, ShortString("missing"), ref), -43);
    EXPECT_TRUE(isZero(ref));
    // The FSGetSubFolder form leaves its argument alone on failure. A caller has to look at the
    // result code, since the old reference still names an item.
    FSRef kept = refOf(folder + "/sub");
    EXPECT_EQ(FSGetSubFolder(parent, "missing", kept), -43);
    EXPECT_EQ(pathOf(kept), folder + "/sub") << "left as it was";
    EXPECT_EQ(FSGetSubFolder(FSRef{}, "sub", kept), -43) << "no parent";
    EXPECT_EQ(pathOf(kept), folder + "/sub");

    // The name may be a path of several components below the parent.
    EXPECT_EQ(FSGetPathRef(parent, ShortString("sub/file"), ref), 0) << "slashes allowed";
    EXPECT_EQ(pathOf(ref), folder + "/sub/file");
    // The forms that return a reference have no error code; a failure shows as a zero reference.
    EXPECT_EQ(pathOf(FSGetPathRef(parent, "sub"_cf)), folder + "/sub");
    // A leading slash does not make the name absolute: it is still looked up below the parent.
    EXPECT_EQ(pathOf(FSGetSubFolder(parent, "/sub")), folder + "/sub");
    EXPECT_TRUE(isZero(FSGetSubFolder(parent, "nope")));

    // Paths: relative ones against the current folder; nil and "" name nothing.
    EXPECT_TRUE(FSGetPathRef(ShortString(folder + "/sub"), ref));
    // These forms return a bool, not an error code, so success is true here and 0 above. The
    // reference held folder/sub from the call before, and the failure clears it.
    EXPECT_FALSE(FSGetPathRef(ShortString(folder + "/nope"), ref));
    EXPECT_TRUE(isZero(ref));
    // The cast selects the CFStringRef form, so nil itself is tested and not an empty ShortString.
    EXPECT_TRUE(isZero(FSGetPathRef(CFStringRef(nullptr))));
    EXPECT_TRUE(isZero(FSGetPathRef(ShortString(""))));
    EXPECT_TRUE(FSObjectExistsAtPath(ShortString(folder)));
    EXPECT_FALSE(FSObjectExistsAtPath(ShortString(folder + "/nope")));

    EXPECT_TRUE(FSGetURLRef(ShortString("file://" + folder + "/sub/file"), ref));
    EXPECT_EQ(pathOf(ref), folder + "/sub/file");
    // Both text that is no URL and a proper file URL for an item that does not exist are refused.
    EXPECT_FALSE(FSGetURLRef("not a url", ref));
    EXPECT_FALSE(FSGetURLRef(ShortString("file://" + folder + "/nope"), ref));
}

TEST(FSUtilitiesTest, PathsURLsAndNames)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("names");
    // Longer than the 63 characters that FSGetActualName keeps, which is checked below.
    const std::string longName(80, 'n');
    writeFile(folder + "/archive.tar.gz", "");
    writeFile(folder + "/a b", "");
    writeFile(folder + "/" + longName, "");
    mkdir((folder + "/dir").c_str(), 0755);
    const FSRef archive = refOf(folder + "/archive.tar.gz");

    EXPECT_EQ(FSGetPath(archive), ShortString(folder + "/archive.tar.gz"));
    EXPECT_EQ(FSGetParentPath(archive), ShortString(folder));
    // The URL of a folder ends in a slash although the path given did not.
    EXPECT_EQ(FSGetURL(refOf(folder + "/dir")), ShortString("file://" + folder + "/dir/"));
    EXPECT_EQ(pathOf(refOf("/")), "/");

    // The block holds just the URL bytes, so its length has to come from GetPtrSize; reading it as
    // a C string would run past the end. The space is escaped as %20, and the caller disposes of
    // the block.
    Ptr url = FSCreateFURL(refOf(folder + "/a b"));
    ASSERT_TRUE(url);
    const std::string expected = "file://" + folder + "/a%20b";
    EXPECT_EQ(std::string(url, static_cast<size_t>(ToolboxAll::GetPtrSize(url))), expected) << "no terminator";
    ToolboxAll::DisposePtr(url);

    EXPECT_EQ(textOf(FSCopyName(archive)), "archive.tar.gz");
    // The last dot alone separates the extension: "archive.tar.gz" splits into "archive.tar" and
    // "gz".
    EXPECT_EQ(textOf(FSCopyExtension(archive)), "gz");
    EXPECT_EQ(FSGetExtension(archive), ShortString("gz"));
    EXPECT_EQ(textOf(FSCopyNameWithoutExtension(archive)), "archive.tar");
    EXPECT_EQ(textOf(FSCopyNameWithoutExtension(refOf(folder + "/dir"))), "dir");
    // No extension is nil in the CFString form, not an empty string.
    EXPECT_EQ(textOf(FSCopyExtension(refOf(folder + "/dir"))), "(nil)");
    EXPECT_EQ(FSGetActualName(refOf(folder + "/" + longName)), ShortString(std::string(63, 'n')));
    EXPECT_EQ(FSGetDisplayName(archive), ShortString("archive.tar.gz"));
    EXPECT_EQ(textOf(FSCopyDisplayName(archive)), "archive.tar.gz");

    // Nothing named: empty and nil answers.
    const FSRef none{};
    EXPECT_EQ(FSGetPath(none), ShortString(""));
    EXPECT_EQ(textOf(FSCopyPath(none)), "(nil)");
    EXPECT_EQ(textOf(FSCopyName(none)), "(nil)");
    EXPECT_FALSE(FSCreateFURL(none));

    testing::internal::CaptureStdout();
    FSShow(archive);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), folder + "/archive.tar.gz\n");
}

TEST(FSUtilitiesTest, CountedPathsThatDoNotFitAreEmpty)
{
    // A path of 255 characters or more would come back as its first 254
    // bytes, another place: the counted forms give nothing instead.
    std::string path = TestEnvironment::makeRealTemporaryFolder("long");
    // Each round adds 41 characters, a slash and a 40-letter name, and mkdir makes one level at a
    // time, since it does not create missing parents.
    while (path.size() < 300) {
        path += "/" + std::string(40, 'd');
        mkdir(path.c_str(), 0755);
    }
    const FSRef ref = refOf(path);
    // The CFString form has no such limit. It also proves the reference is good, so the empty
    // answers below come from the length alone.
    EXPECT_EQ(pathOf(ref), path);
    EXPECT_EQ(FSGetPath(ref), ShortString(""));
    EXPECT_EQ(FSGetURL(ref), ShortString(""));
    EXPECT_EQ(FSGetActualName(ref), ShortString(std::string(40, 'd'))) << "names are cut, as they always were";
}

TEST(FSUtilitiesTest, ExplodeAndMergePaths)
{
    struct Case {
        const char* path;
        std::vector<std::string> components;
    };
    // The leading slash stays with the first component, an empty component in the middle is kept,
    // and one trailing slash adds nothing. A path with fewer than two components gives the single
    // entry "(nil)", which is why "/a" does not give "/a".
    const Case kCases[] = {{"/Users/me/file", {"/Users", "me", "file"}},
                           {"a/b", {"a", "b"}},
                           {"a//b", {"a", "", "b"}},
                           {"a/b/", {"a", "b"}},
                           {"/", {"(nil)"}},
                           {"/a", {"(nil)"}},
                           {"", {"(nil)"}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(take(FSExplodePath(c.path)), c.components);
    }

    struct MergeCase {
        const char* name;
        const char* path;
        const char* base;
        const char* result;
    };
    // A leading dot in the path stands for the base: "./sub" with "/root" becomes "/root/sub", and
    // the name follows after a slash. An absolute path ignores the base. "#default" and "" put
    // nothing in place of the dot, which leaves "/sub/f".
    const MergeCase kMerges[] = {{"f", "./sub", "/root", "/root/sub/f"},
                                 {"f", ".", "/root", "/root/f"},
                                 {"f", "/abs", "/root", "/abs/f"},
                                 {"f", "./sub", "#default", "/sub/f"},
                                 {"f", "./sub", "", "/sub/f"}};
    for (const MergeCase& c : kMerges) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(FSMergeFilePath(c.name, c.path, c.base), ShortString(c.result));
    }
}

TEST(FSUtilitiesTest, ResolveFileSearchesTheTableInOrder)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("resolve");
    mkdir((root + "/one").c_str(), 0755);
    mkdir((root + "/two").c_str(), 0755);
    writeFile(root + "/two/target.txt", "");
    writeFile(root + "/one/other.txt", "");

    CFMutableDictionaryRef table =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The missing folder comes first, so finding other.txt in ./one shows that the search goes on
    // after a miss.
    const void* firstFolders[] = {"./missing"_cf, "./one"_cf};
    CFArrayRef first = CFArrayCreate(nullptr, firstFolders, 2, &kCFTypeArrayCallBacks);
    const void* secondFolders[] = {"./two"_cf};
    CFArrayRef second = CFArrayCreate(nullptr, secondFolders, 1, &kCFTypeArrayCallBacks);
    // The key is the base folder and the value the list of folders to try below it. The dictionary
    // retains both arrays, so the releases at the end only give up this test's own hold.
    CFDictionarySetValue(table, NSString::stringWithUTF8String(root.c_str()), first);
    CFDictionarySetValue(table, "#default"_cf, second);

    FSRef ref;
    ASSERT_TRUE(FSResolveFile("other.txt", ref, table));
    EXPECT_EQ(pathOf(ref), root + "/one/other.txt");
    // "#default" is no base: its paths stand on their own, so ./two is /two.
    EXPECT_FALSE(FSResolveFile("target.txt", ref, table));
    EXPECT_TRUE(isZero(ref));
    // An empty name is refused without touching the reference, unlike the failed search above,
    // which clears it.
    FSRef untouched = refOf(root);
    EXPECT_FALSE(FSResolveFile("", untouched, table));
    EXPECT_EQ(pathOf(untouched), root);
    CFRelease(first);
    CFRelease(second);
    CFRelease(table);
}

TEST(FSUtilitiesTest, KindsOfItem)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("kinds");
    mkdir((folder + "/Tool.app").c_str(), 0755);
    // Differs from Tool.app only in case, so the test needs a case-sensitive file system to have
    // two separate folders.
    mkdir((folder + "/Tool.APP").c_str(), 0755);
    mkdir((folder + "/plain").c_str(), 0755);
    writeFile(folder + "/.dotfile", "");
    writeFile(folder + "/file.png", "");
    ASSERT_EQ(symlink("file.png", (folder + "/link").c_str()), 0);

    const FSRef none{};
    EXPECT_FALSE(FSRefExists(none));
    EXPECT_FALSE(FSValidFSRef(none));
    const FSRef app = refOf(folder + "/Tool.app"), upper = refOf(folder + "/Tool.APP"),
                plain = refOf(folder + "/plain");
    EXPECT_TRUE(FSValidFSRef(app));
    EXPECT_TRUE(FSRefExists(app));
    // A package is a directory but not a folder: FSIsFolder is true just for directories that are
    // not shown as one item.
    EXPECT_TRUE(FSIsDirectory(app));
    EXPECT_TRUE(FSIsPackage(app));
    EXPECT_FALSE(FSIsFolder(app));
    EXPECT_TRUE(FSIsApplication(app));
    EXPECT_FALSE(FSIsApplication(upper)) << "the extension must be exactly app";
    EXPECT_TRUE(FSIsFolder(plain));
    EXPECT_FALSE(FSIsPackage(plain));
    EXPECT_TRUE(FSIsHidden(refOf(folder + "/.dotfile")));
    EXPECT_FALSE(FSIsHidden(plain));
    EXPECT_FALSE(FSExtensionIsHidden(refOf(folder + "/file.png")));
    // The two references are made separately, so this compares the items they name.
    EXPECT_TRUE(FSCompare(app, refOf(folder + "/Tool.app")));
    EXPECT_FALSE(FSCompare(app, plain));

    // A path reference resolves a link; a name reference keeps it.
    EXPECT_FALSE(FSIsAlias(refOf(folder + "/link")));
    // Building the reference from a parent and a single UTF-16 name names the link itself, where
    // refOf would go through to file.png.
    FSRef link;
    const std::u16string name = u"link";
    const FSRef parent = refOf(folder);
    ASSERT_EQ(FSMakeFSRefUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                 kTextEncodingUnknown, &link),
              noErr);
    EXPECT_TRUE(FSIsAlias(link));
    EXPECT_FALSE(FSIsDirectory(link));

    EXPECT_TRUE(FSIsVolume(refOf("/")));
    EXPECT_FALSE(FSIsVolume(plain));
    // An item anywhere on the volume will do, not just its root. This one answers to "file" and
    // not to "afp", so there is no AFP entry to copy.
    EXPECT_TRUE(FSIsVolumeMounted(plain, "file"));
    EXPECT_FALSE(FSIsVolumeMounted(plain, "afp"));
    EXPECT_EQ(FSCopyAFPForVolume(plain), nullptr);

    // The file is empty, so the type can come only from the extension. Without one, as for the
    // plain folder below, there is no identifier and not even kUTTypeItem matches.
    EXPECT_TRUE(FSConformsToUTIdentifier(refOf(folder + "/file.png"), kUTTypeImage));
    EXPECT_TRUE(FSConformsToUTIdentifier(refOf(folder + "/file.png"), ShortString("public.data")));
    EXPECT_FALSE(FSConformsToUTIdentifier(plain, kUTTypeItem)) << "no extension";
    EXPECT_EQ(textOf(FSGetUTIdentifier(refOf(folder + "/file.png"), nullptr)), "public.png");
    EXPECT_EQ(textOf(FSGetUTIdentifier(plain, nullptr)), "(nil)");
}

TEST(FSUtilitiesTest, BusyItemsCarryTheFinderCopyDate)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("busy");
    writeFile(folder + "/copying", "");
    writeFile(folder + "/done", "");
    // A throwaway attribute is tried first, so that a file system without them skips the test and
    // does not fail it.
    if (setxattr((folder + "/done").c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    struct Case {
        const char* name;
        CFAbsoluteTime created;
        bool busy;
    };
    // The dates are negative because CFAbsoluteTime counts seconds from the start of 2001. They
    // are one second apart, so only an exact match to the second counts as busy.
    for (const Case& c : {Case{"copying", -1731857104.0, true}, Case{"done", -1731857103.0, false}}) {
        SCOPED_TRACE(c.name);
        const FSRef ref = refOf(folder + "/" + c.name);
        FSCatalogInfo info{};
        ASSERT_EQ(UCConvertCFAbsoluteTimeToUTCDateTime(c.created, &info.createDate), noErr);
        // The mask limits the change to the creation date; the other fields of info are zero and
        // must not be written.
        ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoCreateDate, &info), noErr);
        EXPECT_EQ(FSIsBusy(ref), c.busy);
    }
    EXPECT_FALSE(FSIsBusy(FSRef{}));
}

TEST(FSUtilitiesTest, BundleFilesAndStandardFolders)
{
    CFURLRef resources = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    ASSERT_TRUE(resources);
    FSRef expected;
    ASSERT_TRUE(CFURLGetFSRef(resources, &expected));
    CFRelease(resources);
    // "." is resolved against the resources folder and gives that folder itself.
    EXPECT_TRUE(FSCompare(FSGetResourceFileWithPath("."), expected));
    EXPECT_TRUE(isZero(FSGetResourceFileWithPath("no/such/file.png")));
    EXPECT_TRUE(isZero(FSGetResourceFile("no-such-resource")));
    FSRef ref = expected;
    EXPECT_EQ(FSGetResourceFile("no-such-resource", "png", ref), -43);
    EXPECT_TRUE(isZero(FSGetResourceFile("no-such-resource", "png", "Images")));
    // Set again so that the last check covers just the two calls that follow, whatever the one
    // above did to the reference.
    ref = expected;
    EXPECT_EQ(FSGetSharedSupportFile("no-such-tool", ref), -43);
    EXPECT_EQ(FSGetFrameworkFile("no-such-framework", ref), -43);
    EXPECT_TRUE(FSCompare(ref, expected)) << "left as it was";

    // The library folder of this domain lies at XDG_DATA_HOME. The variable must be set before the
    // test runs, as std::string cannot be built from a null pointer. The result of mkdir is
    // ignored, because the folder may already exist.
    const std::string preferences = std::string(std::getenv("XDG_DATA_HOME")) + "/Preferences";
    mkdir(preferences.c_str(), 0700);
    const FSRef a = FSGetFileFromFolder("Preferences", kDomainLibraryFolderType);
    const FSRef b = FSGetFileFromFolder("/Preferences", kDomainLibraryFolderType);
    EXPECT_TRUE(FSRefExists(a));
    EXPECT_TRUE(FSCompare(a, b));
    // A folder type that is not known gives a zero reference.
    EXPECT_TRUE(isZero(FSGetFileFromFolder("Preferences", FOUR_CHAR_CODE("zzzz"))));
}

TEST(FSUtilitiesTest, ParentsVolumesAndIcons)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("parents");
    mkdir((folder + "/a").c_str(), 0755);
    mkdir((folder + "/a/b").c_str(), 0755);
    writeFile(folder + "/a/b/c", "text");
    const FSRef c = refOf(folder + "/a/b/c");

    // The index counts steps upward: from a/b/c, one step is a/b and two are a. Zero and negative
    // values return the item itself.
    EXPECT_EQ(pathOf(FSGetParentAtIndex(c, 2)), folder + "/a");
    EXPECT_EQ(pathOf(FSGetParentAtIndex(c, 0)), folder + "/a/b/c");
    EXPECT_EQ(pathOf(FSGetParentAtIndex(c, -1)), folder + "/a/b/c");
    EXPECT_EQ(pathOf(FSGetParent(c)), folder + "/a/b");
    // The root has no parent, and neither has a reference that names nothing; both give zero.
    EXPECT_TRUE(isZero(FSGetParent(refOf("/"))));
    EXPECT_TRUE(isZero(FSGetParent(FSRef{})));

    const FSRef volume = FSGetVolume(c);
    EXPECT_TRUE(FSIsVolume(volume));
    const FSVolumeInfo info = FSGetVolumeInfo(c, kFSVolInfoSizes);
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_EQ(info.blockSize, 0u) << "only what was asked for";

    const FSSpec spec = FSGetFSSpec(c);
    // The name is a Pascal string: its length is in byte 0 and the text starts at byte 1, with no
    // terminator to rely on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "c");
    EXPECT_NE(spec.vRefNum, 0);
    const FSSpec none = FSGetFSSpec(FSRef{});
    EXPECT_EQ(none.name[0], 0);

    // The icon is released by the caller for the Get form as well as for the Copy form.
    IconRef icon = FSGetIcon(refOf(folder + "/a"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(IconsDetail::themeName(icon), "folder");
    ReleaseIconRef(icon);
    icon = FSCopyIcon(c);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(IconsDetail::themeName(icon).empty());
    ReleaseIconRef(icon);
    EXPECT_EQ(FSGetIcon(FSRef{}), nullptr);
    EXPECT_EQ(FSGetLabel(c), 0);
}
