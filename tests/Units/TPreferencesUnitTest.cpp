/*
 * Exercises the preference handler end to end: values go in through its typed setters and come
 * back through its getters or straight from CFPreferences, which shows the stored key and type. A
 * small owner struct creates and releases the handler for each test, and two function-local logs
 * record what the byte-swapper callbacks were given. The last part starts the test binary a second
 * time on the same config folder. There the parent writes and synchronizes, the child checks,
 * changes and synchronizes, and the parent then picks up the child's changes.
 */
#include "Units/TPreferencesUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "PrivateConfigTest.h"
#include "TestEnvironment.h"
#include "Units/TArrayUnit.h"
#include "Units/TDictionaryUnit.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Color = TPreferenceHandler::ATSURGBAlphaColor;

// True when stat succeeds, so a failure of any kind counts as absent. The synchronize test uses it
// to tell whether a write has reached the disk.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Owns one handler for a test.
struct Handler {
    // The default domain carries its own trailing dot because domain and key are joined with
    // nothing between them: "user." and "count" give "user.count".
    explicit Handler(CFStringRef applicationID, const ShortString& domain = "user.")
    {
        prefs = TPreferenceHandler::Create();
        prefs->SetApplicationID(applicationID);
        prefs->SetDomain(domain);
    }
    // Gives back the reference obtained from Create when the test's scope ends, including when an
    // ASSERT returns early.
    ~Handler() { prefs->Release(); }
    TPreferenceHandler* operator->() const { return prefs; }
    TPreferenceHandler* prefs;
};

// Reads past the handler, so the key must be the full platform key with the domain in front. The
// Copy call returns an owned reference that adopt takes over without retaining again; a missing
// key gives an empty ref, which tests as false.
CFRef<CFTypeRef> rawValue(const char* key, CFStringRef domain)
{
    return CFRef<CFTypeRef>::adopt(CFPreferencesCopyAppValue(NSString::stringWithUTF8String(key), domain));
}

// Each test keeps its preference files in a config folder of its own.
class TPreferencesUnitTest : public PrivateConfigTest {};

TEST_F(TPreferencesUnitTest, KeysAreStoredUnderTheDomain)
{
    CFStringRef app = "test.tprefs.domain"_cf;
    Handler prefs(app);
    EXPECT_EQ(prefs->GetApplicationID(), app);
    prefs->SetBooleanValue("snapToGrid", true);
    // CFBoolean values are shared constants, so comparing pointers is enough. It also shows that a
    // real boolean was stored and not a number.
    EXPECT_EQ(rawValue("user.snapToGrid", app).get(), kCFBooleanTrue);
    EXPECT_FALSE(rawValue("snapToGrid", app));

    // Same application, different domain: both handlers work on one set of preferences, yet the
    // key of one is invisible to the other because the prefixes differ.
    Handler other(app, "other.");
    EXPECT_FALSE(other->ContainsValue("snapToGrid"));
    EXPECT_FALSE(other->GetBooleanValue("snapToGrid"));
    EXPECT_TRUE(prefs->ContainsValue("snapToGrid"));

    // The domain keeps 63 characters; domain and key together 255 bytes.
    const std::string longDomain(70, 'd');
    other->SetDomain(ShortString(longDomain));
    EXPECT_EQ(other->GetDomain(), ShortString(std::string(63, 'd')));
    const std::string longKey(250, 'k');
    other->SetIntegerValue(ShortString(longKey), 9);
    // The 70-character domain is cut to 63, which leaves 255 - 63 = 192 of the 250 k's. The
    // integer is looked up under exactly that shortened key.
    const std::string platformKey = std::string(63, 'd') + std::string(255 - 63, 'k');
    auto stored = rawValue(platformKey.c_str(), app);
    ASSERT_TRUE(stored);
    EXPECT_EQ(static_cast<const NSNumber*>(stored.get())->intValue(), 9);

    // Without an identifier the handler uses the current application.
    TPreferenceHandler* plain = TPreferenceHandler::Create();
    EXPECT_EQ(plain->GetApplicationID(), kCFPreferencesCurrentApplication);
    EXPECT_TRUE(plain->GetDomain().empty());
    // The handler holds the current-application constant and not a fixed identifier, so an
    // identifier set after its creation still decides where the next value goes.
    CFPreferencesSetCurrentApplicationID("test.tprefs.current"_cf);
    plain->SetStringValue("name", "value");
    EXPECT_EQ(plain->GetStringValue("name"), ShortString("value"));
    EXPECT_TRUE(rawValue("name", "test.tprefs.current"_cf));
    // The current application identifier is process-wide, so it is reset before other tests run.
    CFPreferencesSetCurrentApplicationID(nullptr);
    plain->Release();
}

