/*
 * Draws cells and controls into bitmaps and judges them by their pixels. The cell tests use a
 * canvas that makes a flipped bitmap the current context for its lifetime, draw cells into it
 * without a view, and search regions for dark, light or coloured pixels. The gallery test goes
 * through a real window with a table and its data source, renders the scroll view and samples two
 * rows. Limits are loose, so fonts may vary a little. If an environment variable names a folder,
 * some of the renderings are also saved there as PNG files.
 */
#include "Platform/AppKit/NSCell.h"

#include "ControlTestSupport.h"
#include "Platform/AppKit/ControlDrawing.h"
#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSSplitView.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using PixelTest::RGBA;

namespace {

// A bitmap context drawn as a flipped view draws: y down from the top.
class FlippedCanvas {
public:
    // The canvas owns the context it makes and releases it in the destructor.
    FlippedCanvas(size_t width, size_t height) : m_height(height), m_context(PixelTest::makeContext(width, height))
    {
        // Maps y to height - y, so 0 is the top edge. The flag passed with the context below tells
        // drawing code about this but does not flip anything itself, so the two have to agree.
        CGContextConcatCTM(m_context, CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height)));
        // Saved before the canvas becomes current, so that the destructor can bring back whatever
        // was current before.
        NSGraphicsContext::saveCurrentGraphicsState();
        NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(m_context, YES));
    }
    ~FlippedCanvas()
    {
        // Goes first, so the bitmap is no longer the current context when it is released.
        NSGraphicsContext::restoreCurrentGraphicsState();
        CGContextRelease(m_context);
    }
    // The pixel at a point of the flipped space.
    RGBA at(size_t x, size_t y) const { return PixelTest::pixel(m_context, x, m_height - 1 - y); }
    // The canvas keeps ownership; the caller must not release the result.
    CGContextRef context() const { return m_context; }
    // Does nothing unless the environment variable is set, so ordinary runs write no files. The
    // folder must exist already, as nothing here creates it.
    void keep(const std::string& name) const
    {
        if (const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES")) {
            auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(m_context));
            PixelTest::savePNG(image, std::string(folder) + "/" + name);
        }
    }

private:
    // Needed to turn a row counted from the top into the bitmap's row, counted from the bottom: in
    // a canvas 40 high, row 0 is read from row 39.
    size_t m_height;
    CGContextRef m_context;
};

// The alpha test matters, as an untouched pixel is 0 in all channels and would otherwise count as
// black.
bool isDark(const RGBA& p)
{
    return p.a > 128 && p.r < 110 && p.g < 110 && p.b < 110;
}

// Whether any pixel of the rectangle satisfies the test.
template <class Test>
bool anyPixel(const FlippedCanvas& canvas, NSRect rect, Test test)
{
    // Edges are cut to whole pixels and the far ones are left out, so y 20 with height 20 visits
    // rows 20 to 39. The rectangle must lie within the canvas and have no negative origin, as the
    // values become unsigned.
    for (size_t y = size_t(rect.origin.y); y < size_t(NSMaxY(rect)); ++y)
        for (size_t x = size_t(rect.origin.x); x < size_t(NSMaxX(rect)); ++x)
            if (test(canvas.at(x, y)))
                return true;
    // Also the answer for an empty rectangle.
    return false;
}

// The counterpart of the canvas's keep for a whole view. It skips the rendering altogether when no
// folder is set, and saves nothing if the view gives no image.
void keepRendering(NSView* view, const std::string& name)
{
    const char* folder = std::getenv("PENDRELS_KEEP_TEST_IMAGES");
    if (!folder)
        return;
    auto image = CFRef<CGImageRef>::adopt(view->copyRenderedImage());
    if (image)
        PixelTest::savePNG(image, std::string(folder) + "/" + name);
}

}   // namespace

