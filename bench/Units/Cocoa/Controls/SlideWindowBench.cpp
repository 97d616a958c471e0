// How evenly an edge window slides: 20 slides (out and back in turn) of a
// window at the left edge, the time between one move of the window and the
// next, and the worst such gap against the 1/60-second step the timer asks
// for. A ratio near 1 is a smooth slide; 2 means a whole frame was missed.
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/Controls/USlideWindowController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes the time of each move of the window.
class MoveClock : public NSObject {
    NS_DECLARE_CLASS(MoveClock, NSObject)
public:
    void moved(NSNotification*) { times.push_back(CACurrentMediaTime()); }
    std::vector<double> times;
};

NS_DEFINE_CLASS(MoveClock, NSObject, NS_METHOD(MoveClock, "moved:", moved))

void BM_SlideFrameGaps(benchmark::State& state)
{
    const double step = 1.0 / 60;
    double worst = 0;
    double sum = 0;
    size_t gaps = 0;
    for (auto _ : state) {
        NSAutoreleaseScope pool;
        NSTransparentWindow* window = NSTransparentWindow::windowOfSize(NSMakeSize(300, 200));
        auto* controller = NSAutorelease(new NSSlideWindowController(window));
        controller->setExposedEdge(4);
        controller->reposition();
        window->orderFront(nullptr);
        auto* clock = NSAutorelease(new MoveClock);
        NSNotificationCenter::defaultCenter()->addObserver(clock, sel_registerName("moved:"),
                                                           NSWindowDidMoveNotification, window);
        for (int slide = 0; slide < 20; ++slide) {
            clock->times.clear();
            const bool out = slide % 2 == 0;
            if (out)
                controller->slideOut();
            else
                controller->slideIn();
            CFRunLoopRunUntil(
                [&] {
                    return out ? controller->isExpanded() : controller->isCollapsed() && !controller->isAnimating();
                },
                5);
            for (size_t i = 1; i < clock->times.size(); ++i) {
                const double gap = clock->times[i] - clock->times[i - 1];
                worst = std::max(worst, gap);
                sum += gap;
                ++gaps;
            }
        }
        NSNotificationCenter::defaultCenter()->removeObserver(clock);
        window->orderOut(nullptr);
    }
    state.counters["worst_gap_ms"] = worst * 1000;
    state.counters["mean_gap_ms"] = gaps ? sum / double(gaps) * 1000 : 0;
    state.counters["ratio"] = worst / step;
    std::printf("slide frames: worst gap %.2f ms, mean %.2f ms, against the %.2f ms step: ratio %.2f\n", worst * 1000,
                gaps ? sum / double(gaps) * 1000 : 0.0, step * 1000, worst / step);
}

BENCHMARK(BM_SlideFrameGaps)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace
