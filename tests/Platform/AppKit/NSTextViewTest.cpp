/*
 * Tests a text view from both of its sides: the text storage that code changes, and the QTextEdit
 * found inside the window's widget, which stands in for the user. An edit made on one side is
 * checked on the other, along with selection, undo, notifications, RTF files and the pixels drawn.
 * A view that may not be selected in has no editor and draws its own text, so a second fixture
 * puts one beside a view with an editor and compares them pixel by pixel. Switching selectability
 * removes or creates the editor, so a pointer to it has to be looked up again afterwards. The last
 * test needs no window and follows the notifications of the storage alone.
 */
#include "Platform/AppKit/NSTextView.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/AppKit/NSStringDrawing.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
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

// Records the names of the notifications it receives, in order of arrival. Three selectors lead to
// the same method, so a test can check which messages came, how often and in what order.
struct Delegate : NSObject {
    std::vector<std::string> log;
    void note(NSNotification* n) { log.push_back(n->name()->UTF8String()); }
    Class getClass() const override
    {
        // The class is built on the first call and shared by all instances. The selector strings
        // have to match what the view sends, since the methods are reached through this table and
        // not by C++ overriding.
        static const NSClass cls("TextDelegate", NSObject::classObject(),
                                 {NS_METHOD(Delegate, "textDidBeginEditing:", note),
                                  NS_METHOD(Delegate, "textDidChange:", note),
                                  NS_METHOD(Delegate, "textDidEndEditing:", note)});
        return &cls;
    }
};

// One view that fills a 300 by 200 window, on its editor. The tests act as the program through the
// view and as the user through the editor.
class TextViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 300, 200));
        view = new NSTextView(NSMakeRect(0, 0, 300, 200));
        window->contentView()->addSubview(view);
        // Searched for only after the view is in the window, because the search runs through the
        // window's widget tree. With a single text view there, the first QTextEdit found is its
        // own; without one the result is null.
        editor = qobject_cast<QWidget*>(window->backingWidget())->findChild<QTextEdit*>();
    }
    void TearDown() override
    {
        // The window leaves the screen first, then the view leaves the window, and only then does
        // the fixture give up the references it got in SetUp.
        window->orderOut(nullptr);
        view->removeFromSuperview();
        view->release();
        window->release();
    }
    // The user types at the end of the text.
    void type(const QString& text)
    {
        // textCursor() returns a copy, so moving it does nothing to the editor until
        // setTextCursor() hands it back.
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        editor->insertPlainText(text);
    }
    std::string text() const { return view->string()->UTF8String(); }
    // Looks the editor up anew, for use after a change of selectability. Null means that the view
    // has no editor at the moment.
    QTextEdit* editorOf() const { return qobject_cast<QWidget*>(window->backingWidget())->findChild<QTextEdit*>(); }

    NSWindow* window = nullptr;
    NSTextView* view = nullptr;
    // Borrowed from the widget tree, never deleted here. It is stale once the view has given up
    // its editor.
    QTextEdit* editor = nullptr;
};

std::string tempPath(const char* name)
{
    // The names are fixed, so a later run overwrites the files of an earlier one; nothing here
    // removes them.
    return QDir::temp().filePath(name).toStdString();
}

}   // namespace

