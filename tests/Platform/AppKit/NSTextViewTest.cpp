#include "Platform/AppKit/NSTextView.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/Foundation/NSNotification.h"
#include "TextTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Delegate : NSObject {
    std::vector<std::string> log;
    void note(NSNotification* n) { log.push_back(n->name()->UTF8String()); }
    Class getClass() const override
    {
        static const NSClass cls("TextDelegate", NSObject::classObject(),
                                 {NS_METHOD(Delegate, "textDidBeginEditing:", note),
                                  NS_METHOD(Delegate, "textDidChange:", note),
                                  NS_METHOD(Delegate, "textDidEndEditing:", note)});
        return &cls;
    }
};

class TextViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 300, 200));
        view = new NSTextView(NSMakeRect(0, 0, 300, 200));
        window->contentView()->addSubview(view);
        editor = qobject_cast<QWidget*>(window->backingWidget())->findChild<QTextEdit*>();
    }
    void TearDown() override
    {
        window->orderOut(nullptr);
        view->removeFromSuperview();
        view->release();
        window->release();
    }
    // The user types at the end of the text.
    void type(const QString& text)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        editor->insertPlainText(text);
    }
    std::string text() const { return view->string()->UTF8String(); }

    NSWindow* window = nullptr;
    NSTextView* view = nullptr;
    QTextEdit* editor = nullptr;
};

std::string tempPath(const char* name)
{
    return QDir::temp().filePath(name).toStdString();
}

}   // namespace

TEST_F(TextViewTest, TheEditorShowsTheStorageAndTheUsersEditsGoIntoIt)
{
    ASSERT_NE(editor, nullptr);
    view->setString("Hello\nworld"_ns);
    EXPECT_EQ(editor->toPlainText(), "Hello\nworld");
    EXPECT_EQ(view->textStorage()->length(), 11u);

    // Edits of the storage itself show.
    auto tail = CFRef<NSAttributedString*>::adopt(new NSAttributedString(", wide"_ns));
    view->textStorage()->replaceCharactersInRange(NSMakeRange(11, 0), tail.get());
    EXPECT_EQ(editor->toPlainText(), "Hello\nworld, wide");

    auto* delegate = new Delegate;
    view->setDelegate(delegate);
    type("!\nBye");
    EXPECT_EQ(text(), "Hello\nworld, wide!\nBye");
    EXPECT_EQ(delegate->log.front(), "NSTextDidBeginEditingNotification");
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "NSTextDidBeginEditingNotification"), 1);
    EXPECT_EQ(delegate->log.back(), "NSTextDidChangeNotification");

    // Deleting the first line.
    QTextCursor cursor(editor->document());
    cursor.setPosition(0);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(text(), "world, wide!\nBye");

    view->setSelectedRange(NSMakeRange(7, 4));
    EXPECT_EQ(editor->textCursor().selectedText(), "wide");
    EXPECT_EQ(view->selectedRange().location, 7u);
    EXPECT_EQ(view->selectedRange().length, 4u);
    view->setSelectedRange(NSMakeRange(100, 5));
    EXPECT_EQ(view->selectedRange().location, view->entireRange().length) << "clamped to the text";

    delegate->log.clear();
    view->didChangeText();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"NSTextDidChangeNotification"}));
    view->setDelegate(nullptr);
    delegate->release();
}