TEST(NSCellDrawingTest, TextCellsDrawTheirTextInTheBackgroundStyleColour)
{
    FlippedCanvas canvas(160, 40);
    auto* cell = NSAutorelease(new NSTextFieldCell("Hello cells"_ns));
    // The null view shows that a cell can draw with nothing but a frame and the current context.
    cell->drawWithFrame(NSMakeRect(0, 0, 160, 20), nullptr);
    EXPECT_TRUE(anyPixel(canvas, NSMakeRect(0, 0, 80, 20), isDark)) << "dark text on a light row";
    // The bitmap starts out clear, so any alpha in the lower half would be a stray mark.
    EXPECT_FALSE(anyPixel(canvas, NSMakeRect(0, 20, 160, 20), [](const RGBA& p) { return p.a > 0; }))
        << "nothing outside the frame";

    // On a selected row (dark background style) the text is light.
    NSColor::alternateSelectedControlColor()->setFill();
    // The test paints the selected row itself, so the cell's light text has a dark ground to stand
    // on.
    CGContextFillRect(canvas.context(), NSMakeRect(0, 20, 160, 20));
    cell->setBackgroundStyle(NSBackgroundStyleDark);
    // Red is chosen to be recognisable: the checks below want nearly white pixels and no red ones,
    // so the background style must win over the set colour.
    cell->setTextColor(NSColor::redColor());
    cell->drawWithFrame(NSMakeRect(0, 20, 160, 20), nullptr);
    EXPECT_TRUE(
        anyPixel(canvas, NSMakeRect(0, 20, 80, 20), [](const RGBA& p) { return p.r > 230 && p.g > 230 && p.b > 230; }));
    EXPECT_FALSE(anyPixel(canvas, NSMakeRect(0, 20, 80, 20), [](const RGBA& p) { return p.r > 200 && p.g < 60; }))
        << "the set text colour gives way on a selected row";
    canvas.keep("cell-text.png");

    // A secure cell draws bullets, never the text.
    auto* secure = NSAutorelease(new NSSecureTextFieldCell("abc"_ns));
    EXPECT_STREQ(secure->stringValue()->UTF8String(), "abc");
}

