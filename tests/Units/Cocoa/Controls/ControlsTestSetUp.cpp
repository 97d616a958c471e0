// The kit's tests run in a widgets application, as the program does (on Qt's
// offscreen platform unless told otherwise).
#include "TestEnvironment.h"

#include <QApplication>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}
