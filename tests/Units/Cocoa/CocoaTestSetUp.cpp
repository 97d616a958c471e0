// The Cocoa layer's tests run in a GUI application, as the program does (a
// QGuiApplication on Qt's offscreen platform unless told otherwise), with
// the main bundle at tests/fixtures/bundles/Images.
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before anything asks for the main bundle, which is found once.
    setenv("PENDRELS_BUNDLE", TestEnvironment::fixturePath("bundles/Images").c_str(), 1);
    return new QGuiApplication(argc, argv);
}