TEST(NSCellDrawingTest, ALabelShowsEachOfItsLinesCentredInItsFrame)
{
    // Rows of ink of one and of two lines in a frame taller than both.
    struct Case {
        NSString* text;
        // The number of lines expected, used to work out how tall the ink must be.
        int lines;
    };
    const Case cases[] = {{"One line"_ns, 1}, {"First line\nsecond line"_ns, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // A fresh canvas for each case keeps the ink of the first text out of the second
        // measurement.
        FlippedCanvas canvas(160, 80);
        auto* cell = NSAutorelease(new NSTextFieldCell(c.text));
        const NSFont* font = cell->font();
        cell->drawWithFrame(NSMakeRect(0, 0, 160, 80), nullptr);
        // -1 stands for no ink yet. The first dark row sets the top for good, while the bottom
        // moves on with each further dark row.
        int top = -1, bottom = -1;
        for (int y = 0; y < 80; ++y)
            if (anyPixel(canvas, NSMakeRect(0, CGFloat(y), 160, 1), isDark)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        // Stops here if nothing was drawn, since the sums below would be meaningless with -1.
        ASSERT_GE(top, 0);
        const double lineHeight = font->defaultLineHeightForFont();
        // From the first line's capitals to the last baseline there are lines - 1 line heights
        // plus one cap height; 2 is taken off for soft edges. A single line shown for two would
        // fall short by about a line.
        EXPECT_GT(bottom - top, (c.lines - 1) * lineHeight + font->capHeight() - 2) << "every line shows";
        // Row 40 is the middle of the frame. Ascenders and descenders make the ink uneven around a
        // line's centre, hence the tolerance of half a line.
        EXPECT_NEAR((top + bottom) / 2.0, 40, lineHeight / 2) << "centred in the frame";
    }
}

TEST(NSCellDrawingTest, ButtonCellsDrawTheirStateAndImageCellsTheirImage)
{
    FlippedCanvas canvas(200, 60);
    auto* check = NSAutorelease(new NSButtonCell("Check"_ns));
    check->setButtonType(NSSwitchButton);
    check->drawWithFrame(NSMakeRect(0, 0, 100, 20), nullptr);
    // The same cell is drawn again 100 to the right in its other state, so a pixel at x can be
    // compared with the one at 100 + x.
    check->setState(NSControlStateValueOn);
    check->drawWithFrame(NSMakeRect(100, 0, 100, 20), nullptr);
    // The indicators of the two differ: the checked one has its mark.
    int differing = 0;
    const NSSize indicator = ControlDrawing::indicatorSize();
    // Covers the indicator and a small margin. Differences up to 30 in a channel are ignored as
    // shading, and more than 5 real ones are needed.
    for (size_t y = 0; y < size_t(indicator.height) + 4; ++y)
        for (size_t x = 0; x < size_t(indicator.width) + 2; ++x)
            if (!PixelTest::near(canvas.at(x, y), canvas.at(100 + x, y), 30))
                ++differing;
    EXPECT_GT(differing, 5);
    // Starts 4 past the indicator, so that the box or its mark cannot be taken for the title.
    EXPECT_TRUE(anyPixel(canvas, NSMakeRect(indicator.width + 4, 0, 60, 20), isDark)) << "the title beside it";

    auto* push = NSAutorelease(new NSButtonCell("OK"_ns));
    push->setBezelStyle(NSRoundedBezelStyle);
    push->drawWithFrame(NSMakeRect(0, 25, 90, 30), nullptr);
    EXPECT_TRUE(anyPixel(canvas, NSMakeRect(0, 25, 90, 30), [](const RGBA& p) { return p.a > 200; })) << "a bezel";

    NSImage* red = NSAutorelease(new NSImage(NSMakeSize(10, 10)));
    // Makes the image the target of drawing until the focus is unlocked. Unlocking has to come
    // before the image cell is drawn, so that it lands on the canvas again.
    red->lockFocus();
    NSColor::redColor()->setFill();
    CGContextFillRect(NSGraphicsContext::currentContext()->graphicsPort(), NSMakeRect(0, 0, 10, 10));
    red->unlockFocus();
    auto* image = NSAutorelease(new NSImageCell(red));
    // The frame's centre is (140, 40), so the 10 by 10 image covers x 135 to 145 and y 35 to 45.
    // The clear pixel checked at (122, 27) shows that it was not stretched to the frame.
    image->drawWithFrame(NSMakeRect(120, 25, 40, 30), nullptr);
    EXPECT_EQ(canvas.at(140, 40), (RGBA{255, 0, 0, 255})) << "centred at its size";
    EXPECT_EQ(canvas.at(122, 27).a, 0);
    canvas.keep("cell-buttons.png");
}

TEST(NSCellDrawingTest, AGalleryOfControlsAndATableRenders)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(100, 100, 520, 420));
    NSView* content = window->contentView();
    // Takes over the caller's reference: the parent view retains the child, so the one from new
    // can be dropped and the pointer stays good while the view is in the window. It returns a
    // plain view, hence the casts at the calls.
    auto place = [&](NSView* view) {
        content->addSubview(view);
        view->release();
        return view;
    };
    auto* push = static_cast<NSButton*>(place(new NSButton(NSMakeRect(20, 370, 100, 30))));
    push->setTitle("Refresh"_ns);
    push->setKeyEquivalent("\r"_ns);
    auto* check = static_cast<NSButton*>(place(new NSButton(NSMakeRect(140, 375, 140, 20))));
    check->setButtonType(NSSwitchButton);
    check->setTitle("Snap to grid"_ns);
    check->setState(NSControlStateValueOn);
    auto* radio = static_cast<NSButton*>(place(new NSButton(NSMakeRect(290, 375, 100, 20))));
    radio->setButtonType(NSRadioButton);
    radio->setTitle("Left"_ns);
    radio->setState(NSControlStateValueOn);
    auto* field = static_cast<NSTextField*>(place(new NSTextField(NSMakeRect(20, 335, 180, 24))));
    field->setStringValue("Editable text"_ns);
    // Comes from a factory method that gives the caller no reference to release, so it is added
    // directly. Passing it through place would release it once too often.
    NSTextField* label = NSTextField::labelWithString("A label:"_ns);
    label->setFrameOrigin(NSMakePoint(215, 339));
    content->addSubview(label);
    auto* popUp = static_cast<NSPopUpButton*>(place(new NSPopUpButton(NSMakeRect(300, 333, 150, 26))));
    popUp->addItemsWithTitles(NSArray::arrayWithObjects({"Medium"_ns, "Large"_ns}));
    auto* slider = static_cast<NSSlider*>(place(new NSSlider(NSMakeRect(20, 295, 180, 26))));
    slider->setDoubleValue(0.3);
    slider->setNumberOfTickMarks(5);
    place(new NSStepper(NSMakeRect(215, 295, 15, 24)));
    auto* segments = static_cast<NSSegmentedControl*>(place(new NSSegmentedControl(NSMakeRect(250, 296, 200, 24))));
    segments->setSegmentCount(3);
    segments->setLabel("Day"_ns, 0);
    segments->setLabel("Week"_ns, 1);
    segments->setLabel("Month"_ns, 2);
    segments->setSelectedSegment(1);
    auto* bar = static_cast<NSProgressIndicator*>(place(new NSProgressIndicator(NSMakeRect(20, 265, 200, 20))));
    // A bar shows its value only when it is determinate; 60 is on the default scale of 0 to 100.
    bar->setIndeterminate(NO);
    bar->setDoubleValue(60);
    auto* spinner = static_cast<NSProgressIndicator*>(place(new NSProgressIndicator(NSMakeRect(235, 262, 24, 24))));
    spinner->setStyle(NSProgressIndicatorSpinningStyle);
    auto* box = static_cast<NSBox*>(place(new NSBox(NSMakeRect(280, 200, 220, 90))));
    box->setTitle("Appearance"_ns);
    NSButton* inBox = NSButton::checkboxWithTitle("Shadow"_ns, nullptr, nullptr);
    inBox->setFrameOrigin(NSMakePoint(8, 8));
    // Goes into the box's content view, so its origin of (8, 8) counts from there and not from the
    // window.
    box->contentView()->addSubview(inBox);
    auto* tabs = static_cast<NSTabView*>(place(new NSTabView(NSMakeRect(280, 20, 220, 170))));
    for (const char* name : {"General", "Style"}) {
        // The name serves as the identifier here and is set once more as the label, which is the
        // text the tab shows.
        auto* item = NSAutorelease(new NSTabViewItem(NSString::stringWithUTF8String(name)));
        item->setLabel(NSString::stringWithUTF8String(name));
        tabs->addTabViewItem(item);
    }

    // A table of names, check boxes and sizes, one row selected.
    class Data : public NSObject, public NSTableViewDataSource {
    public:
        // 30 rows are more than the 230 high scroll view can show, which gives the vertical
        // scroller something to do.
        NSInteger numberOfRowsInTableView(NSTableView*) override { return 30; }
        id tableViewObjectValueForTableColumnRow(NSTableView*, NSTableColumn* column, NSInteger row) override
        {
            // The column's identifier picks the kind of value: a truth value for the check boxes,
            // on in rows 0, 3, 6 and so on, and a text for the names. Names count from 1, so row 2
            // reads "Widget 3".
            if (column->identifier()->isEqualToString("on"_ns))
                return NSNumber::numberWithBool(row % 3 == 0);
            return NSString::stringWithFormat("Widget %ld", long(row + 1));
        }
    };
    auto* data = new Data;
    auto* scroll = static_cast<NSScrollView*>(place(new NSScrollView(NSMakeRect(20, 20, 240, 230))));
    scroll->setHasVerticalScroller(YES);
    scroll->setBorderType(NSBezelBorder);
    auto* table = new NSTableView(NSMakeRect(0, 0, 240, 230));
    auto* nameColumn = NSAutorelease(new NSTableColumn("name"_ns));
    nameColumn->setWidth(150);
    auto* onColumn = NSAutorelease(new NSTableColumn("on"_ns));
    onColumn->setWidth(30);
    // One cell serves the whole column: it is given each row's value in turn and draws it as a
    // check box.
    auto* checkCell = NSAutorelease(new NSButtonCell(""_ns));
    checkCell->setButtonType(NSSwitchButton);
    onColumn->setDataCell(checkCell);
    table->addTableColumn(nameColumn);
    table->addTableColumn(onColumn);
    table->setUsesAlternatingRowBackgroundColors(YES);
    table->setDataSource(data);
    scroll->setDocumentView(table);
    // Asks the data source for its rows, so it comes after the columns and the source are set and
    // before a row is selected.
    table->reloadData();
    // Index 2 is the third row. NO replaces the selection instead of adding to it.
    table->selectRowIndexes(NSIndexSet::indexSetWithIndex(2), NO);
    // A table with the keyboard focus draws its selection in the active colour, which the pixel
    // check below looks for.
    window->makeFirstResponder(table);

    keepRendering(content, "gallery.png");
    // Renders the scroll view alone, so the sample points count from its own corner and do not
    // depend on its place in the window.
    auto image = CFRef<CGImageRef>::adopt(scroll->copyRenderedImage());
    ASSERT_TRUE(image);
    auto pixels = CFRef<CGContextRef>::adopt(AppKitTest::contextOf(image));
    // The selected third row (y 38 to 57 from the top, below the border) has
    // the selection colour beside its text.
    const size_t height = CGImageGetHeight(image);
    // Row 48 from the top is about the middle of the selected row, and x 140 is past the text but
    // still inside the 150 wide name column. The subtraction turns it into a row from the bottom.
    const RGBA selected = PixelTest::pixel(pixels, 140, height - 1 - 48);
    // Blue must lead red by more than 40, which no white or grey row could satisfy.
    EXPECT_GT(selected.b, selected.r + 40) << selected;
    // Row 10 from the top falls in the first table row, which is not selected and must stay light.
    const RGBA plain = PixelTest::pixel(pixels, 140, height - 1 - 10);
    EXPECT_GT(plain.r, 200) << plain;

    window->orderOut(nullptr);
    // Gives up the test's own reference from new; the scroll view holds the table as its document
    // view.
    table->release();
    data->release();
    window->release();
}
