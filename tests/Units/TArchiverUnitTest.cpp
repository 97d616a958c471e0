/*
 * Tests the archiver from single typed values up to whole object graphs that are saved as property
 * lists and re-created. Objects write themselves through EncodeData into an archiver, and the
 * AllocateFrom functions find the class by its stored name and restore the fields through
 * DecodeData. Classes must therefore be registered before an object can be re-created. Later tests
 * save to temporary folders, compare the output with a stored fixture, and feed in hand-built
 * dictionaries with wrong content. Results of Create, Make, Copy and Allocate calls belong to the
 * caller, which is why the tests release them.
 */
#include "Units/TArchiverUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "TestEnvironment.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"
#include "Units/Utilities/CFUtilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace ObjectModelTest;
using CFUtilities::CFSTR;
using testing::HasSubstr;

namespace {

// A zeroed reference stands for no file, which is what GetFile gives for a path where nothing
// exists. The whole byte array is compared.
bool isZero(const FSRef& ref)
{
    const FSRef zero{};
    return std::memcmp(ref.hidden, zero.hidden, sizeof zero.hidden) == 0;
}

// A placed frame: geometry spread over sub-keys and an anchor kept as a
// child archive under a key of its own.
class TFrameProbe : public TObject {
    T_CLASS(TFrameProbe, TObject)
public:
    TArchiver::CGRect frame{};
    TArchiver::ATSURGBAlphaColor colour{};
    CFRange selection{0, 0};
    // Owned by the frame and released in Deallocate. It may be null, in which case nothing is
    // archived for it.
    TProbe* anchor = nullptr;
    // Holds the initialization parameters as they were while DecodeData ran, so a test can tell
    // that they were set before decoding and not just afterwards.
    void* decodedWith = nullptr;

    void EncodeData(TArchiver* archiver) override
    {
        inherited::EncodeData(archiver);
        archiver->SetRectValue("frame", frame);
        archiver->SetColorValue("colour", colour);
        archiver->SetRangeValue("selection", selection);
        // Without an anchor no entry is written under the key.
        if (anchor)
            anchor->ArchiveObject(archiver, "anchor");
    }
    void DecodeData(TArchiver* archiver) override
    {
        inherited::DecodeData(archiver);
        // Each getter must use the key its setter used in EncodeData. A mismatch would raise no
        // error, since missing values read as zero.
        frame = archiver->GetRectValue("frame");
        colour = archiver->GetColorValue("colour");
        selection = archiver->GetRangeValue("selection");
        decodedWith = GetInitializationParameters();
        // The typed variant turns down an entry of another class, so the member ends up as a
        // TProbe or null, never as a wrongly cast object.
        TObjectUnit::AssignObject(anchor, TObjectUnit::AllocateFromArchiveAs<TProbe>(archiver, ShortString("anchor")));
    }
    void Deallocate() override
    {
        // The anchor goes first, so no member is touched after the base class has torn the object
        // down.
        TObjectUnit::ReleaseObject(anchor);
        inherited::Deallocate();
    }
};

// Binary mode keeps the bytes as they are on disk, which the byte comparison of the fixture test
// needs. A file that cannot be opened gives an empty string, so the comparison in the calling test
// fails.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

CFStringRef pathString(const std::string& path)
{
    return NSString::stringWithUTF8String(path.c_str());
}

// A number of type double, meant for SetValue, lets the getter tests meet values that fit neither
// an integer nor a float exactly.
CFNumberRef makeNumber(double value)
{
    return NSNumber::numberWithDouble(value);
}

// The graph of the round-trip and fixture tests: an object array holding a
// probe with archived properties, a frame with an anchor, a nested object
// array, a value array and one probe that refuses archiving.
TObjectArray* makeScene()
{
    // The caller owns the returned array and has to release it.
    TObjectArray* scene = TObjectArray::Create();

    TProbe* alpha = TProbe::Make("alpha", 1);
    // Properties are left out of an archive unless this is switched on, so without it "colour" and
    // "size" would be lost on the way.
    alpha->SetObjectPropertiesArchivable(true);
    alpha->SetStringProperty("colour", "red");
    alpha->SetIntegerProperty("size", 3);
    scene->AppendValue(alpha);
    // The array keeps its own reference, so the one from Make is given back at once and the array
    // becomes the sole owner.
    alpha->Release();

    TFrameProbe* frame = TFrameProbe::Create();
    // The fractions are sums of powers of two (300.25 is 300 + 1/4), so they are exact as floats
    // and can be compared for equality after the trip through text.
    frame->frame = {{1.5f, 2.0f}, {300.25f, 40.0f}};
    frame->colour = {1.0f, 0.5f, 0.25f, 0.75f};
    frame->selection = CFRangeMake(4, 2);
    // The reference from Make passes to the frame, which gives it up in Deallocate. That is why no
    // Release follows here.
    frame->anchor = TProbe::Make("anchor", 7);
    scene->AppendValue(frame);
    frame->Release();

    TObjectArray* nested = TObjectArray::Create();
    for (const char* tag : {"beta", "gamma"}) {
        // The tag's length serves as the number, so "beta" gets 4 and "gamma" gets 5.
        TProbe* probe = TProbe::Make(tag, static_cast<SInt32>(std::strlen(tag)));
        nested->AppendValue(probe);
        probe->Release();
    }
    scene->AppendValue(nested);
    nested->Release();

    TTypeArray* values = TTypeArray::Create();
    values->AppendStringValue("one");
    values->AppendIntegerValue(2);
    values->AppendBooleanValue(true);
    // The length is given explicitly, so the three letters are stored without their terminating
    // zero.
    values->AppendDataValue(3, "xyz");
    scene->AppendValue(values);
    values->Release();

    TProbe* hidden = TProbe::Make("hidden");
    // This probe is in the array in memory but not in its archive: five elements go in and four
    // come back.
    hidden->archivable = false;
    scene->AppendValue(hidden);
    hidden->Release();
    return scene;
}

}   // namespace

