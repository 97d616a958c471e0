/*
 * Checks how object references, URLs, images, strings and promised file types are put on a
 * pasteboard and read back. An object reference travels as a token under a private type; reading
 * gives the object back only if this process wrote the token, the object is still alive and its
 * class fits the variable. The operations come in one form for a whole board and one for a single
 * item, and several tests write through one and read through the other. The tests own the objects
 * they create and release them, since a token does not keep its object alive.
 */
#include "Units/Cocoa/NSPasteboardUtilities.h"

#include "CocoaTestSupport.h"
#include "TestEnvironment.h"
#include "Units/TObjectUnit.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/CoreServices/UTType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CocoaTestSupport::text;

// TDragged and TOther are siblings under TObject, so a class check can be tried with the right
// class, its base and an unrelated one.
class TDragged : public TObject {
    T_CLASS(TDragged, TObject)
};

class TOther : public TObject {
    T_CLASS(TOther, TObject)
};

// A platform object that stands for a dragged bar item.
class DraggedView : public NSView {
    NS_DECLARE_CLASS(DraggedView, NSView)
public:
    DraggedView() = default;
};

NS_DEFINE_CLASS(DraggedView, NSView)

const ShortString kBarItemType("NSBarItem.pasteboardType");

// Every test gets a board of its own, emptied first, so neither the general pasteboard nor another
// test's contents can reach it.
class NSPasteboardUtilitiesTest : public testing::Test {
protected:
    void SetUp() override
    {
        board = NSPasteboard::pasteboardWithUniqueName();
        board->clearContents();
    }
    NSPasteboard* board = nullptr;
};

// Returns an opaque red image that the caller must release with CGImageRelease.
CGImageRef makeImage(size_t width, size_t height)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // Eight bits for each of four channels make width * 4 bytes a row, 24 for a width of 6.
    CGContextRef context =
        CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space, kCGImageAlphaPremultipliedLast);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)));
    // The image keeps the pixels itself, so the context and the colour space can go.
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    CGColorSpaceRelease(space);
    return image;
}

}   // namespace

TEST_F(NSPasteboardUtilitiesTest, APlatformObjectsReferenceComesBackAsTheSameObject)
{
    auto* item = new DraggedView;
    // The writer takes the address of a variable that holds the reference. The variable has the
    // base class, yet the object's own class is still found when reading.
    NSObject* reference = item;
    NSPasteboardCommonTypes::setPointerAddress(board, &reference, kBarItemType, nullptr);

    DraggedView* back = nullptr;
    EXPECT_TRUE(NSPasteboardCommonTypes::getPointer(board, &back, kBarItemType));
    EXPECT_EQ(back, item);
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, "NSBarItem.pasteboardType"_ns));
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, kBarItemType, DraggedView::classObject()));
    // A base class of the object matches as well; an unrelated class does not, although the type
    // is present.
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, kBarItemType, NSView::classObject()));
    EXPECT_FALSE(NSPasteboardUtilities::containsType(board, kBarItemType, NSString::classObject()));
    EXPECT_TRUE(NSPasteboardUtilities::containsTypeOfClassString(board, kBarItemType, "DraggedView"));
    EXPECT_FALSE(NSPasteboardUtilities::containsTypeOfClassString(board, kBarItemType, "NSString"));
    // A variable of another class is left alone.
    NSString* wrong = nullptr;
    EXPECT_FALSE(NSPasteboardCommonTypes::getPointer(board, &wrong, kBarItemType));
    EXPECT_EQ(wrong, nullptr);
    item->release();
}

TEST_F(NSPasteboardUtilitiesTest, ATObjectsReferenceAndItsClass)
{
    TDragged* object = TDragged::Create();
    TObject* reference = object;
    // The type name is just a label here: the object behind it is a TDragged.
    NSPasteboardCommonTypes::setPointerAddress(board, &reference, "TScriptPaneView", nullptr);

    TObject* back = nullptr;
    EXPECT_TRUE(NSPasteboardCommonTypes::getPointer(board, &back, "TScriptPaneView"));
    EXPECT_EQ(back, object);
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, "TScriptPaneView", TDragged::Class()));
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, "TScriptPaneView", TObject::Class()));
    EXPECT_FALSE(NSPasteboardUtilities::containsType(board, "TScriptPaneView", TOther::Class()));
    // A TObject's token is no platform object's.
    NSObject* platform = nullptr;
    EXPECT_FALSE(NSPasteboardCommonTypes::getPointer(board, &platform, "TScriptPaneView"));
    object->Release();
}

