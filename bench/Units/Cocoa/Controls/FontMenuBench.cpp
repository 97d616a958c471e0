// The shared font-family menu built for every installed family and restyled
// whole (each title in its family's face at the size that makes it 22
// points high), against a plain QMenu of the same names, each action with
// its family's font, sized by Qt (sizeHint measures every title in its
// font). Both in the same run, alternately; "ratio" is the menu's time over
// the QMenu's.
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/Cocoa/Controls/UFontMenu.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

template <class F>
double seconds(F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FontMenuAgainstQMenu(benchmark::State& state)
{
    NSArray* families = NSRetain(NSFontManager::sharedFontManager()->availableFontFamilies());
    QStringList names;
    for (id family : *families)
        names << static_cast<NSString*>(family)->qString();
    double menu = 0, plain = 0, building = 0;
    int sink = 0;
    for (auto _ : state) {
        menu += seconds([&] {
            NSAutoreleaseScope pool;
            NSFontMenu* built = nullptr;
            building += seconds([&] { built = new NSFontMenu(families); });
            const auto count = built->numberOfItems();
            for (NSInteger tick = 0; tick < count; ++tick)
                built->updateFontMenuItem(nullptr);
            sink += int(built->numberOfItems());
            built->release();
        });
        plain += seconds([&] {
            QMenu qmenu;
            qmenu.addAction(QString());
            for (const QString& name : names) {
                QAction* action = qmenu.addAction(name);
                QFont font(name);
                font.setPointSizeF(17);
                action->setFont(font);
            }
            sink += qmenu.sizeHint().height();
        });
    }
    benchmark::DoNotOptimize(sink);
    NSRelease(families);
    state.counters["families"] = double(names.size());
    state.counters["menu_ms"] = menu / double(state.iterations()) * 1e3;
    // Of the menu's time, making the items with their fonts (the rest restyles).
    state.counters["items_ms"] = building / double(state.iterations()) * 1e3;
    state.counters["qmenu_ms"] = plain / double(state.iterations()) * 1e3;
    state.counters["ratio"] = menu / plain;
}
BENCHMARK(BM_FontMenuAgainstQMenu)->Unit(benchmark::kMillisecond);

}   // namespace
