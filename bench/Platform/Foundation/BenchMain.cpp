// The Foundation benchmarks' main. Weak, so that a main of another benchmark
// file of this folder takes its place instead of clashing with it.
#include <benchmark/benchmark.h>

__attribute__((weak)) int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
