// Tail truncation of 1,000 labels to 120 points, through the string group's
// width truncation against the quickest way Qt offers: a binary search over
// QFontMetricsF::horizontalAdvance of prefixes with "..." appended. Both in
// the same run, alternately, so that both see the same machine; prints
// "ratio" (the group's time over the search's) and "same", the share of
// labels both shorten alike.
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Units/Cocoa/NSStringUtilities.h"

#include <QFontMetricsF>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kLabels = 1000;
constexpr float kWidth = 120;

// Names of widgets and their output lines, in a few scripts, 12 to 70 characters.
std::vector<QString> makeLabels()
{
    const QString stems[] = {
        QStringLiteral("Load %1.%2, disk /dev/sda%3 %4% used"),
        QStringLiteral("Weather in K\u00F6ln: %1\u00B0C, wind %2 km/h from the west, rain %3%4%"),
        QStringLiteral("\u041F\u043E\u0433\u043E\u0434\u0430 %1.%2 \u2013 %3 %4"),
        QStringLiteral("Mail %1: %2 new, %3 flagged, %4 in the outbox"),
        QStringLiteral("\u039A\u03B1\u03B9\u03C1\u03CC\u03C2 %1 %2 %3 %4"),
        QStringLiteral("Battery %1%, %2:%3 remaining (%4 cycles)"),
        QStringLiteral("Now playing: track %1 of %2, \u00AB%3\u00BB by %4"),
    };
    std::vector<QString> labels;
    for (int i = 0; i < kLabels; ++i)
        labels.push_back(stems[i % std::size(stems)].arg(i).arg(i % 10).arg((i * 7) % 100).arg(i * 13 % 1000));
    return labels;
}

QString searched(const QFontMetricsF& metrics, const QString& label)
{
    if (metrics.horizontalAdvance(label) <= kWidth)
        return label;
    qsizetype fitting = 0, failing = label.size();
    while (failing - fitting > 1) {
        const qsizetype middle = (fitting + failing) / 2;
        if (metrics.horizontalAdvance(label.left(middle) + QStringLiteral("...")) <= kWidth)
            fitting = middle;
        else
            failing = middle;
    }
    return label.left(fitting) + QStringLiteral("...");
}

template <class F>
double seconds(F&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TailTruncationAgainstBinarySearch(benchmark::State& state)
{
    const std::vector<QString> labels = makeLabels();
    std::vector<NSString*> strings;
    for (const QString& label : labels)
        strings.push_back(NSRetain(NSString::stringWithQString(label)));
    NSFont* font = NSFont::fontWithName("DejaVuSans"_ns, 12);
    if (!font)
        font = NSFont::systemFontOfSize(12);
    NSDictionary* attributes = NSRetain(NSDictionary::dictionaryWithObject(font, NSFontAttributeName));
    // Twelve pixels: the layer lays text out at one pixel per point.
    QFont qtFont;
    qtFont.setFamily(font->familyName()->qString());
    qtFont.setPixelSize(12);
    const QFontMetricsF metrics(qtFont);

    double layer = 0, raw = 0;
    int same = 0, shortened = 0;
    std::vector<QString> ours(labels.size()), theirs(labels.size());
    for (auto _ : state) {
        layer += seconds([&] {
            NSAutoreleaseScope pool;
            for (size_t i = 0; i < strings.size(); ++i)
                ours[i] = NSStringUtilities::stringByTruncating(strings[i], attributes, kWidth,
                                                                NSStringUtilities::kTruncateTail)
                              ->qString();
        });
        raw += seconds([&] {
            for (size_t i = 0; i < labels.size(); ++i)
                theirs[i] = searched(metrics, labels[i]);
        });
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        same += ours[i] == theirs[i];
        shortened += ours[i] != labels[i];
    }
    for (NSString* string : strings)
        NSRelease(string);
    NSRelease(attributes);
    state.counters["layer_ms"] = layer / state.iterations() * 1e3;
    state.counters["search_ms"] = raw / state.iterations() * 1e3;
    state.counters["ratio"] = layer / raw;
    state.counters["same"] = double(same) / double(labels.size());
    state.counters["shortened"] = shortened;
}
BENCHMARK(BM_TailTruncationAgainstBinarySearch)->Unit(benchmark::kMillisecond);

}   // namespace
