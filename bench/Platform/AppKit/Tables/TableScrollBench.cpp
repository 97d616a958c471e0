// A table of 1,000 rows and four text columns, drawn by its cells, scrolled
// from top to bottom five rows at a time, each position painted through the
// widgets into an image: NSTableView in an NSScrollView against a QTableView
// whose QStyledItemDelegate paints the same strings in the same font, row
// heights and column widths. Both sides run alternately in one process and
// the "ratio" counter is our time over Qt's.
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "bench/GuiBenchMain.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 1000, kColumns = 4, kStepRows = 5;
constexpr int kWidth = 480, kHeight = 320;
constexpr int kRowHeight = 17, kRowSpacing = 2, kColumnWidth = 110;

// The one source of cell text for both sides, so they draw equal strings. Row 12 gives "Widget
// 13", "444.2 MB" (12 * 37 = 444), "updated 24 min ago" (84 % 60) and
// "/Bundles/item-0012.pendrel".
QString textAt(int row, int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("Widget %1").arg(row + 1);
    case 1:
        return QStringLiteral("%1.%2 MB").arg((row * 37) % 900).arg(row % 10);
    case 2:
        return QStringLiteral("updated %1 min ago").arg((row * 7) % 60);
    default:
        return QStringLiteral("/Bundles/item-%1.pendrel").arg(row, 4, 10, QLatin1Char('0'));
    }
}

// --- Ours

class Rows : public NSObject, public NSTableViewDataSource {
public:
    // Makes all 4,000 strings up front, row by row, so that no pass pays for formatting them. Each
    // is retained here and released in the destructor, which keeps it alive across the pool that
    // pass() opens for every position.
    Rows()
    {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                m_strings.push_back(NSRetain(NSString::stringWithQString(textAt(row, column))));
    }
    ~Rows() override
    {
        for (NSString* string : m_strings)
            string->release();
    }
    NSInteger numberOfRowsInTableView(NSTableView*) override { return kRows; }
    id tableViewObjectValueForTableColumnRow(NSTableView* table, NSTableColumn* column, NSInteger row) override
    {
        // The column's place in the table serves as its index, so the columns must stay in the
        // order they were added. Row 2, column 3 is string 2 * 4 + 3 = 11.
        const NSUInteger index = table->tableColumns()->indexOfObject(column);
        return m_strings[size_t(row) * kColumns + index];
    }

private:
    std::vector<NSString*> m_strings;
};

struct Ours {
    Ours()
    {
        window = new NSWindow(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
        // Leaves the last release to the destructor; a window that released itself on closing
        // would be released twice.
        window->setReleasedWhenClosed(NO);
        scroll = new NSScrollView(NSMakeRect(0, 0, kWidth, kHeight));
        scroll->setHasVerticalScroller(YES);
        table = new NSTableView(NSMakeRect(0, 0, kWidth, kHeight));
        table->setRowHeight(kRowHeight);
        table->setIntercellSpacing(NSMakeSize(3, kRowSpacing));
        for (int column = 0; column < kColumns; ++column) {
            auto* tableColumn = new NSTableColumn(NSString::stringWithFormat("c%d", column));
            tableColumn->setWidth(kColumnWidth);
            auto* cell = new NSTextFieldCell;
            cell->setLineBreakMode(NSLineBreakByTruncatingTail);
            tableColumn->setDataCell(cell);
            // The column holds the cell from here on, so the local reference is dropped; the same
            // goes for the column once the table has it.
            cell->release();
            table->addTableColumn(tableColumn);
            tableColumn->release();
        }
        // Keeps the columns at the width set above, to match the fixed widths on Qt's side.
        table->setColumnAutoresizingStyle(NSTableViewNoColumnAutoresizing);
        table->setDataSource(&rows);
        scroll->setDocumentView(table);
        window->setContentView(scroll);
        table->reloadData();
        window->orderFront(nullptr);
    }
    ~Ours()
    {
        window->orderOut(nullptr);
        table->release();
        scroll->release();
        window->release();
    }
    // One pass from top to bottom; answers a checksum of what was painted.
    long pass()
    {
        long sum = 0;
        // Row height plus spacing, 17 + 2 = 19 points from one row to the next, so the second
        // position, row 5, scrolls to y = 95.
        const CGFloat pitch = kRowHeight + kRowSpacing;
        for (int row = 0; row < kRows; row += kStepRows) {
            // A pool for each position keeps autoreleased objects from piling up over the pass,
            // and puts the cost of releasing them inside the measured time.
            NSAutoreleaseScope pool;
            scroll->contentView()->scrollToPoint(NSMakePoint(0, CGFloat(row) * pitch));
            CGImageRef image = scroll->copyRenderedImage();
            // Adds the image's width, not its pixels; this ties the result to every rendering at
            // next to no cost.
            sum += long(CGImageGetWidth(image));
            CGImageRelease(image);
        }
        return sum;
    }
    // Constructed before the constructor body hands its address to the table, and destroyed only
    // after the destructor body has released the table.
    Rows rows;
    NSWindow* window;
    NSScrollView* scroll;
    NSTableView* table;
};

// --- Qt's

class Model : public QAbstractTableModel {
public:
    // Fills the strings in the same row by row order as Rows, so both sides look a cell up with
    // the same arithmetic.
    Model()
    {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                m_strings.push_back(textAt(row, column));
    }
    // A valid parent is a cell, and cells have no children here; only the invalid root index has
    // rows and columns.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An empty answer for the other roles leaves font, colour and alignment to the view's
        // defaults.
        if (role != Qt::DisplayRole)
            return {};
        return m_strings[size_t(index.row()) * kColumns + size_t(index.column())];
    }

private:
    std::vector<QString> m_strings;
};

