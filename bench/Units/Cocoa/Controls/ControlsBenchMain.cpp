// The kit's benchmarks build widgets and windows: a widgets application and
// the shared NSApplication.
#include "Platform/AppKit/NSApplication.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return runGuiBenchmarks<QApplication>(argc, argv, [] { NSApplication::sharedApplication(); });
}
