/*
 * Holds the ordered table of module start functions and runs it once. Initialize walks the table
 * that Modules builds on its first call, so the order of the rows is the order of start-up. A new
 * module has to be placed after those it depends on.
 */
#include "Application/ModuleStartup.h"

#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptDocument.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Script.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/ScriptStyle.h"
#include "Runtime/UScreenFrameConfiguration.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "Units/Cocoa/Controls/UPopupWindow.h"
#include "Units/NetworkReachability.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"
#include "Units/TResponderUnit.h"
#include "Units/Utilities/CarbonUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

namespace ModuleStartup {

namespace {

// Fills the start slot of a module with no work to do, so that Initialize can call every row
// without testing for null.
void nothing() {}

}   // namespace

const std::vector<Module>& Modules()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Module> modules = {
        {"ToolboxAll", ToolboxAll::Initialize},
        {"TObjectUnit", TObjectUnit::Initialize},
        {"CarbonUtilities", CarbonUtilities::Initialize},
        {"SCRIPT", ScriptUnit::Initialize},
        {"TArrayUnit", TArrayUnit::Initialize},
        {"TResponderUnit", TResponderUnit::Initialize},
        // The pasteboard type's name is a constant here, made with the program.
        {"UItemBar", nothing},
        {"Globals", Globals::Initialize},
        {"ScriptParameters", ScriptParameters::Initialize},
        {"UScreenFrameConfiguration", UScreenFrameConfiguration::Initialize},
        {"ScriptStyle", ScriptStyle::Initialize},
        {"FAVORITES", FavoritesUnit::Initialize},
        // The desktop window's button images are loaded with ScriptInstance's.
        {"DESKTOPWINDOW", nothing},
        {"NetworkReachability", NetworkReachability::Initialize},
        {"ScriptInstance", ScriptInstanceUnit::Initialize},
        {"UPopupWindow", UPopupWindow::Initialize},
        {"DrawerBackgroundView", DrawerBackgroundView::Initialize},
        // Beside the table: pendspaces by class name, and the bundle document type.
        {"Workspace", WorkspaceUnit::Initialize},
        {"ScriptDocument", ScriptDocumentUnit::Initialize},
    };
    return modules;
}

void Initialize()
{
    static bool done = false;
    if (done)
        return;
    // Set before the loop, not after it: a module whose start calls Initialize again returns at
    // once instead of starting the whole table a second time.
    done = true;
    for (const Module& module : Modules())
        module.start();
}

}   // namespace ModuleStartup
