// The kit's tests run in a widgets application (on Qt's offscreen platform
// unless told otherwise) with the main bundle at
// tests/fixtures/bundles/Controls, which holds their interface files.
#include "TestEnvironment.h"

#include "Platform/AppKit/NSApplication.h"
#include "Units/FoundationLibrary.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before anything asks for the main bundle, which is found once.
    setenv("PENDRELS_BUNDLE", TestEnvironment::fixturePath("bundles/Controls").c_str(), 1);
    return new QApplication(argc, argv);
}

namespace {

class ControlsEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            return;
        FoundationLibrary::Initialize();
        NSApplication::sharedApplication();
    }
};

[[maybe_unused]] testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}   // namespace
