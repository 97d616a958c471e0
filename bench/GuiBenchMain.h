// The main of a benchmark binary that draws or builds widgets: Qt needs its
// application object first (the offscreen platform unless told otherwise),
// and an autorelease pool holds what the measured code autoreleases.
#pragma once

#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

// App is QGuiApplication, or QApplication where widgets are measured;
// setUp runs inside the pool before the first benchmark.
template <typename App, typename SetUp>
int runGuiBenchmarks(int argc, char** argv, SetUp setUp)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    {
        NSAutoreleaseScope pool;
        setUp();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

template <typename App>
int runGuiBenchmarks(int argc, char** argv)
{
    return runGuiBenchmarks<App>(argc, argv, [] {});
}