TEST_F(TextViewTest, TheEditorShowsTheStorageAndTheUsersEditsGoIntoIt)
{
    ASSERT_NE(editor, nullptr);
    view->setString("Hello\nworld"_ns);
    EXPECT_EQ(editor->toPlainText(), "Hello\nworld");
    // Five letters, one line break and five letters: the break counts as one character.
    EXPECT_EQ(view->textStorage()->length(), 11u);

    // Edits of the storage itself show.
    auto tail = CFRef<NSAttributedString*>::adopt(new NSAttributedString(", wide"_ns));
    // An empty range at 11, the end of the text, makes the replacement a pure insertion.
    view->textStorage()->replaceCharactersInRange(NSMakeRange(11, 0), tail.get());
    EXPECT_EQ(editor->toPlainText(), "Hello\nworld, wide");

    auto* delegate = new Delegate;
    view->setDelegate(delegate);
    type("!\nBye");
    EXPECT_EQ(text(), "Hello\nworld, wide!\nBye");
    // The begin notification has to come first and only once, and a change last. How many changes
    // one insertion reports is left open.
    EXPECT_EQ(delegate->log.front(), "NSTextDidBeginEditingNotification");
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "NSTextDidBeginEditingNotification"), 1);
    EXPECT_EQ(delegate->log.back(), "NSTextDidChangeNotification");

    // Deleting the first line.
    QTextCursor cursor(editor->document());
    cursor.setPosition(0);
    // Positions 0 to 6 cover "Hello" and its break, as Qt also counts a paragraph break as one
    // position. The cursor is a separate one on the document, so the storage has to follow edits
    // that do not come through the editor's own cursor.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(text(), "world, wide!\nBye");

    // In "world, wide!" the word "wide" starts at 7, after five letters, a comma and a space.
    view->setSelectedRange(NSMakeRange(7, 4));
    EXPECT_EQ(editor->textCursor().selectedText(), "wide");
    EXPECT_EQ(view->selectedRange().location, 7u);
    EXPECT_EQ(view->selectedRange().length, 4u);
    // The text is now 16 characters long, 12 in the first line, the break and 3 in the second, so
    // a location of 100 comes back as 16.
    view->setSelectedRange(NSMakeRange(100, 5));
    EXPECT_EQ(view->selectedRange().location, view->entireRange().length) << "clamped to the text";

    delegate->log.clear();
    // Called by code with no typing before it, this reports the change alone; the log was emptied
    // so that the whole of it can be compared.
    view->didChangeText();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"NSTextDidChangeNotification"}));
    // Detached before the test drops its reference, so that nothing is sent to the delegate during
    // teardown.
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
    // Index 4 lies in the typed "def". Its run has to reach back over "abc" as well, which gives 6
    // and shows that text set by code and text typed by the user got equal attributes.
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
    // Merging changes the weight alone and leaves family and size as they were. The stretch is
    // characters 0 to 2, so index 0 below is bold and index 4 is outside it.
    cursor.mergeCharFormat(bold);
    auto* boldFont = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 0, nullptr));
    ASSERT_NE(boldFont, nullptr);
    EXPECT_TRUE(boldFont->traits() & NSBoldFontMask);
    auto* plainFont = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 4, nullptr));
    EXPECT_TRUE(font->isEqual(plainFont)) << "the rest keeps its face";

    // Back to plain: the whole text takes the first character's attributes.
    view->setRichText(NO);
    // The bold stretch had split the text into runs of 3 and 3; one run of 6 shows that the split
    // is gone.
    view->textStorage()->attributesAtIndex(0, &run);
    EXPECT_EQ(run.length, 6u);
}

TEST_F(TextViewTest, LoadsAndSavesRichAndPlainText)
{
    const std::string rtfPath = tempPath("help.rtf");
    {
        // The inner scope closes the file, and so flushes it, before the view reads it.
        QFile out(QString::fromStdString(rtfPath));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // In RTF \fs counts half-points, so 24 means 12 points. The space after a control word
        // ends the word and is not text, which is why "Second" starts its line without a blank.
        out.write("{\\rtf1\\ansi{\\fonttbl\\f0 DejaVuSans;}\\f0\\fs24 Plain {\\b bold} text.\\par Second line}");
    }
    EXPECT_TRUE(view->readRTFDFromFile(NSString::stringWithUTF8String(rtfPath.c_str())));
    EXPECT_EQ(text(), "Plain bold text.\nSecond line");
    EXPECT_EQ(editor->toPlainText(), "Plain bold text.\nSecond line");
    // "Plain " takes indexes 0 to 5 and "bold" 6 to 9, so 7 is inside the bold stretch.
    auto* bold = dynamic_cast<NSFont*>(view->textStorage()->attribute(NSFontAttributeName, 7, nullptr));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->traits() & NSBoldFontMask);

    // Saved and read back into another view, the bold stretch survives.
    const std::string savedPath = tempPath("saved.rtf");
    EXPECT_TRUE(view->writeRTFDToFile(NSString::stringWithUTF8String(savedPath.c_str()), YES));
    // A fresh view has none of the first one's state, so what it shows can only come from the
    // saved file.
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
    // The text has 27 characters. A range that starts past its end gives null here, where
    // setSelectedRange clamps.
    EXPECT_EQ(view->RTFFromRange(NSMakeRange(40, 2)), nullptr);

    // A plain-text file is no RTF.
    const std::string plainPath = tempPath("script.sh");
    {
        QFile out(QString::fromStdString(plainPath));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\necho hi\n");
    }
    // A failed read reports NO and leaves the text as it was. The caller then loads the file as a
    // plain string, whose closing line break the editor keeps.
    EXPECT_FALSE(view->readRTFDFromFile(NSString::stringWithUTF8String(plainPath.c_str())));
    EXPECT_EQ(text(), "bold bold text.\nSecond line");
    view->setString(
        NSString::stringWithContentsOfFile(NSString::stringWithUTF8String(plainPath.c_str()), NSUTF8StringEncoding));
    EXPECT_EQ(editor->toPlainText(), "#!/bin/sh\necho hi\n");
}

