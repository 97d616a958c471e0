/*
 * Checks the path helpers first on plain strings and then on real temporary trees, followed by the
 * file manager and bundle helpers built around paths. The string tests run tables in which one row
 * feeds several functions, so a row shows how their answers relate. The others create their files
 * before asking, because types, metadata and file identity are read from the disk. The removable
 * media test replaces the global sources of the mount table, and has to give them up again at its
 * end.
 */
#include "Units/Cocoa/NSStringPathUtilities.h"

#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreServices/MDItem.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/NSBundleUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"

#include "CocoaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace NSStringPathUtilities;

using namespace CocoaTestSupport;

TEST(NSStringPathUtilitiesTest, ExtensionsAndNames)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* replaced;   // with "png"
        const char* lastWith;   // lastPathComponentWitExtension "png"
        const char* lastWithout;
    };
    // Only the last extension counts, so archive.tar.gz keeps .tar. A leading dot starts a name,
    // not an extension, so .profile becomes .profile.png. A trailing slash is dropped before the
    // extension is replaced: Clock.pendrel/ gives Clock.png.
    const Case cases[] = {
        {"/a/b/photo.jpg", "jpg", "/a/b/photo.png", "photo.png", "photo"},
        {"/a/b/README", "", "/a/b/README.png", "README.png", "README"},
        {"/a/b/archive.tar.gz", "gz", "/a/b/archive.tar.png", "archive.tar.png", "archive.tar"},
        {"/a/.profile", "", "/a/.profile.png", ".profile.png", ".profile"},
        {"Clock.pendrel/", "pendrel", "Clock.png", "Clock.png", "Clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NSString* path = Str(c.path);
        EXPECT_EQ(text(extension(path)), c.extension);
        // An empty expected extension has the terminating zero as its first character, so this
        // expects false exactly for the rows without an extension.
        EXPECT_EQ(hasExtension(path), c.extension[0] != 0);
        EXPECT_EQ(shortExtension(path), ShortString(c.extension));
        EXPECT_EQ(text(stringByReplacingExtension(path, "png"_ns)), c.replaced);
        EXPECT_EQ(text(lastPathComponentWitExtension(path, "png"_ns)), c.lastWith);
        EXPECT_EQ(text(lastPathComponentWithoutExtension(path)), c.lastWithout);
    }
    // The type comes from the extension alone, as no such file is made here. A name without an
    // extension gives null, not an empty string.
    EXPECT_EQ(text(preferredIdentifier("x/clock.pendrel"_ns)), "com.riruvezidoz.pendrel");
    EXPECT_EQ(preferredIdentifier("x/README"_ns), nullptr);
}

TEST(NSStringPathUtilitiesTest, FileSystemSafeNameNeverNamesAnotherPlace)
{
    // These are std::string rather than const char* because one name contains a zero byte, at
    // which a C string would end.
    struct Case {
        std::string name;
        std::string expected;
    };
    // Separators and reserved characters are dropped, not replaced, and dots go from the front. In
    // ../../etc/passwd, losing the slashes leaves ....etcpasswd and losing the leading dots leaves
    // etcpasswd; the other order would keep dots in front. A name with nothing left becomes
    // Untitled. The limit of 128 counts UTF-16 units: 127 letters and an emoji of two units make
    // 129, and a cut at 128 would leave half a pair, so the whole emoji goes.
    const Case cases[] = {
        {"Report: 2024/05", "Report 202405"},
        {"a\\b?c%d*e|f\"g<h>i", "abcdefghi"},
        {"", "Untitled"},
        {".", "Untitled"},
        {"..", "Untitled"},
        {"../../etc/passwd", "etcpasswd"},
        {"...hidden", "hidden"},
        {"tab\there\nline", "tabhereline"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"://", "Untitled"},
        {std::string(200, 'x'), std::string(128, 'x')},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {std::string(127, 'y') + "\xF0\x9F\x98\x80", std::string(127, 'y')},   // the pair is not split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is passed along so that the text after the zero byte is converted too.
        NSString* input = NSString::stringWithQString(QString::fromUtf8(c.name.data(), c.name.size()));
        EXPECT_EQ(text(fileSystemSafeName(input)), c.expected);
    }
}

