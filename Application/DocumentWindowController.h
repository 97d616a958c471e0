// DocumentWindowController: the bundle editor's window controller, one per
// bundle document (ScriptDocument.h), which makes and owns it. Its window
// and outlets come from the interface file "ScriptDocument": a tab bar over
// five pages (Script "1", Resources "3", Options "4", Parameters "6", Help
// "5") and the HTML template's page "2", shown while the template is in use.
//
// Every control writes into the document's widget model at once and counts
// a change of the document; so does every edit of the three text editors
// (their texts go to the document, which writes them at the next save).
// The Parameters page edits the model's parameter list (with a sheet that
// chooses the kind of a new one, ParameterWindowController.h, and popovers
// that edit one, ParameterSettingsControllers.h); the Resources page lists
// the bundle folder, copies files into it and moves them to the trash.
//
// Where it is safer than a plain reading of its contract:
// - The script and template panels keep the choice inside the bundle by
//   whole path components ("/a/X.pendrel-old/f.sh" is not inside
//   "/a/X.pendrel"): DocumentWindowUnit::IsPathInFolder.
// - After a save as, the folder monitor watches the new folder.
// - A folder that holds the bundle (or the bundle itself) is not copied into
//   it: the copy would go on into itself.
// - An external editor is started with the file's path as its own argument,
//   never through a shell; without a chosen application the desktop's
//   default opens it.
// - Numbers typed into the option fields are kept inside the ranges their
//   fields allow (refresh 0 to 100000 s, delays 0 to 9999 s).
// Main thread only.
#pragma once

#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Units/Cocoa/Controls/UCustomTableColumn.h"

class NSButton;
class NSMenu;
class NSMenuItem;
class NSNotification;
class NSPopUpButton;
class NSString;
class NSTabView;
class NSTablePaneView;
class NSKeyboardDeletableTableView;
class NSTextEditorView;
class NSTextField;
class NSThemeTabBar;
class NSView;
class TDesktopScript;
class TDirectoryMonitor;
class TScriptDocument;
class TScriptParameter;

class TDocumentWindowController : public NSWindowController,
                                  public NSTableViewDataSource,
                                  public NSTableViewDelegate,
                                  public NSCustomTableColumnDelegate,
                                  public NSOpenSavePanelDelegate {
    NS_DECLARE_CLASS(TDocumentWindowController, NSWindowController)
public:
    // initWithWindowNibName: "ScriptDocument", the controller as its owner.
    TDocumentWindowController();

    // The controller's document as a bundle document; nil without one.
    TScriptDocument* scriptDocument() const;
    // The document's widget model (not retained for the caller).
    TDesktopScript* script() const;

    // --- Window
    // The interface file is loaded: tab bar, editors, tables and the
    // Options panes are set up; a saved bundle fills the controls.
    void awakeFromNib();
    // Fills every control from the model; starts the folder monitor on the
    // bundle folder (again on a new folder after a save as).
    void update();
    // An editor's text changed: its text goes to the document, which
    // counts a change.
    void textDidChange(NSNotification* notification);
    // A field's text changed: the model takes it at each keystroke.
    void controlTextDidChange(NSNotification* notification);
    // The document was saved; firstSave: the model had no bundle folder
    // before. The model's bundle becomes the document's folder.
    void documentSaved(BOOL firstSave);
    // The monitored bundle folder changed: the resources table reloads.
    void directoryMonitorPathChanged(id path);

    // --- Options commands (each counts a change of the document)
    void outputKindChanged(id sender);
    void templateChanged(id sender);
    void barKindChanged(id sender);
    void behaviorOptionChanged(id sender);
    void sandboxIncompatibleChanged(id sender);
    void aboutChanged(id sender);
    void refreshKindChanged(id sender);
    void chooseScriptPath(id sender);
    void chooseTemplatePath(id sender);
    void chooseRefreshPath(id sender);
    void chooseDefaultStyle(id sender);
    void spawn(id sender);
    void showBundle(id sender);
    // The style popover.
    BOOL popoverControllerShouldClose(id controller);
    void popoverControllerDidClose(id controller);

    // --- Open panels of the script and the template: only items inside the
    // bundle folder (by path components), not the folder itself.
    BOOL panelShouldEnableURL(NSSavePanel* sender, NSURL* url) override;
    void panelDidChangeToDirectoryURL(NSSavePanel* sender, NSURL* url) override;
    BOOL panelValidateURL(NSSavePanel* sender, NSURL* url, NSError** outError) override;

    // --- Parameters page
    void parametersTableAddItem(id sender);
    // tag: a parameter kind of the sheet (1 text ... 8 font); others add nothing.
    void addParameter(NSInteger tag);
    void addStandardStyles();
    void parametersTableRemoveItem(id sender);
    void parametersTableDoubleClicked(id sender);
    // A parameter popover closed.
    void scriptParameterChanged(id controller);
    void pathCellValueChanged(id value);
    void fontCellValueChanged(id fontManager);
    // The buttons under the table.
    void removeSelectedParameter(id sender);
    void addStandardStylesCommand(id sender);

    // --- Resources page
    // Copies the file or folder into the bundle under its last component;
    // a folder that holds the bundle is refused. An alert on failure.
    BOOL addResource(NSString* path);
    void addResources(id sender);
    void openSelectedResource(id sender);
    void deleteSelectedResource(id sender);
    void editScript(id sender);
    void editTemplate(id sender);
    void editWithApplication(id sender);
    BOOL validateMenuItem(NSMenuItem* item);
    // One item per file of the built-in "HTML Templates" (autoreleased).
    NSMenu* templateMenu();
    void insertTemplate(id sender);

    // --- Tables (the parameter, resources and pane tables)
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    id tableViewObjectValueForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    void tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value, NSTableColumn* column,
                                                  NSInteger row) override;
    BOOL tableViewIsGroupRow(NSTableView* tableView, NSInteger row) override;
    NSCell* tableColumnDataCellForRow(NSCustomTableColumn* column, SInt32 row) override;
    BOOL tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                   NSPasteboard* pasteboard) override;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    BOOL tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                             NSTableViewDropOperation operation) override;

    // Fills a new document from a script template folder: its entries become
    // the document's template files, its "info.plist" the model's settings,
    // and the files its "script" and "template" values name (compared without
    // regard to case) are loaded into the editors as edited texts. NO, with
    // "template has no info.plist!" on standard output, when it has no
    // readable "info.plist" (the file list stays recorded).
    BOOL loadTemplate(NSString* path);
    // Fills a new document from a Darerod file's settings: a "Command" makes
    // a script widget of it, a "FilePath" or an "ImageURL" a widget of the
    // built-in "Generic File" or "Generic Image" bundle showing it; the last
    // of them present decides. NO when the file does not read as a dictionary
    // or has none of the three.
    BOOL loadDarerod(NSString* path);

    TDirectoryMonitor* bundleMonitor() const { return m_bundleMonitor; }

    // Outlets of the interface file (the window keeps the views). A type cannot be
    // parenthesised in a declaration.
    // NOLINTBEGIN(bugprone-macro-parentheses)
