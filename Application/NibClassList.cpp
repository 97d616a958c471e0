// The application's classes that interface files may create.
#include "Platform/AppKit/NSNib.h"

NS_NIB_CLASS_LIST
{
    NS_NIB_USE(TAppController);
    NS_NIB_USE(NSValidatingTableView);
    NS_NIB_USE(TScriptDrawer);
    NS_NIB_USE(TScriptBarController);
    NS_NIB_USE(NSKeyboardDeletableCollectionView);
    NS_NIB_USE(TFavoriteCollectionViewItem);
    NS_NIB_USE(TWorkspaceCollectionViewItem);
    // The kit's classes the browser's file makes.
    NS_NIB_USE(NSKeyboardDeletableTableView);
    NS_NIB_USE(NSThemeTabBar);
    // And the bundle editor's.
    NS_NIB_USE(NSTablePaneView);
}