TEST(TArchiverUnitTest, CompositeValuesSpreadOverFlatSubKeys)
{
    TArchiver* archiver = TArchiver::Create();
    archiver->SetRectValue("k", {{1, 2}, {3, 4}});
    const struct {
        const char* key;
        float value;
    } entries[] = {{"k.origin.x", 1}, {"k.origin.y", 2}, {"k.size.width", 3}, {"k.size.height", 4}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.key);
        ASSERT_TRUE(archiver->ContainsKey(entry.key));
        // The stored type is checked as well, because a wider number type would give the same
        // result through GetFloatValue and go unnoticed.
        EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(archiver->GetValue(entry.key))), kCFNumberFloat32Type);
        EXPECT_EQ(archiver->GetFloatValue(entry.key), entry.value);
    }
    // Four entries and no fifth: the rectangle exists only as its parts, and nothing is stored
    // under "k" itself.
    EXPECT_EQ(archiver->Count(), 4);
    const TArchiver::CGRect rect = archiver->GetRectValue("k");
    EXPECT_EQ(rect.origin.x, 1);
    EXPECT_EQ(rect.size.height, 4);
    // Absent parts read as zero, so a missing rectangle looks the same as an all-zero one. Telling
    // them apart takes ContainsKey on a sub-key.
    const TArchiver::CGRect none = archiver->GetRectValue("missing");
    EXPECT_EQ(none.origin.x, 0);
    EXPECT_EQ(none.size.width, 0);

    archiver->SetPointValue("p", {-1.5f, 8});
    archiver->SetSizeValue("s", {10, 20});
    archiver->SetRangeValue("r", CFRangeMake(3, 9));
    archiver->SetColorValue("c", {0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(archiver->GetPointValue("p").x, -1.5f);
    EXPECT_EQ(archiver->GetSizeValue("s").height, 20);
    EXPECT_EQ(archiver->GetRangeValue("r").length, 9);
    // The parts are ordinary entries and can be read one by one through the plain getters.
    EXPECT_EQ(archiver->GetIntegerValue("r.location"), 3);
    EXPECT_EQ(archiver->GetColorValue("c").green, 0.2f);
    EXPECT_EQ(archiver->GetColorValue("c").alpha, 1);
    archiver->Release();
}

TEST(TArchiverUnitTest, GettersOfMissingAndMistypedValues)
{
    TArchiver* archiver = TArchiver::Create();
    archiver->SetStringValue("text", "42");
    archiver->SetValue("half", makeNumber(2.5));
    archiver->SetValue("tenth", makeNumber(0.1));
    archiver->SetValue("three", makeNumber(3.0));
    archiver->SetBooleanValue("no", false);
    archiver->SetIntegerValue("seven", 7);
    archiver->SetDataValue("bytes", 16, "0123456789abcdef");

    struct Case {
        const char* key;
        SInt32 integer;
        float real;
        bool flag;
        const char* text;
    };
    // An integer is given only when nothing is lost: 3.0 reads as 3, but 2.5 reads as 0 and not as
    // 2. Text is not parsed, so "42" is 0 as a number. As a boolean, each entry here but the
    // stored false counts as true, even text and data.
    const Case cases[] = {
        {"missing", 0, 0.0f, false, ""},
        {"text", 0, 0.0f, true, "42"},
        {"half", 0, 2.5f, true, ""},
        // A double that is no exact float reads as the nearest float, not 0.
        {"tenth", 0, 0.1f, true, ""},
        {"three", 3, 3.0f, true, ""},
        {"no", 0, 0.0f, false, ""},
        {"seven", 7, 7.0f, true, ""},
        {"bytes", 0, 0.0f, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(archiver->GetIntegerValue(c.key), c.integer);
        EXPECT_EQ(archiver->GetFloatValue(c.key), c.real);
        EXPECT_EQ(archiver->GetBooleanValue(c.key), c.flag);
        EXPECT_EQ(archiver->GetStringValue(c.key), ShortString(c.text));
    }
    EXPECT_TRUE(archiver->IsStringValue("text"));
    EXPECT_TRUE(archiver->IsNumberValue("half"));
    // Booleans are kept apart from numbers, although the getters can read both.
    EXPECT_FALSE(archiver->IsNumberValue("no"));
    EXPECT_TRUE(archiver->IsDataValue("bytes"));
    // The copy functions do not convert either: a number asked for as a string gives nullptr, not
    // "2.5".
    EXPECT_EQ(archiver->CopyStringValue("half"), nullptr);
    CFStringRef copy = archiver->CopyStringValue("text");
    EXPECT_EQ(CFStringToShortString(copy), ShortString("42"));
    CFRelease(copy);
    CFMutableStringRef mutableCopy = archiver->CopyMutableStringValue("text");
    // The text is added to the caller's copy, and the stored string must still read "42"
    // afterwards.
    CFStringAppend(mutableCopy, "!"_cf);
    EXPECT_EQ(archiver->GetStringValue("text"), ShortString("42"));
    CFRelease(mutableCopy);

    char small[8] = {};
    char large[16] = {};
    // The entry holds 16 bytes. A buffer of 8 is refused outright instead of being filled with a
    // cut-off part, and the untouched first byte shows that nothing was written.
    EXPECT_FALSE(archiver->GetDataValue("bytes", small, sizeof small));
    EXPECT_EQ(small[0], 0);
    EXPECT_TRUE(archiver->GetDataValue("bytes", large, sizeof large));
    EXPECT_EQ(std::string(large, 16), "0123456789abcdef");
    // Only data entries are copied out; the bytes of a string are not handed over in their place.
    EXPECT_FALSE(archiver->GetDataValue("text", large, sizeof large));

    // A nil value leaves the entry in place; Remove takes it out.
    archiver->SetValue("seven", nullptr);
    EXPECT_EQ(archiver->GetIntegerValue("seven"), 7);
    archiver->Remove("seven");
    EXPECT_FALSE(archiver->ContainsKey("seven"));
    archiver->Release();
}

TEST(TArchiverUnitTest, PathKeysWalkNestedContainers)
{
    TArchiver* empty = TArchiver::Create();
    // A path into an empty archiver, and even a lone slash, ends in nullptr.
    EXPECT_EQ(empty->GetValue("/a/0/b"), nullptr);
    EXPECT_EQ(empty->GetValue("/"), nullptr);
    empty->Release();

    NSDictionary* inner = NSDictionary::dictionary({{"b"_ns, NSNumber::numberWithInt(5)}});
    NSDictionary* branch = NSDictionary::dictionary({{"b"_ns, NSNumber::numberWithInt(6)}});
    TArchiver* archiver = TArchiver::Create();
    archiver->SetValue("a", NSArray::arrayWithObject(inner));
    archiver->SetValue("d", branch);
    // This key contains a slash but does not begin with one, so it names a single flat entry
    // beside "a" and not a place inside it.
    archiver->SetValue("a/b", "flat"_cf);

    // The leading slash turns the key into a path: "a" gives the array, "0" its first element, and
    // "b" the number 5 in that dictionary.
    EXPECT_EQ(archiver->GetIntegerValue("/a/0/b"), 5);
    // The array has one element, so 1 lies just past its end and -1 before its start. Both give
    // the default 0.
    EXPECT_EQ(archiver->GetIntegerValue("/a/1/b"), 0);
    EXPECT_EQ(archiver->GetIntegerValue("/a/-1/b"), 0);
    EXPECT_EQ(archiver->GetValue("/a"), archiver->GetValue("a"));
    EXPECT_EQ(archiver->GetIntegerValue("/d/x/b"), 6);   // a component naming nothing is passed over
    EXPECT_EQ(archiver->GetValue("/a//b"),
              static_cast<CFTypeRef>(inner->objectForKey("b"_ns)));   // "" selects element 0
    // Without the leading slash the whole text is looked up as one key, so the flat entry is found
    // although the path /a/0/b exists too.
    EXPECT_EQ(archiver->GetStringValue("a/b"), ShortString("flat"));
    EXPECT_EQ(archiver->GetValue("/missing"), nullptr);
    archiver->Release();
}

TEST(TArchiverUnitTest, ChildArchivesAndTheChildList)
{
    RegisterTestClasses();
    TArchiver* parent = TArchiver::Create();
    int context = 0;
    parent->SetContext(&context);
    // Limit is the index of the last child and not a count: -1 without children, 2 after three
    // were added.
    EXPECT_EQ(parent->Limit(), -1);
    EXPECT_EQ(parent->GetIndexedObjects(), nullptr);
    for (const char* tag : {"first", "second", "third"}) {
        TProbe* probe = TProbe::Make(tag);
        // Without a key the object is appended to the child list; with a key its archive is stored
        // under that name.
        probe->ArchiveObject(parent);
        probe->Release();
    }
    TProbe* refused = TProbe::Make("refused");
    // An object that refuses archiving must leave no trace, neither a slot in the list nor an
    // entry under its key.
    refused->archivable = false;
    refused->ArchiveObject(parent);
    refused->ArchiveObject(parent, "refused");
    refused->Release();
    EXPECT_EQ(parent->Limit(), 2);
    EXPECT_FALSE(parent->ContainsKey("refused"));

    for (UInt32 i = 0; i <= 2; ++i) {
        auto* probe = static_cast<TProbe*>(TObjectUnit::AllocateFromArchive(parent, i, &context));
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->tag, std::vector<std::string>({"first", "second", "third"})[i]);
        EXPECT_TRUE(probe->DidInitializeFromArchive());
        EXPECT_EQ(probe->GetInitializationParameters(), &context);
        // A re-created object starts with one reference, which belongs to the caller.
        EXPECT_EQ(probe->GetRetainCount(), 1);
        probe->Release();
    }
    // Index 3 is one past the limit and gives nullptr.
    EXPECT_EQ(TObjectUnit::AllocateFromArchive(parent, 3u, nullptr), nullptr);

    TArchiver* child = parent->CopyArchive(1);
    ASSERT_NE(child, nullptr);
    // The copy of a child takes over the parent's context.
    EXPECT_EQ(child->GetContext(), &context);
    EXPECT_EQ(child->GetStringValue("tag"), ShortString("second"));
    // The copy has a top level of its own.
    child->SetIntegerValue("number", 99);
    // A second copy taken from the parent still reads 0, so the 99 written to the first one did
    // not reach the stored archive.
    TArchiver* again = parent->CopyArchive(1);
    EXPECT_EQ(again->GetIntegerValue("number"), 0);
    again->Release();
    child->Release();

    parent->SetStringValue("name", "x");
    // The entry exists but holds a string, which is no archive, so the result is the same nullptr
    // as for an index out of range.
    EXPECT_EQ(parent->CopyArchive("name"), nullptr);
    EXPECT_EQ(parent->CopyArchive(7), nullptr);
    parent->RemoveArchivedObjects();
    EXPECT_EQ(parent->Limit(), -1);
    parent->Release();
}

TEST(TArchiverUnitTest, AppendingToACopiedArchiveLeavesTheSourceAlone)
{
    TArchiver* source = TArchiver::Create();
    TArchiver* element = TArchiver::Create();
    element->SetStringValue("tag", "kept");
    TArchiver* holder = TArchiver::Create();
    // The holder now has one child, so its limit is 0. This is the state the source must still
    // show at the end.
    holder->AppendArchive(element);
    source->SetArchive("holder", holder);
    holder->Release();

    TArchiver* copy = source->CopyArchive("holder");
    // The child list sits one level below the top, so copying just the top level would leave both
    // archives with one list. Two appends bring the copy to three children and limit 2, while a
    // fresh copy from the source still has limit 0.
    copy->AppendArchive(element);
    copy->AppendArchive(element);
    EXPECT_EQ(copy->Limit(), 2);
    TArchiver* original = source->CopyArchive("holder");
    EXPECT_EQ(original->Limit(), 0);
    original->Release();
    copy->Release();
    element->Release();

    // SetArchive shares the child's root: changes made through the child show.
    TArchiver* shared = TArchiver::Create();
    source->SetArchive("shared", shared);
    shared->SetIntegerValue("late", 5);
    EXPECT_EQ(source->GetIntegerValue("/shared/late"), 5);
    shared->Release();
    source->Release();
}

TEST(TArchiverUnitTest, PropertiesTravelOnlyWhenArchivable)
{
    RegisterTestClasses();
    TProbe* probe = TProbe::Make("props");
    probe->SetStringProperty("colour", "blue");
    TArchiver* closed = probe->CopyArchive();
    // The probe has a property, yet none are archived until it allows that. The class name is
    // stored all the same.
    EXPECT_FALSE(closed->ContainsKey("system.objectProperties"));
    EXPECT_EQ(closed->GetStringValue("system.class"), ShortString("TProbe"));
    closed->Release();

    probe->SetObjectPropertiesArchivable(true);
    TArchiver* open = probe->CopyArchive();
    EXPECT_TRUE(open->ContainsKey("system.objectProperties"));
    auto* restored = static_cast<TProbe*>(TObjectUnit::AllocateFromArchive(open));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetStringProperty("colour"), ShortString("blue"));
    // Changing the restored object shows that the two do not share one property dictionary: the
    // original stays "blue".
    restored->SetStringProperty("colour", "green");
    EXPECT_EQ(probe->GetStringProperty("colour"), ShortString("blue"));
    restored->Release();
    open->Release();
    probe->Release();
}