// Follows the change count, which decides whether Synchronize writes: setters and removals raise
// it, a write returns it to 0, and a lock holds back the write without losing the count.
TEST_F(TPreferencesUnitTest, SynchronizeWritesOnlyWhenSomethingChanged)
{
    CFStringRef app = "test.tprefs.sync"_cf;
    const std::string file = fileOf(app);
    Handler prefs(app);

    // A value the handler did not store is no change of its own.
    CFPreferencesSetAppValue("outside"_cf, "x"_cf, app);
    // The count is still 0 here, so the call returns without creating the file, even though
    // CFPreferences holds an unsaved value.
    prefs->Synchronize();
    EXPECT_FALSE(exists(file));

    // A null value is ignored and is not counted as a change.
    prefs->SetTypeValue("nothing", nullptr);
    EXPECT_EQ(prefs->GetChangeCount(), 0);
    prefs->RemoveValue("missing");
    EXPECT_EQ(prefs->GetChangeCount(), 1) << "a removal counts even when nothing was there";
    prefs->SetIntegerValue("count", 1);
    prefs->SetColorValue("tint", Color{1, 0, 0, 1});
    // One removal, one integer and four colour components make 1 + 1 + 4 = 6.
    EXPECT_EQ(prefs->GetChangeCount(), 6) << "a colour is four stored values";

    prefs->SetLocked(true);
    EXPECT_TRUE(prefs->IsLocked());
    prefs->Synchronize();
    EXPECT_FALSE(exists(file)) << "locked: nothing is written";
    // The pending changes survive the locked call, so the first Synchronize after unlocking still
    // writes them.
    EXPECT_EQ(prefs->GetChangeCount(), 6);

    prefs->SetLocked(false);
    prefs->Synchronize();
    ASSERT_TRUE(exists(file));
    EXPECT_EQ(prefs->GetChangeCount(), 0);
    EXPECT_NE(TestEnvironment::readFile(file).find("<key>user.count</key>"), std::string::npos);

    CFPreferencesSetAppValue("outside2"_cf, "y"_cf, app);
    prefs->Synchronize();
    // The value was set around the handler, so the count stayed 0 and the file keeps its earlier
    // contents.
    EXPECT_EQ(TestEnvironment::readFile(file).find("outside2"), std::string::npos);
}

// Stores one value of each kind and reads every key both as integer and as float. A kind that a
// getter does not accept gives 0, with no error.
TEST_F(TPreferencesUnitTest, NumbersReadByKind)
{
    CFStringRef app = "test.tprefs.numbers"_cf;
    Handler prefs(app);
    const double tenth = 0.1;
    const SInt64 huge = INT64_MAX;
    const SInt32 three = 3;
    prefs->SetStringValue("text", "15px");
    prefs->SetStringValue("word", "wide");
    prefs->SetTypeValue("half", CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &tenth)).get());
    prefs->SetTypeValue("huge", CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &huge)).get());
    prefs->SetTypeValue("three", CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &three)).get());
    prefs->SetFloatValue("twoAndAHalf", 2.5f);
    prefs->SetIntegerValue("negative", -42);
    prefs->SetBooleanValue("flag", true);
    prefs->SetTypeValue("list", NSArray::arrayWithObject("1"_ns));

    struct Case {
        const char* key;
        SInt32 integer;
        float real;
    };
    // Columns are key, expected integer and expected float. Leading digits of a string count for
    // the integer getter only, so "15px" gives 15 and 0. Fractions are not truncated, so 2.5 reads
    // as integer 0 and not 2. The 64-bit maximum gives 0 for both, and so does a boolean true.
    const Case cases[] = {
        {"text", 15, 0.0f},       {"word", 0, 0.0f},         {"half", 0, 0.1f}, {"huge", 0, 0.0f}, {"three", 3, 3.0f},
        {"twoAndAHalf", 0, 2.5f}, {"negative", -42, -42.0f}, {"flag", 0, 0.0f}, {"list", 0, 0.0f}, {"missing", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs->GetIntegerValue(c.key), c.integer);
        // The exact comparison also covers "half", stored as a double 0.1, which has to narrow to
        // the same float as 0.1f.
        EXPECT_EQ(prefs->GetFloatValue(c.key), c.real);
    }
    EXPECT_EQ(prefs->GetStringValue("text"), ShortString("15px"));
    // The string getter does not format numbers: a stored 3 gives an empty string, just like a
    // missing key.
    EXPECT_TRUE(prefs->GetStringValue("three").empty());
    EXPECT_TRUE(prefs->GetStringValue("missing").empty());
}

