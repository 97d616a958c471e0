// Parsing and writing a property list of about 1 MB (1,200 records, each a
// dictionary of strings, integers, a real, a boolean, a date, data, a nested
// array and a nested dictionary) through our layer, against libplist alone on
// the same bytes: plist_from_xml then plist_to_xml. Both run alternately in
// each iteration; "ratio" is ours over libplist's time, the goal being under
// 1.5. The parse and write halves are timed apart as well. Ours includes
// releasing the objects it made, as libplist's includes plist_free. The
// binary parse reads the same list as libplist writes it in binary form.
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include "bench/ThreadCPUClock.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <string>

namespace {

using Clock = ThreadCPUClock;

constexpr int kRecords = 1200;

NSString* text(const std::string& utf8)
{
    return NSString::stringWithUTF8String(utf8.c_str());
}

// Deterministic, so every run measures the same bytes.
CFRef<CFDataRef> makeDocument()
{
    // Releases the whole object tree on return; only the XML data, which is owned separately,
    // outlives it.
    NSAutoreleaseScope pool;
    // Every random value is drawn from this one generator, so adding, removing or reordering a
    // draw changes the values drawn after it, and with them the measured bytes.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0, 1);
    NSMutableArray* records = NSMutableArray::array();
    for (int i = 0; i < kRecords; ++i) {
        NSMutableDictionary* record = NSMutableDictionary::dictionary();
        // The ampersand has to be escaped in XML, so each record exercises escaping when written
        // and unescaping when parsed.
        record->setObject(text("Record " + std::to_string(i) + " & friends"), text("name"));
        // 10007 is prime and larger than the record count, so no two records share an identifier.
        // Record 2 gets 15838 - 10007 = 5831.
        record->setObject(text("com.example.widget." + std::to_string(i * 7919 % 10007)), text("identifier"));
        // Two-byte and three-byte UTF-8 sequences, so that text outside ASCII is part of the
        // measurement.
        record->setObject(text("Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 #" + std::to_string(i)),
                          text("title"));
        // A 32-bit draw times 4,096, less 2^40, mixes signs and needs 64 bits: a draw of 0 gives
        // -2^40, 2^28 gives 0, and the largest comes just under 2^44 - 2^40. About one value in
        // sixteen is negative.
        record->setObject(NSNumber::numberWithLongLong(static_cast<long long>(random()) * 4096 - (1LL << 40)),
                          text("index"));
        record->setObject(NSNumber::numberWithDouble(unit(random) * 1000), text("score"));
        record->setObject(NSNumber::numberWithBool(i % 3 == 0), text("enabled"));
        record->setObject(NSDate::dateWithTimeIntervalSinceReferenceDate(7e8 + i * 3600.0), text("created"));
        // Between 24 and 63 bytes, so the base64 text differs in length and padding from record to
        // record.
        std::string bytes(24 + i % 40, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        record->setObject(NSData::dataWithBytes(bytes.data(), bytes.size()), text("payload"));
        record->setObject(NSArray::arrayWithObjects(
                              {text("tag" + std::to_string(i % 13)), text("group"), NSNumber::numberWithInt(i % 5)}),
                          text("tags"));
        NSMutableDictionary* frame = NSMutableDictionary::dictionary();
        for (const char* key : {"x", "y", "width", "height"})
            frame->setObject(NSNumber::numberWithDouble(std::floor(unit(random) * 1600) / 4), text(key));
        record->setObject(frame, text("frame"));
        records->addObject(record);
    }
    NSDictionary* root =
        NSDictionary::dictionary({{text("version"), NSNumber::numberWithInt(3)}, {text("records"), records}});
    // The Create call returns a reference the caller owns, so it is adopted rather than retained
    // once more, and it does not belong to the pool above.
    return CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, root));
}

const CFRef<CFDataRef>& document()
{
    // Built on the first call. The benchmarks ask for it before their loops start, so building it
    // is never timed.
    static const CFRef<CFDataRef> data = makeDocument();
    return data;
}

struct Timings {
    std::chrono::duration<double> ours{0};
    std::chrono::duration<double> libplist{0};
};

void report(benchmark::State& state, const Timings& timings)
{
    // Counts the document once per iteration, while the framework's own time spans both sides; the
    // resulting rate is therefore not that of either one alone.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document()->length()));
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = timings.ours.count() * 1000 / runs;
    state.counters["libplist_ms"] = timings.libplist.count() * 1000 / runs;
    state.counters["doc_kB"] = static_cast<double>(document()->length()) / 1024;
    state.counters["ratio"] = timings.ours.count() / timings.libplist.count();
}