TEST(TArchiverUnitTest, FilesLoadAndSave)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("archive");
    const std::string path = folder + "/values.plist";

    // The file need not exist when the archiver is created; the path is then used by Load and Save
    // when they get no argument.
    TArchiver* archiver = TArchiver::CreateWithPath(pathString(path));
    archiver->SetIntegerValue("kept", 1);
    EXPECT_EQ(archiver->Load(), -1);   // no such file: the root stays
    EXPECT_EQ(archiver->GetIntegerValue("kept"), 1);
    EXPECT_EQ(archiver->Save(), 0);
    // The file is written in the XML form of a property list, not the binary one.
    EXPECT_EQ(readFile(path).substr(0, 5), "<?xml");

    TArchiver* reader = TArchiver::CreateWithPath(pathString(path));
    EXPECT_EQ(reader->Load(), 0);
    EXPECT_EQ(reader->GetIntegerValue("kept"), 1);
    reader->Release();

    std::ofstream(folder + "/garbage.plist") << "not a property list";
    archiver->SetPath(pathString(folder + "/garbage.plist"));
    // The status is -1 just as for a missing file, but the effect differs: a missing file keeps
    // the current entries, while unreadable content replaces them with none.
    EXPECT_EQ(archiver->Load(), -1);
    EXPECT_EQ(archiver->Count(), 0);   // parsed and found wanting: an empty root

    struct Case {
        std::string path;
        SInt32 expected;
    };
    // Save does not create folders, so a path below a missing one fails with -2, a status separate
    // from the -1 for having no usable path.
    const Case cases[] = {
        {folder + "/missing/folder/x.plist", -2},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(archiver->Save(pathString(c.path), true), c.expected);
    }
    EXPECT_EQ(archiver->Save(static_cast<CFStringRef>(nullptr)), -1);
    // A URL is not one of the property list types, so the entry can be held in memory but not
    // written. CopyXMLData then gives nullptr and Save gives -3.
    archiver->SetValue("url", NSURL::fileURLWithPath("/tmp"_ns));
    EXPECT_EQ(archiver->CopyXMLData(), nullptr);
    EXPECT_EQ(archiver->Save(pathString(folder + "/url.plist")), -3);
    archiver->Release();

    // Data that cannot be parsed still gives a usable archiver, just an empty one, so callers have
    // to look at its content and not for null.
    TArchiver* fromData = TArchiver::CreateWithXMLData(NSData::dataWithBytes("junk", 4));
    EXPECT_EQ(fromData->Count(), 0);
    fromData->Release();
}