TEST_F(TextViewTest, EditableSelectableAndUndo)
{
    // The two settings depend on each other: a view can be selectable without being editable, but
    // not the reverse. Taking selection away therefore takes editing too, and allowing editing
    // brings selection back.
    view->setEditable(NO);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(view->isSelectable());
    view->setSelectable(NO);
    EXPECT_FALSE(view->isEditable());
    EXPECT_EQ(editorOf(), nullptr) << "a view the user cannot select in draws its text itself";
    EXPECT_FALSE(view->acceptsFirstResponder());
    view->setEditable(YES);
    EXPECT_TRUE(view->isSelectable());
    // The editor found in SetUp went when selection was switched off, so the later calls to type()
    // need this new one.
    editor = editorOf();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isReadOnly());

    view->setString("one"_ns);
    type(" two");
    EXPECT_FALSE(view->canUndo()) << "no undo unless allowed";
    // Typing is recorded from here on only. The undo below takes back " three" as one step and
    // cannot go further to " two".
    view->setAllowsUndo(YES);
    type(" three");
    EXPECT_EQ(text(), "one two three");
    ASSERT_TRUE(view->canUndo());
    // Sent by selector, the way a menu command arrives, to check that the view answers "undo:" as
    // well as the direct call.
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
    // An unset or empty variable keeps nothing. Otherwise the picture is saved so that a failure
    // can be looked at.
    if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep)
        PixelTest::savePNG(image, tempPath("text-view.png"));
    auto context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    // Pixel rows count from the bottom, so (290, 190) is near the top right corner, beyond the end
    // of the short first line, and shows bare background.
    EXPECT_TRUE(PixelTest::near(PixelTest::pixel(context, 290, 190), PixelTest::RGBA{255, 255, 0, 255}, 8));
    // Yellow has full red, so a low red value alone tells ink from background. Rows 199 down to
    // 180 are the top 20 of the 200.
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
    // Counting both ends catches a drawing that is upside down: its ink would land in rows 0 to
    // 19, where there must be none.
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
    // Fourteen lines at 14 points need more than the 200 the view started with. With one line it
    // goes back to exactly 200, not to the height of that line.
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
    // Padding would move the text in from the edge even with a zero inset, so both have to be
    // cleared.
    view->textContainer()->setLineFragmentPadding(0);
    view->setFont(NSFont::fontWithName("DejaVuSans"_ns, 16));
    view->setString("Edge"_ns);
    EXPECT_FALSE(view->acceptsFirstResponder());
    window->orderFront(nullptr);
    auto image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    ASSERT_TRUE(image);
    auto context = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    // 300 lies outside the 40 columns scanned and means that no ink was found, so a blank view
    // fails the check below instead of passing it.
    size_t firstInk = 300;
    for (size_t x = 0; x < 40 && firstInk == 300; ++x)
        for (size_t y = 0; y < 24; ++y)
            if (PixelTest::pixel(context, x, 199 - y).a > 128)
                firstInk = std::min(firstInk, x);
    // A few pixels are allowed because a glyph has some space of its own on its left.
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
    // At a width of 1000 nothing wraps, so the measured size depends only on the break in the
    // text.
    view->setFrame(NSMakeRect(0, 0, 1000, 200));
    view->setFont(font);
    view->setTextColor(NSColor::blackColor());
    view->setString(text);
    const NSRect used = view->layoutManager()->usedRectForTextContainer(view->textContainer());
    EXPECT_NEAR(used.size.height, 2 * view->layoutManager()->defaultLineHeightForFont(font), 1)
        << "two lines of a 12-point font";
    // Rounded up, since a view even a fraction narrower than the text could wrap it: a width of
    // 150.3 has to become 151.
    const NSSize size = NSMakeSize(std::ceil(used.size.width), std::ceil(used.size.height));
    // The origin is at the bottom, so the view is placed at 200 less its height to keep its top at
    // the top of the content. A height of 28, for example, gives y = 172.
    view->setFrame(NSMakeRect(0, 200 - size.height, size.width, size.height));
    window->orderFront(nullptr);

    // The editor breaks the text where the layout manager did, and it fits.
    int lines = 0;
    // Each paragraph is a block, and each block has one or more laid out lines. Two paragraphs on
    // one line each make 2; one unwanted wrap would make 3.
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
    // The size was rounded up to whole numbers above, so the conversion cuts nothing off.
    auto drawn = CFRef<CGContextRef>::adopt(PixelTest::makeContext(size_t(size.width), size_t(size.height)));
    {
        // The scope limits how long this context is the current one to the string drawing alone.
        TextTest::CurrentContext current(drawn, true);
        NSStringDrawing::drawAtPoint(text, NSMakePoint(0, 0), TextTest::attributes(font, NSColor::blackColor()));
    }
    const TextTest::Ink inkShown = TextTest::inkOf(shown), inkDrawn = TextTest::inkOf(drawn);
    // With no ink in the reference the edges compared below would mean nothing.
    ASSERT_FALSE(inkDrawn.empty());
    EXPECT_NEAR(inkShown.left, inkDrawn.left, 1);
    EXPECT_NEAR(inkShown.top, inkDrawn.top, 1);
    EXPECT_NEAR(inkShown.right, inkDrawn.right, 1);
    EXPECT_NEAR(inkShown.bottom, inkDrawn.bottom, 1);
}

