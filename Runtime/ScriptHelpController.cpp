/*
 * Fills a text editor with a widget's help file, either in a popover once its view has loaded or
 * in a window that manages its own lifetime. The window controller starts with one reference,
 * which windowWillClose gives back, so it must be the window's delegate for as long as the window
 * is open.
 */
#include "Runtime/ScriptHelpController.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNotification.h"
#include "Runtime/DesktopScript.h"
#include "Units/Cocoa/Controls/TextEditorView.h"

namespace {

// The model's help file, read-only. The path stays inside the bundle
// (GetAboutPath refuses one that leads out of it).
void showHelp(NSTextEditorView* editor, TDesktopScript* script)
{
    if (!editor)
        return;
    // Without a model or a help file the editor keeps what it holds, but it is still made
    // read-only below.
    if (NSString* path = script ? script->GetAboutPath(true) : nullptr)
        editor->setFilePath(path);
    editor->setEditable(NO);
}

}   // namespace

// --- The popover

NS_DEFINE_CLASS(TScriptHelpViewController, NSPopoverViewController,
                NS_METHOD(TScriptHelpViewController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptHelpViewController, "setTextEditor:", setTextEditor))

TScriptHelpViewController::TScriptHelpViewController(TDesktopScript* script)
    : NSPopoverViewController("ScriptHelpView"_ns, nullptr),
      m_script(script)
{
    setContentSize(NSMakeSize(300, 200));
}

void TScriptHelpViewController::awakeFromNib()
{
    showHelp(m_textEditor, m_script);
}

// --- The window

NS_DEFINE_CLASS(TScriptHelpWindowController, NSWindowController,
                NS_METHOD(TScriptHelpWindowController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptHelpWindowController, "setTextEditor:", setTextEditor),
                NS_METHOD(TScriptHelpWindowController, "windowWillClose:", windowWillClose))

TScriptHelpWindowController::TScriptHelpWindowController() : NSWindowController("ScriptHelpWindow"_ns) {}

TScriptHelpWindowController::~TScriptHelpWindowController()
{
    // Asking isWindowLoaded first keeps window() from loading the interface file during
    // destruction. A window that outlives the controller must not keep it as delegate.
    if (isWindowLoaded() && window()->delegate() == this)
        window()->setDelegate(nullptr);
}

TScriptHelpWindowController* TScriptHelpWindowController::openWithScript(TDesktopScript* script)
{
    if (!script)
        return nullptr;
    auto* controller = new TScriptHelpWindowController;
    // Asking for the window loads the interface file, which connects the text editor that
    // loadScript fills later.
    NSWindow* window = controller->window();
    if (!window) {
        controller->release();
        return nullptr;
    }
    window->setFrameAutosaveName(NSString::stringWithFormat("helpWindow.%@", script->GetName()));
    controller->showWindow(nullptr);
    controller->loadScript(script);
    // The reference of its making is the window's until it closes.
    return controller;
}

void TScriptHelpWindowController::loadScript(TDesktopScript* script)
{
    showHelp(m_textEditor, script);
    NSWindow* shown = window();
    if (!shown)
        return;
    // This is what brings windowWillClose here; without it the controller would never be released.
    shown->setDelegate(this);
    if (script)
        shown->setTitle(NSString::stringWithFormat("%@ Help", script->GetName()));
}

void TScriptHelpWindowController::windowWillClose(NSNotification*)
{
    // Autorelease instead of release, because the window is still in the middle of closing and the
    // destructor talks to it.
    autorelease();
}