TEST(TArchiverUnitTest, FileReferences)
{
    RegisterTestClasses();
    const std::string path = TestEnvironment::makeTemporaryFolder("fsref") + "/probe.plist";
    TArchiver* archiver = TArchiver::CreateWithPath(pathString(path));
    // A file reference can name only an existing file, so it has to be fetched again after Save.
    EXPECT_TRUE(isZero(archiver->GetFile()));   // no such file yet
    TProbe* probe = TProbe::Make("by reference", 12);
    // EncodeData writes straight into this archiver's top level, whereas ArchiveObject would add a
    // child. The file then describes the probe itself, which the re-creation by reference below
    // relies on.
    probe->EncodeData(archiver);
    probe->Release();
    ASSERT_EQ(archiver->Save(), 0);
    const FSRef file = archiver->GetFile();
    EXPECT_FALSE(isZero(file));
    archiver->Release();

    TArchiver* reader = TArchiver::CreateWithFile(file);
    // The path is worked out from the reference, so an archiver made this way also loads without
    // an argument.
    ASSERT_NE(reader->GetPath(), nullptr);
    EXPECT_EQ(reader->Load(), 0);
    EXPECT_EQ(reader->GetIntegerValue("number"), 12);
    // The number changes from 12 to 13 so that the re-creation below proves that saving by
    // reference reached the same file.
    reader->SetIntegerValue("number", 13);
    EXPECT_EQ(reader->Save(file), 0);
    reader->Release();
    TArchiver* nowhere = TArchiver::CreateWithFile(FSRef{});
    // A reference to no file still gives an archiver, but one without a path, so saving and
    // loading both fail with -1.
    EXPECT_EQ(nowhere->GetPath(), nullptr);
    EXPECT_EQ(nowhere->Save(FSRef{}), -1);
    EXPECT_EQ(nowhere->Load(), -1);
    nowhere->Release();

    // The start value 1 is neither success nor failure, so the 0 expected below must have been
    // written by the call.
    SInt32 status = 1;
    auto* restored = static_cast<TProbe*>(TObjectUnit::AllocateFromArchive(file, "system.class", nullptr, &status));
    EXPECT_EQ(status, 0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->tag, "by reference");
    EXPECT_EQ(restored->number, 13);
    restored->Release();
    EXPECT_EQ(TObjectUnit::AllocateFromArchive(FSRef{}, "system.class", nullptr, &status), nullptr);
    EXPECT_EQ(status, -1);
}

