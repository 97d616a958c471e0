// The button bar of a desktop window in edit mode, and the commands it sends
// to the window's controller.
#include "Runtime/DesktopWindowController.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSColorPanel.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/EditingView.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptBackgroundView.h"
#include "Runtime/ScriptHelpController.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Runtime/ScriptStyle.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/UItemBar.h"
#include "Units/Cocoa/Controls/UPopoverController.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/TUserNotificationUnit.h"

namespace {

// The caller does not own the returned button. The action is looked up by its text, so it must
// match a name in the controller's NS_METHOD table; sel_registerName accepts any string, and a
// misspelt one shows only at the click.
NSButton* barButton(NSImage* image, const char* action, const char* toolTip, id target)
{
    auto* button = NSAutorelease(new NSButton(NSMakeRect(0, 0, 32, 0)));
    // Image only: a new button's own "Button" title has no room beside it.
    button->setTitle(NSString::string());
    button->setImage(image);
    button->setImagePosition(NSImageOnly);
    button->setTarget(target);
    button->setAction(sel_registerName(action));
    button->setButtonType(NSMomentaryLightButton);
    button->setBezelStyle(NSTexturedRoundedBezelStyle);
    button->setBordered(YES);
    button->setToolTip(NSString::stringWithUTF8String(toolTip));
    return button;
}

// The returned item is borrowed: after the release here, only what the bar holds keeps it alive. A
// pointer kept to it must be dropped when the bar is emptied.
NSBarItem* addToBar(NSItemBar* bar, NSView* control)
{
    auto* item = new NSBarItem(control);
    bar->addItem(item);
    item->release();
    return item;
}

// A null key means no shortcut. Modifiers of 0 leave the mask the new item comes with, which in
// AppKit is Command, so 0 does not mean a bare key.
void addMenuItem(NSMenu* menu, const char* title, const char* action, const NSString* key, NSUInteger modifiers)
{
    NSMenuItem* item = menu->addItemWithTitle(NSString::stringWithUTF8String(title), sel_registerName(action),
                                              key ? key : NSString::string());
    if (modifiers)
        item->setKeyEquivalentModifierMask(modifiers);
}

// A null path and a path without an extension both give false, which keeps the bundle, export and
// favourite commands out of the menu.
bool hasExtension(const NSString* path)
{
    return path && path->pathExtension()->length() > 0;
}

}   // namespace

