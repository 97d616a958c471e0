/*
 * Asks questions about real files by path: what kind of item it is, whether it is hidden, where a
 * link leads, which types it conforms to, and which file reference, icon or image belongs to it.
 * FileTree builds the same small tree before each test and keeps its path in root, and at() turns
 * a name into a full path in that tree, whether or not the item exists. Missing items are tested
 * next to real ones, since the functions report them in different ways: false, a zeroed FSRef,
 * null, or the path handed back as it came.
 */
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Carbon/Icons.h"
#include "Platform/CoreServices/UTType.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/CocoaFileReferences.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSURLUtilities.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace NSStringFileObjectUtilities;

using namespace CocoaTestSupport;

namespace {

// An FSRef carries no flag for validity here; a reference to nothing is known by its bytes all
// being zero.
bool isZero(const FSRef& ref)
{
    for (UInt8 byte : ref.hidden)
        if (byte)
            return false;
    return true;
}

// A small tree: a file, a folder, a package, hidden items, links.
class FileTree : public testing::Test {
protected:
    void SetUp() override
    {
        root = TestEnvironment::makeRealTemporaryFolder("files");
        TestEnvironment::writeFile(root + "/note.txt", "hello");
        TestEnvironment::writeFile(root + "/.profile", "x");
        TestEnvironment::writeFile(root + "/listed.txt", "x");
        // A .hidden file lists names in its own folder, one to a line, that count as hidden
        // although they have no leading dot.
        TestEnvironment::writeFile(root + "/.hidden", "listed.txt\n");
        mkdir((root + "/Folder").c_str(), 0755);
        mkdir((root + "/Clock.pendrel").c_str(), 0755);
        mkdir((root + "/Plain.folder").c_str(), 0755);
        // The targets are relative, so they are looked up in the folder that holds the link.
        // symlink does not check its target, which is what lets dangling be made; chain reaches
        // note.txt in two steps, through link.
        symlink("note.txt", (root + "/link").c_str());
        symlink("link", (root + "/chain").c_str());
        symlink("missing.txt", (root + "/dangling").c_str());
    }

    NSString* at(const std::string& name) const { return Str(root + "/" + name); }

    std::string root;
};

}   // namespace

TEST_F(FileTree, KindsOfItems)
{
    // A package is a directory but not a folder, so those two columns differ for Clock.pendrel.
    // The alias column is about the link itself and the found column about what it leads to, which
    // is why dangling is an alias that is not found.
    struct Case {
        const char* name;
        bool directory;
        bool folder;
        bool package;
        bool alias;
        bool found;
    };
    const Case cases[] = {
        {"note.txt", false, false, false, false, true},
        {"Folder", true, true, false, false, true},
        {"Clock.pendrel", true, false, true, false, true},
        {"Plain.folder", true, true, false, false, true},   // an extension that names no package
        {"link", false, false, false, true, true},
        {"chain", false, false, false, true, true},
        {"dangling", false, false, false, true, false},
        {"missing", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isDirectory(at(c.name)), c.directory);
        EXPECT_EQ(isFolder(at(c.name)), c.folder);
        EXPECT_EQ(isPackage(at(c.name)), c.package);
        EXPECT_EQ(isAlias(at(c.name)), c.alias);
        EXPECT_EQ(isFound(at(c.name)), c.found);
        // These two are false for every row, the missing item included.
        EXPECT_FALSE(isBusy(at(c.name)));
        EXPECT_FALSE(isExtensionHidden(at(c.name)));
    }
}

TEST_F(FileTree, HiddenItems)
{
    EXPECT_TRUE(isHidden(at(".profile")));
    EXPECT_TRUE(isHidden(at("listed.txt"))) << "named in the folder's .hidden file";
    EXPECT_FALSE(isHidden(at("note.txt")));
    EXPECT_FALSE(isHidden(at("missing")));
    symlink("note.txt", (root + "/.secret").c_str());
    EXPECT_TRUE(isHidden(at(".secret"))) << "the link itself is hidden, whatever it points to";
}

TEST_F(FileTree, AliasesResolveToTheEndOfTheChain)
{
    // The result is a full path although both links hold relative targets.
    EXPECT_EQ(text(pathWithResolvedAlias(at("chain"))), root + "/note.txt");
    EXPECT_EQ(text(pathWithResolvedAlias(at("link"))), root + "/note.txt");
    NSString* dangling = at("dangling");
    // This compares pointers: the very string passed in comes back, not an equal copy.
    EXPECT_EQ(pathWithResolvedAlias(dangling), dangling) << "a link to nothing stays";
    NSString* missing = at("missing");
    EXPECT_EQ(pathWithResolvedAlias(missing), missing);
    EXPECT_EQ(text(pathWithResolvedAlias(at("Folder"))), root + "/Folder");
}