namespace {

// Two views as an output sets them up (no background, no inset, no padding,
// not editable), side by side in one window: one the user may select in,
// on its editor, and one that draws its text itself.
class DrawnTextTest : public testing::Test {
protected:
    static constexpr CGFloat kWidth = 180;

    void SetUp() override
    {
        // Neither at the window's edge, whose column of pixels reads back unlike the rest.
        window = AppKitTest::makeWindow(NSMakeRect(100, 100, 2 * kWidth + 40, 300));
        // The views cover columns 10 to 189 and 210 to 389 of a window 400 wide, which leaves 10
        // free at each side and 20 between them.
        selectable = makeView(10, YES);
        drawn = makeView(kWidth + 30, NO);
        window->orderFront(nullptr);
        // An editor that may not be selected in draws no caret.
        qobject_cast<QWidget*>(window->backingWidget())->findChild<QTextEdit*>()->setCursorWidth(0);
    }
    void TearDown() override
    {
        window->orderOut(nullptr);
        for (NSTextView* v : {selectable, drawn}) {
            v->removeFromSuperview();
            v->release();
        }
        window->release();
    }
    NSTextView* makeView(CGFloat x, BOOL canSelect)
    {
        // Created without height. A view does not shrink below the height it started with, so
        // starting from zero lets the height follow the text alone.
        auto* made = new NSTextView(NSMakeRect(x, 0, kWidth, 0));
        made->setEditable(NO);
        made->setSelectable(canSelect);
        made->setDrawsBackground(NO);
        made->setTextContainerInset(NSMakeSize(0, 0));
        made->textContainer()->setLineFragmentPadding(0);
        window->contentView()->addSubview(made);
        return made;
    }
    // Replaces text and attributes together, straight in the storage, so the view has to notice
    // the change from there.
    static void show(NSTextView* v, NSAttributedString* text) { v->textStorage()->setAttributedString(text); }
    void showInBoth(NSAttributedString* text)
    {
        show(selectable, text);
        show(drawn, text);
    }
    // The pixels of the two views that differ by more than the tolerance,
    // as the window shows them (with the effects on their widgets).
    int differingPixels(int tolerance = 8) const
    {
        auto image = CFRef<CGImageRef>::adopt(window->contentView()->copyRenderedImage());
        // -1 is never a valid count, so a missing picture or unequal heights fail a comparison
        // with 0.
        if (!image || selectable->frame().size.height != drawn->frame().size.height)
            return -1;
        auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
        if (const char* keep = std::getenv("PENDRELS_KEEP_TEST_FILES"); keep && *keep) {
            // Static, so the numbering runs on through all tests of the run and no picture
            // overwrites another.
            static int compared = 0;
            PixelTest::savePNG(image, tempPath(("drawn-text-" + std::to_string(++compared) + ".png").c_str()));
        }
        // Both hang from the bottom of the content view, which is not flipped.
        const auto height = size_t(selectable->frame().size.height);
        const auto left = size_t(selectable->frame().origin.x);
        // With origins at 10 and 210 the offset is 200: column 15 of the picture is compared with
        // column 215.
        const auto offset = size_t(drawn->frame().origin.x) - left;
        int differing = 0;
        for (size_t x = left; x < left + size_t(kWidth); ++x)
            for (size_t y = 0; y < height; ++y)
                if (!PixelTest::near(PixelTest::pixel(pixels, x, y), PixelTest::pixel(pixels, x + offset, y),
                                     tolerance))
                    ++differing;
        return differing;
    }
    static TextTest::Ink inkOf(NSView* v)
    {
        auto image = CFRef<CGImageRef>::adopt(v->copyRenderedImage());
        if (!image)
            return {};
        auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
        return TextTest::inkOf(pixels);
    }

