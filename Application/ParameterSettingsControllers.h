// ParameterSettingsControllers: the popovers of the bundle editor's
// Parameters page (DocumentWindowController.h). TParameterDetailsController
// edits a parameter's name, key and help ("ParameterDetails"); the settings
// controllers edit what a kind adds: a text's minimum, maximum and format
// ("TextParameterSettings"), a slider's range and tick marks
// ("SliderParameterSettings"), a pop-up's items ("PopupParameterSettings").
//
// Each retains its parameter (TObject): a parameter removed from the model
// while its popover is open stays alive until the popover has closed. The edits are taken when the popover closes
// (the pop-up's items at once), and then the delegate, when there is one,
// hears scriptParameterChanged: with the controller. Each keeps itself
// alive while shown (NSPopoverViewController). Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"
#include "Units/Cocoa/Controls/UPopoverViewController.h"

class NSButton;
class NSKeyboardDeletableTableView;
class NSPopUpButton;
class NSTextField;
class NSTextView;
class TScriptParameter;
class TScriptPopupParameter;
class TScriptSliderParameter;
class TScriptTextParameter;

class TParameterDetailsController : public NSPopoverViewController {
    NS_DECLARE_CLASS(TParameterDetailsController, NSPopoverViewController)
public:
    // initWithParameter: (+1); the view comes from "ParameterDetails".
    explicit TParameterDetailsController(TScriptParameter* parameter);

    TScriptParameter* parameter() const { return m_parameter; }
    void awakeFromNib();
    // The key field shows its formatted form at once.
    void controlTextDidChange(NSNotification* notification);
    // The parameter takes the name, the key and the help (none when empty).
    void popoverWillClose(NSNotification* notification) override;

    NSTextField* nameTextField() const { return m_nameTextField; }
    void setNameTextField(NSTextField* field) { m_nameTextField = field; }
    NSTextField* keyTextField() const { return m_keyTextField; }
    void setKeyTextField(NSTextField* field) { m_keyTextField = field; }
    NSTextView* helpTextView() const { return m_helpTextView; }
    void setHelpTextView(NSTextView* view) { m_helpTextView = view; }

protected:
    ~TParameterDetailsController() override;

private:
    TScriptParameter* m_parameter = nullptr;   // retained (TObject)
    NSTextField* m_nameTextField = nullptr;
    NSTextField* m_keyTextField = nullptr;
    NSTextView* m_helpTextView = nullptr;
};

class TScriptParameterSettingsController : public NSPopoverViewController {
    NS_DECLARE_CLASS(TScriptParameterSettingsController, NSPopoverViewController)
public:
    TScriptParameterSettingsController(const NSString* nibName) : NSPopoverViewController(nibName, nullptr) {}
    // The settings popover of the parameter's kind (autoreleased): text
    // (and its subclasses), slider or pop-up; nil for the other kinds.
    static TScriptParameterSettingsController* controllerForParameter(TScriptParameter* parameter);
    // Tells the delegate, then the inherited handling.
    void popoverWillClose(NSNotification* notification) override;
};

class TTextParameterSettingsController : public TScriptParameterSettingsController {
    NS_DECLARE_CLASS(TTextParameterSettingsController, TScriptParameterSettingsController)
public:
    // controllerWithParameter: (autoreleased).
    static TTextParameterSettingsController* controllerWithParameter(TScriptTextParameter* parameter);
    explicit TTextParameterSettingsController(TScriptTextParameter* parameter);

    void awakeFromNib();
    void popoverWillClose(NSNotification* notification) override;

