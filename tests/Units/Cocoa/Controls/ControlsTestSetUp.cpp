// The kit's tests run in a widgets application on Qt's offscreen platform
// unless told otherwise, with the main bundle at tests/fixtures/bundles/Controls:
// its interface files, and the images of the source tree's resources through
// links. PENDRELS_TEST_SCREENS names an offscreen screen layout (Qt's JSON
// configuration) for the tests that need several screens.
#include "TestEnvironment.h"

#include "Platform/AppKit/NSApplication.h"
#include "Units/FoundationLibrary.h"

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
