// TemplateMenu: the "new" menu's contents: the pendspace, file and address
// commands, then one item per script template folder of the main bundle,
// titled with the folder's name and carrying its path. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

class NSMenu;

namespace TemplateMenu {

// The bundle's templates folder, "Script Templates" ("Script Templates
// (Sandbox)" for a sandboxed application); nil when there is none.
NSString* TemplatesFolder();

// Empties the menu, then adds "Pendspace...", a separator, "Add File...",
// "Add URL...", a separator and an item for every entry of the folder that
// is not hidden, in listing order, all for the target. A missing folder
// (or nil) adds no template.
void Build(NSMenu* menu, const NSString* folder, id target);

}   // namespace TemplateMenu
