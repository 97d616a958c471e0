// WorkspaceCollectionViewItem: one pendspace's tile in the browser's grid
// (interface file "WorkspaceCollectionViewItem"): the pendspace's preview
// and display name, in bold while it is the active pendspace. The
// represented object is the pendspace's path.
//
// A path whose folder is gone shows its name alone: reading the pendspace
// would make the folder again. Main thread only.
#pragma once

#include "Application/SelectableCollectionViewItem.h"

class NSImageView;
class NSNotification;
class NSTextField;

class TWorkspaceCollectionViewItem : public NSSelectableCollectionViewItem {
    NS_DECLARE_CLASS(TWorkspaceCollectionViewItem, NSSelectableCollectionViewItem)
public:
    TWorkspaceCollectionViewItem() = default;
    // With the interface file; nil bundle: the main bundle.
    explicit TWorkspaceCollectionViewItem(const NSString* nibName, NSBundle* bundle = nullptr)
        : NSSelectableCollectionViewItem(nibName, bundle)
    {
    }

    // Outlets (the item's view keeps them).
    NSTextField* titleTextField() const { return m_titleTextField; }
    void setTitleTextField(NSTextField* field) { m_titleTextField = field; }
    NSImageView* previewImageView() const { return m_previewImageView; }
    void setPreviewImageView(NSImageView* view) { m_previewImageView = view; }

    // Fills the tile, places the highlight and follows the active pendspace.
    void awakeFromNib();
    // The title in bold exactly while the tile's pendspace is the active one.
    void activeWorkspaceChanged(NSNotification* notification);

protected:
    ~TWorkspaceCollectionViewItem() override;

private:
    NSTextField* m_titleTextField = nullptr;
    NSImageView* m_previewImageView = nullptr;
    bool m_observing = false;
};
