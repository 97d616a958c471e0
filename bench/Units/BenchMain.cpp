// Main of the foundation library's benchmarks: the runner and the timers
// need the main loop, so a core application exists while they run, and an
// autorelease pool holds what the benchmarks' own code autoreleases.
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    {
        NSAutoreleaseScope pool;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
