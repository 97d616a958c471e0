// The kit's tests run in a widgets application on Qt's offscreen platform
// unless told otherwise, with the bundle's resources of the source tree
// (the popup frame images). PENDRELS_TEST_SCREENS names an offscreen screen
// layout (Qt's JSON configuration) for the tests that need several screens.
#include "TestEnvironment.h"

#include <QApplication>
#include <cstdlib>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (const char* screens = std::getenv("PENDRELS_TEST_SCREENS"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens);
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}