TEST_F(NSPasteboardUtilitiesTest, ContainsTypeOfClassSearchesItemsInOrder)
{
    auto* first = new DraggedView;
    TObjectUnit::RegisterClass(TDragged::Class());   // TObject.IsMember by name needs it
    TDragged* second = TDragged::Create();
    NSObject* firstReference = first;
    TObject* secondReference = second;
    auto* a = new NSPasteboardItem;
    auto* b = new NSPasteboardItem;
    NSPasteboardItemCommonTypes::setPointerAddress(a, &firstReference, kBarItemType);
    NSPasteboardItemCommonTypes::setPointerAddress(b, &secondReference, kBarItemType);
    board->writeObjects(NSArray::arrayWithObjects({a, b}));
    // The TDragged lies in the second item. The search must go on past the first, which has the
    // same type but an object of another class.
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, kBarItemType, TDragged::Class()));
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, kBarItemType, DraggedView::classObject()));
    EXPECT_TRUE(NSPasteboardUtilities::containsTypeOfClassString(board, kBarItemType, "TDragged"));
    a->release();
    b->release();
    second->Release();
    first->release();
}

// Data under the private type that is not a live token of this process
// counts as absent, and the variable keeps what it held.
TEST_F(NSPasteboardUtilitiesTest, TokensAreRefusedUnlessThisProcessWroteThemForALiveObject)
{
    auto* live = new DraggedView;
    NSObject* reference = live;
    auto* probe = new NSPasteboardItem;
    NSPasteboardItemCommonTypes::setPointerAddress(probe, &reference, kBarItemType);
    // The probe item serves only to get the raw token. The data is retained because the item that
    // holds it is released next.
    NSData* token = NSRetain(probe->dataForType("NSBarItem.pasteboardType"_ns));
    ASSERT_TRUE(token);
    probe->release();

    auto* freed = new DraggedView;
    NSObject* freedReference = freed;
    auto* stale = new NSPasteboardItem;
    NSPasteboardItemCommonTypes::setPointerAddress(stale, &freedReference, kBarItemType);
    NSData* freedToken = NSRetain(stale->dataForType("NSBarItem.pasteboardType"_ns));
    stale->release();
    // Now the token outlives its object, which is the state the "a freed object" case needs.
    freed->release();

    std::vector<UInt8> otherProcess(static_cast<const UInt8*>(token->bytes()),
                                    static_cast<const UInt8*>(token->bytes()) + token->length());
    // Flipping bits with a nonzero value changes the byte whatever it held, so the copy keeps its
    // length but not its content.
    otherProcess[8] ^= 0x5a;
    const NSObject* address = live;
    struct Case {
        const char* name;
        NSData* data;
        bool foreignItem;
    };
    // The last row uses the same bytes that are accepted at the end of the test; only the mark as
    // foreign makes it fail.
    const Case cases[] = {
        {"four bytes of an address", NSData::dataWithBytes(&address, 4), false},
        {"the address itself", NSData::dataWithBytes(&address, sizeof address), false},
        {"short data", NSData::dataWithBytes(token->bytes(), token->length() - 1), false},
        {"longer data", NSMutableData::dataWithLength(token->length() + 4), false},
        {"another process's number", NSData::dataWithBytes(otherProcess.data(), otherProcess.size()), false},
        {"a freed object", freedToken, false},
        {"an item read from another program", token, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = new NSPasteboardItem;
        item->setData(c.data, "NSBarItem.pasteboardType"_ns);
        item->setForeign(c.foreignItem);
        // A marker that is never dereferenced. Starting from null could not show whether a refused
        // read had cleared the variable.
        NSObject* back = reinterpret_cast<NSObject*>(0x1);
        EXPECT_FALSE(NSPasteboardItemCommonTypes::getPointer(item, &back, kBarItemType));
        EXPECT_EQ(back, reinterpret_cast<NSObject*>(0x1));
        board->clearContents();
        board->writeObjects(NSArray::arrayWithObject(item));
        // NSObject is the root class, so the refusal cannot come from a class that does not fit.
        EXPECT_FALSE(NSPasteboardUtilities::containsType(board, kBarItemType, NSObject::classObject()));
        item->release();
    }
    // The live token itself is honoured.
    auto* item = new NSPasteboardItem;
    // Same bytes and same type, but an item not marked foreign: this shows that the cases above
    // fail for their own reasons and not because reading never works.
    item->setData(token, "NSBarItem.pasteboardType"_ns);
    NSObject* back = nullptr;
    EXPECT_TRUE(NSPasteboardItemCommonTypes::getPointer(item, &back, kBarItemType));
    EXPECT_EQ(back, live);
    item->release();
    token->release();
    freedToken->release();
    live->release();
}

TEST_F(NSPasteboardUtilitiesTest, AFreedTObjectsTokenIsRefused)
{
    TDragged* object = TDragged::Create();
    TObject* reference = object;
    NSPasteboardCommonTypes::setPointerAddress(board, &reference, "TScriptPaneView", nullptr);
    // The board holds no reference to the object: this release frees it, and the token left on the
    // board must stop matching.
    object->Release();
    TObject* back = nullptr;
    EXPECT_FALSE(NSPasteboardCommonTypes::getPointer(board, &back, "TScriptPaneView"));
    EXPECT_FALSE(NSPasteboardUtilities::containsType(board, "TScriptPaneView", TObject::Class()));
}

TEST_F(NSPasteboardUtilitiesTest, FileURLsWithSpacesAndWebURLs)
{
    const std::string path = TestEnvironment::makeTemporaryFolder() + "/with space.png";
    TestEnvironment::writeFile(path, "not really an image");
    NSURL* file = NSURL::fileURLWithPath(CocoaTestSupport::Str(path));
    NSPasteboardItem* item = NSPasteboardItemCommonTypes::itemWithFileURL(file);
    // The URL form escapes the space as %20, while filePathType below gives the plain path again.
    EXPECT_EQ(text(item->stringForType(NSPasteboardTypeFileURL)),
              "file://" + std::string(path).replace(path.find(' '), 1, "%20"));
    EXPECT_EQ(text(NSPasteboardItemCommonTypes::filePathType(item)), path);
    EXPECT_TRUE(NSPasteboardItemCommonTypes::conformsTo(item, kUTTypeFileURL));
    EXPECT_TRUE(NSPasteboardItemCommonTypes::conformsTo(item, kUTTypeURL));
    // The file holds plain text, yet it counts as an image and not as text: the type follows from
    // the name's extension, not from the content.
    EXPECT_TRUE(NSPasteboardItemCommonTypes::fileConformsToUTIdentifier(item, kUTTypeImage));
    EXPECT_FALSE(NSPasteboardItemCommonTypes::fileConformsToUTIdentifier(item, kUTTypeText));
    const FSRef ref = NSPasteboardItemCommonTypes::fileRefType(item);
    const FSRef none{};
    // A file that exists gives an FSRef that differs from an empty one.
    EXPECT_NE(std::memcmp(&ref, &none, sizeof ref), 0);

    NSPasteboardCommonTypes::setFileURLType(board, file, nullptr);
    EXPECT_TRUE(NSPasteboardCommonTypes::conformsTo(board, kUTTypeFileURL));
    EXPECT_TRUE(NSPasteboardCommonTypes::fileConformsToUTIdentifier(board, kUTTypeImage));
    // Only a file URL was set, yet the board also reports the older type for file names.
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, NSFilenamesPboardType));

    // A file that is gone conforms to nothing.
    NSPasteboardItem* missing =
        NSPasteboardItemCommonTypes::itemWithFileURL(NSURL::fileURLWithPath("/nowhere/at all.png"_ns));
    EXPECT_FALSE(NSPasteboardItemCommonTypes::fileConformsToUTIdentifier(missing, kUTTypeImage));

    // A web address is a URL, not a file.
    board->clearContents();
    NSURL* web = NSURL::URLWithString("https://example.org/a%20page"_ns);
    NSPasteboardCommonTypes::setURLType(board, web, nullptr);
    EXPECT_TRUE(NSPasteboardUtilities::containsType(board, NSPasteboardTypeURL));
    EXPECT_FALSE(NSPasteboardUtilities::containsType(board, NSPasteboardTypeFileURL));
    auto* webItem = static_cast<NSPasteboardItem*>(board->pasteboardItems()->objectAtIndex(0));
    // The escape comes back as written: it is neither decoded nor escaped again.
    EXPECT_EQ(text(webItem->stringForType(NSPasteboardTypeURL)), "https://example.org/a%20page");
    EXPECT_EQ(NSPasteboardItemCommonTypes::filePathType(webItem), nullptr);
}

