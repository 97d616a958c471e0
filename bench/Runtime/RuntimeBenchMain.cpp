// Main of the widget runtime's benchmarks: a widgets application (fonts and
// screens need one) whose main loop the runs report on, with the foundation
// library's and the runtime's start-up done first, as the program does. With
// --widgets-child=MODE COUNT SECONDS FOLDER it is instead one side of the
// desktop-widget benchmark (DesktopWidgetsBench.cpp).
#include "Runtime/DesktopScript.h"
#include "Units/FoundationLibrary.h"
#include "bench/GuiBenchMain.h"
#include "bench/Runtime/DesktopWidgetsChild.h"

#include <QApplication>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string child = "--widgets-child=";
    if (argc == 5 && std::string(argv[1]).rfind(child, 0) == 0)
        return DesktopWidgetsBench::runChild(std::string(argv[1]).substr(child.size()), std::atoi(argv[2]),
                                             std::atoi(argv[3]), argv[4], 1, argv);
    return runGuiBenchmarks<QApplication>(argc, argv, [] {
        FoundationLibrary::Initialize();
        DesktopScriptUnit::Initialize();
    });
}
