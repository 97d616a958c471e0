// Drawing runs in a GUI application, as in the program: a QGuiApplication on
// Qt's offscreen platform unless told otherwise.
#include "TestEnvironment.h"

#include <QGuiApplication>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}
