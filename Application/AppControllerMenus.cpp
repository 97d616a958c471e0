// The status menu's commands, their titles and check marks, the instance
// menu and the "new" menu.
#include "Application/AppController.h"

#include "Application/AboutWindowController.h"
#include "Application/PreferenceController.h"
#include "Application/ScriptBarController.h"
#include "Application/ScriptBrowserWindowController.h"
#include "Application/ScriptDrawer.h"
#include "Application/ScriptInstanceMenuViewController.h"
#include "Application/TemplateMenu.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSStringUtilities.h"
#include "Units/TPreferencesUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// These strings name the stored settings that the commands below write and validateMenuItem reads
// back. Changing one cuts users off from the value saved under the old name. Mode, style and edge
// hold a menu item's tag as an integer; the other keys here hold booleans.
constexpr const char* kEditingModeKey = "editingModeEnabled";
constexpr const char* kSnapToGridKey = "snapToGrid";
constexpr const char* kBarVisibleKey = "scriptBarVisible";
constexpr const char* kBarHidingKey = "scriptBarEnableHiding";
constexpr const char* kBarModeKey = "scriptBarMode";
constexpr const char* kBarStyleKey = "scriptBarStyle";
constexpr const char* kDrawerVisibleKey = "scriptDrawerVisible";
constexpr const char* kDrawerEdgeKey = "scriptDrawerEdge";
// The product's home page: a setting, with no address of its own.
NSString* const kHomePageKey = "homePageURL"_ns;

TPreferenceHandler* prefs()
{
    return TApplication::Prefs();
}

// Registering the same name twice yields the same SEL, which is why validateMenuItem can compare
// an item's action with == instead of comparing strings.
SEL selector(const char* name)
{
    return sel_registerName(name);
}

}   // namespace

// Binds each member function to the selector name that menu items and callers send. A trailing
// colon means the method takes one argument, so startEditing, stopEditing and
// reloadScriptInstancesMenu go without. A command renamed here must also be renamed in
// validateMenuItem, or its title or check mark is no longer refreshed.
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
        NS_METHOD(TAppController, "openAboutWindow:", openAboutWindow),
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

// --- Edit mode

void TAppController::startEditing()
{
    setEditMode(YES);
}

void TAppController::stopEditing()
{
    setEditMode(NO);
}

// The one path for every change of edit mode: the setting is stored, then the widget windows are
// switched, then the workspace is saved if the mode was turned off. The current mode is not
// checked first, so calling it with NO while already off still saves.
void TAppController::setEditMode(BOOL flag)
{
    prefs()->SetBooleanValue(kEditingModeKey, flag);
    TDesktopWindowController::changeEditMode(flag);
    // Leaving edit mode keeps where the widgets were put.
    if (!flag)
        if (TWorkspace* active = TWorkspace::SharedWorkspace())
            active->Save();
}

void TAppController::toggleEditMode(id)
{
    // The stored setting serves as the current state, so the toggle reads it and hands the
    // opposite to setEditMode, which writes it back.
    setEditMode(!prefs()->GetBooleanValue(kEditingModeKey));
}

void TAppController::toggleSnapToGrid(id)
{
    prefs()->ToggleBooleanValue(kSnapToGridKey);
}

// --- The bar and the drawer

void TAppController::toggleBar(id)
{
    // The toggle returns the new value. It is stored before the controller is checked, so the
    // choice is kept even while there is no bar.
    const bool visible = prefs()->ToggleBooleanValue(kBarVisibleKey);
    if (!m_scriptBarController)
        return;
    if (visible)
        showBar();
    else
        m_scriptBarController->close();
}

