/*
 * Fills a grid with one bundle's saved favourites and turns clicks, keys and button presses into
 * calls on the favourites manager and the workspace. Constructing the controller loads the
 * interface; awakeFromNib then wires the grid's target and actions and hands it the content, and a
 * tile fills itself from the dictionary it represents. Actions find their favourite by applying
 * the grid's selected index to a freshly fetched list, so the grid's content has to match the
 * manager's list in order. The grid retains the controller as its target, and closing the popover
 * breaks that link.
 */
#include "Application/FavoriteBrowserViewController.h"

#include "Application/KeyboardDeletableCollectionView.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/FavoritesManager.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "Runtime/Workspace.h"
#include "Units/TUserNotificationUnit.h"

#include <cmath>
#include <cstdio>

using NSDictionaryScriptDetailsHelpers::scriptName;
using NSDictionaryScriptDetailsHelpers::scriptPreviewImage;
using NSDictionaryScriptDetailsHelpers::scriptUUID;

// "nameChanged:" has to stay spelled as in awakeFromNib, which registers the same selector as the
// name field's action.
NS_DEFINE_CLASS(TFavoriteCollectionViewItem, NSSelectableCollectionViewItem,
                NS_METHOD(TFavoriteCollectionViewItem, "setPreviewImageView:", setPreviewImageView),
                NS_METHOD(TFavoriteCollectionViewItem, "setNameField:", setNameField),
                NS_METHOD(TFavoriteCollectionViewItem, "nameChanged:", nameChanged),
                NS_METHOD(TFavoriteCollectionViewItem, "awakeFromNib", awakeFromNib))

// The grid makes its tiles through the registry.
NS_NIB_CLASS(TFavoriteCollectionViewItem,
             {"TFavoriteCollectionViewItem",
              [](const NSDictionary*) -> id { return new TFavoriteCollectionViewItem; },
              {}});

// The grid sends "addScript:" and "removeScript:" by name, so a selector renamed here has to be
// renamed in awakeFromNib too.
NS_DEFINE_CLASS(TFavoriteBrowserViewController, NSPopoverViewController,
                NS_METHOD(TFavoriteBrowserViewController, "setCollectionView:", setCollectionView),
                NS_METHOD(TFavoriteBrowserViewController, "setItemSizeSlider:", setItemSizeSlider),
                NS_METHOD(TFavoriteBrowserViewController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TFavoriteBrowserViewController, "itemSizeChanged:", itemSizeChanged),
                NS_METHOD(TFavoriteBrowserViewController, "addScript:", addScript),
                NS_METHOD(TFavoriteBrowserViewController, "addDefaultScript:", addDefaultScript),
                NS_METHOD(TFavoriteBrowserViewController, "removeScript:", removeScript))

// --- TFavoriteCollectionViewItem

void TFavoriteCollectionViewItem::awakeFromNib()
{
    // A tile with no dictionary behind it stays as loaded: no action is wired and no selection
    // view is placed.
    auto* details = dynamic_cast<NSDictionary*>(representedObject());
    if (!details)
        return;
    if (m_previewImageView)
        m_previewImageView->setImage(scriptPreviewImage(details));
    if (m_nameField) {
        m_nameField->setStringValue(scriptName(details) ? scriptName(details) : NSString::string());
        // The user names a favourite here: the name is kept as it is typed.
        m_nameField->setEditable(YES);
        m_nameField->setSelectable(YES);
        m_nameField->setTarget(this);
        m_nameField->setAction(sel_registerName("nameChanged:"));
        // Leaving the field sends the action too, so a name is saved without pressing Return.
        m_nameField->setSendsActionOnEndEditing(YES);
    }
    placeSelectionView(m_previewImageView);
}

void TFavoriteCollectionViewItem::nameChanged(id)
{
    // The id, not the tile's position, names the favourite to change, so a reordered list cannot
    // send the name to another one.
    auto* details = dynamic_cast<NSDictionary*>(representedObject());
    NSString* uuid = details ? scriptUUID(details) : nullptr;
    if (!uuid || !m_nameField)
        return;
    NSString* name = m_nameField->stringValue();
    if (name->length() == 0)
        return;
    TFavoritesManager::SharedManager()->SetProperty(uuid, "name", name);
    // The manager has the new name already; the tile's own dictionary gets it as well, so both
    // agree without reloading the grid.
    if (auto* shown = dynamic_cast<NSMutableDictionary*>(details))
        shown->setObject(name, "name"_ns);
}

// --- TFavoriteBrowserViewController

TFavoriteBrowserViewController::TFavoriteBrowserViewController(TDesktopScript* script)
    : NSPopoverViewController("FavoriteBrowser"_ns, nullptr),
      m_script(script)
{
    if (m_script)
        m_script->Retain();
    // Called for its effect: it loads the interface, whose awakeFromNib calls favorites(). The
    // script therefore has to be set before this line.
    view();
    setContentSize(NSMakeSize(424, 300));
}

TFavoriteBrowserViewController::~TFavoriteBrowserViewController()
{
    if (m_collectionView)
        m_collectionView->setTarget(nullptr);
    if (m_script)
        m_script->Release();
}

