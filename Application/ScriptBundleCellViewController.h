// ScriptBundleCellViewController: one row of the browser's bundle list
// (interface file "ScriptBundleCellView"): the bundle's icon, name and
// description, and a two-segment control that places the bundle (or opens
// the favourites popover when the bundle has favourites) or opens it in the
// bundle editor. The row owns the bundle's model. Main thread only.
#pragma once

#include "Platform/AppKit/NSViewController.h"

class NSButton;
class NSImageView;
class NSSegmentedControl;
class NSTextField;
class TDesktopScript;

class TScriptBundleCellViewController : public NSViewController {
    NS_DECLARE_CLASS(TScriptBundleCellViewController, NSViewController)
public:
    // initWithBundle: (+1): the model of the bundle at the path, and the
    // row's view loaded.
    explicit TScriptBundleCellViewController(NSString* path);

    TDesktopScript* script() const { return m_script; }

    // Outlets (the view keeps them).
    NSImageView* imageView() const { return m_imageView; }
    void setImageView(NSImageView* view) { m_imageView = view; }
    NSTextField* nameField() const { return m_nameField; }
    void setNameField(NSTextField* field) { m_nameField = field; }
    NSTextField* descriptionField() const { return m_descriptionField; }
    void setDescriptionField(NSTextField* field) { m_descriptionField = field; }
    NSSegmentedControl* segmentedControl() const { return m_segmentedControl; }
    void setSegmentedControl(NSSegmentedControl* control) { m_segmentedControl = control; }
    NSButton* favoritesButton() const { return m_favoritesButton; }
    void setFavoritesButton(NSButton* button) { m_favoritesButton = button; }

    // The icon at 48 by 48, the name, and the description, or the name
    // centred alone when there is none.
    void awakeFromNib();
    // Segment 0 places the bundle (or shows its favourites), segment 1
    // opens it for editing.
    void buttonClicked(id sender);

protected:
    ~TScriptBundleCellViewController() override;

private:
    TDesktopScript* m_script = nullptr;   // owned
    NSImageView* m_imageView = nullptr;
    NSTextField* m_nameField = nullptr;
    NSTextField* m_descriptionField = nullptr;
    NSSegmentedControl* m_segmentedControl = nullptr;
    NSButton* m_favoritesButton = nullptr;
};
