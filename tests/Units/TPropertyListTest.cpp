/*
 * Exercises TPropertyList and the text and file routines of TDictionaryUnit against real files in
 * a temporary folder. The helpers write a plist to disk, turn its path into an FSRef and read the
 * outcome back; the tests load, change and save lists through such references. A load that fails
 * still yields a list object, empty but usable, next to an error code, and the kind of failure
 * decides whether a later Save may touch the file. Lists are reference counted, so the tests end
 * their use of a list with Release and load the file again into a new one to see what was really
 * written.
 */
#include "Units/TDictionaryUnit.h"

#include "Platform/Carbon/Files.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"
#include "Units/Utilities/ToolboxAll.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr OSType kText = 0x54455854;   // 'TEXT'
constexpr OSType kTextEdit = 0x74747874;   // 'ttxt'

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The body goes in unescaped and has to be a complete plist element; passing an array instead of a
// dict gives a well-formed document with the wrong root.
std::string plist(const std::string& body)
{
    return std::string(kHeader) + "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// With a null buffer realpath allocates its result, so the text is copied into the string before
// the buffer is freed.
std::string realFolder()
{
    char* real = realpath(TestEnvironment::makeTemporaryFolder("plist").c_str(), nullptr);
    std::string path = real;
    std::free(real);
    return path;
}

// The stream is a temporary that closes at the end of the statement, so the contents are flushed
// before the caller opens the file or makes a reference to it.
void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file has to exist before this is called, because FSPathMakeRef resolves the path on disk.
// Tests that need a reference to a missing file therefore create the file first and unlink it
// afterwards.
FSRef refOf(const std::string& path)
{
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
    return ref;
}

// Compares raw bytes, which also lets a test recognise "no file" by comparing with a zeroed
// FSRef{}.
bool sameRef(const FSRef& a, const FSRef& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Names come back in the order readdir gives them, which is unspecified, so a comparison with a
// fixed list is reliable for a single entry only. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The catalog record holds the Finder information as plain bytes, so it is copied into a FileInfo
// rather than read through a cast pointer. Files without such information show a fileType of 0.
FileInfo finderInfo(const FSRef& ref)
{
    FSCatalogInfo info{};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FileInfo result;
    std::memcpy(&result, info.finderInfo, sizeof result);
    return result;
}

}   // namespace

TEST(TPropertyListTest, LoadsFilesGoodAndBad)
{
    const std::string folder = realFolder();
    const std::string good = plist("<dict><key>name</key><string>Grüße 😀</string>"
                                   "<key>list</key><array><string>a</string></array></dict>");
    const std::string broken = "this is <not> a property list";
    const std::string arrayRoot = plist("<array><string>a</string></array>");
    struct Case {
        const char* name;
        std::string contents;
        SInt32 error;
        SInt32 count;
    };
    // The count covers top-level keys: the good file has "name" and "list", which makes 2, and the
    // string inside the array adds nothing.
    const Case cases[] = {
        {"good", good, noErr, 2},
        {"malformed", broken, TPropertyList::kNotADictionaryErr, 0},
        {"array root", arrayRoot, TPropertyList::kNotADictionaryErr, 0},
        {"empty file", "", TPropertyList::kNotADictionaryErr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".plist";
        writeFile(path, c.contents);
        const FSRef file = refOf(path);
        // Starts at a value no case expects, so the check also proves that Create writes the error
        // on success.
        SInt32 error = 12345;
        TPropertyList* list = TPropertyList::Create(file, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(list->Count(), c.count);
        // The list remembers its file even when loading failed.
        EXPECT_TRUE(sameRef(list->GetFile(), file));
        list->Release();
    }
}

TEST(TPropertyListTest, GoodFileRoundTripsWithMutableContents)
{
    const std::string folder = realFolder();
    const std::string path = folder + "/prefs.plist";
    writeFile(path,
              plist("<dict><key>name</key><string>Grüße</string>"
                    "<key>list</key><array><string>a</string></array></dict>"));
    const FSRef file = refOf(path);
    SInt32 error = -1;
    TPropertyList* list = TPropertyList::Create(file, error);
    ASSERT_EQ(error, noErr);
    // In Mac Roman ü is the byte 9F and ß is A7. The final "e" is written as \x65 because a plain
    // "e" after \xA7 would be read as a further hex digit of that escape.
    EXPECT_EQ(list->GetStringValue("name").str(), "Gr\x9F\xA7\x65");   // counted strings are Mac Roman
    auto* nested = dynamic_cast<NSMutableArray*>(static_cast<NSObject*>(list->GetValue("list")));
    ASSERT_NE(nested, nullptr);   // containers come back mutable
    // The array is changed in place and never set again under "list". The count of 2 after
    // reloading (the "a" from the file plus this "b") shows that GetValue handed out the stored
    // array and not a copy.
    nested->addObject("b"_ns);
    list->SetIntegerValue("count", 3);

    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(list->Save(), noErr);
    list->Release();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);   // the atomic rename kept the mode
    // This is a single-entry comparison, so directory order does not matter; a temporary file left
    // by the save would appear as a second name.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"prefs.plist"});   // no temporary left

    TPropertyList* again = TPropertyList::Create(refOf(path), error);
    EXPECT_EQ(error, noErr);
    EXPECT_EQ(again->GetIntegerValue("count"), 3);
    auto* reread = dynamic_cast<NSArray*>(static_cast<NSObject*>(again->GetValue("list")));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->count(), 2u);
    again->Release();
}

TEST(TPropertyListTest, FileThatFailedToLoadIsNeverOverwritten)
{
    const std::string folder = realFolder();
    // One text is cut off in the middle of the XML, the other is well formed but has an array as
    // its root. Both count as "not a dictionary" and must protect the file alike.
    const std::string cases[] = {"<plist><dict><key>a</key>", plist("<array><integer>1</integer></array>")};
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        const std::string path = folder + "/kept.plist";
        writeFile(path, contents);
        const FSRef file = refOf(path);
        SInt32 error = 0;
        TPropertyList* list = TPropertyList::Create(file, error);
        ASSERT_EQ(error, TPropertyList::kNotADictionaryErr);
        // The list now has something worth saving, so the refusals below come from the failed load
        // and not from an empty list.
        list->SetStringValue("key", "value");
        EXPECT_EQ(list->Save(), TPropertyList::kNotADictionaryErr);
        // A newly made reference to the same path is refused as well: naming the file explicitly
        // does not get round the protection.
        EXPECT_EQ(list->Save(refOf(path)), TPropertyList::kNotADictionaryErr);
        EXPECT_EQ(readFile(path), contents);
        // Elsewhere it may go.
        EXPECT_EQ(list->SaveAs("copy.plist"_cf, refOf(folder)), noErr);
        EXPECT_TRUE(sameRef(list->GetFile(), file));
        list->Release();
        // The second round finds copy.plist already there from the first, so SaveAs has to cope
        // with an existing target too.
        TPropertyList* copy = TPropertyList::Create(refOf(folder + "/copy.plist"), error);
        EXPECT_EQ(error, noErr);
        EXPECT_EQ(copy->GetStringValue("key").str(), "value");
        copy->Release();
    }
}