TEST_F(FileTree, TypeConformance)
{
    EXPECT_TRUE(conformsToUTIdentifier(at("note.txt"), kUTTypePlainText));
    EXPECT_TRUE(conformsToUTIdentifier(at("note.txt"), kUTTypeData));
    EXPECT_FALSE(conformsToUTIdentifier(at("note.txt"), kUTTypeImage));
    EXPECT_TRUE(conformsToUTIdentifier(at("Clock.pendrel"), kUTTypePackage));
    EXPECT_FALSE(conformsToUTIdentifier(at("Folder"), kUTTypeItem)) << "no extension, no type";

    // The last argument chooses between all (true) and any (false). A text file matches one of
    // these two types, so all fails and any holds.
    NSArray* both = NSArray::arrayWithObjects({kUTTypePlainText, kUTTypeImage});
    EXPECT_FALSE(conformsToUTIdentifiers(at("note.txt"), both, true));
    EXPECT_TRUE(conformsToUTIdentifiers(at("note.txt"), both, false));
    // With an empty list, all holds because nothing contradicts it, and any fails because nothing
    // matches.
    EXPECT_TRUE(conformsToUTIdentifiers(at("note.txt"), NSArray::array(), true));
    EXPECT_FALSE(conformsToUTIdentifiers(at("note.txt"), NSArray::array(), false));

    const FSRef ref = fsRef(at("note.txt"));
    EXPECT_TRUE(CocoaUtilities::FSConformsToUTIdentifier(ref, kUTTypeText));
    EXPECT_FALSE(CocoaUtilities::FSConformsToUTIdentifier(ref, kUTTypePNG));
    // The check by reference agrees with the one by path: a folder without an extension does not
    // even conform to the folder type. NSStringPathUtilities::fileUTI differs and does name
    // public.folder for such an item.
    EXPECT_FALSE(CocoaUtilities::FSConformsToUTIdentifier(fsRef(at("Folder")), kUTTypeFolder));
}

TEST_F(FileTree, FileReferencesAndNames)
{
    const FSRef ref = fsRef(at("note.txt"));
    EXPECT_EQ(text(stringWithFSRef(ref)), root + "/note.txt");
    EXPECT_EQ(text(stringWithFSObjectName(ref)), "note.txt");
    // The overload that takes a class makes the string an instance of that class, here a mutable
    // one.
    EXPECT_TRUE(
        stringWithFSObjectName(NSMutableString::classObject(), ref)->isKindOfClass(NSMutableString::classObject()));
    EXPECT_EQ(text(stringWithFSRef(fsRef(at("link")))), root + "/note.txt") << "fsRef follows a link";
    NSURL* url = NSURLUtilities::fileURLWithFSRef(ref);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(text(url->path()), root + "/note.txt");

    // A missing file gives a zeroed reference, and each conversion back from it gives null rather
    // than an empty string.
    const FSRef none = fsRef(at("missing"));
    EXPECT_TRUE(isZero(none));
    EXPECT_EQ(stringWithFSRef(none), nullptr);
    EXPECT_EQ(initWithFSRef(none), nullptr);
    EXPECT_EQ(stringWithFSObjectName(none), nullptr);

    const FSRef byPath = CocoaUtilities::FSGetPathRef(at("note.txt"));
    // FSCompareFSRefs answers noErr when both references name the same item, so the two ways of
    // making one must agree.
    EXPECT_EQ(FSCompareFSRefs(&byPath, &ref), noErr);
    EXPECT_TRUE(isZero(CocoaUtilities::FSGetPathRef(nullptr)));
    EXPECT_TRUE(isZero(CocoaUtilities::FSGetPathRef(at("missing"))));

    // The copy belongs to the caller, so it is released once its theme name has been read; the
    // null for a missing file needs no release.
    IconRef icon = copyFileIcon(at("note.txt"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(IconsDetail::themeName(icon), "text-plain");
    ReleaseIconRef(icon);
    EXPECT_EQ(copyFileIcon(at("missing")), nullptr);
    setExtensionHidden(at("note.txt"), true);   // no flag to keep on Linux; must not fail
    EXPECT_EQ(TestEnvironment::readFile(root + "/note.txt"), "hello");
}

TEST_F(FileTree, FileImagesAreIconsOfTheSizeOnAClearBackground)
{
    for (const char* name : {"note.txt", "Folder", "Clock.pendrel", "link"}) {
        SCOPED_TRACE(name);
        NSImage* image = fileImage(at(name), NSMakeSize(48, 48));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().width, 48);
        EXPECT_EQ(image->size().height, 48);
        // Starts as opaque white, so the zero alpha expected below can only come from the image's
        // background colour.
        CGFloat rgba[4] = {1, 1, 1, 1};
        ASSERT_NE(image->backgroundColor(), nullptr);
        image->backgroundColor()->getDrawingRGBA(rgba);
        EXPECT_EQ(rgba[3], 0);
        // The icon (or the plain page drawn without a theme) at 48 pixels,
        // its corner clear.
        NSRect proposed = NSMakeRect(0, 0, 48, 48);
        CGImageRef pixels = image->CGImageForProposedRect(&proposed, nullptr, nullptr);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(CGImageGetWidth(pixels), 48u);
        auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(48, 48));
        CGContextDrawImage(context, CGRectMake(0, 0, 48, 48), pixels);
        // Counts nearly solid pixels. More than 48 * 48 / 8 = 288 of the 2304 must be solid, which
        // an empty or barely visible image cannot reach, while the exact icon is left to the
        // installed theme.
        int opaque = 0;
        for (size_t y = 0; y < 48; ++y)
            for (size_t x = 0; x < 48; ++x)
                opaque += PixelTest::pixel(context, x, y).a > 200;
        EXPECT_GT(opaque, 48 * 48 / 8);
        // Setting the variable to an existing folder keeps the images for a look by eye; without
        // it nothing is written.
        if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_IMAGES"))
            PixelTest::savePNG(pixels, std::string(keep) + "/file-image-" + name + ".png");
    }
    EXPECT_EQ(fileImage(at("missing"), NSMakeSize(16, 16)), nullptr);
    EXPECT_EQ(fileImage(nullptr, NSMakeSize(16, 16)), nullptr);
}