// Shows the bar in the state the hiding setting asks for. Sliding is switched on for the move
// itself, whatever the setting, and gets its lasting value only at the end. With hiding off the
// order is: sliding on, show, slide out, sliding off.
void TAppController::showBar()
{
    TScriptBarController* bar = m_scriptBarController;
    if (!bar)
        return;
    const bool hiding = prefs()->GetBooleanValue(kBarHidingKey);
    bar->setSlidingEnabled(YES);
    bar->showWindow(nullptr);
    if (hiding)
        bar->slideIn();
    else
        bar->slideOut();
    // Must stay after the slide, since it replaces the temporary YES with the user's setting.
    bar->setSlidingEnabled(hiding);
}

void TAppController::toggleBarHiding(id)
{
    const bool hiding = prefs()->ToggleBooleanValue(kBarHidingKey);
    TScriptBarController* bar = m_scriptBarController;
    if (!bar)
        return;
    // A bar that is not shown is not slid; showBar reads the hiding setting again when the bar
    // next appears.
    if (prefs()->GetBooleanValue(kBarVisibleKey)) {
        bar->setSlidingEnabled(YES);
        if (hiding)
            bar->slideIn();
        else
            bar->slideOut();
    }
    // Outside the condition on purpose of state: the bar gets the new setting whether or not it is
    // visible.
    bar->setSlidingEnabled(hiding);
}

void TAppController::changeBarMode(NSMenuItem* sender)
{
    if (!sender)
        return;
    // The sender's tag is the value itself. Choosing the item with tag 2 stores 2, and
    // validateMenuItem then checks the item whose tag is 2. The setting is stored before update(),
    // which receives no argument.
    prefs()->SetIntegerValue(kBarModeKey, SInt32(sender->tag()));
    if (m_scriptBarController)
        m_scriptBarController->update();
}

void TAppController::changeBarStyle(NSMenuItem* sender)
{
    if (!sender)
        return;
    prefs()->SetIntegerValue(kBarStyleKey, SInt32(sender->tag()));
    if (TScriptBarController* bar = m_scriptBarController) {
        // A new style also needs the items laid out and the bar placed again, where a new mode
        // needs update() alone.
        bar->update();
        bar->arrangeItems();
        bar->reposition();
    }
}

void TAppController::toggleDrawer(id)
{
    const bool visible = prefs()->ToggleBooleanValue(kDrawerVisibleKey);
    if (!m_scriptDrawerController)
        return;
    if (visible)
        m_scriptDrawerController->open();
    else
        m_scriptDrawerController->close();
}

void TAppController::changeDrawerEdge(NSMenuItem* sender)
{
    if (!sender)
        return;
    prefs()->SetIntegerValue(kDrawerEdgeKey, SInt32(sender->tag()));
    // The edge is passed directly as the tag, while the stored copy is narrowed to 32 bits.
    if (m_scriptDrawerController)
        m_scriptDrawerController->setEdge(sender->tag());
}

// --- Windows and the web page

void TAppController::openPreferences(id)
{
    TPreferenceController::open();
}

void TAppController::openAboutWindow(id)
{
    TAboutWindowController::open();
}

void TAppController::openScriptBrowser(id)
{
    TScriptBrowserWindowController::open();
}

void TAppController::visitWebPage(id)
{
    // A missing or empty setting leaves the page null, and so does text that makes no URL. Those
    // cases and a failed open all end in the beep.
    NSString* address = NSUserDefaults::standardUserDefaults()->stringForKey(kHomePageKey);
    NSURL* page = address && address->length() ? NSURL::URLWithString(address) : nullptr;
    if (!page || !NSWorkspace::sharedWorkspace()->openURL(page))
        NSBeep();
}

void TAppController::menuWillOpen(NSMenu*) {}
void TAppController::menuDidClose(NSMenu*) {}

// --- Validation