TEST(TPropertyListTest, EmptyFileIsNoPropertyListButMayBeWritten)
{
    const std::string folder = realFolder();
    SInt32 error = -1;
    // Creating by name and folder makes the file at once, which is why refOf can find it below
    // without any Save.
    TPropertyList* made = TPropertyList::Create("made.plist"_cf, refOf(folder), error);
    ASSERT_EQ(error, noErr);
    made->Release();   // never saved: the file stays empty
    TPropertyList* list = TPropertyList::Create(refOf(folder + "/made.plist"), error);
    EXPECT_EQ(error, TPropertyList::kNotADictionaryErr);
    list->SetBooleanValue("flag", true);
    // The load error is the same one that blocks saving in the test above, yet here Save succeeds:
    // an empty file has no contents to lose.
    EXPECT_EQ(list->Save(), noErr);
    // A copy has the entries and no file.
    auto* copy = static_cast<TPropertyList*>(list->Copy());
    EXPECT_TRUE(copy->GetBooleanValue("flag"));
    EXPECT_TRUE(sameRef(copy->GetFile(), FSRef{}));
    copy->Release();
    list->Release();
    TPropertyList* reread = TPropertyList::Create(refOf(folder + "/made.plist"), error);
    EXPECT_EQ(error, noErr);
    EXPECT_TRUE(reread->GetBooleanValue("flag"));
    reread->Release();
}

TEST(TPropertyListTest, MissingFile)
{
    const std::string folder = realFolder();
    const std::string path = folder + "/gone.plist";
    // The file must exist while the reference is made; it is removed only afterwards, so Create
    // receives a reference whose file is gone.
    writeFile(path, plist("<dict/>"));
    const FSRef file = refOf(path);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    SInt32 error = 0;
    TPropertyList* list = TPropertyList::Create(file, error);
    EXPECT_EQ(error, fnfErr);
    EXPECT_EQ(list->Count(), 0);
    list->SetStringValue("a", "b");
    EXPECT_EQ(list->Save(), -1);   // the reference names nothing to write to
    list->Release();

    // A zeroed reference stands for no file at all. It gives an empty list, and Save fails with -1
    // just as it does for the deleted file.
    const FSRef none{};
    TPropertyList* empty = TPropertyList::Create(none);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->Save(), -1);
    empty->Release();
}