struct Theirs {
    Theirs()
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Qt's sections have no spacing between them, so it is added to their size: 17 + 2 = 19
        // pixels a row, and below 110 + 3 = 113 pixels a column.
        view.verticalHeader()->setDefaultSectionSize(kRowHeight + kRowSpacing);
        for (int column = 0; column < kColumns; ++column)
            view.setColumnWidth(column, kColumnWidth + 3);
        view.setShowGrid(false);
        // Makes the scroll bar count pixels. pass() depends on this, because it sets the bar to a
        // pixel offset; by default the bar could count rows.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setTextElideMode(Qt::ElideRight);
        // The same face and size as the cells: 12 points at one pixel each.
        QFont font = view.font();
        font.setFamily(NSFont::systemFontOfSize(12)->familyName()->qString());
        font.setPixelSize(12);
        view.setFont(font);
        view.resize(kWidth, kHeight);
        view.show();
    }
    long pass()
    {
        long sum = 0;
        QScrollBar* bar = view.verticalScrollBar();
        for (int row = 0; row < kRows; row += kStepRows) {
            // The bar clamps to its maximum. The rows are 19,000 pixels high and the view shows
            // about 320, so the offsets for rows 985, 990 and 995 all land on the bottom position.
            bar->setValue(row * (kRowHeight + kRowSpacing));
            // A new image for each position, so that Qt's side also pays for allocating its target
            // inside the measured time.
            QImage image(view.size(), QImage::Format_RGBA8888_Premultiplied);
            image.fill(Qt::transparent);
            view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            sum += image.width();
        }
        return sum;
    }
    // The view keeps plain pointers to the model and the delegate. Declared last, it is destroyed
    // first, while both still exist.
    Model model;
    QStyledItemDelegate delegate;
    QTableView view;
};

// Answers the wall time of one call and adds its result to `sink`, which the caller keeps alive so
// that the work cannot be optimised away.
double seconds(const std::function<long()>& work, long& sink)
{
    const auto start = std::chrono::steady_clock::now();
    sink += work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TableScrolledTopToBottomAgainstQTableView(benchmark::State& state)
{
    Ours ours;
    Theirs theirs;
    long sink = 0;
    // One pass each first, so fonts and caches are warm on both sides.
    ours.pass();
    theirs.pass();
    double layer = 0, raw = 0;
    // The two sides take turns within each iteration, so a slow spell of the machine tends to hit
    // both and distorts the ratio less than two separate runs would.
    for (auto _ : state) {
        layer += seconds([&] { return ours.pass(); }, sink);
        raw += seconds([&] { return theirs.pass(); }, sink);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["positions"] = double(kRows / kStepRows);
    // Total seconds over iterations, times 1,000, is milliseconds per full pass of 200 positions.
    // The ratio needs no such scaling, since both totals cover the same number of passes.
    state.counters["nstableview_ms"] = layer / double(state.iterations()) * 1e3;
    state.counters["qtableview_ms"] = raw / double(state.iterations()) * 1e3;
    state.counters["ratio"] = layer / raw;
}
// The count is fixed because an iteration is long: two passes, so 400 rendered images.
BENCHMARK(BM_TableScrolledTopToBottomAgainstQTableView)->Unit(benchmark::kMillisecond)->Iterations(5);

}   // namespace

// Widgets need a QApplication: Qt's offscreen platform unless told otherwise.
int main(int argc, char** argv)
{
    // The callback runs after the QApplication exists and before the first benchmark creates its
    // window.
    return runGuiBenchmarks<QApplication>(argc, argv, [] { NSApplication::sharedApplication(); });
}
