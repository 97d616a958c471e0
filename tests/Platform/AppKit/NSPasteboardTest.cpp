/*
 * Checks the pasteboard classes against Qt's clipboard in both directions: what is written through
 * the general pasteboard is looked up in the clipboard's MIME data, and MIME data set directly on
 * the clipboard, as another program would, is read back as pasteboard items. The general
 * pasteboard and the clipboard are shared by the whole process, so the fixture clears them around
 * each test. Named and unique pasteboards are used where the clipboard must stay untouched. A
 * running QGuiApplication is needed.
 */
#include "Platform/AppKit/NSPasteboard.h"

#include "Platform/CoreFoundation/NSURL.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives a null string a printable form, so that a type with no data fails as a mismatch and not as
// a crash.
std::string text(const NSString* string)
{
    return string ? string->UTF8String() : "(nil)";
}

class NSPasteboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        general = NSPasteboard::generalPasteboard();
        // Removes whatever an earlier test or the desktop left behind, which could otherwise be
        // read as this test's data.
        general->clearContents();
    }
    void TearDown() override { general->clearContents(); }
    // What another program would put on the clipboard.
    static void offer(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
    // Qt owns the returned object and may replace it when the contents change, so the tests ask
    // again each time and don't keep the pointer.
    static const QMimeData* clipboard() { return QGuiApplication::clipboard()->mimeData(); }
    NSPasteboard* general = nullptr;
};

// A type's data reaches the clipboard under its MIME type and comes back
// as the same type when another program offers it.
TEST_F(NSPasteboardTest, TypesTravelAsTheirMIMETypes)
{
    struct Case {
        NSString* type;
        const char* mime;
    };
    // Three kinds of mapping: well-known types have a fixed MIME type, a program's own type is put
    // behind a prefix so its name survives, and a "dyn.mime." type carries the MIME type in its
    // name, so "dyn.mime.application/x-other-tool" becomes "application/x-other-tool".
    const Case cases[] = {
        {NSPasteboardTypeTIFF, "image/tiff"},
        {NSPasteboardTypePNG, "image/png"},
        {NSPasteboardTypeHTML, "text/html"},
        {NSPasteboardTypeRTF, "text/rtf"},
        {"com.adobe.pdf"_ns, "application/pdf"},
        {"NSBarItem.pasteboardType"_ns, "application/x-pendrels-type.NSBarItem.pasteboardType"},
        {"dyn.mime.application/x-other-tool"_ns, "application/x-other-tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        // Declaring comes first, since data for an undeclared type is refused.
        general->declareTypes(NSArray::arrayWithObject(c.type), nullptr);
        // The same three bytes serve for every type, so they must pass through unread: they form
        // no valid image or document.
        ASSERT_TRUE(general->setData(NSData::dataWithBytes("\x01\x02\x03", 3), c.type));
        ASSERT_TRUE(clipboard());
        EXPECT_TRUE(clipboard()->hasFormat(QString::fromUtf8(c.mime)));
        EXPECT_EQ(clipboard()->data(QString::fromUtf8(c.mime)), QByteArray("\x01\x02\x03", 3));

        // Not deleted here, because QClipboard::setMimeData takes ownership. A new object is
        // needed for each offer.
        auto* foreign = new QMimeData;
        // Two bytes instead of three, so the length check below can tell this offer from the data
        // written before it.
        foreign->setData(QString::fromUtf8(c.mime), QByteArray("\x04\x05", 2));
        offer(foreign);
        ASSERT_EQ(general->pasteboardItems()->count(), 1u);
        auto* item = static_cast<NSPasteboardItem*>(general->pasteboardItems()->objectAtIndex(0));
        EXPECT_TRUE(item->isForeign());
        // The way back: the MIME type must lead to the same type name that was used for writing.
        EXPECT_EQ(text(general->availableTypeFromArray(NSArray::arrayWithObject(c.type))), text(c.type));
        NSData* data = general->dataForType(c.type);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->length(), 2u);
    }
}