namespace {

// The image's pixels as straight RGBA bytes, for the two layouts a decoded
// PNG with alpha comes in.
std::vector<UInt8> straightRGBA(CGImageRef image)
{
    // CGDataProviderCopyData returns an owned object, so it is adopted without another retain. The
    // byte pointer is valid only as long as this data object lives, here to the end of the
    // function.
    auto data = CFRef<CFDataRef>::adopt(CGDataProviderCopyData(CGImageGetDataProvider(image)));
    const UInt8* bytes = CFDataGetBytePtr(data);
    const CGBitmapInfo info = CGImageGetBitmapInfo(image);
    std::vector<UInt8> rgba;
    for (size_t y = 0; y < CGImageGetHeight(image); ++y) {
        // Rows are found through bytes per row and not width times 4, because an image may pad its
        // rows.
        const UInt8* row = bytes + y * CGImageGetBytesPerRow(image);
        for (size_t x = 0; x < CGImageGetWidth(image); ++x) {
            const UInt8* p = row + x * 4;
            // A little-endian word with alpha first lies in memory as blue, green, red, alpha, so
            // the indices 2, 1, 0, 3 put it in RGBA order. Big-endian with alpha last is in that
            // order already. Another layout is reported as a failure and adds no bytes.
            if (info == (kCGImageAlphaFirst | kCGBitmapByteOrder32Little))
                rgba.insert(rgba.end(), {p[2], p[1], p[0], p[3]});
            else if (info == (kCGImageAlphaLast | kCGBitmapByteOrder32Big))
                rgba.insert(rgba.end(), {p[0], p[1], p[2], p[3]});
            else
                ADD_FAILURE() << "layout " << info;
        }
    }
    return rgba;
}

}   // namespace

