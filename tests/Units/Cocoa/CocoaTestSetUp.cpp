// The Cocoa layer's tests run in a widgets application, as the program does
// (on Qt's offscreen platform unless told otherwise), with the main bundle
// at tests/fixtures/bundles/Images. PENDRELS_TEST_SCREENS names an offscreen
// screen layout (Qt's JSON configuration) for the tests that need several
// screens.
#include "TestEnvironment.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (const char* screens = std::getenv("PENDRELS_TEST_SCREENS"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens);
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before anything asks for the main bundle, which is found once.
    setenv("PENDRELS_BUNDLE", TestEnvironment::fixturePath("bundles/Images").c_str(), 1);
    return new QApplication(argc, argv);
}