TEST(NSStringPathUtilitiesTest, TypesKindsAndMetadata)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("kinds");
    TestEnvironment::writeFile(root + "/note.txt", "hello");
    TestEnvironment::writeFile(root + "/tool", "#!/bin/sh\n");
    chmod((root + "/tool").c_str(), 0755);
    TestEnvironment::writeFile(root + "/data.zzqq", "x");
    mkdir((root + "/Clock.pendrel").c_str(), 0755);
    mkdir((root + "/Folder").c_str(), 0755);

    struct Case {
        const char* name;
        const char* uti;
        // Null where the wording depends on the machine; the loop then leaves the kind unchecked.
        const char* kind;
    };
    // The answers depend on what is on the disk, not just on the name: missing.txt gets
    // public.item although its extension is known. An existing file with an unknown extension
    // falls back to public.data.
    const Case cases[] = {
        {"note.txt", "public.plain-text", nullptr}, {"Clock.pendrel", "com.riruvezidoz.pendrel", "Widget"},
        {"Folder", "public.folder", "Folder"},      {"tool", "public.data", "Unix Executable File"},
        {"data.zzqq", "public.data", "Document"},   {"missing.txt", "public.item", "Unknown File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSString* path = Str(root + "/" + c.name);
        EXPECT_EQ(text(fileUTI(path)), c.uti);
        if (c.kind) {
            EXPECT_EQ(text(fileKind(path)), c.kind);
        }
    }
    // The plain-text kind comes from shared-mime-info, in the user's language.
    NSString* textKind = fileKind(Str(root + "/note.txt"));
    EXPECT_GT(textKind->length(), 0u);
    // The wording varies with the language, so only its capital first letter can be relied on.
    EXPECT_TRUE(QChar(textKind->characterAtIndex(0)).isUpper());
    EXPECT_NE(humanReadableFileType(Str(root + "/note.txt")), nullptr);
    EXPECT_EQ(text(humanReadableFileType(Str(root + "/Folder"))), "Folder");
    EXPECT_EQ(text(displayName(Str(root + "/note.txt"))), "note.txt");

    NSString* note = Str(root + "/note.txt");
    // Four attributes are asked for and three come back: an unknown one is left out of the
    // dictionary and does not make the call fail.
    NSDictionary* metadata = metaDataWithAttributes(
        note, NSArray::arrayWithObjects({kMDItemFSSize, kMDItemFSName, kMDItemContentType, "kMDItemNoSuch"_ns}));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->count(), 3u);
    // The five bytes of "hello" written above.
    EXPECT_EQ(static_cast<NSNumber*>(metadata->objectForKey(kMDItemFSSize))->intValue(), 5);
    EXPECT_EQ(text(static_cast<NSString*>(metadata->objectForKey(kMDItemFSName))), "note.txt");
    EXPECT_EQ(text(static_cast<NSString*>(metaData(note, kMDItemContentType))), "public.plain-text");
    id modified = metaData(note, kMDItemFSContentChangeDate);
    ASSERT_NE(modified, nullptr);
    // The file was written moments ago. timeIntervalSinceNow is negative for a past date, hence
    // the absolute value, and a minute leaves room for a slow machine.
    EXPECT_LT(std::abs(static_cast<NSDate*>(modified)->timeIntervalSinceNow()), 60.0);
    // For a missing file the whole dictionary is null, not merely empty.
    EXPECT_EQ(metaDataWithAttributes(Str(root + "/missing"), NSArray::arrayWithObject(kMDItemFSSize)), nullptr);
}

TEST(NSStringPathUtilitiesTest, ComparePathsNamesOneExistingFile)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("same");
    TestEnvironment::writeFile(root + "/a.txt", "a");
    TestEnvironment::writeFile(root + "/b.txt", "b");
    symlink("a.txt", (root + "/link").c_str());
    // A hard link is a second name for the same file and has no target to follow, so resolving
    // links and comparing strings would not be enough to pass.
    link((root + "/a.txt").c_str(), (root + "/hard").c_str());

    EXPECT_TRUE(comparePaths(Str(root + "/a.txt"), Str(root + "/link")));
    EXPECT_TRUE(comparePaths(Str(root + "/a.txt"), Str(root + "/hard")));
    // Leaves the folder and comes back in: if root ends in /same, the path is root/../same/a.txt.
    EXPECT_TRUE(comparePaths(Str(root + "/a.txt"), Str(root + "/../" + root.substr(root.rfind('/') + 1) + "/a.txt")));
    EXPECT_FALSE(comparePaths(Str(root + "/a.txt"), Str(root + "/b.txt")));
    // Two identical strings still compare as different when no file is there, so this cannot serve
    // as a plain test for equal paths.
    EXPECT_FALSE(comparePaths(Str(root + "/missing"), Str(root + "/missing")));
    EXPECT_FALSE(comparePaths(Str(root + "/a.txt"), Str(root + "/missing")));
    EXPECT_TRUE(doesFileExist(Str(root + "/link")));
    // The tilde is replaced by the home folder before the URL is made.
    EXPECT_EQ(text(fileURL("~/x"_ns)->path()), text(NSHomeDirectory()) + "/x");
}