// Serves both formats: the XML and the binary benchmark pass their bytes here without naming the
// format. The caller owns the result and has to release it.
CFPropertyListRef oursParse(CFDataRef data)
{
    return CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
}

plist_t libplistParse(CFDataRef data)
{
    // Starts as null, so a parse that stores no tree returns null rather than an indeterminate
    // pointer. The caller frees the tree with plist_free.
    plist_t tree = nullptr;
    plist_from_xml(static_cast<const char*>(data->bytes()), static_cast<uint32_t>(data->length()), &tree);
    return tree;
}

void libplistWrite(plist_t tree)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    // Makes the output count as used, so the writing cannot be optimised away before the buffer is
    // freed.
    benchmark::DoNotOptimize(xml);
    plist_to_xml_free(xml);
}

// Runs ours, then libplist's, in every iteration, timing each.
template <class Ours, class Theirs>
Timings alternately(benchmark::State& state, Ours ours, Theirs theirs)
{
    Timings timings;
    for (auto _ : state) {
        auto start = Clock::now();
        ours();
        // One reading ends our span and begins libplist's. With steps at 0, 12 and 22 ms, ours
        // gains 12 and libplist 10, a ratio of 1.2.
        auto middle = Clock::now();
        theirs();
        auto end = Clock::now();
        timings.ours += middle - start;
        timings.libplist += end - middle;
    }
    return timings;
}

void BM_PropertyListParseAndWrite(benchmark::State& state)
{
    CFDataRef data = document();
    Timings timings = alternately(
        state,
        [&] {
            CFPropertyListRef plist = oursParse(data);
            CFDataRef written = CFPropertyListCreateXMLData(nullptr, plist);
            benchmark::DoNotOptimize(written);
            // Both releases sit inside the timed lambda, so tearing the objects down counts, as
            // plist_free does on the other side.
            CFRelease(written);
            CFRelease(plist);
        },
        [&] {
            plist_t tree = libplistParse(data);
            libplistWrite(tree);
            plist_free(tree);
        });
    report(state, timings);
}
BENCHMARK(BM_PropertyListParseAndWrite)->Unit(benchmark::kMillisecond);

void BM_PropertyListParse(benchmark::State& state)
{
    CFDataRef data = document();
    // Each lambda frees its result at once, so both times are parsing plus teardown and no trees
    // pile up between iterations.
    Timings timings = alternately(
        state, [&] { CFRelease(oursParse(data)); }, [&] { plist_free(libplistParse(data)); });
    report(state, timings);
}
BENCHMARK(BM_PropertyListParse)->Unit(benchmark::kMillisecond);

void BM_PropertyListWrite(benchmark::State& state)
{
    CFDataRef data = document();
    // Both trees are parsed once before the loop and freed after the report, so the loop times
    // writing alone and each iteration writes the same trees.
    CFPropertyListRef plist = oursParse(data);
    plist_t tree = libplistParse(data);
    Timings timings = alternately(
        state,
        [&] {
            CFDataRef written = CFPropertyListCreateXMLData(nullptr, plist);
            benchmark::DoNotOptimize(written);
            CFRelease(written);
        },
        [&] { libplistWrite(tree); });
    report(state, timings);
    plist_free(tree);
    CFRelease(plist);
}
BENCHMARK(BM_PropertyListWrite)->Unit(benchmark::kMillisecond);

const CFRef<CFDataRef>& binaryDocument()
{
    static const CFRef<CFDataRef> data = [] {
        // Converts the XML document, so both formats carry the same records and their timings can
        // be compared.
        plist_t tree = libplistParse(document());
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(tree, &bytes, &length);
        auto made = CFRef<CFDataRef>::adopt(new NSData(bytes, length));
        // The buffer goes back to libplist here while the NSData lives on in the static, so the
        // data has to hold a copy of its own by this point.
        plist_to_bin_free(bytes);
        plist_free(tree);
        return made;
    }();
    return data;
}

void BM_PropertyListParseBinary(benchmark::State& state)
{
    CFDataRef data = binaryDocument();
    Timings timings = alternately(
        state, [&] { CFRelease(oursParse(data)); },
        [&] {
            plist_t tree = nullptr;
            plist_from_bin(static_cast<const char*>(data->bytes()), static_cast<uint32_t>(data->length()), &tree);
            plist_free(tree);
        });
    report(state, timings);
    // Replaces the XML document's size, which report() has just stored under the same name, with
    // the binary one; it therefore has to come after that call.
    state.counters["doc_kB"] = static_cast<double>(data->length()) / 1024;
}
BENCHMARK(BM_PropertyListParseBinary)->Unit(benchmark::kMillisecond);

}   // namespace