// Builds the bar anew from what the model offers now, so it can run again after the bundle was
// reloaded. The order matters: edit() without a sender anchors its popover to item 0, the
// arguments button if there is one and the actions menu if not.
void TDesktopWindowController::reloadItemBar()
{
    m_itemBar->removeAllItems();
    // The old button may have gone with the bar's items, and setScriptRunning would still write to
    // it.
    m_refreshButton = nullptr;
    TDesktopScript* model = script();
    TObjectArray* parameters = model ? model->GetParameters() : nullptr;
    if (model && parameters && parameters->Count() > 0 && !model->AreParametersLocked())
        addToBar(m_itemBar, barButton(ScriptInstanceArgumentsImage, "edit:", "Edit arguments", this));

    // The YES makes it a pull-down: it shows a fixed face instead of the last choice.
    auto* actions = NSAutorelease(new NSPopUpButton(NSMakeRect(0, 0, 38, 0), YES));
    actions->setTarget(this);
    actions->setBezelStyle(NSTexturedRoundedBezelStyle);
    actions->setBordered(YES);
    NSMenu* menu = actions->menu();
    const bool extension = model && hasExtension(model->GetBundle());
    // A pull-down takes its first item as its face and does not offer it as a choice, so this one
    // has an image and no action. Without it "Duplicate" would be used up as the face.
    NSMenuItem* title = menu->addItemWithTitle(NSString::string(), nullptr, NSString::string());
    title->setImage(ScriptInstanceActionsImage);
    addMenuItem(menu, "Duplicate", "duplicate:", "D"_ns, 0);
    if (extension)
        addMenuItem(menu, "Edit Bundle...", "openBundle:", "I"_ns, 0);
    menu->addItem(NSMenuItem::separatorItem());
    // The arrow keys have no character to type; AppKit gives them code units of its own, which are
    // made into strings of length one.
    const UniChar up = NSUpArrowFunctionKey;
    const UniChar down = NSDownArrowFunctionKey;
    addMenuItem(menu, "Move Forward", "moveForward:", NSString::stringWithCharacters(&up, 1), NSCommandKeyMask);
    addMenuItem(menu, "Move Behind", "moveBehind:", NSString::stringWithCharacters(&down, 1), NSCommandKeyMask);
    if (extension) {
        menu->addItem(NSMenuItem::separatorItem());
        addMenuItem(menu, "Export...", "export:", nullptr, 0);
        addMenuItem(menu, "Add to Favorites", "addFavorite:", nullptr, 0);
    }
    addToBar(m_itemBar, actions);

    if (model && model->IsStyleEditable())
        addToBar(m_itemBar, barButton(ScriptInstanceStyleImage, "style:", "Edit style", this));
    m_refreshButton = addToBar(m_itemBar, barButton(ScriptInstanceRefreshImage, "refresh:", "Refresh", this));
    if (model && model->IsAboutAvailable())
        addToBar(m_itemBar, barButton(ScriptInstanceHelpImage, "help:", "Help", this));
    addToBar(m_itemBar, barButton(ScriptInstanceCloseImage, "requestClose:", "Remove script", this));
    m_itemBar->arrangeItems();
    m_itemBarLoaded = YES;
    // The new refresh button starts out enabled; this puts it back in step with a run that may be
    // under way.
    setScriptRunning(m_scriptRunning);
}

// --- Popovers

NSPopover* TDesktopWindowController::showPopover(NSViewController* content, id sender, id delegate)
{
    // The view gives both the anchor rectangle and the window, so a sender that is not a view
    // opens nothing. The popover returned is not owned by the caller; rememberPopover retains it.
    auto* view = dynamic_cast<NSView*>(sender);
    if (!content || !view)
        return nullptr;
    auto* controller = new NSPopoverController(content);
    if (delegate)
        controller->setDelegate(delegate);
    // Above the button; a shown popover keeps itself alive.
    controller->showRelativeToRect(view->bounds(), view, NSMaxYEdge);
    // Read before the release, which may end the controller. A popover that did not show has
    // nothing else to keep it alive, so null is returned in its place.
    NSPopover* shown = controller->isShown() ? controller->popover() : nullptr;
    controller->release();
    return shown;
}

// The new popover is retained before the old one is released, so passing the one already
// remembered is harmless. With a null popover the opener is still stored, but closedByItsButton
// tests the popover first.
void TDesktopWindowController::rememberPopover(NSPopover* popover, SEL opener)
{
    NSRetain(popover);
    NSRelease(m_popover);
    m_popover = popover;
    m_popoverOpener = opener;
}

// True when the click was meant only to close the popover this button had opened; the caller then
// must not open it again. Say the press closes it at 10.00 and the action comes at 10.12: 0.12 is
// under 0.5, so the result is true. A popover of another button is closed here too, but the result
// is false and the new one opens.
bool TDesktopWindowController::closedByItsButton(SEL opener)
{
    // The press on the button takes the key from the popover's window, which
    // closes it just before the button's action comes.
    constexpr double kSameClick = 0.5;
    // Both answers are worked out before closePopover, which clears the popover and the opener
    // they depend on.
    const bool same = m_popover && m_popoverOpener == opener;
    const bool justClosed =
        same && !m_popover->isShown() && CFAbsoluteTimeGetCurrent() - m_popoverClosedAt < kSameClick;
    const bool wasShown = closePopover();
    return same && (wasShown || justClosed);
}