TEST(NSStringPathUtilitiesTest, RemovableMediaComeFromTheMountTable)
{
    const std::string root = TestEnvironment::makeRealTemporaryFolder("mounts");
    const std::string card = root + "/mnt/card";
    const std::string disk = root + "/mnt/disk";
    const std::string stick = root + "/mnt/my stick";
    // mkdir makes one level at a time, so a parent has to come before its children, here and in
    // the sysfs list below.
    for (const std::string& folder : {root + "/mnt", card, disk, stick})
        mkdir(folder.c_str(), 0755);
    // A sysfs copy: sdb is a removable disk whose partition sdb1 holds the card.
    const std::string sys = root + "/sys";
    for (const char* folder : {"/sys", "/sys/class", "/sys/class/block", "/sys/devices", "/sys/devices/sdb",
                               "/sys/devices/sdb/sdb1", "/sys/devices/sda"})
        mkdir((root + folder).c_str(), 0755);
    // The flag belongs to the disk and not to its partition, so for sdb1 it has to be found one
    // folder up.
    TestEnvironment::writeFile(sys + "/devices/sdb/removable", "1\n");
    TestEnvironment::writeFile(sys + "/devices/sda/removable", "0\n");
    // Relative to class/block, the two steps up lead to the sysfs root and from there to
    // devices/sdb/sdb1. Following the link is what makes the disk's folder the parent of the
    // partition.
    symlink("../../devices/sdb/sdb1", (sys + "/class/block/sdb1").c_str());
    symlink("../../devices/sda", (sys + "/class/block/sda").c_str());
    // The other layout: a whole disk without partitions, with the flag directly in its own entry.
    mkdir((sys + "/class/block/sdc").c_str(), 0755);
    TestEnvironment::writeFile(sys + "/class/block/sdc/removable", "1\n");

    // Each line is one case. sda is a fixed disk, so neither of its mounts counts. sdb1 and sdc
    // count by their flags, and the space in the stick's path is written as the octal escape \040,
    // because spaces separate the fields. sdd1 has no sysfs entry, so only its place under
    // /run/media speaks for it. tmpfs lies under /media but has no device behind it and is left
    // out.
    TestEnvironment::writeFile(root + "/mounts",
                               "proc /proc proc rw 0 0\n"
                               "/dev/sda /  ext4 rw 0 0\n"
                               "/dev/sda " +
                                   disk +
                                   " ext4 rw 0 0\n"
                                   "/dev/sdb1 " +
                                   card +
                                   " vfat rw 0 0\n"
                                   "/dev/sdc " +
                                   root +
                                   "/mnt/my\\040stick vfat rw 0 0\n"
                                   "/dev/sdd1 /run/media/user/USB vfat rw 0 0\n"
                                   "tmpfs /media/ram tmpfs rw 0 0\n");
    // From here on, mount queries read these files and not the system's own, so the result does
    // not depend on what is plugged in.
    NSWorkspaceDetail::setMountTableSources(root + "/mounts", sys);

    NSArray* media = NSWorkspace::sharedWorkspace()->mountedRemovableMedia();
    // The media come in the order of the table, which the checks by index rely on.
    ASSERT_EQ(media->count(), 3u);
    EXPECT_EQ(text(static_cast<NSString*>(media->objectAtIndex(0))), card);
    EXPECT_EQ(text(static_cast<NSString*>(media->objectAtIndex(1))), stick);
    EXPECT_EQ(text(static_cast<NSString*>(media->objectAtIndex(2))), "/run/media/user/USB");

    EXPECT_TRUE(isMountedRemovableMedia(Str(card)));
    // A trailing slash does not matter.
    EXPECT_TRUE(isMountedRemovableMedia(Str(card + "/")));
    EXPECT_TRUE(isMountedRemovableMedia(Str(stick)));
    // Being a mount point is not enough, as the fixed disk shows; nor is being a folder that
    // contains removable media, as root shows on the next line.
    EXPECT_FALSE(isMountedRemovableMedia(Str(disk)));
    EXPECT_FALSE(isMountedRemovableMedia(Str(root)));
    // The sources are global, so this temporary table must not stay in use for the tests that
    // follow.
    NSWorkspaceDetail::setMountTableSources("", "");
}