    NSWindow* window = nullptr;
    NSTextView* selectable = nullptr;
    NSTextView* drawn = nullptr;
};

NSAttributedString* attributed(const char* text, NSDictionary* attributes)
{
    // Autoreleased, so the callers use the result in place and do not release it.
    return NSAutorelease(new NSAttributedString(NSString::stringWithUTF8String(text), attributes));
}

NSDictionary* styled(NSFont* font, NSColor* color, NSTextAlignment alignment = NSNaturalTextAlignment,
                     CGFloat spacing = 0, NSShadow* shadow = nullptr)
{
    // The default style is shared, so a copy is made and changed. The copy is owned by this
    // function, hence the adopt.
    auto style = CFRef<NSMutableParagraphStyle*>::adopt(NSParagraphStyle::defaultParagraphStyle()->mutableCopy());
    style->setAlignment(alignment);
    style->setParagraphSpacing(spacing);
    NSMutableDictionary* attributes = NSMutableDictionary::dictionary();
    attributes->setObject(font, NSFontAttributeName);
    attributes->setObject(color, NSForegroundColorAttributeName);
    attributes->setObject(style.get(), NSParagraphStyleAttributeName);
    // Without a shadow the key is left out altogether.
    if (shadow)
        attributes->setObject(shadow, NSShadowAttributeName);
    return attributes;
}

}   // namespace