// The observer is registered for any sender, so closes of other popovers arrive here as well and
// are told apart by the object. A close without the button down stores 0, which lies far more than
// half a second back, so the next click opens the popover again.
void TDesktopWindowController::popoverDidCloseNotification(NSNotification* notification)
{
    // Only a close while the mouse button is down can be the press on its button.
    if (notification && m_popover && notification->object() == m_popover)
        m_popoverClosedAt = (NSEvent::pressedMouseButtons() & 1) ? CFAbsoluteTimeGetCurrent() : 0;
}

bool TDesktopWindowController::closePopover()
{
    // The fields are cleared before the close: the notification it posts then finds no popover to
    // match and leaves the close time alone. The local pointer carries the reference until the
    // release below.
    NSPopover* shown = m_popover;
    m_popover = nullptr;
    m_popoverOpener = nullptr;
    const bool wasShown = shown && shown->isShown();
    if (wasShown)
        shown->close();
    NSRelease(shown);
    return wasShown;
}

// May be called without a sender, when no button was pressed; the bar is therefore loaded first,
// to have something to anchor the popover to.
void TDesktopWindowController::edit(id sender)
{
    loadItemBar();
    if (!sender && m_itemBar->items()->count() > 0)
        sender = m_itemBar->itemAtIndex(0);
    window()->orderFront(nullptr);
    auto* view = dynamic_cast<NSView*>(sender);
    // The button test stands last because it also closes the open popover. With no instance or no
    // anchor, that popover stays.
    if (!m_instance || !view || closedByItsButton(sel_registerName("edit:")))
        return;
    // The popover refreshes the instance when it has closed.
    auto* arguments = new TScriptInstanceParametersController(m_instance);
    arguments->showRelativeToRect(view->bounds(), view, NSMaxYEdge);
    rememberPopover(arguments->isShown() ? arguments->popover() : nullptr, sel_registerName("edit:"));
    arguments->release();
}

void TDesktopWindowController::style(id sender)
{
    // No delegate: the edits go straight into the instance's model, and the
    // instance refreshes when the popover closes (popoverControllerDidClose:).
    TDesktopScript* model = script();
    if (!model || closedByItsButton(sel_registerName("style:")))
        return;
    // This controller is the delegate of the style popover, so popoverControllerShouldClose and
    // popoverControllerDidClose below decide over its closing.
    rememberPopover(showPopover(NSAutorelease(new TScriptStyleController(model)), sender, this),
                    sel_registerName("style:"));
}

void TDesktopWindowController::help(id sender)
{
    auto* view = dynamic_cast<NSView*>(sender);
    TDesktopScript* model = script();
    if (!model || !view || closedByItsButton(sel_registerName("help:")))
        return;
    auto* help = new TScriptHelpViewController(model);
    help->showRelativeToRect(view->bounds(), view, NSMaxYEdge);
    rememberPopover(help->isShown() ? help->popover() : nullptr, sel_registerName("help:"));
    help->release();
}

// Picking a colour or a font makes the shared panel the key window, which would otherwise close
// the popover in the middle of an edit. With no key window at all the popover may close.
BOOL TDesktopWindowController::popoverControllerShouldClose(NSPopoverController*)
{
    NSWindow* key = NSApp ? NSApp->keyWindow() : nullptr;
    if (!key)
        return YES;
    // Asked first whether the panel exists, because sharedColorPanel would create it just for the
    // comparison.
    if (NSColorPanel::sharedColorPanelExists() && key == NSColorPanel::sharedColorPanel())
        return NO;
    if (NSFontPanel::sharedFontPanelExists() && key == NSFontPanel::sharedFontPanel())
        return NO;
    return YES;
}