TEST_F(TPreferencesUnitTest, BooleansAndToggle)
{
    Handler prefs("test.tprefs.booleans"_cf);
    EXPECT_FALSE(prefs->GetBooleanValue("missing"));
    // A missing key reads as false, so the first toggle stores true. The return value is the new
    // state, not the old one.
    EXPECT_TRUE(prefs->ToggleBooleanValue("missing"));
    EXPECT_TRUE(prefs->GetBooleanValue("missing"));
    EXPECT_FALSE(prefs->ToggleBooleanValue("missing"));
    EXPECT_TRUE(prefs->ContainsValue("missing")) << "false is stored, not removed";

    prefs->SetBooleanValue("off", false);
    EXPECT_FALSE(prefs->GetBooleanValue("off"));
    // Any value but the false one reads as true.
    prefs->SetIntegerValue("zero", 0);
    // The stored value is the number 0, which is not the boolean false, so it reads as true.
    EXPECT_TRUE(prefs->GetBooleanValue("zero"));
}

// A font is kept as two entries, key.name and key.size, and is put together again on reading. The
// cases below cover what happens when either part is absent or unusable.
TEST_F(TPreferencesUnitTest, FontsUseNameAndSizeKeys)
{
    CFStringRef app = "test.tprefs.fonts"_cf;
    Handler prefs(app);

    NSFont* fallback = prefs->GetFontValue("missing");
    // With neither entry present the result is the system font at 12 points, so callers get a font
    // and not null.
    EXPECT_TRUE(fallback->isEqual(NSFont::systemFontOfSize(12)));

    prefs->SetFontValue("editor", NSFont::fontWithName("DejaVuSerif"_ns, 15.5));
    auto name = rawValue("user.editor.name", app);
    auto size = rawValue("user.editor.size", app);
    ASSERT_TRUE(name && size);
    EXPECT_TRUE(static_cast<const NSString*>(name.get())->isEqualToString("DejaVuSerif"_ns));
    // The size is compared as a float. 15.5 has an exact binary form, so nothing is lost on the
    // way back to the double point size.
    EXPECT_EQ(static_cast<const NSNumber*>(size.get())->floatValue(), 15.5f);
    NSFont* font = prefs->GetFontValue("editor");
    EXPECT_TRUE(font->fontName()->isEqualToString("DejaVuSerif"_ns));
    EXPECT_EQ(font->pointSize(), 15.5);

    // A name without a size gives that font at the default size.
    prefs->SetStringValue("titles.name", "DejaVuSerif");
    font = prefs->GetFontValue("titles");
    EXPECT_TRUE(font->fontName()->isEqualToString("DejaVuSerif"_ns));
    EXPECT_EQ(font->pointSize(), 12.0);

    // A name that is no string, or names no font, gives the system font.
    prefs->SetIntegerValue("numbered.name", 7);
    prefs->SetFloatValue("numbered.size", 30);
    // The stored size of 30 is dropped together with the bad name: the fallback is the 12-point
    // system font, not the system font at 30.
    EXPECT_TRUE(prefs->GetFontValue("numbered")->isEqual(NSFont::systemFontOfSize(12)));
    prefs->SetStringValue("empty.name", "");
    EXPECT_TRUE(prefs->GetFontValue("empty")->isEqual(NSFont::systemFontOfSize(12)));

    // A nil font leaves the name alone and stores a size of 0.
    prefs->SetFontValue("none", nullptr);
    EXPECT_FALSE(prefs->ContainsValue("none.name"));
    // After storing a nil font the key has a size but no name, so a check for a stored font has to
    // look at the name entry.
    EXPECT_TRUE(prefs->ContainsValue("none.size"));
}