BOOL TAppController::validateMenuItem(NSMenuItem* item)
{
    if (!item)
        return YES;
    const SEL action = item->action();
    // Compares the item's tag with the stored integer, so in a group of items sharing one action
    // the match gets the check mark.
    auto tagIs = [&](const char* key) { return item->tag() == NSInteger(prefs()->GetIntegerValue(key)); };
    // Titles name what a click will do, not the present state: with editing on, the item reads
    // "Stop Editing".
    if (action == selector("toggleEditMode:"))
        item->setTitle(prefs()->GetBooleanValue(kEditingModeKey) ? "Stop Editing"_ns : "Start Editing"_ns);
    else if (action == selector("toggleBarHiding:"))
        item->setTitle(prefs()->GetBooleanValue(kBarHidingKey) ? "Turn Hiding Off"_ns : "Turn Hiding On"_ns);
    else if (action == selector("toggleBar:"))
        item->setTitle(prefs()->GetBooleanValue(kBarVisibleKey) ? "Hide Bar"_ns : "Show Bar"_ns);
    else if (action == selector("toggleSnapToGrid:"))
        NSMenuItemUtilities::setChecked(item, prefs()->GetBooleanValue(kSnapToGridKey));
    else if (action == selector("changeBarMode:"))
        NSMenuItemUtilities::setChecked(item, tagIs(kBarModeKey));
    else if (action == selector("changeBarStyle:"))
        NSMenuItemUtilities::setChecked(item, tagIs(kBarStyleKey));
    else if (action == selector("toggleDrawer:"))
        item->setTitle(prefs()->GetBooleanValue(kDrawerVisibleKey) ? "Hide Drawer"_ns : "Show Drawer"_ns);
    else if (action == selector("changeDrawerEdge:"))
        NSMenuItemUtilities::setChecked(item, tagIs(kDrawerEdgeKey));
    // No item is disabled here; validation serves to refresh titles and check marks just before
    // they are seen.
    return YES;
}

// --- The instance menu

void TAppController::reloadScriptInstancesMenu()
{
    NSMenu* menu = m_scriptMenu;
    if (!menu)
        return;
    // Emptied before the workspace is looked up, so without a workspace the menu ends up empty
    // rather than listing old instances.
    menu->removeAllItems();
    TWorkspace* active = TWorkspace::SharedWorkspace();
    TObjectArray* instances = active ? active->GetInstances() : nullptr;
    if (!instances)
        return;
    NSFont* font = TScriptInstanceMenuViewController::nameFont();
    // Two passes are needed: the widest name must be known before the first row is sized, so that
    // all rows come out equally wide.
    CGFloat nameWidth = 0;
    for (SInt32 i = 0; i < instances->Count(); ++i) {
        auto* instance = dynamic_cast<TScriptInstance*>(static_cast<TObject*>(instances->GetValue(i)));
        NSString* name = TScriptInstanceMenuViewController::shortenedName(instance);
        nameWidth = std::max(nameWidth, NSStringUtilities::sizeWithFont(name, font).width);
    }
    // Drops the fraction: names 40.2 and 73.8 wide give 73, to which each row adds kChromeWidth.
    nameWidth = CGFloat(std::floor(nameWidth));
    for (SInt32 i = 0; i < instances->Count(); ++i) {
        auto* instance = dynamic_cast<TScriptInstance*>(static_cast<TObject*>(instances->GetValue(i)));
        // The autorelease balances the reference from new; the menu holds the item once it is
        // added.
        auto* item = NSAutorelease(new NSMenuItem(NSString::string(), nullptr, NSString::string()));
        auto* row = NSAutorelease(new TScriptInstanceMenuViewController(instance));
        NSView* view = row->view();
        item->setView(view);
        // The item keeps the row's controller alive as long as the row.
        item->setRepresentedObject(row);
        // Only the width is replaced; the row keeps the height its view came with.
        if (view)
            view->setFrameSize(
                NSMakeSize(nameWidth + TScriptInstanceMenuViewController::kChromeWidth, view->frame().size.height));
        menu->addItem(item);
    }
}

// --- The "new" menu

void TAppController::buildTemplateMenu(NSMenu* menu)
{
    // The controller goes along with the folder; its newFromTemplate expects the sending item to
    // carry the template's path as represented object.
    TemplateMenu::Build(menu, TemplateMenu::TemplatesFolder(), this);
}
