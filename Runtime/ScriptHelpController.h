// ScriptHelpController: a widget's help file (the bundle's "about"), shown
// read-only either in a popover (TScriptHelpViewController, interface file
// "ScriptHelpView") or in a window of its own (TScriptHelpWindowController,
// "ScriptHelpWindow"). A missing or unreadable file is the text editor
// view's to report (TextEditorView.h). Main thread only.
#pragma once

#include "Platform/AppKit/NSWindowController.h"
#include "Units/Cocoa/Controls/UPopoverViewController.h"

class NSNotification;
class NSTextEditorView;
class TDesktopScript;

// The help popover. It lives while shown, as every popover view controller.
class TScriptHelpViewController : public NSPopoverViewController {
    NS_DECLARE_CLASS(TScriptHelpViewController, NSPopoverViewController)
public:
    // initWithScript: (+1): the model is kept, not retained (it is read
    // when the view loads); the popover's content is 300 × 200.
    explicit TScriptHelpViewController(TDesktopScript* script);

    // Shows the model's help file, read-only.
    void awakeFromNib();

    TDesktopScript* script() const { return m_script; }
    NSTextEditorView* textEditor() const { return m_textEditor; }
    void setTextEditor(NSTextEditorView* textEditor) { m_textEditor = textEditor; }   // outlet

private:
    TDesktopScript* m_script = nullptr;   // not retained
    NSTextEditorView* m_textEditor = nullptr;   // kept by the view hierarchy
};

// The help window: one per call, owning itself until its window closes.
// The window remembers its frame under "helpWindow." followed by the
// widget's name, so widgets of one name share it.
class TScriptHelpWindowController : public NSWindowController {
    NS_DECLARE_CLASS(TScriptHelpWindowController, NSWindowController)
public:
    // openWithScript:: a controller with its window shown and the help
    // loaded; not owned by the caller. nil, with nothing shown, when the
    // interface file gives no window.
    static TScriptHelpWindowController* openWithScript(TDesktopScript* script);

    // Shows the model's help read-only, becomes the window's delegate and
    // titles the window "NAME Help".
    void loadScript(TDesktopScript* script);

    void awakeFromNib() {}
    // The window's delegate: the controller lets itself go.
    void windowWillClose(NSNotification* notification);

    NSTextEditorView* textEditor() const { return m_textEditor; }
    void setTextEditor(NSTextEditorView* textEditor) { m_textEditor = textEditor; }   // outlet

protected:
    TScriptHelpWindowController();
    ~TScriptHelpWindowController() override;

private:
    NSTextEditorView* m_textEditor = nullptr;   // kept by the window
};

namespace ScriptHelp {

// The help file the model names, inside its bundle; nil when it names none.
NSString* HelpFilePath(TDesktopScript* script);

}   // namespace ScriptHelp
