/*
 * Drives a text editor view through real files: a test writes bytes into a temporary folder,
 * points the editor at the path, and compares the text, encoding and unsaved state that result.
 * The fixture shares one editor, its folder and a set of headless panels among the helpers.
 * Outside changes arrive either through the running monitor under a virtual clock or by hand
 * through deliverChange(), which needs a path and tracking switched on beforehand. The tests at
 * the end leave files aside and check the line number ruler, first its computed line starts and
 * then its drawn pixels.
 */
#include "Units/Cocoa/Controls/TextEditorView.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/NSObjectHandles.h"
#include "Units/Cocoa/Controls/LineNumberRulerView.h"
#include "Units/UPathMonitor.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

// Reads a C string, so text after an embedded NUL would be lost. Bytes that contain NULs go to
// file() instead, which takes the std::string with its length.
NSString* str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

std::string text(NSTextEditorView* editor)
{
    return editor->string()->UTF8String();
}

class EditorTest : public testing::Test {
protected:
    void SetUp() override { editor = new NSTextEditorView(NSMakeRect(0, 0, 300, 200)); }
    // The fixture owns the one reference that new gave it. A test that releases the editor itself
    // must set the pointer to null, or this would release it a second time.
    void TearDown() override { NSRelease(editor); }
    std::string file(const std::string& name, const std::string& contents)
    {
        const std::string path = folder + "/" + name;
        TestEnvironment::writeFile(path, contents);
        return path;
    }
    // A change written outside; the next one gets a later modification date.
    void writeOutside(const std::string& path, const std::string& contents)
    {
        // 20 ms of real time, because the virtual clock has no hold over the dates the file system
        // writes.
        usleep(20000);
        TestEnvironment::writeFile(path, contents);
    }
    // What the monitor would hand in for a change in the file's folder.
    void deliverChange()
    {
        // The event names the folder, not the file, so the editor has to find out for itself
        // whether its own file changed. The assertion leaves this helper but not the calling test,
        // so a missing monitor shows up as a failure here and the caller goes on.
        TFileMonitor* monitor = editor->fileMonitor();
        ASSERT_NE(monitor, nullptr);
        monitor->HandleEvent(1, NSArray::arrayWithObject(str(folder + "/")), nullptr, nullptr);
    }
    // The user types at the end of the text.
    void type(const char* typed)
    {
        // An empty range at the end makes the replacement an insertion: after "one\n" it is {4,
        // 0}. The edit goes through the text storage, whose delegate is the editor, and not
        // through setString(), which sets the whole text.
        editor->textStorage()->replaceCharactersInRange(NSMakeRange(editor->string()->length(), 0),
                                                        NSString::stringWithUTF8String(typed));
    }

    std::string folder = TestEnvironment::makeRealTemporaryFolder("editor");
    NSTextEditorView* editor = nullptr;
    ScopedHeadlessPanels panels;
};

}   // namespace