TEST_F(NSPasteboardUtilitiesTest, ImagesStringsAndTheirDump)
{
    CGImageRef image = makeImage(6, 4);
    NSPasteboardCommonTypes::setImageType(board, image, nullptr);
    // The string joins the image in the same item instead of replacing it, as the one item with
    // two types below shows.
    NSPasteboardCommonTypes::setStringType(board, "caf\u00e9"_ns, nullptr);
    auto* item = static_cast<NSPasteboardItem*>(board->pasteboardItems()->objectAtIndex(0));
    CGImageRef back = NSPasteboardItemCommonTypes::imageType(item);
    ASSERT_TRUE(back);
    EXPECT_EQ(CGImageGetWidth(back), 6u);
    EXPECT_EQ(CGImageGetHeight(back), 4u);
    // imageType hands over a reference that the caller must release.
    CGImageRelease(back);
    EXPECT_EQ(text(NSPasteboardItemCommonTypes::textType(item)), "caf\u00e9");
    EXPECT_TRUE(NSPasteboardItemCommonTypes::conformsTo(item, kUTTypeText));
    EXPECT_TRUE(NSPasteboardCommonTypes::conformsTo(board, kUTTypeImage));
    EXPECT_TRUE(NSPasteboardItemCommonTypes::dataWhichConformsTo(item, kUTTypeImage));
    EXPECT_EQ(NSPasteboardItemCommonTypes::dataWhichConformsTo(item, kUTTypePDF), nullptr);

    NSMutableDictionary* dump = NSPasteboardItemUtilities::typesAndStrings(item);
    EXPECT_EQ(dump->count(), 2u);
    // Image data has no text form and is listed as the word null, so its type still has an entry.
    EXPECT_EQ(text(static_cast<NSString*>(dump->objectForKey(NSPasteboardTypeTIFF))), "null");
    EXPECT_EQ(text(static_cast<NSString*>(dump->objectForKey(NSPasteboardTypeString))), "caf\u00e9");
    NSMutableArray* all = NSPasteboardUtilities::itemTypesAndStrings(board);
    ASSERT_EQ(all->count(), 1u);
    EXPECT_TRUE(all->objectAtIndex(0)->isEqual(dump));

    // Latin-1 bytes are not UTF-8: the string writer stores them, the reader finds no text.
    board->clearContents();
    NSPasteboardCommonTypes::setStringType(board, "caf\u00e9"_ns, NSISOLatin1StringEncoding, nullptr);
    // One byte per character; UTF-8 would take five, because the last letter needs two.
    EXPECT_EQ(board->dataForType(NSPasteboardTypeString)->length(), 4u);
    EXPECT_EQ(board->stringForType(NSPasteboardTypeString), nullptr);
    CGImageRelease(image);
}

