// This binary runs under scripts/run-x11-tests, which starts an X server and
// a window manager: the application is on Qt's xcb platform then. Run any
// other way it comes up offscreen and every test skips, naming why.
#include "TestEnvironment.h"

#include <QApplication>
#include <cstdlib>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (!std::getenv("PENDRELS_X11_WM") || !std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}