#define T_OUTLET(Type, name, Name)                                                                                     \
    Type* name() const                                                                                                 \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(Type* value)                                                                                        \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
    }
    // NOLINTEND(bugprone-macro-parentheses)
    T_OUTLET(NSTabView, tabView, TabView)
    T_OUTLET(NSThemeTabBar, tabBar, TabBar)
    T_OUTLET(NSTextEditorView, editorView, EditorView)
    T_OUTLET(NSKeyboardDeletableTableView, resourcesView, ResourcesView)
    T_OUTLET(NSTextEditorView, outputView, OutputView)
    T_OUTLET(NSTextEditorView, aboutView, AboutView)
    T_OUTLET(NSKeyboardDeletableTableView, parametersView, ParametersView)
    T_OUTLET(NSTextField, scriptPathField, ScriptPathField)
    T_OUTLET(NSTextField, templatePathField, TemplatePathField)
    T_OUTLET(NSPopUpButton, barKindPopupButton, BarKindPopupButton)
    T_OUTLET(NSPopUpButton, outputPopupButton, OutputPopupButton)
    T_OUTLET(NSTextField, refreshTimeField, RefreshTimeField)
    T_OUTLET(NSTextField, refreshPathField, RefreshPathField)
    T_OUTLET(NSTabView, refreshTabView, RefreshTabView)
    T_OUTLET(NSTextField, refreshNotificationField, RefreshNotificationField)
    T_OUTLET(NSPopUpButton, refreshKindPopupButton, RefreshKindPopupButton)
    T_OUTLET(NSButton, aboutCheckBox, AboutCheckBox)
    T_OUTLET(NSButton, chooseScriptButton, ChooseScriptButton)
    T_OUTLET(NSButton, chooseTemplateButton, ChooseTemplateButton)
    T_OUTLET(NSButton, templateCheckbox, TemplateCheckbox)
    T_OUTLET(NSTextField, descriptionField, DescriptionField)
    T_OUTLET(NSButton, defaultStyleButton, DefaultStyleButton)
    T_OUTLET(NSButton, sandboxIncompatibleButton, SandboxIncompatibleButton)
    T_OUTLET(NSTextField, hideAfterDelayField, HideAfterDelayField)
    T_OUTLET(NSTextField, timeoutAfterDelayField, TimeoutAfterDelayField)
    T_OUTLET(NSButton, requiresInternetConnectionCheckbox, RequiresInternetConnectionCheckbox)
    T_OUTLET(NSButton, drawerUserInteractionEnabledCheckbox, DrawerUserInteractionEnabledCheckbox)
    T_OUTLET(NSButton, showBundleButton, ShowBundleButton)
    T_OUTLET(NSPopUpButton, actionsPopupButton, ActionsPopupButton)
    T_OUTLET(NSTablePaneView, optionsTableView, OptionsTableView)
    T_OUTLET(NSView, outputTablePane, OutputTablePane)
    T_OUTLET(NSView, otherTablePane, OtherTablePane)
    T_OUTLET(NSView, refreshTablePane, RefreshTablePane)
    T_OUTLET(NSView, behaviorTablePane, BehaviorTablePane)
    T_OUTLET(NSView, descriptionTablePane, DescriptionTablePane)