TEST(TArchiverUnitTest, ImagesTravelAsPNG)
{
    // Straight alpha, so even the colour of the transparent pixel survives.
    std::vector<UInt8> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0};
    auto space = CFRef<CGColorSpaceRef>::adopt(CGColorSpaceCreateDeviceRGB());
    // Without a release callback the provider only borrows the vector's bytes, so the vector must
    // stay alive and unchanged as long as the image is used.
    auto provider =
        CFRef<CGDataProviderRef>::adopt(CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(), nullptr));
    // Two by two pixels with 8 bits per component and 32 per pixel make rows of 8 bytes, 16 in
    // all, which is the size of the vector.
    auto image = CFRef<CGImageRef>::adopt(
        CGImageCreate(2, 2, 8, 32, 8, space, kCGImageAlphaLast, provider, nullptr, false, kCGRenderingIntentDefault));
    ASSERT_TRUE(image);
    TArchiver* archiver = TArchiver::Create();
    archiver->SetImageValue("picture", image);
    // A null image adds no entry, not even an empty one.
    archiver->SetImageValue("nothing", nullptr);
    EXPECT_FALSE(archiver->ContainsKey("nothing"));
    ASSERT_TRUE(archiver->IsDataValue("picture"));
    auto data = static_cast<CFDataRef>(archiver->GetValue("picture"));
    // A PNG file begins with one non-text byte followed by the letters P, N and G, so the check
    // starts at offset 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)) + 1, 3), "PNG");

    TArchiver::CGImageRef decoded = archiver->CopyImageValue("picture");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(CGImageGetWidth(decoded), 2u);
    EXPECT_EQ(CGImageGetHeight(decoded), 2u);
    // Equality rules out premultiplied alpha on the way, which would turn the last pixel's 10, 20,
    // 30 into zeros.
    EXPECT_EQ(straightRGBA(decoded), pixels);
    CFRelease(decoded);

    archiver->SetDataValue("junk", 3, "abc");
    // Data that holds no image gives nullptr, the same as a missing key.
    EXPECT_EQ(archiver->CopyImageValue("junk"), nullptr);
    EXPECT_EQ(archiver->CopyImageValue("missing"), nullptr);
    archiver->Release();
}

