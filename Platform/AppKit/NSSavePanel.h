// NSSavePanel and NSOpenPanel: the file dialogs, run modally or as a sheet
// through the panel presenter (PanelPresenter.h).
//
// A panel is a description of the dialog (title, message, prompt, start
// folder, allowed types, what may be chosen) and, once answered with OK, the
// chosen URLs. Allowed file types are extensions ("pendrel") or type
// identifiers ("public.image"); an identifier stands for the extensions of
// every type in our type table that conforms to it.
//
// The delegate (not retained) is asked through NSOpenSavePanelDelegate, a C++
// interface found with dynamic_cast, since its answers are not objects.
//
// Packages are plain folders on Linux: a folder whose extension is one of the
// allowed types (a bundle) is chosen like a file in an open panel that
// chooses files, unless treatsFilePackagesAsDirectories; it can still be
// entered, as any folder.
//
// Knowingly different: a panel is not a window here (the presenter's dialog
// is); canSelectHiddenExtension is a flag only. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <functional>

class NSError;
class NSSavePanel;

class NSOpenSavePanelDelegate {
public:
    virtual ~NSOpenSavePanelDelegate() = default;
    // panel:shouldEnableURL: whether the item can be chosen (shown).
    virtual BOOL panelShouldEnableURL(NSSavePanel* sender, NSURL* url) { return YES; }
    // panel:didChangeToDirectoryURL: the user went into another folder; the
    // delegate may send the panel elsewhere with setDirectoryURL.
    virtual void panelDidChangeToDirectoryURL(NSSavePanel* sender, NSURL* url) {}
    // panel:validateURL:error: whether the panel may end with this choice.
    virtual BOOL panelValidateURL(NSSavePanel* sender, NSURL* url, NSError** outError) { return YES; }
};

class NSSavePanel : public NSObject {
    NS_DECLARE_CLASS(NSSavePanel, NSObject)
public:
    NSSavePanel();
    static NSSavePanel* savePanel();   // autoreleased

    NSString* title() const { return m_title; }
    void setTitle(const NSString* title);
    NSString* message() const { return m_message; }
    void setMessage(const NSString* message);
    // The accept button's title; nil: the dialog's own ("Save", "Open").
    NSString* prompt() const { return m_prompt; }
    void setPrompt(const NSString* prompt);
    NSString* nameFieldStringValue() const { return m_nameField; }
    void setNameFieldStringValue(const NSString* name);
    // The folder shown; nil: the dialog's choice. Retained.
    NSURL* directoryURL() const { return m_directoryURL; }
    void setDirectoryURL(NSURL* url);
    // nil: any type.
    NSArray* allowedFileTypes() const { return m_allowedFileTypes; }
    void setAllowedFileTypes(const NSArray* types);
    BOOL canCreateDirectories() const { return m_canCreateDirectories; }
    void setCanCreateDirectories(BOOL flag) { m_canCreateDirectories = flag; }
    BOOL isExtensionHidden() const { return m_extensionHidden; }
    void setExtensionHidden(BOOL flag) { m_extensionHidden = flag; }
    BOOL canSelectHiddenExtension() const { return m_canSelectHiddenExtension; }
    void setCanSelectHiddenExtension(BOOL flag) { m_canSelectHiddenExtension = flag; }
    BOOL treatsFilePackagesAsDirectories() const { return m_treatsPackagesAsFolders; }
    void setTreatsFilePackagesAsDirectories(BOOL flag) { m_treatsPackagesAsFolders = flag; }
    BOOL showsHiddenFiles() const { return m_showsHiddenFiles; }
    void setShowsHiddenFiles(BOOL flag) { m_showsHiddenFiles = flag; }
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }
    NSOpenSavePanelDelegate* panelDelegate() const { return dynamic_cast<NSOpenSavePanelDelegate*>(m_delegate); }

    // The chosen file (nil before an OK). A save panel's URL has the first
    // allowed extension added when its name has none of them.
    NSURL* URL() const;

    // NSModalResponseOK (1) or NSModalResponseCancel (0).
    NSModalResponse runModal();
    // As NSAlert's sheets: returns at once, the handler gets the response.
    void beginSheetModalForWindow(NSWindow* window, std::function<void(NSModalResponse)> handler);

    // Not platform calls.
    virtual bool isOpenPanel() const { return false; }
    // The presenter's answer: the URLs chosen (copied); nil or empty for none.
    void setChosenURLs(const NSArray* urls);
    NSArray* chosenURLs() const { return m_chosen; }
    // Whether a file name or path is of an allowed type: its extension is one
    // of them (without regard to case) or its type conforms to one of them.
    // Always with no allowed types.
    bool allowsPath(const NSString* path) const;
    // The extension of the first allowed type (autoreleased); nil for none.
    NSString* preferredExtension() const;

protected:
    ~NSSavePanel() override;

private:
    NSString* m_title;   // all retained
    NSString* m_message;
    NSString* m_prompt = nullptr;
    NSString* m_nameField;
    NSURL* m_directoryURL = nullptr;
    NSArray* m_allowedFileTypes = nullptr;
    NSArray* m_chosen;
    id m_delegate = nullptr;
    BOOL m_canCreateDirectories = YES;
    BOOL m_extensionHidden = NO;
    BOOL m_canSelectHiddenExtension = NO;
    BOOL m_treatsPackagesAsFolders = NO;
    BOOL m_showsHiddenFiles = NO;
};

class NSOpenPanel : public NSSavePanel {
    NS_DECLARE_CLASS(NSOpenPanel, NSSavePanel)
public:
    NSOpenPanel();
    static NSOpenPanel* openPanel();   // autoreleased

    BOOL canChooseFiles() const { return m_canChooseFiles; }
    void setCanChooseFiles(BOOL flag) { m_canChooseFiles = flag; }
    BOOL canChooseDirectories() const { return m_canChooseDirectories; }
    void setCanChooseDirectories(BOOL flag) { m_canChooseDirectories = flag; }
    BOOL allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(BOOL flag) { m_allowsMultipleSelection = flag; }
    BOOL resolvesAliases() const { return m_resolvesAliases; }
    void setResolvesAliases(BOOL flag) { m_resolvesAliases = flag; }
    // The chosen URLs (autoreleased; empty before an OK).
    NSArray* URLs() const;

    bool isOpenPanel() const override { return true; }

protected:
    ~NSOpenPanel() override;

private:
    BOOL m_canChooseFiles = YES;
    BOOL m_canChooseDirectories = NO;
    BOOL m_allowsMultipleSelection = NO;
    BOOL m_resolvesAliases = YES;
};