#undef T_OUTLET

protected:
    ~TDocumentWindowController() override;

private:
    // A change of the document (change done).
    void changeDone();
    // A change of the model's parameters: modified, and a change done.
    void recordEdit();
    NSString* bundlePath() const;
    TScriptParameter* parameterAtRow(NSInteger row) const;
    void setTabShown(const char* identifier, bool shown);
    void chooseBundleFile(bool script);
    void startMonitor();
    // The action menu: the edit commands, adding files, placing, showing.
    void setUpActionsButton();

    NSTabView* m_tabView = nullptr;
    NSThemeTabBar* m_tabBar = nullptr;
    NSTextEditorView* m_editorView = nullptr;
    NSKeyboardDeletableTableView* m_resourcesView = nullptr;
    NSTextEditorView* m_outputView = nullptr;
    NSTextEditorView* m_aboutView = nullptr;
    NSKeyboardDeletableTableView* m_parametersView = nullptr;
    NSTextField* m_scriptPathField = nullptr;
    NSTextField* m_templatePathField = nullptr;
    NSPopUpButton* m_barKindPopupButton = nullptr;
    NSPopUpButton* m_outputPopupButton = nullptr;
    NSTextField* m_refreshTimeField = nullptr;
    NSTextField* m_refreshPathField = nullptr;
    NSTabView* m_refreshTabView = nullptr;
    NSTextField* m_refreshNotificationField = nullptr;
    NSPopUpButton* m_refreshKindPopupButton = nullptr;
    NSButton* m_aboutCheckBox = nullptr;
    NSButton* m_chooseScriptButton = nullptr;
    NSButton* m_chooseTemplateButton = nullptr;
    NSButton* m_templateCheckbox = nullptr;
    NSTextField* m_descriptionField = nullptr;
    NSButton* m_defaultStyleButton = nullptr;
    NSButton* m_sandboxIncompatibleButton = nullptr;
    NSTextField* m_hideAfterDelayField = nullptr;
    NSTextField* m_timeoutAfterDelayField = nullptr;
    NSButton* m_requiresInternetConnectionCheckbox = nullptr;
    NSButton* m_drawerUserInteractionEnabledCheckbox = nullptr;
    NSButton* m_showBundleButton = nullptr;
    NSPopUpButton* m_actionsPopupButton = nullptr;
    NSTablePaneView* m_optionsTableView = nullptr;
    // The panes are top-level objects of the interface file, kept with the
    // others by NSWindowController.
    NSView* m_outputTablePane = nullptr;
    NSView* m_otherTablePane = nullptr;
    NSView* m_refreshTablePane = nullptr;
    NSView* m_behaviorTablePane = nullptr;
    NSView* m_descriptionTablePane = nullptr;
    TDirectoryMonitor* m_bundleMonitor = nullptr;   // owned (TObject)
    // Whether the controller's own setting of a field is under way (no edit).
    bool m_filling = false;
};

namespace DocumentWindowUnit {

// Whether `path` lies inside `folder`, comparing whole path components of
// both standardised paths; the folder itself counts as inside.
bool IsPathInFolder(const NSString* path, const NSString* folder);
// The path from inside the folder ("lib/run.sh"), autoreleased; nil when the
// path is not inside it or is the folder itself.
NSString* PathRelativeToFolder(const NSString* path, const NSString* folder);
// The leading decimal integer of the text (a sign allowed), 0 without one.
NSInteger IntegerValueOfText(const NSString* text);
// Sets the menu item up to open the file with the user's chosen editor
// (user default "ExternalEditor", an application's path) or, without one,
// the application the desktop opens the file's type with (its desktop
// entry, LSGetApplicationForURL): its represented object becomes
// {"preferredApplication": the program or the entry, "path": the file}, its
// title "Edit \"<file>\" in <application>" (with a title: "Edit <title> in
// <application>"), the application named as the desktop names it. NO,
// leaving the item, for no URL, a missing file or no application for it.
BOOL EditInExternalEditorForMenuItem(NSURL* url, const NSString* title, NSMenuItem* item);
// Opens the file: with the application (a program: its path as the one
// argument, no shell; a desktop entry: its Exec line) when given, else with
// the desktop's default. NO when nothing could be started.
BOOL OpenFileWithApplication(const NSString* path, const NSString* application);

}   // namespace DocumentWindowUnit
