#include "Application/AppController.h"

#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSMenuItem.h"

void TAppController::applicationOpenFiles(NSApplication*, NSArray*) {}

BOOL TAppController::requestInstall(NSString**)
{
    return NO;
}

void TAppController::newWorkspace(id) {}
void TAppController::addFileScript(id) {}
void TAppController::addURLScript(id) {}
void TAppController::newFromTemplate(NSMenuItem*) {}
void TAppController::newDocument(id) {}
void TAppController::import(id) {}
void TAppController::exportWorkspace(id) {}
void TAppController::saveDocumentDidSave(NSDocument*, NSNumber*) {}