TEST_F(TPreferencesUnitTest, ColoursUseFourComponentKeys)
{
    CFStringRef app = "test.tprefs.colours"_cf;
    Handler prefs(app);
    prefs->SetColorValue("accent", Color{0.25f, 0.5f, 0.75f, 1.0f});
    const char* keys[] = {"user.accent.red", "user.accent.green", "user.accent.blue", "user.accent.alpha"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        auto value = rawValue(key, app);
        ASSERT_TRUE(value);
        // The components are stored as 32-bit floats, the same width as the colour's fields, so
        // they come back exactly and can be compared with EXPECT_EQ.
        EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(value.get())), kCFNumberFloat32Type);
    }
    Color color = prefs->GetColorValue("accent");
    EXPECT_EQ(color.red, 0.25f);
    EXPECT_EQ(color.green, 0.5f);
    EXPECT_EQ(color.blue, 0.75f);
    EXPECT_EQ(color.alpha, 1.0f);

    prefs->RemoveValue("accent.green");
    // Each component is looked up by itself, so one that has been removed reads as 0.
    EXPECT_EQ(prefs->GetColorValue("accent").green, 0.0f);
    Color none = prefs->GetColorValue("missing");
    // A missing colour has alpha 0 as well, which makes it fully transparent black and not opaque
    // black.
    EXPECT_EQ(none.red + none.green + none.blue + none.alpha, 0.0f);
}

// Directions passed to reverseFourBytes, in call order. The log lives as long as the process, so a
// test clears it before use.
std::vector<SInt32>& swapLog()
{
    static std::vector<SInt32> log;
    return log;
}

// Reverses a four-byte record, as a swapper for a record of known layout would.
void reverseFourBytes(const ShortString& key, SInt32 direction, void* bytes)
{
    swapLog().push_back(direction);
    auto* b = static_cast<UInt8*>(bytes);
    // Touches four bytes whatever the stored length is, so the caller must supply a block of at
    // least that size.
    std::reverse(b, b + 4);
}

