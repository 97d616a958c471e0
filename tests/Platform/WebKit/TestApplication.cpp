// Widgets need a QApplication: this binary's main makes one instead of the
// shared QCoreApplication, on Qt's offscreen platform unless told otherwise.
#include "TestEnvironment.h"

#include <QApplication>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}