    NSTextField* minimumValueField() const { return m_minimumValueField; }
    void setMinimumValueField(NSTextField* field) { m_minimumValueField = field; }
    NSTextField* maximumValueField() const { return m_maximumValueField; }
    void setMaximumValueField(NSTextField* field) { m_maximumValueField = field; }
    NSPopUpButton* formatButton() const { return m_formatButton; }
    void setFormatButton(NSPopUpButton* button) { m_formatButton = button; }

protected:
    ~TTextParameterSettingsController() override;

private:
    TScriptTextParameter* m_parameter = nullptr;   // retained (TObject)
    NSTextField* m_minimumValueField = nullptr;
    NSTextField* m_maximumValueField = nullptr;
    NSPopUpButton* m_formatButton = nullptr;
    NSInteger m_shownFormatTag = -1;   // the tag of the item shown on opening
};

class TSliderParameterSettingsController : public TScriptParameterSettingsController {
    NS_DECLARE_CLASS(TSliderParameterSettingsController, TScriptParameterSettingsController)
public:
    static TSliderParameterSettingsController* controllerWithParameter(TScriptSliderParameter* parameter);
    explicit TSliderParameterSettingsController(TScriptSliderParameter* parameter);

    void awakeFromNib();
    // Tick marks are kept from 0 to 24, as their field allows.
    void popoverWillClose(NSNotification* notification) override;

    NSTextField* minimumValueField() const { return m_minimumValueField; }
    void setMinimumValueField(NSTextField* field) { m_minimumValueField = field; }
    NSTextField* maximumValueField() const { return m_maximumValueField; }
    void setMaximumValueField(NSTextField* field) { m_maximumValueField = field; }
    NSTextField* tickMarksField() const { return m_tickMarksField; }
    void setTickMarksField(NSTextField* field) { m_tickMarksField = field; }
    NSButton* onlyStopAtTickMarksButton() const { return m_onlyStopAtTickMarksButton; }
    void setOnlyStopAtTickMarksButton(NSButton* button) { m_onlyStopAtTickMarksButton = button; }

protected:
    ~TSliderParameterSettingsController() override;

private:
    TScriptSliderParameter* m_parameter = nullptr;   // retained (TObject)
    NSTextField* m_minimumValueField = nullptr;
    NSTextField* m_maximumValueField = nullptr;
    NSTextField* m_tickMarksField = nullptr;
    NSButton* m_onlyStopAtTickMarksButton = nullptr;
};

class TPopupParameterSettingsController : public TScriptParameterSettingsController,
                                          public NSTableViewDataSource,
                                          public NSTableViewDelegate {
    NS_DECLARE_CLASS(TPopupParameterSettingsController, TScriptParameterSettingsController)
public:
    static TPopupParameterSettingsController* controllerWithParameter(TScriptPopupParameter* parameter);
    explicit TPopupParameterSettingsController(TScriptPopupParameter* parameter);
    // "TPopupParameterSettingsController".
    static NSString* nativeDragType();

    void awakeFromNib();
    // An item with an empty name after the selected row (first without
    // one), selected and its name edited.
    void addItem(id sender);
    void removeItem(id sender);
    void addItemCommand(id sender);
    void removeItemCommand(id sender);

    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    id tableViewObjectValueForTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    void tableViewSetObjectValueForTableColumnRow(NSTableView* tableView, id value, NSTableColumn* column,
                                                  NSInteger row) override;
    BOOL tableViewShouldEditTableColumnRow(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    BOOL tableViewWriteRowsWithIndexesToPasteboard(NSTableView* tableView, NSIndexSet* rows,
                                                   NSPasteboard* pasteboard) override;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    BOOL tableViewAcceptDrop(NSTableView* tableView, NSDraggingInfo* info, NSInteger row,
                             NSTableViewDropOperation operation) override;

    NSKeyboardDeletableTableView* tableView() const { return m_tableView; }
    void setTableView(NSKeyboardDeletableTableView* view) { m_tableView = view; }

protected:
    ~TPopupParameterSettingsController() override;

private:
    TScriptPopupParameter* m_parameter = nullptr;   // retained (TObject)
    NSKeyboardDeletableTableView* m_tableView = nullptr;
};