TEST_F(DrawnTextTest, TakesTheSizesAndLinesTheEditorGave)
{
    REQUIRE_TEXT_FONTS();
    auto shadow = CFRef<NSShadow*>::adopt(new NSShadow);
    shadow->setShadowBlurRadius(2);
    shadow->setShadowOffset(CGSizeMake(1, -2));
    shadow->setShadowColor(NSColor::colorWithCalibratedRed(0, 0, 0, 0.9f));
    NSDictionary* plain = styled(TextTest::sans(12), NSColor::blackColor());
    struct Case {
        const char* name;
        NSAttributedString* text;
    };
    auto* mixed = NSAutorelease(new NSMutableAttributedString);
    mixed->appendAttributedString(attributed("small and ", plain));
    // The first line holds a 12-point and a 22-point run, so both views have to agree on a line of
    // mixed sizes. The second line is all 22 points.
    mixed->appendAttributedString(attributed("large\nsmall again", styled(TextTest::sans(22), NSColor::redColor())));
    // The order matters, as the same two views take the cases in turn and each also tests the
    // change from the one before. "then none", for example, has to lose the empty last line that
    // the preceding text left.
    const Case cases[] = {
        {"empty", attributed("", plain)},
        {"one word", attributed("tick 12345", plain)},
        {"new text in the same style", attributed("tick 12346 and more", plain)},
        {"two lines", attributed("first\nsecond", plain)},
        {"a last line break", attributed("ends in a break\n", plain)},
        {"new text ending in a break", attributed("tick 12347 ends in one too\n", plain)},
        {"then none", attributed("tick 12348", plain)},
        {"wrapped at the width",
         attributed("A line long enough to be wrapped at the width of the view, and once more after that", plain)},
        {"a word longer than the width", attributed("Supercalifragilisticexpialidocious-and-then-some", plain)},
        {"tabs", attributed("Disk usage\n/\t42%\n/home\t73%\ndetails", plain)},
        {"CR LF and CR", attributed("one\r\ntwo\rthree", plain)},
        {"centred with paragraph spacing",
         attributed("centred\nparagraphs\nspaced",
                    styled(TextTest::sans(14), NSColor::blueColor(), NSCenterTextAlignment, 6))},
        {"right aligned",
         attributed("right\naligned", styled(TextTest::sans(9), NSColor::whiteColor(), NSRightTextAlignment))},
        {"a shadow",
         attributed("shadowed text",
                    styled(TextTest::sans(12), NSColor::whiteColor(), NSNaturalTextAlignment, 0, shadow.get()))},
        {"the shadowed style again, new text",
         attributed("shadowed again",
                    styled(TextTest::sans(12), NSColor::whiteColor(), NSNaturalTextAlignment, 0, shadow.get()))},
        {"the same text in a larger font",
         attributed("shadowed again", styled(TextTest::sans(20), NSColor::blackColor()))},
        {"two fonts", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showInBoth(c.text);
        EXPECT_EQ(drawn->frame().size.height, selectable->frame().size.height) << "the height it fits its text to";
        // The start, the middle and the position after the last character: 0, 5 and 10 for "tick
        // 12345". After a closing line break the last of them stands on the empty line; for the
        // empty text all three are 0.
        for (NSUInteger index : {NSUInteger(0), c.text->length() / 2, c.text->length()}) {
            const NSRect want = selectable->displayedLineRectForCharacter(index);
            const NSRect got = drawn->displayedLineRectForCharacter(index);
            EXPECT_NEAR(got.origin.x, want.origin.x, 0.5) << "line of character " << index;
            EXPECT_NEAR(got.origin.y, want.origin.y, 0.5) << "line of character " << index;
            EXPECT_NEAR(got.size.width, want.size.width, 0.5) << "line of character " << index;
            EXPECT_NEAR(got.size.height, want.size.height, 0.5) << "line of character " << index;
        }
        EXPECT_EQ(differingPixels(), 0) << "drawn as the editor showed it";
    }
}

TEST_F(DrawnTextTest, IsLaidOutAgainOnlyWhenItsTextAttributesOrWidthChange)
{
    REQUIRE_TEXT_FONTS();
    NSDictionary* black = styled(TextTest::sans(12), NSColor::blackColor());
    showInBoth(attributed("tick 100 and a line that wraps at the width", black));
    // The baseline for the counts below, which are compared with it and not with fixed totals.
    const int laidOut = NSTextDetail::drawnLayoutPasses(drawn);
    EXPECT_GT(laidOut, 0);
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(selectable), 0) << "the editor lays its own text out";

    // Showing it again and again, and a new height, reuse the layout.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(differingPixels(), 0);
    drawn->display();
    // Only the height grows; the width, on which the wrapping depends, stays the same.
    drawn->setFrameSize(NSMakeSize(kWidth, drawn->frame().size.height + 40));
    drawn->setNeedsDisplay(YES);
    // The condition is never true, so the loop runs for its whole time and paints that were only
    // requested get done.
    CFRunLoopRunUntil([] { return false; }, 0.2);
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(drawn), laidOut) << "nothing changed that the layout depends on";
    // Level with the other view again, as differingPixels needs equal heights, and at its fitted
    // size for the ink measured next.
    drawn->setFrameSize(NSMakeSize(kWidth, selectable->frame().size.height));

    // New text: laid out once, and shown at the next paint.
    const TextTest::Ink before = inkOf(drawn);
    showInBoth(attributed("tick 101", black));
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(drawn), laidOut + 1);
    EXPECT_EQ(differingPixels(), 0);
    EXPECT_LT(inkOf(drawn).bottom, before.bottom) << "one line now, where there were two";

    // The same text in another colour: laid out again, drawn in the new colour.
    showInBoth(attributed("tick 101", styled(TextTest::sans(12), NSColor::redColor())));
    // Two more than the baseline: one for the new text, one for the new colour. The painting and
    // measuring of "tick 101" in between added none.
    EXPECT_EQ(NSTextDetail::drawnLayoutPasses(drawn), laidOut + 2);
    EXPECT_EQ(differingPixels(), 0);
    auto image = CFRef<CGImageRef>::adopt(drawn->copyRenderedImage());
    auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    int red = 0;
    for (size_t x = 0; x < CGImageGetWidth(image); ++x)
        for (size_t y = 0; y < CGImageGetHeight(image); ++y) {
            const PixelTest::RGBA p = PixelTest::pixel(pixels, x, y);
            // The background is transparent, and the edges of glyphs are partly so; the alpha
            // limit leaves both out and counts only solid red.
            red += p.a > 200 && p.r > 200 && p.g < 60 ? 1 : 0;
        }
    EXPECT_GT(red, 10);

    // A narrower view wraps the text anew.
    showInBoth(attributed("a line that wraps at the width of the view", black));
    const CGFloat wide = drawn->frame().size.height;
    const int passes = NSTextDetail::drawnLayoutPasses(drawn);
    for (NSTextView* v : {selectable, drawn}) {
        // The width is halved and the height kept; sizeToFit() then finds the height that the
        // newly wrapped text needs.
        v->setFrameSize(NSMakeSize(90, v->frame().size.height));
        v->sizeToFit();
    }
    EXPECT_GT(NSTextDetail::drawnLayoutPasses(drawn), passes);
    EXPECT_GT(drawn->frame().size.height, wide);
    EXPECT_EQ(drawn->frame().size.height, selectable->frame().size.height);
    // Still compares 180 columns although the views are now 90 wide. The columns past each view
    // show the same empty content, so they add no difference.
    EXPECT_EQ(differingPixels(), 0);
}

