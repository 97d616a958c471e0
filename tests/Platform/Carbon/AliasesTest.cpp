/*
 * Checks how alias files are resolved and how kinds of items are named, using real files, folders
 * and symbolic links in a temporary folder. Symbolic links play the part of aliases: a ref is made
 * for the link itself, resolved one link at a time or to the end, and turned back into a path to
 * compare. An item has to exist when its ref is made, but may be gone by the time the ref is used,
 * and both cases are covered.
 */
#include "Platform/Carbon/Aliases.h"

#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A ref that has no path gives "(none)", which cannot equal an absolute path, so a failed lookup
// shows up as a mismatch in the comparison.
std::string PathOf(const FSRef& ref)
{
    UInt8 path[4096];
    return FSRefMakePath(&ref, path, sizeof path) == noErr ? reinterpret_cast<const char*>(path) : "(none)";
}

// A link at the end of the path stays the item itself; if it were followed, the ref would name the
// target and leave nothing to resolve.
FSRef ItemRef(const std::string& path)
{
    FSRef ref{};
    FSPathMakeRefWithOptions(reinterpret_cast<const UInt8*>(path.c_str()), kFSPathMakeRefDoNotFollowLeafSymlink, &ref,
                             nullptr);
    return ref;
}

}   // namespace

TEST(AliasesTest, LinksAreAliasesResolvedOneByOneOrToTheEnd)
{
    // Paths are compared as text and refs have the folders above them resolved, so the root must
    // not itself lie behind a link.
    const std::string root = TestEnvironment::makeRealTemporaryFolder("alias");
    TestEnvironment::writeFile(root + "/file", "x");
    mkdir((root + "/folder").c_str(), 0755);
    symlink("file", (root + "/one").c_str());
    // Leaves the folder and comes back in by name, as in ../alias1/one, so the target must be
    // resolved from the link's own folder and not from the working directory.
    symlink(("../" + root.substr(root.rfind('/') + 1) + "/one").c_str(), (root + "/two").c_str());
    symlink(root.c_str(), (root + "/up").c_str());
    symlink("gone", (root + "/dangling").c_str());

    FSRef two = ItemRef(root + "/two");
    EXPECT_EQ(PathOf(two), root + "/two");
    Boolean alias = false, folder = true;
    ASSERT_EQ(FSIsAliasFile(&two, &alias, &folder), noErr);
    EXPECT_TRUE(alias);

    // Resolving rewrites the ref in place, so copies are used and two still names the link for the
    // second call.
    FSRef step = two;
    Boolean wasAliased = false;
    ASSERT_EQ(FSResolveAliasFile(&step, false, &folder, &wasAliased), noErr);
    EXPECT_TRUE(wasAliased);
    EXPECT_EQ(PathOf(step), root + "/one") << "one link only";
    FSRef end = two;
    ASSERT_EQ(FSResolveAliasFile(&end, true, &folder, &wasAliased), noErr);
    EXPECT_EQ(PathOf(end), root + "/file");
    EXPECT_FALSE(folder);

    // A link through a linked folder: the folders above are resolved, the last one is not.
    EXPECT_EQ(PathOf(ItemRef(root + "/up/one")), root + "/one");
    FSRef up = ItemRef(root + "/up");
    ASSERT_EQ(FSResolveAliasFile(&up, true, &folder, nullptr), noErr);
    EXPECT_TRUE(folder);

    FSRef plain = ItemRef(root + "/folder");
    // An item that is no alias is a success too: the ref keeps naming it and wasAliased is set to
    // false.
    ASSERT_EQ(FSResolveAliasFile(&plain, true, &folder, &wasAliased), noErr);
    EXPECT_FALSE(wasAliased);
    EXPECT_TRUE(folder);

    FSRef dangling = ItemRef(root + "/dangling");
    EXPECT_EQ(FSResolveAliasFile(&dangling, true, nullptr, nullptr), fnfErr);
    EXPECT_EQ(PathOf(dangling), root + "/dangling") << "left as it was";
    FSRef none{};
    // Unlike the dangling link, which exists as an item, this path has no parent folder, so no ref
    // can be made at all.
    EXPECT_NE(FSPathMakeRefWithOptions(reinterpret_cast<const UInt8*>((root + "/no/such").c_str()),
                                       kFSPathMakeRefDoNotFollowLeafSymlink, &none, nullptr),
              noErr);
}

TEST(AliasesTest, KindStrings)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("kind");
    TestEnvironment::writeFile(root + "/photo.png", "x");
    // The folder is empty, so its name is all that sets it apart from a plain folder.
    mkdir((root + "/App.app").c_str(), 0755);
    struct Case {
        std::string path;
        const char* kind;
    };
    const Case cases[] = {{root, "Folder"}, {"/", "Volume"}, {root + "/App.app", "Application"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FSRef ref{};
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(c.path.c_str()), &ref, nullptr), noErr);
        CFStringRef kind = nullptr;
        ASSERT_EQ(LSCopyKindStringForRef(&ref, &kind), noErr);
        EXPECT_STREQ(kind->UTF8String(), c.kind);
        // The kind string comes from a Copy call, so the caller owns it and releases it each time
        // round.
        CFRelease(kind);
    }
    FSRef png{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>((root + "/photo.png").c_str()), &png, nullptr);
    CFStringRef kind = nullptr;
    ASSERT_EQ(LSCopyKindStringForRef(&png, &kind), noErr);
    EXPECT_TRUE(QString(kind->qString()).contains(QLatin1String("PNG"))) << kind->UTF8String();
    CFRelease(kind);
    unlink((root + "/photo.png").c_str());
    // The ref outlives its file, so the lookup has to notice that the item is gone. The variable
    // still holds the address released above, so finding null shows that the call clears it on
    // failure.
    EXPECT_EQ(LSCopyKindStringForRef(&png, &kind), fnfErr);
    EXPECT_EQ(kind, nullptr);
    FSRef none{};
    EXPECT_NE(LSCopyKindStringForRef(&none, &kind), noErr);
}
