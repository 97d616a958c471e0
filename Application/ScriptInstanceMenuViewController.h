// ScriptInstanceMenuViewController: one row of the status menu's instance
// menu (interface file "ScriptInstanceMenuView"): the widget's icon, its
// name shortened to 128 points (grey while the widget is hidden), and three
// segments that show or hide, refresh and close it. Main thread only.
//
// The row holds a reference to its instance, and acts only while that
// instance is still loaded in the active pendspace: the menu is rebuilt a
// second after the instances change, so a row may outlive its widget's
// close, and a click on it then does nothing.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSViewController.h"

class NSFont;
class NSImageView;
class NSSegmentedControl;
class NSTextField;
class TScriptInstance;

class TScriptInstanceMenuViewController : public NSViewController {
    NS_DECLARE_CLASS(TScriptInstanceMenuViewController, NSViewController)
public:
    // The row's segments.
    enum Segment : NSInteger { kShowOrHide = 0, kRefresh = 1, kClose = 2 };
    // What a row spends beside its name: the icon, the margins and the
    // segments.
    static constexpr CGFloat kChromeWidth = 120;
    // Names are shortened to this width, in middleNameFont.
    static constexpr float kNameMaximumWidth = 128;

    // initWithInstance: (+1): the row's interface file, and the instance
    // retained. The view loads on first use.
    explicit TScriptInstanceMenuViewController(TScriptInstance* instance);

    // The system font at the small size; shortened names are measured in it.
    static NSFont* nameFont();
    // The display name shortened with its middle taken out; autoreleased.
    static NSString* shortenedName(TScriptInstance* instance);

    TScriptInstance* instance() const { return m_instance; }

    // Outlets (the view keeps them).
    NSTextField* nameField() const { return m_nameField; }
    void setNameField(NSTextField* field) { m_nameField = field; }
    NSSegmentedControl* segmentView() const { return m_segmentView; }
    void setSegmentView(NSSegmentedControl* control) { m_segmentView = control; }
    NSImageView* imageView() const { return m_imageView; }
    void setImageView(NSImageView* view) { m_imageView = view; }

    // The inherited loading, then the name, the icon and the segment images.
    void loadView() override;
    // Performs the selected segment's command.
    void segmentChanged(id sender);

protected:
    ~TScriptInstanceMenuViewController() override;

private:
    // The instance while it is loaded in the active pendspace, else nil.
    TScriptInstance* liveInstance() const;
    void showHiddenImage(bool hidden);

    TScriptInstance* m_instance = nullptr;   // retained
    NSTextField* m_nameField = nullptr;
    NSSegmentedControl* m_segmentView = nullptr;
    NSImageView* m_imageView = nullptr;
};