TEST(TArchiverUnitTest, ObjectGraphRoundTripsThroughAFile)
{
    RegisterTestClasses();
    // The frame class belongs to this test file and is registered here in addition to the common
    // test classes.
    TObjectUnit::RegisterClass(TFrameProbe::Class());
    const std::string path = TestEnvironment::makeTemporaryFolder("graph") + "/scene.plist";

    TObjectArray* scene = makeScene();
    TArchiver* archive = scene->CopyArchive();
    ASSERT_EQ(archive->Save(pathString(path), true), 0);
    archive->Release();
    // The original graph is gone before the file is read, so what comes back can stem only from
    // the file.
    scene->Release();

    int context = 0;
    SInt32 status = 1;
    auto* restored = static_cast<TObjectArray*>(
        TObjectUnit::AllocateFromArchiveFile(pathString(path), "system.class", &context, &status));
    EXPECT_EQ(status, 0);
    ASSERT_NE(restored, nullptr);
    // The casts in this test are unchecked, so each object's class is asserted before its members
    // are used.
    ASSERT_EQ(&restored->ClassRef(), &TObjectArray::Class());
    ASSERT_EQ(restored->Count(), 4);   // the refusing probe is not stored

    auto* alpha = static_cast<TProbe*>(restored->GetValue(0));
    ASSERT_EQ(&alpha->ClassRef(), &TProbe::Class());
    EXPECT_EQ(alpha->tag, "alpha");
    EXPECT_EQ(alpha->numberSeenByInitialize, 1);   // decoded before Initialize
    EXPECT_EQ(alpha->GetStringProperty("colour"), ShortString("red"));
    EXPECT_EQ(alpha->GetIntegerProperty("size"), 3);
    EXPECT_TRUE(alpha->DidInitializeFromArchive());
    EXPECT_EQ(alpha->GetInitializationParameters(), &context);   // handed down by the array

    auto* frame = static_cast<TFrameProbe*>(restored->GetValue(1));
    ASSERT_EQ(&frame->ClassRef(), &TFrameProbe::Class());
    EXPECT_EQ(frame->frame.origin.x, 1.5f);
    EXPECT_EQ(frame->frame.size.width, 300.25f);
    EXPECT_EQ(frame->colour.blue, 0.25f);
    EXPECT_EQ(frame->selection.location, 4);
    // The context reached the frame before its DecodeData ran, not merely by the time the graph
    // was complete.
    EXPECT_EQ(frame->decodedWith, &context);
    ASSERT_NE(frame->anchor, nullptr);
    EXPECT_EQ(frame->anchor->tag, "anchor");
    EXPECT_EQ(frame->anchor->number, 7);

    auto* nested = static_cast<TObjectArray*>(restored->GetValue(2));
    ASSERT_EQ(&nested->ClassRef(), &TObjectArray::Class());
    ASSERT_EQ(nested->Count(), 2);
    // The nested array keeps its order, so "gamma" is still second.
    EXPECT_EQ(static_cast<TProbe*>(nested->GetValue(1))->tag, "gamma");

    auto* values = static_cast<TTypeArray*>(restored->GetValue(3));
    ASSERT_EQ(&values->ClassRef(), &TTypeArray::Class());
    EXPECT_EQ(values->GetStringValue(0), ShortString("one"));
    EXPECT_EQ(values->GetIntegerValue(1), 2);
    EXPECT_TRUE(values->GetBooleanValue(2));
    char bytes[3];
    EXPECT_TRUE(values->GetDataValue(3, bytes, sizeof bytes));
    EXPECT_EQ(std::string(bytes, 3), "xyz");
    restored->Release();

    // A child archive by key of the same file.
    auto* anchorOnly = static_cast<TProbe*>(TObjectUnit::AllocateFromArchiveFile(pathString(path), "missing"));
    EXPECT_EQ(anchorOnly, nullptr);
    // Set to 0 first, so the -1 expected below must come from the call.
    status = 0;
    EXPECT_EQ(TObjectUnit::AllocateFromArchiveFile(pathString(path + ".absent"), "system.class", nullptr, &status),
              nullptr);
    EXPECT_EQ(status, -1);
}

TEST(TArchiverUnitTest, FixtureArchiveIsByteStable)
{
    RegisterTestClasses();
    TObjectUnit::RegisterClass(TFrameProbe::Class());
    const std::string folder = TestEnvironment::makeTemporaryFolder("fixture");
    std::string written[2];
    for (int round = 0; round < 2; ++round) {
        // Each round builds and saves a fresh graph. Equal files then show that the output does
        // not depend on object addresses or other state that differs between two graphs.
        TObjectArray* scene = makeScene();
        TArchiver* archive = scene->CopyArchive();
        const std::string path = folder + "/scene" + std::to_string(round) + ".plist";
        ASSERT_EQ(archive->Save(pathString(path), true), 0);
        archive->Release();
        scene->Release();
        written[round] = readFile(path);
    }
    EXPECT_EQ(written[0], written[1]);

    const std::string fixture = TestEnvironment::fixturePath("units/ObjectGraph.plist");
    // With the variable set, the stored file is overwritten before it is compared, so such a run
    // says nothing about a change of format. The temporary stream closes at the end of the
    // statement, so the bytes are on disk when they are read back.
    if (std::getenv("PENDRELS_UPDATE_FIXTURES"))
        std::ofstream(fixture, std::ios::binary) << written[0];
    EXPECT_EQ(written[0], readFile(fixture)) << "regenerate with PENDRELS_UPDATE_FIXTURES=1 when the format changes";

    // The fixture re-creates the same graph.
    auto* restored = static_cast<TObjectArray*>(TObjectUnit::AllocateFromArchiveFile(pathString(fixture)));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Count(), 4);
    restored->Release();
}

