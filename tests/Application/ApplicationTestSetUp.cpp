// The application shell's tests run in a widgets application on Qt's
// offscreen platform, with the build tree's Resources as the main bundle.
// Start-up runs the foundation library's modules, then the runtime's and the
// shell's, as the program does, and registers the bundle document's type.
// PENDRELS_TEST_SCREENS names an offscreen screen layout (Qt's JSON
// configuration) for the tests that need one.
#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptDocument.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"
#include "Units/FoundationLibrary.h"
#include "Units/TObjectUnit.h"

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
    setenv("PENDRELS_BUNDLE", PENDRELS_SOURCE_DIR "/Resources", 1);
    return new QApplication(argc, argv);
}

namespace {

class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            return;
        NSAutoreleaseScope pool;
        FoundationLibrary::Initialize();
        DesktopScriptUnit::Initialize();
        Globals::Initialize();
        ScriptInstanceUnit::Initialize();
        WorkspaceUnit::Initialize();
        UPopupWindow::Initialize();
        DrawerBackgroundView::Initialize();
        ScriptDocumentUnit::Initialize();
        NSApplication::sharedApplication();
    }
};

// What a test autoreleased in the object model goes with the test, as the
// next pass of the main loop would take it.
class DrainListener : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { TObjectUnit::DumpAutoreleaseTable(); }
};

[[maybe_unused]] const bool kDrainListener = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new DrainListener);
    return true;
}();

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}   // namespace