TEST_F(TextViewTest, PlainTextTakesTheTypingAttributesRichTextKeepsItsOwn)
{
    NSFont* font = NSFont::fontWithName("DejaVuSansMono"_ns, 13);
    ASSERT_NE(font, nullptr);
    view->setRichText(NO);
    view->setFont(font);
    view->setTextColor(NSColor::blueColor());
    view->setString("abc"_ns);
    type("def");
    NSRange run{};
    NSDictionary* attributes = view->textStorage()->attributesAtIndex(4, &run);
    EXPECT_EQ(run.length, 6u) << "one run of the typing attributes";
    EXPECT_TRUE(font->isEqual(attributes->objectForKey(NSFontAttributeName)));
    EXPECT_EQ(editor->acceptRichText(), false);

    // Rich: a bold stretch made in the editor comes back bold.
    view->setRichText(YES);
    QTextCursor cursor(editor->document());
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    auto* boldFont = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 0, nullptr));
    ASSERT_NE(boldFont, nullptr);
    EXPECT_TRUE(boldFont->traits() & NSBoldFontMask);
    auto* plainFont = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 4, nullptr));
    EXPECT_TRUE(font->isEqual(plainFont)) << "the rest keeps its face";

    // Back to plain: the whole text takes the first character's attributes.
    view->setRichText(NO);
    view->textStorage()->attributesAtIndex(0, &run);
    EXPECT_EQ(run.length, 6u);
}

TEST_F(TextViewTest, LoadsAndSavesRichAndPlainText)
{
    const std::string rtfPath = tempPath("help.rtf");
    {
        QFile out(QString::fromStdString(rtfPath));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{\\rtf1\\ansi{\\fonttbl\\f0 DejaVuSans;}\\f0\\fs24 Plain {\\b bold} text.\\par Second line}");
    }
    EXPECT_TRUE(view->readRTFDFromFile(NSString::stringWithUTF8String(rtfPath.c_str())));
    EXPECT_EQ(text(), "Plain bold text.\nSecond line");
    EXPECT_EQ(editor->toPlainText(), "Plain bold text.\nSecond line");
    auto* bold = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 7, nullptr));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->traits() & NSBoldFontMask);

    // Saved and read back into another view, the bold stretch survives.
    const std::string savedPath = tempPath("saved.rtf");
    EXPECT_TRUE(view->writeRTFDToFile(NSString::stringWithUTF8String(savedPath.c_str()), YES));
    auto* other = new NSTextView(NSMakeRect(0, 0, 200, 100));
    EXPECT_TRUE(other->readRTFDFromFile(NSString::stringWithUTF8String(savedPath.c_str())));
    EXPECT_STREQ(other->string()->UTF8String(), "Plain bold text.\nSecond line");
    auto* boldAgain = dynamic_cast<NSFont*>(other->textStorage()->attribute(NSFontAttributeName, 7, nullptr));
    ASSERT_NE(boldAgain, nullptr);
    EXPECT_TRUE(boldAgain->traits() & NSBoldFontMask);
    other->release();

    // RTF in place of a range; data that is not RTF changes nothing.
    view->replaceCharactersInRangeWithRTF(NSMakeRange(0, 5), view->RTFFromRange(NSMakeRange(6, 4)));
    EXPECT_EQ(text(), "bold bold text.\nSecond line");
    view->replaceCharactersInRangeWithRTF(NSMakeRange(0, 4), NSData::dataWithBytes("plain", 5));
    EXPECT_EQ(text(), "bold bold text.\nSecond line");
    EXPECT_EQ(view->RTFFromRange(NSMakeRange(40, 2)), nullptr);

    // A plain-text file is no RTF.
    const std::string plainPath = tempPath("script.sh");
    {
        QFile out(QString::fromStdString(plainPath));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\necho hi\n");
    }
    EXPECT_FALSE(view->readRTFDFromFile(NSString::stringWithUTF8String(plainPath.c_str())));
    EXPECT_EQ(text(), "bold bold text.\nSecond line");
    view->setString(
        NSString::stringWithContentsOfFile(NSString::stringWithUTF8String(plainPath.c_str()), NSUTF8StringEncoding));
    EXPECT_EQ(editor->toPlainText(), "#!/bin/sh\necho hi\n");
}