// The swapper runs once before storing and once after reading. Reversal undoes itself, so a full
// round trip restores the record while the stored bytes stay reversed.
TEST_F(TPreferencesUnitTest, DataGoesThroughTheByteSwapper)
{
    CFStringRef app = "test.tprefs.data"_cf;
    Handler prefs(app);
    swapLog().clear();
    prefs->SetByteSwapperCallback(reverseFourBytes);

    UInt8 record[4] = {1, 2, 3, 4};
    prefs->SetDataValue("record", record, sizeof record);
    // The swap before storing happens in the caller's own memory. Code that needs the record
    // afterwards has to swap it back or pass a copy.
    EXPECT_EQ(std::vector<UInt8>(record, record + 4), (std::vector<UInt8>{4, 3, 2, 1})) << "the caller's buffer";
    auto stored = rawValue("user.record", app);
    ASSERT_TRUE(stored);
    auto* data = static_cast<const NSData*>(stored.get());
    ASSERT_EQ(CFDataGetLength(data), 4);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 4);

    UInt8 read[4] = {};
    ASSERT_TRUE(prefs->CopyDataValue("record", read));
    EXPECT_EQ(std::vector<UInt8>(read, read + 4), (std::vector<UInt8>{1, 2, 3, 4}));
    EXPECT_EQ(swapLog(), (std::vector<SInt32>{TPreferencesUnit::kSwapBeforeStore, TPreferencesUnit::kSwapAfterRead}));

    // Stored data shorter than the record: the swapper still works inside a
    // block of the record's size, and only the stored bytes arrive.
    prefs->SetByteSwapperCallback(nullptr);
    // Stored with no callback set, so the bytes go in as 7, 8. Otherwise the four-byte swapper
    // would run over this two-byte array.
    UInt8 two[2] = {7, 8};
    prefs->SetDataValue("short", two, sizeof two);
    prefs->SetByteSwapperCallback(reverseFourBytes);
    UInt8 padded[4] = {9, 9, 9, 9};
    ASSERT_TRUE(prefs->CopyDataValue("short", padded));
    // The block starts as 7, 8, 0, 0 and is reversed to 0, 0, 8, 7. Only the first two bytes are
    // copied out, so the caller gets 0, 0 and keeps its own 9, 9.
    EXPECT_EQ(std::vector<UInt8>(padded, padded + 4), (std::vector<UInt8>{0, 0, 9, 9}));

    // Data longer than the buffer, another kind, or nothing: buffer untouched.
    prefs->SetByteSwapperCallback(nullptr);
    UInt8 eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    prefs->SetDataValue("long", eight, sizeof eight);
    prefs->SetStringValue("text", "abcd");
    for (const char* key : {"long", "text", "missing"}) {
        SCOPED_TRACE(key);
        UInt8 buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_FALSE(prefs->CopyDataValue(key, buffer));
        // The buffer is filled with a marker value first, so even a partial copy would show up as
        // fewer than four markers.
        EXPECT_EQ(std::count(buffer, buffer + 4, 0xEE), 4);
    }
    UInt8 big[8] = {};
    // The buffer's size is the limit: the same eight bytes that were refused for a four-byte
    // buffer fit here.
    EXPECT_TRUE(prefs->CopyDataValue("long", big));
    EXPECT_EQ(big[7], 8);

    // No bytes and no size is empty data; bytes missing for a size store nothing.
    prefs->SetDataValue("empty", nullptr, 0);
    EXPECT_TRUE(prefs->ContainsValue("empty"));
    prefs->SetDataValue("broken", nullptr, 4);
    EXPECT_FALSE(prefs->ContainsValue("broken"));
}

// SetArrayValue appends to the array under a key, creating it when needed, and skips values
// already present. The readers check the stored kind and the index, and give null where either
// does not fit.
TEST_F(TPreferencesUnitTest, ArraysActAsSetsAndCheckWhatTheyRead)
{
    Handler prefs("test.tprefs.arrays"_cf);
    prefs->SetArrayValue("recent", "a"_cf);
    prefs->SetArrayValue("recent", "b"_cf);
    const SInt32 before = prefs->GetChangeCount();
    // A separately built string with the same text, so the duplicate test goes by equality of
    // content and not by a shared literal.
    prefs->SetArrayValue("recent", NSString::stringWithUTF8String("a"));
    EXPECT_EQ(prefs->GetChangeCount(), before) << "an equal value is not added again";
    // Null is ignored as well, so the count checked below stays at 2.
    prefs->SetArrayValue("recent", nullptr);

    TTypeArray* array = prefs->CopyArray("recent");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 2);
    EXPECT_EQ(array->GetStringValue(0), ShortString("a"));
    EXPECT_EQ(array->GetStringValue(1), ShortString("b"));
    // CopyArray hands the caller a reference, which has to be released. The same goes for
    // CopyDictionary below.
    array->Release();

    auto second = static_cast<const NSString*>(prefs->GetArrayValue("recent", 1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isEqualToString("b"_ns));
    // The array has two elements, so 2 is the first index past the end; the other two values cover
    // a negative index and the largest one.
    for (SInt32 index : {-1, 2, INT32_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(prefs->GetArrayValue("recent", index), nullptr);
    }
    EXPECT_EQ(prefs->GetArrayValue("missing", 0), nullptr);

    // A value of another kind is no array (a hand-edited file).
    prefs->SetStringValue("notAList", "x");
    EXPECT_EQ(prefs->GetArrayValue("notAList", 0), nullptr);
    EXPECT_EQ(prefs->CopyArray("notAList"), nullptr);
    EXPECT_EQ(prefs->CopyDictionary("notAList"), nullptr);
    EXPECT_EQ(prefs->CopyDictionary("recent"), nullptr);
    EXPECT_EQ(prefs->CopyArray("missing"), nullptr);
    EXPECT_EQ(prefs->CopyDictionary("missing"), nullptr);
    prefs->SetArrayValue("notAList", "first"_cf);
    // Adding to a key that holds a string replaces the string with a new one-element array. The
    // old "x" is not carried over as an element.
    auto first = static_cast<const NSString*>(prefs->GetArrayValue("notAList", 0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isEqualToString("first"_ns));

    prefs->SetTypeValue("table", NSDictionary::dictionary({{"k"_ns, NSNumber::numberWithInt(5)}}));
    TTypeDictionary* dictionary = prefs->CopyDictionary("table");
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->GetIntegerValue("k"), 5);
    dictionary->Release();
    EXPECT_TRUE(ObjectModelTest::Drain());
}

TEST_F(TPreferencesUnitTest, ArchivedObjects)
{
    ObjectModelTest::RegisterTestClasses();
    Handler prefs("test.tprefs.archives"_cf);
    TProbe* probe = TProbe::Make("saved", 17);
    prefs->ArchiveObject("probe", probe);
    // The archive is complete once ArchiveObject returns, so the original can be released before
    // it is read back.
    probe->Release();
    prefs->ArchiveObject("nothing", nullptr);
    EXPECT_FALSE(prefs->ContainsValue("nothing"));

    // Builds a new object from the archive and gives the caller its reference, hence the Release
    // below.
    TObject* back = prefs->AllocateFromArchive("probe");
    auto* restored = dynamic_cast<TProbe*>(back);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->tag, "saved");
    EXPECT_EQ(restored->number, 17);
    back->Release();

    EXPECT_EQ(prefs->AllocateFromArchive("missing"), nullptr);
    prefs->SetIntegerValue("plain", 1);
    // A value of the wrong kind gives null and a warning on standard output, while a missing key
    // gives null silently.
    std::string output = ObjectModelTest::CaptureStdout([&] { EXPECT_EQ(prefs->CopyArchive("plain"), nullptr); });
    EXPECT_EQ(output, "Warning: The key plain could not be copied as an archive because it's not a dictionary type.\n");
    output = ObjectModelTest::CaptureStdout([&] { EXPECT_EQ(prefs->CopyArchive("missing"), nullptr); });
    EXPECT_EQ(output, "");
    EXPECT_TRUE(ObjectModelTest::Drain());
}