TEST(TArchiverUnitTest, CraftedArchivesGiveNilOrAWarning)
{
    RegisterTestClasses();

    // An unregistered class name.
    NSDictionary* unknown = NSDictionary::dictionary({{"system.class"_ns, "TNoSuchClass"_ns}});
    std::string out = CaptureStdout([&] { EXPECT_EQ(TObjectUnit::AllocateFromDictionary(unknown, nullptr), nullptr); });
    // The full output is compared, so the number of lines is fixed as well: this one call prints
    // the warning twice.
    EXPECT_EQ(out,
              "Warning: The class TNoSuchClass is not registered.\n"
              "Warning: The class TNoSuchClass is not registered.\n");

    // A class name that is no string, and a dictionary without one.
    NSDictionary* numbered = NSDictionary::dictionary({{"system.class"_ns, NSNumber::numberWithInt(3)}});
    out = CaptureStdout([&] { EXPECT_EQ(TObjectUnit::AllocateFromDictionary(numbered, nullptr), nullptr); });
    // A number read as a string gives an empty name, hence the two spaces in the message.
    EXPECT_THAT(out, HasSubstr("Warning: The class  is not registered."));

    // A registered class of another kind than the caller expects.
    NSDictionary* array = NSDictionary::dictionary({{"system.class"_ns, "TObjectArray"_ns}});
    TArchiver* archiver = TArchiver::CreateWithDictionary(array);
    // The class is registered and could be created, but the typed function compares it with the
    // requested one and gives nullptr before a wrong cast can happen.
    out = CaptureStdout([&] { EXPECT_EQ(TObjectUnit::AllocateFromArchiveAs<TProbe>(archiver), nullptr); });
    EXPECT_EQ(out, "Warning: The archived class TObjectArray is not a TProbe; nothing was re-created.\n");
    archiver->Release();

    // Properties that are no dictionary.
    NSDictionary* badProperties =
        NSDictionary::dictionary({{"system.class"_ns, "TProbe"_ns}, {"system.objectProperties"_ns, "text"_ns}});
    TObject* probe = nullptr;
    out = CaptureStdout([&] { probe = TObjectUnit::AllocateFromDictionary(badProperties, nullptr); });
    // Bad properties do not cost the object: it is created without them, and one warning says so.
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(out,
              "Warning: The archive of a TProbe holds system.objectProperties that is no dictionary; it was "
              "ignored.\n");
    EXPECT_EQ(probe->GetObjectProperties(), nullptr);
    probe->Release();

    // A child list that is no array, and children that are no archives.
    NSDictionary* notAList =
        NSDictionary::dictionary({{"system.class"_ns, "TObjectArray"_ns}, {"system.objects"_ns, "text"_ns}});
    auto* empty = static_cast<TObjectArray*>(TObjectUnit::AllocateFromDictionary(notAList, nullptr));
    ASSERT_NE(empty, nullptr);
    // A list of the wrong type counts as no children, so the array comes back empty instead of
    // null.
    EXPECT_EQ(empty->Count(), 0);
    empty->Release();
    NSDictionary* good = NSDictionary::dictionary({{"system.class"_ns, "TProbe"_ns}, {"tag"_ns, "ok"_ns}});
    NSDictionary* mixed = NSDictionary::dictionary(
        {{"system.class"_ns, "TObjectArray"_ns},
         {"system.objects"_ns, NSArray::arrayWithObjects({"text"_ns, NSNumber::numberWithInt(1), good, unknown})}});
    TObjectArray* filtered = nullptr;
    CaptureStdout([&] { filtered = static_cast<TObjectArray*>(TObjectUnit::AllocateFromDictionary(mixed, nullptr)); });
    ASSERT_NE(filtered, nullptr);
    // Of the four children the string, the number and the unregistered class drop out. The good
    // one moves up to index 0, so the array has no null gaps.
    ASSERT_EQ(filtered->Count(), 1);
    EXPECT_EQ(static_cast<TProbe*>(filtered->GetValue(0))->tag, "ok");
    filtered->Release();

    // A value array holding a nested archive of the wrong kind stays values.
    NSDictionary* typeArray = NSDictionary::dictionary(
        {{"system.class"_ns, "TTypeArray"_ns}, {"system.objects"_ns, NSArray::arrayWithObjects({good})}});
    auto* values = static_cast<TTypeArray*>(TObjectUnit::AllocateFromDictionary(typeArray, nullptr));
    ASSERT_NE(values, nullptr);
    // A value array takes its elements as they are: the dictionary counts as one value and is not
    // turned into a TProbe.
    EXPECT_EQ(values->Count(), 1);
    values->Release();

    // Nesting past the limit stops with one warning instead of exhausting the stack.
    NSDictionary* deepest = good;
    // Each pass wraps the previous dictionary in one more array, so the variable ends up as the
    // outermost level, with the probe 40 levels beyond the limit.
    for (int level = 0; level < TObjectUnit::kMaxArchiveDepth + 40; ++level)
        deepest = NSDictionary::dictionary(
            {{"system.class"_ns, "TObjectArray"_ns}, {"system.objects"_ns, NSArray::arrayWithObject(deepest)}});
    TObject* deep = nullptr;
    out = CaptureStdout([&] { deep = TObjectUnit::AllocateFromDictionary(deepest, nullptr); });
    // Only the part past the limit is cut off, and the outer arrays are still created. Each level
    // has a single child, so the descent stops at one place and prints one warning.
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(out, "Warning: Archives are nested too deeply; the object of class TObjectArray was not re-created.\n");
    deep->Release();

    // Data that is no property list.
    out = CaptureStdout(
        [] { EXPECT_EQ(TObjectUnit::AllocateFromXMLData(NSData::dataWithBytes("<x", 2), nullptr), nullptr); });
    // Data that cannot be parsed leaves an empty root without a class name, so the failure shows
    // up as the warning about an unregistered class.
    EXPECT_THAT(out, HasSubstr("is not registered"));
}