// The panels are shared by the whole application. Their target and action are cleared first, so a
// later pick is not sent to something that belonged to the closed popover; then the panels close
// and the instance runs with the new style.
void TDesktopWindowController::popoverControllerDidClose(NSPopoverController*)
{
    NSColorPanel* colors = NSColorPanel::sharedColorPanel();
    colors->setTarget(nullptr);
    colors->setAction(nullptr);
    NSFontManager* fonts = NSFontManager::sharedFontManager();
    fonts->setTarget(nullptr);
    fonts->setAction(nullptr);
    colors->performClose(nullptr);
    if (NSFontPanel::sharedFontPanelExists())
        NSFontPanel::sharedFontPanel()->performClose(nullptr);
    // The popover can close after the window has let go of its instance, and then there is nothing
    // to refresh.
    if (m_instance)
        m_instance->Refresh();
    TQuorvaneApplication::instancesChanged(NSApp);
}

// --- Commands

void TDesktopWindowController::refresh(id)
{
    if (m_instance)
        m_instance->Refresh();
}

void TDesktopWindowController::duplicate(id)
{
    // script() gives a model only while there is an instance, so the Save below needs no test of
    // its own.
    TDesktopScript* model = script();
    TWorkspace* active = TWorkspace::SharedWorkspace();
    if (!model || !active)
        return;
    // The copy takes the values shown now, not those of the last save.
    m_instance->Save();
    if (TScriptInstanceProtocol* copy = active->Instantiate(model))
        copy->SetProperties(model->GetProperties());
}

void TDesktopWindowController::openBundle(id)
{
    if (TDesktopScript* model = script())
        NSApplicationUtilities::openFile(NSApp, model->GetBundle());   // in the bundle editor, not the file manager
}

void TDesktopWindowController::moveForward(id)
{
    // The move is made by the workspace; without one, or once the instance is detached, the
    // command does nothing.
    if (TWorkspace* active = TWorkspace::SharedWorkspace(); m_instance && active)
        active->MoveForward(m_instance);
}

void TDesktopWindowController::moveBehind(id)
{
    if (TWorkspace* active = TWorkspace::SharedWorkspace(); m_instance && active)
        active->MoveBehind(m_instance);
}

void TDesktopWindowController::exportInstance(id)
{
    TDesktopScript* model = script();
    if (!model)
        return;
    NSSavePanel* panel = NSSavePanel::savePanel();
    panel->setCanCreateDirectories(YES);
    panel->setExtensionHidden(YES);
    panel->setCanSelectHiddenExtension(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendrelconfig"_ns));
    NSString* name = model->GetName();
    // A widget without a name is offered as "Untitled.pendrelconfig".
    panel->setNameFieldStringValue((name ? name : "Untitled"_ns)->stringByAppendingPathExtension("pendrelconfig"_ns));
    if (panel->runModal() != NSModalResponseOK)
        return;
    // The instance is tested again, though script() found one above: the panel runs a loop of its
    // own, and the widget may have been detached meanwhile.
    if (NSURL* url = panel->URL(); url && m_instance)
        m_instance->Export(url->path());
}

void TDesktopWindowController::addFavorite(id)
{
    if (!m_instance)
        return;
    // The favourite keeps the values shown now, not those of the last save.
    m_instance->Save();
    NSMutableDictionary* details = m_instance->GetDetails(m_backgroundView);
    if (!details)
        return;
    // Taken out before the manager gets the details, so the favourite is stored without this
    // entry.
    details->removeObjectForKey("bundle"_ns);
    // Named after the widget, so that the browser's tiles tell them apart.
    NSString* name = script() ? script()->GetName() : nullptr;
    // Without a name the details stay as GetDetails made them, and the note below gets an empty
    // string.
    if (name)
        details->setObject(name, "name"_ns);
    TFavoritesManager::SharedManager()->AddFavorite(details);
    // The favourite shows only in the browser: say where it went.
    constexpr UInt32 kNoteLevel = 1;
    TUserNotification::CreateWithLocalized(kNoteLevel, "FavoriteAddedHeader", "FavoriteAddedMessage",
                                           {name ? name : NSString::string()});
}
