/*
 * Finds the folder of script templates and fills a menu with fixed commands followed by the
 * templates found there. The two functions are independent: the caller passes the folder in, and
 * each build starts from an emptied menu, so it can be repeated to pick up a changed folder.
 * Choices go to the given target by selector name.
 */
#include "Application/TemplateMenu.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

namespace TemplateMenu {

namespace {

NSMenuItem* commandItem(const NSString* title, const char* action, id target)
{
    // The action is looked up by name, so its spelling, colon included, must match the method the
    // target registers.
    return NSMenuItemUtilities::itemWithTitle(title, sel_registerName(action), target);
}

}   // namespace

NSString* TemplatesFolder()
{
    NSString* name =
        NSApplicationUtilities::isSandboxed(NSApp) ? "Script Templates (Sandbox)"_ns : "Script Templates"_ns;
    // The type is nil because the folder's name is already complete and has no extension.
    return NSBundle::mainBundle()->pathForResource(name, nullptr);
}

void Build(NSMenu* menu, const NSString* folder, id target)
{
    if (!menu)
        return;
    menu->removeAllItems();
    menu->addItem(commandItem("Pendspace..."_ns, "newWorkspace:", target));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(commandItem("Add File..."_ns, "addFileScript:", target));
    menu->addItem(commandItem("Add URL..."_ns, "addURLScript:", target));
    menu->addItem(NSMenuItem::separatorItem());
    // The fixed commands are in place by now, so a nil folder still leaves a usable menu.
    if (!folder)
        return;
    NSArray* entries = NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), folder);
    for (id entry : *entries) {
        auto* path = static_cast<NSString*>(entry);
        if (NSStringFileObjectUtilities::isHidden(path))
            continue;
        // The title is just the last component, while the full path travels with the item, so the
        // receiver of newFromTemplate: can tell which template was chosen.
        menu->addItem(NSMenuItemUtilities::itemWithTitle(path->lastPathComponent(),
                                                         sel_registerName("newFromTemplate:"), target, path));
    }
}

}   // namespace TemplateMenu
