// Views need a QApplication: this binary's main makes one instead of the
// shared QCoreApplication, on Qt's offscreen platform unless told otherwise;
// the foundation library starts up before the first test.
#include "TestEnvironment.h"
#include "Units/FoundationLibrary.h"

#include <QApplication>
#include <gtest/gtest.h>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}

namespace {

class FoundationLibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { FoundationLibrary::Initialize(); }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FoundationLibraryEnvironment);

}   // namespace
