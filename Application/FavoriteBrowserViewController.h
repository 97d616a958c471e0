// FavoriteBrowserViewController: the favourites popover of one bundle, a grid
// of preview tiles of the favourite configurations saved from that bundle
// (TFavoritesManager::FavoritesForBundle), three to a row. A double click
// places the chosen favourite in the active pendspace, Delete removes it
// after a question, and the file's own button places the bundle with its
// defaults; placing switches edit mode on.
//
// The popover lives while it is shown (NSPopoverViewController): its creator
// shows it and lets it go. Closing clears the grid's target, which the grid
// retains. The controller keeps its bundle's model (retained) for as long as
// it lives, since the browser may rebuild the row that made the model while
// the popover is open. Main thread only.
#pragma once

#include "Application/SelectableCollectionViewItem.h"
#include "Units/Cocoa/Controls/UPopoverViewController.h"

class NSImageView;
class NSKeyboardDeletableCollectionView;
class NSSlider;
class NSTextField;
class TDesktopScript;

// One favourite's tile (interface file "FavoriteCollectionViewItem"); its
// represented object is the favourite's script details.
class TFavoriteCollectionViewItem : public NSSelectableCollectionViewItem {
    NS_DECLARE_CLASS(TFavoriteCollectionViewItem, NSSelectableCollectionViewItem)
public:
    TFavoriteCollectionViewItem() = default;
    // With the interface file; nil bundle: the main bundle.
    explicit TFavoriteCollectionViewItem(const NSString* nibName, NSBundle* bundle = nullptr)
        : NSSelectableCollectionViewItem(nibName, bundle)
    {
    }

    // Outlets (the item's view keeps them).
    NSImageView* previewImageView() const { return m_previewImageView; }
    void setPreviewImageView(NSImageView* view) { m_previewImageView = view; }
    NSTextField* nameField() const { return m_nameField; }
    void setNameField(NSTextField* field) { m_nameField = field; }

    // With details to show: their preview and name (editable), and the
    // highlight below the preview.
    void awakeFromNib();
    // The name field's action: the favourite takes the typed name (an empty one is ignored).
    void nameChanged(id sender);

protected:
    ~TFavoriteCollectionViewItem() override = default;

private:
    NSImageView* m_previewImageView = nullptr;
    NSTextField* m_nameField = nullptr;
};

class TFavoriteBrowserViewController : public NSPopoverViewController {
    NS_DECLARE_CLASS(TFavoriteBrowserViewController, NSPopoverViewController)
public:
    // initWithScript: (+1): keeps the model, loads "FavoriteBrowser" and
    // sizes the popover 424 by 300.
    explicit TFavoriteBrowserViewController(TDesktopScript* script);

    TDesktopScript* script() const { return m_script; }
    // Outlets (the view keeps them).
    NSKeyboardDeletableCollectionView* collectionView() const { return m_collectionView; }
    void setCollectionView(NSKeyboardDeletableCollectionView* view) { m_collectionView = view; }
    NSSlider* itemSizeSlider() const { return m_itemSizeSlider; }
    void setItemSizeSlider(NSSlider* slider) { m_itemSizeSlider = slider; }

    // The favourites of the model's bundle (autoreleased).
    NSArray* favorites();
    // The favourite at the first selected index; nil for an empty selection
    // or an index past the list.
    NSDictionary* selectedFavorite();

    void awakeFromNib();
    // Tiles a third of the grid's width square, at most three a row.
    void itemSizeChanged(id sender);
    // Places the selected favourite (found again by its id) and starts
    // editing; "Favorite can't be found." when it is gone.
    void addScript(id sender);
    // Places the bundle with its defaults, starts editing and tells the
    // instance change.
    void addDefaultScript(id sender);
    // Asks, then removes the selected favourite; the popover stays open
    // during the question.
    void removeScript(id sender);

    void popoverWillClose(NSNotification* notification) override;

protected:
    ~TFavoriteBrowserViewController() override;

private:
    TDesktopScript* m_script = nullptr;   // retained
    NSKeyboardDeletableCollectionView* m_collectionView = nullptr;
    NSSlider* m_itemSizeSlider = nullptr;
};