TEST_F(TextViewTest, EditableSelectableAndUndo)
{
    view->setEditable(NO);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(view->isSelectable());
    view->setSelectable(NO);
    EXPECT_FALSE(view->isEditable());
    EXPECT_EQ(editor->textInteractionFlags(), Qt::NoTextInteraction);
    view->setEditable(YES);
    EXPECT_TRUE(view->isSelectable());
    EXPECT_FALSE(editor->isReadOnly());

    view->setString("one"_ns);
    type(" two");
    EXPECT_FALSE(view->canUndo()) << "no undo unless allowed";
    view->setAllowsUndo(YES);
    type(" three");
    EXPECT_EQ(text(), "one two three");
    ASSERT_TRUE(view->canUndo());
    EXPECT_TRUE(view->tryToPerform(sel_registerName("undo:"), nullptr));
    EXPECT_EQ(text(), "one two");
    view->redo(nullptr);
    EXPECT_EQ(text(), "one two three");
    view->setString("fresh"_ns);
    EXPECT_FALSE(view->canUndo()) << "a change made in code clears the history";
}

TEST_F(TextViewTest, DrawsItsBackgroundWhenAskedAndGrowsWithItsText)
{
    view->setBackgroundColor(NSColor::yellowColor());
    view->setFont(NSFont::fontWithName("DejaVuSans"_ns, 14));
    view->setString("Rendered text\nin a text view"_ns);
    window->orderFront(nullptr);
    auto image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    ASSERT_TRUE(image);
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep)
        PixelTest::savePNG(image, tempPath("text-view.png"));
    auto context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 290, 190), PixelTest::RGBA{255, 255, 0, 255}, 8));
    int dark = 0;
    for (size_t x = 0; x < 120; ++x)
        for (size_t y = 0; y < 20; ++y)
            dark += PixelTest::pixel(context, x, 199 - y).r < 100 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the first line's text is drawn at the top";

    // Drawn into a context (as a favourite's preview is made), the editor's
    // text is there too, upright: at the top, nothing at the bottom.
    auto cached = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(view->copyImageOfRect(view->bounds())));
    auto drawn = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(cached));
    ASSERT_TRUE(drawn);
    int top = 0, bottom = 0;
    for (size_t x = 0; x < 120; ++x)
        for (size_t y = 0; y < 20; ++y) {
            top += PixelTest::pixel(drawn, x, 199 - y).r < 100 ? 1 : 0;
            bottom += PixelTest::pixel(drawn, x, y).r < 100 ? 1 : 0;
        }
    EXPECT_GT(top, 20) << "the text, drawn into a context";
    EXPECT_EQ(bottom, 0);
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(drawn, 290, 190), PixelTest::RGBA{255, 255, 0, 255}, 8))
        << "on its background";

    view->setDrawsBackground(NO);
    image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    EXPECT_LT(PixelTest::pixel(context, 290, 190).a, 255) << "no background: the window shows through";

    // Taller text makes the view taller, never shorter than it began.
    NSString* lines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14"_ns;
    view->setString(lines);
    EXPECT_GT(view->frame().size.height, 200);
    view->setString("short"_ns);
    EXPECT_EQ(view->frame().size.height, 200);
}

TEST_F(TextViewTest, AViewOfTextOnlyShowsItFromItsEdge)
{
    // As an output view sets itself up: not editable, not selectable, no
    // background, no inset and no padding.
    view->setEditable(NO);
    view->setSelectable(NO);
    view->setDrawsBackground(NO);
    view->setTextContainerInset(NSMakeSize(0, 0));
    view->textContainer()->setLineFragmentPadding(0);
    view->setFont(NSFont::fontWithName("DejaVuSans"_ns, 16));
    view->setString("Edge"_ns);
    EXPECT_EQ(editor->focusPolicy(), Qt::NoFocus);
    window->orderFront(nullptr);
    auto image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    ASSERT_TRUE(image);
    auto context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    size_t firstInk = 300;
    for (size_t x = 0; x < 40 && firstInk == 300; ++x)
        for (size_t y = 0; y < 24; ++y)
            if (PixelTest::pixel(context, x, 199 - y).a > 128)
                firstInk = std::min(firstInk, x);
    EXPECT_LE(firstInk, 3u) << "the text starts at the view's left edge";
}