TEST(NSFileManagerUtilitiesTest, ListingsCreatingAndMoving)
{
    using namespace NSFileManagerUtilities;
    NSFileManager* manager = NSFileManager::defaultManager();
    const std::string root = TestEnvironment::makeRealTemporaryFolder("manager");
    TestEnvironment::writeFile(root + "/b.txt", "b");
    TestEnvironment::writeFile(root + "/.hidden-file", "h");

    // Entries are full paths and include hidden files. Their order is not fixed, so the test asks
    // for membership and not for positions.
    NSArray* listing = directoryContents(manager, Str(root));
    ASSERT_EQ(listing->count(), 2u);
    EXPECT_TRUE(listing->containsObject(Str(root + "/.hidden-file")));
    EXPECT_TRUE(listing->containsObject(Str(root + "/b.txt")));
    NSError* error = nullptr;
    NSArray* missing = directoryContents(manager, Str(root + "/missing"), &error);
    // A missing folder gives an empty array, never null in this case, so callers can loop over it;
    // the failure is reported through the error alone.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0u);
    EXPECT_NE(error, nullptr);

    EXPECT_TRUE(createDirectoryAtPath(manager, Str(root + "/new"), nullptr));
    EXPECT_TRUE(directoryExistsAtPath(manager, Str(root + "/new")));
    EXPECT_FALSE(directoryExistsAtPath(manager, Str(root + "/b.txt")));
    // Only the last folder of a path is created; a missing parent makes the call fail.
    EXPECT_FALSE(createDirectoryAtPath(manager, Str(root + "/no/parent"), nullptr));

    // An existing file keeps its data; a missing one is made empty.
    EXPECT_TRUE(createFileAtPath(manager, Str(root + "/b.txt"), nullptr));
    EXPECT_EQ(TestEnvironment::readFile(root + "/b.txt"), "b");
    EXPECT_TRUE(createFileAtPath(manager, Str(root + "/empty.txt"), nullptr));
    struct stat info {};
    ASSERT_EQ(stat((root + "/empty.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    // Still holds the error of the failed listing above. Without this reset the check below would
    // pass even if createFileAtPath reported nothing.
    error = nullptr;
    EXPECT_FALSE(createFileAtPath(manager, Str(root + "/new"), &error)) << "a folder stands there";
    EXPECT_NE(error, nullptr);
    EXPECT_FALSE(createFileAtPath(manager, Str(root + "/no/parent.txt"), nullptr));

    // The destination is an existing folder, so the file goes into it under its own name.
    EXPECT_TRUE(moveItemAtPath(manager, Str(root + "/b.txt"), Str(root + "/new"), nullptr));
    EXPECT_EQ(TestEnvironment::readFile(root + "/new/b.txt"), "b");
    // The first move took the file away, so there is no longer a source to move.
    EXPECT_FALSE(moveItemAtPath(manager, Str(root + "/b.txt"), Str(root + "/new"), nullptr));

    // Only a path is handed out and nothing is created, yet two calls in a row must give different
    // names.
    NSString* temporary = pathForTemporaryFile(manager);
    EXPECT_TRUE(temporary->hasPrefix(NSTemporaryDirectory()->stringByStandardizingPath()));
    EXPECT_FALSE(manager->fileExistsAtPath(temporary));
    EXPECT_FALSE(temporary->isEqualToString(pathForTemporaryFile(manager)));

    EXPECT_EQ(text(volumeForPath(manager, "/"_ns)), "/");
    EXPECT_NE(volumeForPath(manager, Str(root)), nullptr);
    EXPECT_EQ(volumeForPath(manager, Str(root + "/missing")), nullptr);
}

TEST(NSBundleUtilitiesTest, ResourcesByFileName)
{
    NSBundle* bundle = NSBundle::mainBundle();
    // The path is put together from the resource folder and the name without looking at the disk,
    // so a caller still has to check that the file is there.
    NSString* path = NSBundleUtilities::pathForResource(bundle, "NoSuchImage.png"_ns);
    EXPECT_EQ(text(path), text(bundle->resourcePath()) + "/NoSuchImage.png") << "the file need not exist";
    EXPECT_EQ(text(NSBundleUtilities::URLForResource(bundle, "NoSuchImage.png"_ns)->path()), text(path));
    // A key without a translation comes back unchanged, ^1 included.
    EXPECT_EQ(text(NSBundleUtilities::localizedString(bundle, "No such key ^1"_ns)), "No such key ^1");
}