// Entries of the form key:direction:firstByte written by recordSwap. Like swapLog it outlives a
// test and is cleared before each use.
std::vector<std::string>& swappedKeys()
{
    static std::vector<std::string> keys;
    return keys;
}

void recordSwap(const ShortString& key, SInt32 direction, void* bytes)
{
    auto* b = static_cast<UInt8*>(bytes);
    swappedKeys().push_back(key.str() + ":" + std::to_string(direction) + ":" + std::to_string(b[0]));
    // Overwrites the byte after logging it, so a swap carried out on the original data and not on
    // a copy would be noticed.
    b[0] = 0;
}

// The walk goes down only into containers of the kind it started with: a dictionary leads into
// nested dictionaries, an array into nested arrays. Data found directly in a visited container
// goes to the callback.
TEST_F(TPreferencesUnitTest, SwapTypeBytesVisitsNestedDataOfTheSameKind)
{
    Handler prefs("test.tprefs.swap"_cf);
    prefs->SetByteSwapperCallback(recordSwap);
    swappedKeys().clear();
    auto* one = NSData::dataWithBytes("\x01", 1);
    auto* inner = NSDictionary::dictionary({{"d"_ns, NSData::dataWithBytes("\x02", 1)}});
    auto* innerList = NSArray::arrayWithObject(NSData::dataWithBytes("\x03", 1));
    auto* dictionary = NSDictionary::dictionary({{"a"_ns, one}, {"inner"_ns, inner}, {"list"_ns, innerList}});
    prefs->SwapTypeBytes("tree", dictionary, 2);
    // The data inside the nested list, with byte 3, is skipped. Both entries carry the key passed
    // to the call, "tree", and not the inner keys "a" or "d".
    EXPECT_EQ(swappedKeys(), (std::vector<std::string>{"tree:2:1", "tree:2:2"}));
    EXPECT_EQ(static_cast<const UInt8*>(one->bytes())[0], 1) << "the values themselves do not change";

    swappedKeys().clear();
    auto* list = NSArray::arrayWithObjects({one, NSArray::arrayWithObject(NSData::dataWithBytes("\x04", 1)), inner});
    prefs->SwapTypeBytes("list", list, 1);
    // This time the nested array is visited, giving byte 4, and the nested dictionary with byte 2
    // is skipped. Byte 1 is still 1 after the earlier pass because the callback worked on a copy.
    EXPECT_EQ(swappedKeys(), (std::vector<std::string>{"list:1:1", "list:1:4"}));

    swappedKeys().clear();
    // Data on its own, outside a container, is not swapped, and with no callback set even a
    // dictionary passes through without effect.
    prefs->SwapTypeBytes("plain", one, 1);
    prefs->SetByteSwapperCallback(nullptr);
    prefs->SwapTypeBytes("tree", dictionary, 1);
    EXPECT_TRUE(swappedKeys().empty());
}