TEST_F(NSPasteboardUtilitiesTest, AnImageThatCannotBeEncodedWritesNothing)
{
    // A null image must leave neither a type nor an empty item behind.
    NSPasteboardCommonTypes::setImageType(board, nullptr, nullptr);
    EXPECT_EQ(board->types()->count(), 0u);
    EXPECT_EQ(board->pasteboardItems()->count(), 0u);
    auto* item = new NSPasteboardItem;
    NSPasteboardItemCommonTypes::setImageType(item, nullptr);
    EXPECT_EQ(item->types()->count(), 0u);
    // With nothing to read, both readers return null.
    EXPECT_EQ(NSPasteboardItemCommonTypes::imageType(item), nullptr);
    EXPECT_EQ(NSPasteboardItemCommonTypes::textType(item), nullptr);
    item->release();
}

TEST_F(NSPasteboardUtilitiesTest, PromisedFileContent)
{
    auto* item = new NSPasteboardItem;
    // Without a promise the type is an empty string, and that does not conform to an image.
    EXPECT_EQ(NSPasteboardItemCommonTypes::promisedFileContentType(item), ShortString());
    EXPECT_FALSE(NSPasteboardItemCommonTypes::promisedFileContentConformsTo(item, kUTTypeImage));
    // A promise states only the type of the file to come, so the answers below rest on this string
    // and need no file.
    item->setString("public.png"_ns, "com.apple.pasteboard.promised-file-content-type"_ns);
    EXPECT_EQ(NSPasteboardItemCommonTypes::promisedFileContentType(item), ShortString("public.png"));
    EXPECT_TRUE(NSPasteboardItemCommonTypes::promisedFileContentConformsTo(item, kUTTypeImage));
    EXPECT_FALSE(NSPasteboardItemCommonTypes::promisedFileContentConformsTo(item, kUTTypeText));
    item->release();
}