TEST_F(NSPasteboardTest, StringsAreTextAndChangesAreCounted)
{
    const NSInteger before = general->changeCount();
    general->declareTypes(NSArray::arrayWithObject(NSPasteboardTypeString), nullptr);
    // Compares with greater-than because only growth matters, not the size of the step.
    EXPECT_GT(general->changeCount(), before);
    // Text outside ASCII, to show that the encoding survives the way to Qt.
    EXPECT_TRUE(general->setString("gr\u00fc\u00dfe"_ns, NSPasteboardTypeString));
    EXPECT_EQ(clipboard()->text(), QString::fromUtf8("gr\u00fc\u00dfe"));
    // An undeclared type is refused.
    EXPECT_FALSE(general->setString("x"_ns, NSPasteboardTypeHTML));
    // Asking twice must give the same number: reading the count isn't a change.
    const NSInteger ours = general->changeCount();
    EXPECT_EQ(general->changeCount(), ours);

    auto* foreign = new QMimeData;
    foreign->setText(QStringLiteral("from elsewhere"));
    offer(foreign);
    // The change was made on Qt's side without any pasteboard call, yet the count has to notice
    // it.
    EXPECT_GT(general->changeCount(), ours);
    EXPECT_EQ(text(general->stringForType(NSPasteboardTypeString)), "from elsewhere");
    // The older type name reads the same text.
    EXPECT_EQ(text(general->stringForType(NSStringPboardType)), "from elsewhere");
}

TEST_F(NSPasteboardTest, SeveralFilesAreSeveralItems)
{
    // Two files and a web address, one of the paths with a space in it.
    NSArray* urls = NSArray::arrayWithObjects({NSURL::fileURLWithPath("/tmp/one.txt"_ns),
                                               NSURL::fileURLWithPath("/tmp/with space.png"_ns),
                                               NSURL::URLWithString("https://example.org/"_ns)});
    EXPECT_TRUE(general->writeObjects(urls));
    ASSERT_EQ(general->pasteboardItems()->count(), 3u);
    ASSERT_TRUE(clipboard()->hasUrls());
    const QList<QUrl> written = clipboard()->urls();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[1].toLocalFile(), QStringLiteral("/tmp/with space.png"));
    EXPECT_EQ(written[2].toString(), QStringLiteral("https://example.org/"));
    // The older file list has room for paths only, so the web address drops out and three items
    // give two paths.
    NSArray* paths = static_cast<NSArray*>(general->propertyListForType(NSFilenamesPboardType));
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->count(), 2u);
    EXPECT_EQ(text(static_cast<NSString*>(paths->objectAtIndex(1))), "/tmp/with space.png");

    // Another program's three files, and its text beside them.
    auto* foreign = new QMimeData;
    foreign->setUrls({QUrl::fromLocalFile(QStringLiteral("/a/b.pendrel")), QUrl::fromLocalFile(QStringLiteral("/c")),
                      QUrl::fromLocalFile(QStringLiteral("/d e"))});
    foreign->setText(QStringLiteral("three files"));
    offer(foreign);
    NSArray* items = general->pasteboardItems();
    ASSERT_EQ(items->count(), 3u);
    const char* expected[] = {"file:///a/b.pendrel", "file:///c", "file:///d%20e"};
    for (NSUInteger i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* item = static_cast<NSPasteboardItem*>(items->objectAtIndex(i));
        EXPECT_EQ(text(item->stringForType(NSPasteboardTypeFileURL)), expected[i]);
        EXPECT_TRUE(item->isForeign());
    }
    // The offer has one text for three files, and it is read from the first item.
    EXPECT_EQ(text(static_cast<NSPasteboardItem*>(items->objectAtIndex(0))->stringForType(NSPasteboardTypeString)),
              "three files");
    EXPECT_TRUE(general->availableTypeFromArray(NSArray::arrayWithObject(NSFilenamesPboardType)));
    // A type is matched through what it conforms to: a file URL is also a URL, but not an image.
    EXPECT_TRUE(general->canReadItemWithDataConformingToTypes(NSArray::arrayWithObject("public.url"_ns)));
    EXPECT_FALSE(general->canReadItemWithDataConformingToTypes(NSArray::arrayWithObject("public.image"_ns)));

    // Paths written as the legacy type become file-URL items.
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    board->declareTypes(NSArray::arrayWithObject(NSFilenamesPboardType), nullptr);
    EXPECT_TRUE(board->setPropertyList(NSArray::arrayWithObjects({"/x/1"_ns, "/x/2"_ns}), NSFilenamesPboardType));
    ASSERT_EQ(board->pasteboardItems()->count(), 2u);
    EXPECT_EQ(text(static_cast<NSPasteboardItem*>(board->pasteboardItems()->objectAtIndex(1))
                       ->stringForType(NSPasteboardTypeFileURL)),
              "file:///x/2");
}