TEST_F(TPreferencesUnitTest, ShowValuePrintsTheStoredValue)
{
    Handler prefs("test.tprefs.show"_cf);
    prefs->SetStringValue("greeting", "hello there");
    // The value is printed to standard error, which is captured only around the call.
    testing::internal::CaptureStderr();
    prefs->ShowValue("greeting");
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("hello there"), std::string::npos) << output;
}

// --- Another process --------------------------------------------------------------------

constexpr const char* kChildVariable = "PENDRELS_TPREFERENCES_CHILD";
// Parent and child open the same application identifier, so with the same config folder they share
// one preference file.
constexpr const char* kProcessDomain = "test.tprefs.processes";

// Stores one entry for each kind of value under fixed keys. checkEveryKind expects exactly these
// keys and values, so the two have to change together.
void writeEveryKind(TPreferenceHandler* prefs)
{
    UInt8 bytes[3] = {5, 6, 7};
    prefs->SetBooleanValue("flag", true);
    prefs->SetBooleanValue("off", false);
    prefs->SetStringValue("title", "Caf\x8E");   // Mac Roman e-acute
    prefs->SetIntegerValue("count", -123456);
    prefs->SetFloatValue("scale", 0.1f);
    prefs->SetFontValue("font", NSFont::fontWithName("DejaVuSerif"_ns, 13.5));
    prefs->SetStringValue("bare.name", "DejaVuSerif");
    prefs->SetColorValue("colour", Color{0.1f, 0.2f, 0.3f, 0.4f});
    prefs->SetDataValue("bytes", bytes, sizeof bytes);
    prefs->SetArrayValue("list", "one"_cf);
    prefs->SetArrayValue("list", "two"_cf);
    prefs->SetTypeValue("table", NSDictionary::dictionary({{"k"_ns, "v"_ns}}));
    TProbe* probe = TProbe::Make("across", 99);
    prefs->ArchiveObject("probe", probe);
    probe->Release();
}