TEST_F(TextViewTest, AViewSizedFromItsOwnMeasureShowsTheTextAsMeasured)
{
    // As a text widget sizes its window: measure the storage on unlimited
    // width, make the view that size, and show the text in it.
    REQUIRE_TEXT_FONTS();
    NSFont* font = TextTest::sans(12);
    NSString* text = "Two lines of text that\nthe layout manager measured"_ns;
    view->setDrawsBackground(NO);
    view->setTextContainerInset(NSMakeSize(0, 0));
    view->textContainer()->setLineFragmentPadding(0);
    view->setFrame(NSMakeRect(0, 0, 1000, 200));
    view->setFont(font);
    view->setTextColor(NSColor::blackColor());
    view->setString(text);
    const NSRect used = view->layoutManager()->usedRectForTextContainer(view->textContainer());
    EXPECT_NEAR(used.size.height, 2 * view->layoutManager()->defaultLineHeightForFont(font), 1)
        << "two lines of a 12-point font";
    const NSSize size = NSMakeSize(std::ceil(used.size.width), std::ceil(used.size.height));
    view->setFrame(NSMakeRect(0, 200 - size.height, size.width, size.height));
    window->orderFront(nullptr);

    // The editor breaks the text where the layout manager did, and it fits.
    int lines = 0;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            ++lines;
            EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), size.width);
        }
    EXPECT_EQ(lines, 2);
    EXPECT_LE(editor->document()->size().height(), size.height + 0.5);

    // What the view shows is what string drawing draws at the same size.
    auto image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    ASSERT_TRUE(image);
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep)
        PixelTest::savePNG(image, tempPath("text-view-measured.png"));
    auto shown = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    auto drawn = CFRef<CGContextRef>::adopt(PixelTest::makeContext(size_t(size.width), size_t(size.height)));
    {
        TextTest::CurrentContext current(drawn, true);
        NSStringDrawing::drawAtPoint(text, NSMakePoint(0, 0), TextTest::attributes(font, NSColor::blackColor()));
    }
    const TextTest::Ink inkShown = TextTest::inkOf(shown), inkDrawn = TextTest::inkOf(drawn);
    ASSERT_FALSE(inkDrawn.empty());
    EXPECT_NEAR(inkShown.left, inkDrawn.left, 1);
    EXPECT_NEAR(inkShown.top, inkDrawn.top, 1);
    EXPECT_NEAR(inkShown.right, inkDrawn.right, 1);
    EXPECT_NEAR(inkShown.bottom, inkDrawn.bottom, 1);
}

TEST(NSTextStorageTest, TheDelegateHearsOfEachEditOnce)
{
    struct Delegate : NSObject {
        std::vector<std::string> log;
        void will(NSNotification* n)
        {
            auto* storage = static_cast<NSTextStorage*>(n->object());
            log.push_back("will " + std::to_string(storage->editedRange().location) + "," +
                          std::to_string(storage->editedRange().length) + " " +
                          std::to_string(storage->changeInLength()));
        }
        void did(NSNotification*) { log.push_back("did"); }
        Class getClass() const override
        {
            static const NSClass cls("StorageDelegate", NSObject::classObject(),
                                     {NS_METHOD(Delegate, "textStorageWillProcessEditing:", will),
                                      NS_METHOD(Delegate, "textStorageDidProcessEditing:", did)});
            return &cls;
        }
    };
    auto* storage = new NSTextStorage("Hello"_ns);
    auto* delegate = new Delegate;
    storage->setDelegate(delegate);
    storage->replaceCharactersInRange(NSMakeRange(5, 0), ", world"_ns);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 5,7 7", "did"}));
    delegate->log.clear();
    storage->beginEditing();
    storage->deleteCharactersInRange(NSMakeRange(0, 7));
    storage->addAttribute(NSForegroundColorAttributeName, NSColor::redColor(), NSMakeRange(0, 2));
    EXPECT_TRUE(delegate->log.empty()) << "nothing while the edits are grouped";
    storage->endEditing();
    EXPECT_EQ(delegate->log.size(), 2u) << "one edit for the group";
    storage->setDelegate(nullptr);
    delegate->release();
    storage->release();
}
