// Main of the Cocoa layer's benchmarks: measuring text needs a GUI
// application (Qt's offscreen platform unless told otherwise), and an
// autorelease pool holds what the benchmarks' own code autoreleases.
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        NSAutoreleaseScope pool;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