// Runs in the parent straight after writing and again in the child, where the values have been
// through the file. A failed ASSERT leaves only this function, so the caller carries on with the
// failure recorded.
void checkEveryKind(TPreferenceHandler* prefs)
{
    EXPECT_TRUE(prefs->GetBooleanValue("flag"));
    EXPECT_TRUE(prefs->ContainsValue("off"));
    EXPECT_FALSE(prefs->GetBooleanValue("off"));
    EXPECT_EQ(prefs->GetStringValue("title"), ShortString("Caf\x8E"));
    EXPECT_EQ(prefs->GetIntegerValue("count"), -123456);
    EXPECT_EQ(prefs->GetFloatValue("scale"), 0.1f);
    NSFont* font = prefs->GetFontValue("font");
    EXPECT_TRUE(font->fontName()->isEqualToString("DejaVuSerif"_ns));
    EXPECT_EQ(font->pointSize(), 13.5);
    // Only "bare.name" was stored, so the size falls back to 12.
    EXPECT_EQ(prefs->GetFontValue("bare")->pointSize(), 12.0);
    Color colour = prefs->GetColorValue("colour");
    EXPECT_EQ(colour.red, 0.1f);
    EXPECT_EQ(colour.green, 0.2f);
    EXPECT_EQ(colour.blue, 0.3f);
    EXPECT_EQ(colour.alpha, 0.4f);
    UInt8 bytes[3] = {};
    EXPECT_TRUE(prefs->CopyDataValue("bytes", bytes));
    EXPECT_EQ(bytes[2], 7);
    TTypeArray* list = prefs->CopyArray("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetStringValue(1), ShortString("two"));
    list->Release();
    TTypeDictionary* table = prefs->CopyDictionary("table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetStringValue("k"), ShortString("v"));
    table->Release();
    auto* probe = dynamic_cast<TProbe*>(prefs->AllocateFromArchive("probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->tag, "across");
    EXPECT_EQ(probe->number, 99);
    probe->Release();
}

// The second process: the test binary run again with kChildVariable naming the
// parent's config folder. Only that run has this test.
class ChildReadsEveryKind : public testing::Test {
    void TestBody() override
    {
        // Comes before the handler is created, so the child's preference access goes to the
        // parent's folder. The variable is known to be set, since the test is registered only in
        // that case.
        setenv("XDG_CONFIG_HOME", std::getenv(kChildVariable), 1);
        ObjectModelTest::RegisterTestClasses();
        Handler prefs(NSString::stringWithUTF8String(kProcessDomain));
        checkEveryKind(prefs.prefs);
        // The parent stored true, so this leaves false, which the parent looks for afterwards.
        prefs->ToggleBooleanValue("flag");
        prefs->SetFontValue("childFont", NSFont::systemFontOfSize(0));
        prefs->SetColorValue("childColour", Color{1, 0.5f, 0.25f, 0});
        // Writes the three changes to the file, the only way they can reach the parent.
        prefs->Synchronize();
        EXPECT_TRUE(ObjectModelTest::Drain());
    }
};

// Runs during static initialization, before main starts the tests, which is early enough for
// GoogleTest to accept a registration. In an ordinary run the variable is unset and nothing is
// registered.
[[maybe_unused]] const bool kChildRegistered = [] {
    if (!std::getenv(kChildVariable))
        return false;
    testing::RegisterTest("TPreferencesUnitChild", "ReadsEveryKind", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new ChildReadsEveryKind; });
    return true;
}();

// The parent checks its own values first, so a failure seen only in the child points to the trip
// through the file. Synchronize has to come before the child starts, or it would find no saved
// values.
TEST_F(TPreferencesUnitTest, AnotherProcessReadsEveryKind)
{
    ObjectModelTest::RegisterTestClasses();
    Handler prefs(NSString::stringWithUTF8String(kProcessDomain));
    writeEveryKind(prefs.prefs);
    checkEveryKind(prefs.prefs);
    prefs->Synchronize();

    std::string log = m_config + "/child.log";
    const int status = TestEnvironment::runSelfAsChild("TPreferencesUnitChild.ReadsEveryKind",
                                                       std::string(kChildVariable) + "=" + m_config, log);
    const std::string childLog = TestEnvironment::readFile(log);
    ASSERT_EQ(status, 0) << childLog;
    // A zero exit status is not enough: a filter that matches no test can also end in success. The
    // log has to show that one test ran and passed.
    EXPECT_NE(childLog.find("[  PASSED  ] 1 test"), std::string::npos) << childLog;

    // What the child wrote arrives with the next write-through here.
    EXPECT_TRUE(prefs->GetBooleanValue("flag"));
    // Called directly because the handler has no changes of its own after its last write, and its
    // Synchronize would then do nothing.
    CFPreferencesAppSynchronize(prefs->GetApplicationID());
    EXPECT_FALSE(prefs->GetBooleanValue("flag"));
    NSFont* font = prefs->GetFontValue("childFont");
    // The child stored a system font requested at size 0; it reads back as the 12-point system
    // font.
    EXPECT_TRUE(font->isEqual(NSFont::systemFontOfSize(12)));
    Color colour = prefs->GetColorValue("childColour");
    EXPECT_EQ(colour.red, 1.0f);
    EXPECT_EQ(colour.green, 0.5f);
    EXPECT_EQ(colour.blue, 0.25f);
    EXPECT_EQ(colour.alpha, 0.0f);
    EXPECT_TRUE(ObjectModelTest::Drain());
}

}   // namespace
