// Main of the widget runtime's benchmarks: a widgets application (fonts and
// screens need one) whose main loop the runs report on, with the foundation
// library's and the runtime's start-up done first, as the program does.
#include "Runtime/DesktopScript.h"
#include "Units/FoundationLibrary.h"
#include "bench/GuiBenchMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return runGuiBenchmarks<QApplication>(argc, argv, [] {
        FoundationLibrary::Initialize();
        DesktopScriptUnit::Initialize();
    });
}
