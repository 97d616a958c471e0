#include "Application/AppController.h"

#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"

void TAppController::registerMenuMethods(NSClass* cls)
{
    const NSMethodEntry methods[] = {
        NS_METHOD(TAppController, "startEditing", startEditing),
        NS_METHOD(TAppController, "stopEditing", stopEditing),
        NS_METHOD(TAppController, "toggleEditMode:", toggleEditMode),
        NS_METHOD(TAppController, "toggleSnapToGrid:", toggleSnapToGrid),
        NS_METHOD(TAppController, "toggleBar:", toggleBar),
        NS_METHOD(TAppController, "toggleBarHiding:", toggleBarHiding),
        NS_METHOD(TAppController, "changeBarMode:", changeBarMode),
        NS_METHOD(TAppController, "changeBarStyle:", changeBarStyle),
        NS_METHOD(TAppController, "toggleDrawer:", toggleDrawer),
        NS_METHOD(TAppController, "changeDrawerEdge:", changeDrawerEdge),
        NS_METHOD(TAppController, "openPreferences:", openPreferences),
        NS_METHOD(TAppController, "openScriptBrowser:", openScriptBrowser),
        NS_METHOD(TAppController, "visitWebPage:", visitWebPage),
        NS_METHOD(TAppController, "menuWillOpen:", menuWillOpen),
        NS_METHOD(TAppController, "menuDidClose:", menuDidClose),
        NS_METHOD(TAppController, "validateMenuItem:", validateMenuItem),
        NS_METHOD(TAppController, "reloadScriptInstancesMenu", reloadScriptInstancesMenu),
        NS_METHOD(TAppController, "buildTemplateMenu:", buildTemplateMenu),
    };
    for (const NSMethodEntry& entry : methods)
        cls->addMethod(sel_registerName(entry.selector), entry.imp);
}

void TAppController::startEditing() {}
void TAppController::stopEditing() {}
void TAppController::setEditMode(BOOL) {}
void TAppController::toggleEditMode(id) {}
void TAppController::toggleSnapToGrid(id) {}
void TAppController::toggleBar(id) {}
void TAppController::toggleBarHiding(id) {}
void TAppController::changeBarMode(NSMenuItem*) {}
void TAppController::changeBarStyle(NSMenuItem*) {}
void TAppController::toggleDrawer(id) {}
void TAppController::changeDrawerEdge(NSMenuItem*) {}
void TAppController::openPreferences(id) {}
void TAppController::openScriptBrowser(id) {}
void TAppController::visitWebPage(id) {}
void TAppController::menuWillOpen(NSMenu*) {}
void TAppController::menuDidClose(NSMenu*) {}

BOOL TAppController::validateMenuItem(NSMenuItem*)
{
    return YES;
}

void TAppController::reloadScriptInstancesMenu() {}
void TAppController::buildTemplateMenu(NSMenu*) {}
