// This binary runs under scripts/run-x11-tests, which starts an X server, a
// window manager and a compositing manager: the application is on Qt's xcb
// platform then. Run any other way it comes up offscreen and every test
// skips, naming why. Start-up is the runtime's, as the program's.
#include "TestEnvironment.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "Units/FoundationLibrary.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

QCoreApplication* TestEnvironment::createApplication(int& argc, char** argv)
{
    if (!std::getenv("PENDRELS_X11_WM") || !std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("PENDRELS_BUNDLE", PENDRELS_SOURCE_DIR "/Resources", 1);
    return new QApplication(argc, argv);
}

namespace {

class RuntimeX11Environment : public testing::Environment {
public:
    void SetUp() override
    {
        NSAutoreleaseScope pool;
        FoundationLibrary::Initialize();
        DesktopScriptUnit::Initialize();
        Globals::Initialize();
        ScriptInstanceUnit::Initialize();
        WorkspaceUnit::Initialize();
        NSApplication::sharedApplication();
    }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new RuntimeX11Environment);

}   // namespace