TEST(TPropertyListTest, FromText)
{
    struct Case {
        const char* name;
        std::string text;
        SInt32 count;
        const char* value;
    };
    // The key 日本 has no Mac Roman form but still counts, hence 2. Text that cannot be used gives
    // an empty list, whose missing "city" reads as an empty string.
    const Case cases[] = {
        {"UTF-8 text", plist("<dict><key>city</key><string>Zürich</string><key>日本</key><true/></dict>"), 2,
         "Z\x9Frich"},
        {"ASCII text", plist("<dict><key>city</key><string>Bern</string></dict>"), 1, "Bern"},
        {"malformed", "<dict>", 0, ""},
        {"array root", plist("<array/>"), 0, ""},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPropertyList* list = TPropertyList::Create(NSString::stringWithUTF8String(c.text.c_str()));
        EXPECT_EQ(list->Count(), c.count);
        EXPECT_EQ(list->GetStringValue("city").str(), c.value);
        EXPECT_TRUE(sameRef(list->GetFile(), FSRef{}));
        list->Release();
    }
}

TEST(TPropertyListTest, CreateFromNameAndSaveAs)
{
    const std::string folder = realFolder();
    const FSRef parent = refOf(folder);
    const std::string path = folder + "/old.plist";
    writeFile(path, plist("<dict><key>old</key><string>entry</string></dict>"));

    // An existing file is used, not read; Save replaces what it held.
    SInt32 error = -1;
    TPropertyList* list = TPropertyList::Create("old.plist"_cf, parent, error);
    EXPECT_EQ(error, noErr);
    EXPECT_EQ(list->Count(), 0);
    list->SetStringValue("new", "entry");
    EXPECT_EQ(list->Save(), noErr);
    TPropertyList* reread = TPropertyList::Create(refOf(path), error);
    EXPECT_FALSE(reread->ContainsKey("old"));
    EXPECT_TRUE(reread->ContainsKey("new"));
    reread->Release();

    // SaveAs writes elsewhere without moving the list to the new file, so a later Save without
    // arguments would still go to old.plist.
    const FSRef before = list->GetFile();
    EXPECT_EQ(list->SaveAs("fresh.plist"_cf, parent), noErr);
    EXPECT_TRUE(sameRef(list->GetFile(), before));
    const FSRef fresh = refOf(folder + "/fresh.plist");
    const FileInfo info = finderInfo(fresh);
    // A type of 0 means nothing was stored with the file, so the checks below could not tell a
    // lost code from one that was never kept.
    if (info.fileType == 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    EXPECT_EQ(info.fileType, TPropertyList::kFileCode);
    EXPECT_EQ(info.fileCreator, TPropertyList::kFileCode);
    // Saving again (atomically) keeps the Finder information.
    EXPECT_EQ(list->Save(fresh), noErr);
    EXPECT_EQ(finderInfo(fresh).fileType, TPropertyList::kFileCode);
    list->Release();
}

TEST(TPropertyListTest, TextAndFileRoutines)
{
    CFDataRef data = TDictionaryUnit::CFStringCopyData("abc"_cf);
    ASSERT_NE(data, nullptr);
    // Three letters plus a terminating zero byte; the comparison below covers all 4 bytes,
    // terminator included.
    ASSERT_EQ(CFDataGetLength(data), 4);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), "abc", 4), 0);
    CFRelease(data);

    EXPECT_EQ(TDictionaryUnit::CFStringCopyCString(""_cf, kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(TDictionaryUnit::CFStringCopyCString(nullptr, kCFStringEncodingUTF8), nullptr);
    // "é" cannot be expressed in ASCII, and the answer is null, as for the empty and the null
    // string, rather than a text with a substitute character.
    EXPECT_EQ(TDictionaryUnit::CFStringCopyCString("é"_cf, kCFStringEncodingASCII), nullptr);
    Ptr bytes = TDictionaryUnit::CFStringCopyBytes("é😀"_cf);
    ASSERT_NE(bytes, nullptr);
    // The size counts UTF-8 bytes: 2 for é, 4 for 😀 and 1 for the terminator make 7. The caller
    // owns the block and returns it with DisposePtr.
    EXPECT_EQ(ToolboxAll::GetPtrSize(bytes), 7);
    EXPECT_STREQ(bytes, "é😀");
    ToolboxAll::DisposePtr(bytes);

    // An existing file answers 0 and keeps its Finder information.
    const std::string folder = realFolder();
    const FSRef parent = refOf(folder);
    writeFile(folder + "/there", "x");
    FSRef ref{};
    EXPECT_EQ(TDictionaryUnit::FSCreateFile("there"_cf, parent, kText, kTextEdit, ref), noErr);
    EXPECT_TRUE(TDictionaryUnit::FSRefExists(ref));
    // The type passed to FSCreateFile applies to new files only; this one was written without a
    // type and still shows 0.
    EXPECT_EQ(finderInfo(ref).fileType, 0u);
    EXPECT_EQ(TDictionaryUnit::FSCreateFile("a/b"_cf, parent, kText, kTextEdit, ref), bdNamErr);
    // The reference still named "there" before the failed call, so this also shows that a refused
    // name does not leave the old reference in place.
    EXPECT_FALSE(TDictionaryUnit::FSRefExists(ref));
}