NSArray* TFavoriteBrowserViewController::favorites()
{
    // Without a script the result is an empty array, not null, so callers can count it or show it
    // directly.
    return m_script ? TFavoritesManager::SharedManager()->FavoritesForBundle(m_script) : NSArray::array();
}

NSDictionary* TFavoriteBrowserViewController::selectedFavorite()
{
    NSIndexSet* selection = m_collectionView ? m_collectionView->selectionIndexes() : nullptr;
    if (!selection || selection->count() == 0)
        return nullptr;
    NSArray* list = favorites();
    // The index is checked against the current list, which may be shorter than the grid's content.
    // With two favourites, index 1 gives the second and index 2 gives null.
    const NSUInteger index = selection->firstIndex();
    return index < list->count() ? static_cast<NSDictionary*>(list->objectAtIndex(index)) : nullptr;
}

void TFavoriteBrowserViewController::awakeFromNib()
{
    // The slider has no part in the layout: itemSizeChanged works out the tile size from the
    // grid's width alone.
    if (m_itemSizeSlider)
        m_itemSizeSlider->setHidden(YES);
    if (NSKeyboardDeletableCollectionView* grid = m_collectionView) {
        // This retains the controller. Unless popoverWillClose clears it again, the grid keeps the
        // controller alive.
        grid->setTarget(this);
        grid->setDeleteAction(sel_registerName("removeScript:"));
        grid->setDoubleAction(sel_registerName("addScript:"));
        auto* prototype = new TFavoriteCollectionViewItem("FavoriteCollectionViewItem"_ns);
        grid->setItemPrototype(prototype);
        // Gives up the reference from new; the grid holds the prototype from here on.
        prototype->release();
        grid->setContent(favorites());
        grid->setSelectable(YES);
        grid->setSelectionIndexes(NSIndexSet::indexSetWithIndex(1));
        grid->setBackgroundColors(NSArray::arrayWithObject(NSColor::clearColor()));
        if (NSScrollView* scroll = grid->enclosingScrollView()) {
            scroll->setDrawsBackground(YES);
            scroll->setBackgroundColor(NSColor::colorWithCatalogName("System"_ns, "_sourceListBackgroundColor"_ns));
        }
    }
    itemSizeChanged(nullptr);
}

void TFavoriteBrowserViewController::itemSizeChanged(id)
{
    if (!m_collectionView)
        return;
    // Rounding down keeps three tiles within the width: 400 gives 133, and three of those take
    // 399. Equal minimum and maximum sizes stop the grid from stretching a tile.
    const CGFloat side = CGFloat(std::floor(double(m_collectionView->bounds().size.width) / 3.0));
    m_collectionView->setMinItemSize(NSMakeSize(side, side));
    m_collectionView->setMaxItemSize(NSMakeSize(side, side));
    m_collectionView->setMaxNumberOfColumns(3);
}

void TFavoriteBrowserViewController::addScript(id)
{
    NSDictionary* selected = selectedFavorite();
    if (!selected)
        return;
    // Looked up again by id, since the favourite may have been removed after the grid took its
    // content.
    NSMutableDictionary* favorite = TFavoritesManager::SharedManager()->GetFavorite(scriptUUID(selected));
    if (!favorite) {
        std::printf("Favorite can't be found.\n");
        std::fflush(stdout);
        return;
    }
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Instantiate(favorite);
    TQuorvaneApplication::startEditing(NSApp);
}

void TFavoriteBrowserViewController::addDefaultScript(id)
{
    TWorkspace* active = TWorkspace::SharedWorkspace();
    // Editing starts and the change is announced only after the bundle was really placed.
    if (!active || !m_script || !active->Instantiate(m_script))
        return;
    TQuorvaneApplication::startEditing(NSApp);
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TFavoriteBrowserViewController::removeScript(id)
{
    NSDictionary* selected = selectedFavorite();
    if (!selected)
        return;
    // Retained: the list that holds it changes below.
    NSRetain(selected);
    // Open during the question, which takes the keyboard from the popover.
    NSPopover* shown = popover();
    shown->setBehavior(NSPopoverBehaviorApplicationDefined);
    NSString* name = scriptName(selected);
    NSString* header = NSString::stringWithFormat("Are you sure you want to remove the favorite \"%@\"?",
                                                  name ? name : NSString::string());
    TUserNotification* question =
        TUserNotification::CreateWithQuestion(header, "This action is undoable."_cf, "Remove"_cf, "Cancel"_cf);
    // A question that could not be created counts as a refusal, so nothing is removed without an
    // answer.
    if (question && question->GetQuestionResponse()) {
        TFavoritesManager::SharedManager()->RemoveFavorite(scriptUUID(selected));
        // The grid takes the shortened list at once; otherwise its indexes would point at the
        // wrong favourites in selectedFavorite.
        if (m_collectionView)
            m_collectionView->setContent(favorites());
    }
    // Reached after either answer, so the popover closes on an outside click again.
    shown->setBehavior(NSPopoverBehaviorTransient);
    NSRelease(selected);
}

void TFavoriteBrowserViewController::popoverWillClose(NSNotification*)
{
    if (m_collectionView)
        m_collectionView->setTarget(nullptr);
}