TEST_F(EditorTest, LoadsRichAndPlainFilesByTypeInTheirEncodings)
{
    // An encoding of 0 means that none was detected, as for RTF, which carries its own.
    struct Case {
        const char* name;
        std::string bytes;
        const char* shown;
        bool rich;
        NSStringEncoding encoding;
    };
    // The UTF-16 rows give their length because the bytes hold NULs: 2 bytes of byte order mark
    // and 3 characters of 2 bytes make 8. In "latin.txt" a lone E9 at the end is not valid UTF-8,
    // so the file falls back to Latin-1 and is shown as the UTF-8 pair C3 A9.
    const Case cases[] = {
        {"notes.rtf", "{\\rtf1\\ansi {\\b Bold} text}", "Bold text", true, 0},
        {"run.sh", "echo h\xC3\xA9llo\n", "echo h\xC3\xA9llo\n", false, NSUTF8StringEncoding},
        {"page.html", std::string("\xFF\xFE<\0p\0>\0", 8), "<p>", false, NSUTF16LittleEndianStringEncoding},
        {"big.txt", std::string("\xFE\xFF\0h\0i", 6), "hi", false, NSUTF16BigEndianStringEncoding},
        {"latin.txt", "caf\xE9", "caf\xC3\xA9", false, NSISOLatin1StringEncoding},
        {"build", "#!/bin/sh\nmake\n", "#!/bin/sh\nmake\n", false, NSUTF8StringEncoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One editor takes all the rows in turn, so a row also proves that the state of the one
        // before is replaced: "run.sh" has to turn off the rich text that "notes.rtf" turned on.
        editor->setFilePath(str(file(c.name, c.bytes)));
        EXPECT_EQ(text(editor), c.shown);
        EXPECT_EQ(bool(editor->isRichText()), c.rich);
        EXPECT_EQ(editor->detectedEncoding(), c.encoding);
        EXPECT_EQ(editor->textEncoding(), c.encoding ? c.encoding : NSUTF8StringEncoding)
            << "what has no encoding of its own saves as UTF-8";
        EXPECT_FALSE(editor->hasUnsavedEdits());
    }
    // The refusals below are checked against this text; if it were not there to begin with, they
    // would prove nothing.
    ASSERT_EQ(text(editor), "#!/bin/sh\nmake\n");
    editor->setFilePath(str(file("image.png", std::string("\x89PNG\r\n\x1A\n\0\0", 10))));
    EXPECT_EQ(text(editor), "#!/bin/sh\nmake\n") << "an image leaves the view as it was";
    editor->setFilePath(str(file("blob", std::string("\x01\x02\0\x03", 4))));
    EXPECT_EQ(text(editor), "#!/bin/sh\nmake\n") << "a file of no known type that is no text";
    // A null path forgets the encoding and the URL but leaves the text standing.
    editor->setFilePath(nullptr);
    EXPECT_EQ(text(editor), "#!/bin/sh\nmake\n");
    EXPECT_EQ(editor->detectedEncoding(), 0u);
    EXPECT_EQ(editor->fileURL(), nullptr);
    // The refused image and blob were passed over silently, unlike a broken RTF file, which raises
    // an alert.
    EXPECT_TRUE(panels->alerts().empty());
}

TEST_F(EditorTest, AnRTFFileThatCannotBeReadAlertsAndKeepsTheText)
{
    // Set without a path, so that the failed load has some text it could destroy.
    editor->setString("kept"_ns);
    editor->setFilePath(str(file("broken.rtf", "not rtf at all")));
    EXPECT_EQ(text(editor), "kept");
    EXPECT_EQ(panels->alerts().size(), 1u);
}

TEST_F(EditorTest, FollowsAnOutsideChangeWithinAboutASecond)
{
    VirtualClock clock;
    const std::string path = file("script.sh", "one\n");
    editor->setFilePath(str(path));
    editor->setTrackExternalChanges(YES);
    ASSERT_NE(editor->fileMonitor(), nullptr);
    writeOutside(path, "two\n");
    // The real monitor has to notice the change here, without deliverChange(). The 3 is the limit
    // for the wait, wider than the expected second, and the wait ends as soon as the text matches.
    EXPECT_TRUE(clock.advanceUntil([&] { return text(editor) == "two\n"; }, 3)) << text(editor);
    editor->setTrackExternalChanges(NO);
    EXPECT_EQ(editor->fileMonitor(), nullptr);
}

TEST_F(EditorTest, AnOutsideChangeNeverDropsUnsavedEdits)
{
    const std::string path = file("script.sh", "one\n");
    editor->setFilePath(str(path));
    editor->setTrackExternalChanges(YES);
    // The view now holds "one\ntyped\n" while the file still holds "one\n".
    type("typed\n");
    ASSERT_TRUE(editor->hasUnsavedEdits());

    writeOutside(path, "outside\n");
    deliverChange();
    EXPECT_EQ(text(editor), "one\ntyped\n") << "the user's edits stay";

    // The owner saves the view: the change it causes reloads nothing.
    writeOutside(path, "one\ntyped\n");
    deliverChange();
    EXPECT_EQ(text(editor), "one\ntyped\n");
    // The flag clears because the contents agree, without any call that tells the editor it was
    // saved. That is what lets the next change load: with the flag still set, "three\n" would be
    // held back just as "outside\n" was.
    EXPECT_FALSE(editor->hasUnsavedEdits()) << "the file matches the view again";

    // Now an outside change shows.
    writeOutside(path, "three\n");
    deliverChange();
    EXPECT_EQ(text(editor), "three\n");
}

TEST_F(EditorTest, TheMonitorFollowsThePath)
{
    const std::string first = file("first.txt", "first");
    const std::string second = file("second.txt", "second");
    editor->setTrackExternalChanges(YES);
    EXPECT_EQ(editor->fileMonitor(), nullptr) << "no path, no monitor";
    editor->setFilePath(str(first));
    // Asked for again now that there is a path, since the call above had nothing to watch.
    editor->setTrackExternalChanges(YES);
    TFileMonitor* monitor = editor->fileMonitor();
    ASSERT_NE(monitor, nullptr);
    editor->setFilePath(str(second));
    EXPECT_EQ(text(editor), "second");
    // The same object has to serve the new path; a replaced monitor would fail this even if it
    // watched the right file.
    ASSERT_EQ(editor->fileMonitor(), monitor);
    EXPECT_STREQ(monitor->GetPath()->UTF8String(), second.c_str()) << "the monitor moved to the new file";
    // Both files lie in one folder, so the event for the first reaches the editor too, and it has
    // to see that its own file is unchanged.
    writeOutside(first, "old file changed");
    deliverChange();
    EXPECT_EQ(text(editor), "second");
    writeOutside(second, "second changed");
    deliverChange();
    EXPECT_EQ(text(editor), "second changed");

    editor->setFilePath(str(folder + "/missing.txt"));
    EXPECT_EQ(editor->fileMonitor(), nullptr) << "nothing to watch at a missing path";
}

TEST_F(EditorTest, TrackingAMissingFileStartsNoMonitorUntilItExists)
{
    const std::string path = folder + "/later.txt";
    editor->setFilePath(str(path));
    editor->setTrackExternalChanges(YES);
    EXPECT_EQ(editor->fileMonitor(), nullptr);
    TestEnvironment::writeFile(path, "now");
    // Tracking is requested again once the file exists; the test does not expect the file's
    // appearance alone to start a monitor.
    editor->setTrackExternalChanges(YES);
    EXPECT_NE(editor->fileMonitor(), nullptr);
    TFileMonitor* monitor = editor->fileMonitor();
    // Repeating the request must change nothing, hence the comparison by pointer.
    editor->setTrackExternalChanges(YES);
    EXPECT_EQ(editor->fileMonitor(), monitor) << "a running monitor is kept";
}

TEST_F(EditorTest, AClosedEditorIsFreedWithItsMonitor)
{
    const std::string path = file("script.sh", "one\n");
    editor->setFilePath(str(path));
    // If the monitor retained the editor that owns it, the two would keep each other alive and the
    // release below would free neither.
    const NSUInteger before = editor->retainCount();
    editor->setTrackExternalChanges(YES);
    EXPECT_EQ(editor->retainCount(), before) << "the monitor does not retain the editor";
    // Taken while the editor lives. Looking the handle up afterwards tells whether the object is
    // gone without touching its memory.
    const uint64_t handle = NSObjectDetail::handleForObject(editor);
    editor->release();
    editor = nullptr;
    EXPECT_EQ(NSObjectDetail::objectForHandle(handle), nullptr) << "the editor was freed";
}

TEST_F(EditorTest, SetUpTurnsCheckingOffAndTakesTheStorage)
{
    EXPECT_FALSE(editor->isContinuousSpellCheckingEnabled());
    EXPECT_FALSE(editor->isGrammarCheckingEnabled());
    EXPECT_FALSE(editor->isAutomaticSpellingCorrectionEnabled());
    EXPECT_FALSE(editor->isAutomaticQuoteSubstitutionEnabled());
    EXPECT_EQ(editor->textStorage()->delegate(), editor);
    editor->setFilePath(str(file("a.txt", "x")));
    EXPECT_STREQ(editor->fileURL()->path()->UTF8String(), (folder + "/a.txt").c_str());
}

TEST(TLineNumberRulerViewTest, LineStarts)
{
    struct Case {
        const char* text;
        std::vector<NSUInteger> starts;
    };
    // An empty text still has one line, a final newline opens another, and "\r\n" counts as one
    // break. In "a\r\nb\rc" the breaks take positions 1 to 2 and 4, so lines start at 0, 3 and 5.
    const Case cases[] = {{"", {0}}, {"a", {0}}, {"a\nb", {0, 2}}, {"a\n", {0, 2}}, {"a\r\nb\rc", {0, 3, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TLineNumberRulerView::lineStarts(NSString::stringWithUTF8String(c.text)), c.starts);
    }
}

TEST(TLineNumberRulerViewTest, NumbersTheLinesInTheScrollViewsRuler)
{
    NSWindow* window = ControlsTest::makeWindow(NSMakeRect(100, 100, 320, 160));
    auto* scroll = NSAutorelease(new NSScrollView(NSMakeRect(0, 0, 320, 160)));
    scroll->setHasVerticalScroller(YES);
    auto* editor = NSAutorelease(new NSTextEditorView(NSMakeRect(0, 0, 300, 160)));
    scroll->setDocumentView(editor);
    window->contentView()->addSubview(scroll);
    editor->setFont(NSFont::userFixedPitchFontOfSize(12));
    std::string lines;
    // Twelve lines that end in a newline leave an empty thirteenth, which is why the ruler's
    // thickness is checked for 13 below.
    for (int i = 1; i <= 12; ++i)
        lines += "line " + std::to_string(i) + "\n";
    editor->setString(NSString::stringWithUTF8String(lines.c_str()));
    // The editor is already the scroll view's document view here, and the ruler it makes becomes
    // that scroll view's vertical ruler.
    editor->setEnableLineNumbers(YES);
    auto* ruler = editor->lineNumberView();
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(scroll->verticalRulerView(), ruler);
    EXPECT_TRUE(scroll->hasVerticalRuler());
    EXPECT_FALSE(scroll->hasHorizontalRuler());
    EXPECT_TRUE(scroll->rulersVisible());
    EXPECT_GE(ruler->ruleThickness(), ruler->thicknessForLines(13));
    window->makeKeyAndOrderFront(nullptr);
    window->displayIfNeeded();
    auto shown = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(scroll->copyRenderedImage()));
    ASSERT_TRUE(shown);
    // The context comes back owned, so adopt() takes it over without another retain and releases
    // it at the end.
    auto context = CFRef<CGContextRef>::adopt(ControlsTest::contextOf(shown));
    PixelTest::expectMatchesReference(context, "text-editor-line-numbers.png", 40, 40);
    // Each number stands on its line's baseline: the lowest ink of "1" in
    // the ruler and of "line 1" beside it (no descenders) is one row.
    const auto lowestInk = [&](int fromX, int toX) {
        // Rows are counted from the top of a picture 160 high: row 0 reads pixel row 159 and row
        // 17 reads 142. Later rows overwrite earlier ones, so the lowest dark row wins, and -1
        // means no ink was found.
        int lowest = -1;
        for (int row = 0; row < 18; ++row)
            for (int x = fromX; x < toX; ++x)
                if (PixelTest::pixel(context, size_t(x), size_t(159 - row)).r < 160)
                    lowest = row;
        return lowest;
    };
    const int rulerWidth = int(ruler->ruleThickness());
    // Two pixels on either side of the ruler's edge are left out, so that a dividing line there is
    // not taken for ink.
    const int numberBottom = lowestInk(0, rulerWidth - 2), textBottom = lowestInk(rulerWidth + 2, rulerWidth + 60);
    // Without this, a picture with no ink at all would give -1 twice and pass the comparison
    // below.
    ASSERT_GE(numberBottom, 0);
    EXPECT_NEAR(numberBottom, textBottom, 1);

    ControlsTest::FlippedCanvas canvas(size_t(ruler->ruleThickness()), 160);
    // Called directly on a canvas as wide as the ruler, so this part depends on neither the window
    // nor the scroll view's drawing.
    ruler->drawHashMarksAndLabelsInRect(NSMakeRect(0, 0, ruler->ruleThickness(), 160));
    canvas.keep("line-number-ruler.png");
    EXPECT_TRUE(canvas.any(NSMakeRect(0, 0, ruler->ruleThickness(), 20), [](const PixelTest::RGBA& p) {
        return p.r < 200;
    })) << "the first number at the top";
    window->orderOut(nullptr);
    window->release();
}