// An owner that supplies data only when it is asked for, and counts how often that happens.
class Provider : public NSObject {
    NS_DECLARE_CLASS(Provider, NSObject)
public:
    void provide(NSPasteboard* board, NSString* type)
    {
        ++calls;
        // Answers by writing to the pasteboard under the requested type while the read is still in
        // progress.
        board->setString("provided"_ns, type);
    }
    int calls = 0;
};

// The pasteboard finds the method by this selector, so the name must stay exactly as it is.
NS_DEFINE_CLASS(Provider, NSObject, NS_METHOD(Provider, "pasteboard:provideDataForType:", provide))

TEST_F(NSPasteboardTest, PrivatePasteboardsAndDeclaredDataFromTheOwner)
{
    NSPasteboard* drag = NSPasteboard::pasteboardWithName(NSPasteboardNameDrag);
    // The old and the new name lead to the same object, whereas each unique pasteboard is a new
    // one.
    EXPECT_EQ(drag, NSPasteboard::pasteboardWithName(NSDragPboard));
    EXPECT_NE(drag, general);
    EXPECT_NE(NSPasteboard::pasteboardWithUniqueName(), NSPasteboard::pasteboardWithUniqueName());

    // A drag pasteboard never reaches the clipboard.
    general->declareTypes(NSArray::arrayWithObject(NSPasteboardTypeString), nullptr);
    general->setString("clip"_ns, NSPasteboardTypeString);
    drag->declareTypes(NSArray::arrayWithObject(NSPasteboardTypeString), nullptr);
    // Written after the general pasteboard, so if it did reach the clipboard, the check would find
    // "dragged" there.
    drag->setString("dragged"_ns, NSPasteboardTypeString);
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip"));

    auto* provider = new Provider;
    NSPasteboard* board = NSPasteboard::pasteboardWithUniqueName();
    // Declares the type without data. The type counts as available at once, and the owner is
    // called at the first read.
    board->declareTypes(NSArray::arrayWithObject("TScriptParameter"_ns), provider);
    EXPECT_TRUE(board->availableTypeFromArray(NSArray::arrayWithObject("TScriptParameter"_ns)));
    EXPECT_EQ(text(board->stringForType("TScriptParameter"_ns)), "provided");
    EXPECT_EQ(text(board->stringForType("TScriptParameter"_ns)), "provided");
    // Two reads but one call: the first answer was stored.
    EXPECT_EQ(provider->calls, 1);
    // Done while the provider is still alive, so the pasteboard has dropped its declared types
    // before their owner is released.
    board->clearContents();
    EXPECT_EQ(board->types()->count(), 0u);
    provider->release();

    // Binary data is no string; a property list comes back whole.
    auto* item = new NSPasteboardItem;
    // The length is given because the data contains a zero byte, where a C string would end.
    item->setData(NSData::dataWithBytes("II*\0\x08", 5), NSPasteboardTypeTIFF);
    EXPECT_EQ(item->stringForType(NSPasteboardTypeTIFF), nullptr);
    EXPECT_TRUE(item->setPropertyList(NSArray::arrayWithObject("a"_ns), "private.list"_ns));
    id list = item->propertyListForType("private.list"_ns);
    ASSERT_TRUE(list);
    // Compares by content, as the list read back needn't be the same object.
    EXPECT_TRUE(list->isEqual(NSArray::arrayWithObject("a"_ns)));
    EXPECT_EQ(item->types()->count(), 2u);
    // Null data is refused and reported through the result.
    EXPECT_FALSE(item->setData(nullptr, "x"_ns));
    item->release();
}

}   // namespace