TEST_F(DrawnTextTest, BecomesAnEditorAgainWhenMadeSelectable)
{
    REQUIRE_TEXT_FONTS();
    QWidget* backing = qobject_cast<QWidget*>(window->backingWidget());
    ASSERT_EQ(backing->findChildren<QTextEdit*>().size(), 1) << "only the selectable view has an editor";
    // Remembered while it is the only editor, so that the new one can be told apart from it later.
    QTextEdit* selectables = backing->findChild<QTextEdit*>();
    show(drawn, attributed("kept text", styled(TextTest::sans(12), NSColor::blackColor())));
    // "text" in "kept text", selected while the view has no editor to hold a selection. The view
    // has to keep the range itself and give it to the editor created next.
    drawn->setSelectedRange(NSMakeRange(5, 4));

    drawn->setSelectable(YES);
    ASSERT_EQ(backing->findChildren<QTextEdit*>().size(), 2);
    QTextEdit* editor = nullptr;
    for (QTextEdit* each : backing->findChildren<QTextEdit*>())
        if (each != selectables)
            editor = each;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), "kept text");
    EXPECT_EQ(drawn->selectedRange().location, 5u);
    EXPECT_EQ(drawn->selectedRange().length, 4u);
    // Qt keeps a child hidden when it is created under a parent already on screen, so the view has
    // to show its new editor explicitly.
    EXPECT_TRUE(editor->isVisible());
    drawn->setEditable(YES);
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    editor->insertPlainText(" and typed");
    EXPECT_STREQ(drawn->string()->UTF8String(), "kept text and typed");

    // Typing moved the cursor to the end, so the range is set again before the editor goes away.
    drawn->setSelectedRange(NSMakeRange(5, 4));
    drawn->setSelectable(NO);
    // Counted without a turn of the event loop, so the editor has to leave the widget tree at
    // once; a deferred deletion alone would still give 2.
    EXPECT_EQ(backing->findChildren<QTextEdit*>().size(), 1);
    EXPECT_EQ(drawn->selectedRange().location, 5u) << "the selection is kept";
    const TextTest::Ink ink = inkOf(drawn);
    EXPECT_FALSE(ink.empty()) << "the text is still shown";
}

TEST(NSTextStorageTest, TheDelegateHearsOfEachEditOnce)
{
    // Logs the edited range and the change in length while the edit is being processed, and a bare
    // mark once it is done.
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
    // Seven characters inserted at 5 give an edited range of 5,7 in the new text and a length
    // change of 7.
    storage->replaceCharactersInRange(NSMakeRange(5, 0), ", world"_ns);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 5,7 7", "did"}));
    delegate->log.clear();
    // Edits up to the matching endEditing() are held together. The deletion takes "Hello, " and
    // leaves "world", so the attribute range after it refers to the shortened text.
    storage->beginEditing();
    storage->deleteCharactersInRange(NSMakeRange(0, 7));
    storage->addAttribute(NSForegroundColorAttributeName, NSColor::redColor(), NSMakeRange(0, 2));
    EXPECT_TRUE(delegate->log.empty()) << "nothing while the edits are grouped";
    storage->endEditing();
    // One "will" and one "did" for both edits; the range reported for the group is not checked.
    EXPECT_EQ(delegate->log.size(), 2u) << "one edit for the group";
    storage->setDelegate(nullptr);
    delegate->release();
    storage->release();
}
