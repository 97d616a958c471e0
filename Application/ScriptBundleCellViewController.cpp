/*
 * Fills one bundle row and carries out the clicks on its control. The constructor creates the
 * model first and then loads the view, which connects the outlets and leads to awakeFromNib, where
 * the model's data goes into them. Later clicks work on that same model, to place the bundle, show
 * its favourites or open it for editing.
 */
#include "Application/ScriptBundleCellViewController.h"

#include "Application/FavoriteBrowserViewController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSTextField.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"

// The interface file reaches these methods by their selector strings, so a string changed here
// must change there too.
NS_DEFINE_CLASS(TScriptBundleCellViewController, NSViewController,
                NS_METHOD(TScriptBundleCellViewController, "setImageView:", setImageView),
                NS_METHOD(TScriptBundleCellViewController, "setNameField:", setNameField),
                NS_METHOD(TScriptBundleCellViewController, "setDescriptionField:", setDescriptionField),
                NS_METHOD(TScriptBundleCellViewController, "setSegmentedControl:", setSegmentedControl),
                NS_METHOD(TScriptBundleCellViewController, "setFavoritesButton:", setFavoritesButton),
                NS_METHOD(TScriptBundleCellViewController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TScriptBundleCellViewController, "buttonClicked:", buttonClicked))

TScriptBundleCellViewController::TScriptBundleCellViewController(NSString* path)
    : NSViewController("ScriptBundleCellView"_ns, nullptr),
      m_script(TDesktopScript::Create(path))
{
    // Asking for the view forces it to load now. m_script is already set by the initialiser list;
    // were it still null, awakeFromNib would return early and leave the row unfilled.
    view();
}

TScriptBundleCellViewController::~TScriptBundleCellViewController()
{
    if (m_script)
        m_script->Release();
}

void TScriptBundleCellViewController::awakeFromNib()
{
    if (!m_script)
        return;
    if (m_imageView)
        m_imageView->setImage(NSStringFileObjectUtilities::fileImage(m_script->GetBundle(), NSMakeSize(48, 48)));
    if (m_nameField)
        m_nameField->setStringValue(m_script->GetName());
    NSString* description = m_script->GetDescription();
    // A null and an empty description count alike: both fall through to the layout with the name
    // alone.
    if (description && description->length() > 0) {
        if (m_descriptionField)
            m_descriptionField->setStringValue(description);
        return;
    }
    // A frame is in its superview's coordinates, hence centring against the superview's bounds.
    if (m_nameField && m_nameField->superview())
        m_nameField->setFrame(CGUtilities::CGRectCenterY(m_nameField->frame(), m_nameField->superview()->bounds()));
    if (m_descriptionField)
        m_descriptionField->setHidden(YES);
}

void TScriptBundleCellViewController::buttonClicked(id sender)
{
    // A null sender or one of another class gives null here, and the click is ignored.
    auto* control = dynamic_cast<NSSegmentedControl*>(static_cast<NSObject*>(sender));
    if (!control || !m_script)
        return;
    switch (control->selectedSegment()) {
    case 0: {
        if (TFavoritesManager::SharedManager()->FavoritesForBundle(m_script)->count() > 0) {
            auto* favorites = new TFavoriteBrowserViewController(m_script);
            favorites->showRelativeToRect(control->bounds(), control, NSMinXEdge);
            // Gives up the reference from new; this method keeps no hold on the popover.
            favorites->release();
            return;
        }
        TWorkspace* active = TWorkspace::SharedWorkspace();
        // Without an active pendspace, or when Instantiate fails, editing does not start and no
        // change is announced.
        if (active && active->Instantiate(m_script)) {
            TQuorvaneApplication::startEditing(NSApp);
            TQuorvaneApplication::instancesChanged(NSApp);
        }
        return;
    }
    case 1:
        // The platform hands a bundle to the application registered for
        // bundles, this one; here the desktop would open a folder in the
        // file manager, so it goes to this application straight.
        NSApplicationUtilities::openFile(NSApp, m_script->GetBundle());
        return;
    default:
        return;
    }
}
