/*
 * Fills a grid tile from the path held as its represented object and keeps its title bold while
 * that path is the active one. Setup runs in awakeFromNib, so the represented object and outlets
 * must be set before it. Afterwards a notification drives the title's font until the tile is
 * destroyed. A tile without a path gets only the highlight.
 */
#include "Application/WorkspaceCollectionViewItem.h"

#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"

#include <cstdio>

NS_DEFINE_CLASS(TWorkspaceCollectionViewItem, NSSelectableCollectionViewItem,
                NS_METHOD(TWorkspaceCollectionViewItem, "setTitleTextField:", setTitleTextField),
                NS_METHOD(TWorkspaceCollectionViewItem, "setPreviewImageView:", setPreviewImageView),
                NS_METHOD(TWorkspaceCollectionViewItem, "awakeFromNib", awakeFromNib),
                NS_METHOD(TWorkspaceCollectionViewItem, "activeWorkspaceChanged:", activeWorkspaceChanged))

// The grid makes its tiles through the registry.
NS_NIB_CLASS(TWorkspaceCollectionViewItem,
             {"TWorkspaceCollectionViewItem",
              [](const NSDictionary*) -> id { return new TWorkspaceCollectionViewItem; },
              {}});

TWorkspaceCollectionViewItem::~TWorkspaceCollectionViewItem()
{
    // Only a tile that had a path registered itself; the centre must not be left calling a
    // destroyed object.
    if (m_observing)
        NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void TWorkspaceCollectionViewItem::awakeFromNib()
{
    // The cast gives null for a missing object as well as for one that is not a string, and both
    // count as having no path.
    auto* path = dynamic_cast<NSString*>(representedObject());
    if (path) {
        // Access is requested for the enclosing folder, not the item itself, and must come before
        // the existence check and the reading below.
        if (SandboxUtilities::StartAccessingBookmark(path->stringByDeletingLastPathComponent(), true)) {
            if (NSStringPathUtilities::doesFileExist(path)) {
                TWorkspace* workspace = TWorkspace::Create(path);
                if (m_previewImageView)
                    m_previewImageView->setImage(workspace->GetPreviewImage());
                if (m_titleTextField)
                    m_titleTextField->setStringValue(workspace->GetDisplayName());
                // Balances Create: the workspace is needed just long enough to read its image and
                // name.
                workspace->Release();
            } else if (m_titleTextField) {
                m_titleTextField->setStringValue(NSStringPathUtilities::lastPathComponentWithoutExtension(path));
            }
        } else {
            std::printf("failed to access workspace collection item %s\n",
                        NSStringShortStringUtilities::shortUTF8String(path).str().c_str());
            std::fflush(stdout);
        }
    }
    // Done even when access failed or there is no path, so that every tile can show selection.
    placeSelectionView(m_previewImageView);
    if (path) {
        NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("activeWorkspaceChanged:"),
                                                           TWorkspaceActiveWorkspaceChangedNotification, nullptr);
        m_observing = true;
        // The notification reports later changes only, so the first font is set by a direct call;
        // the handler ignores its argument, which makes nil fine here.
        activeWorkspaceChanged(nullptr);
    }
}

void TWorkspaceCollectionViewItem::activeWorkspaceChanged(NSNotification*)
{
    if (!m_titleTextField)
        return;
    auto* path = dynamic_cast<NSString*>(representedObject());
    TWorkspace* active = TWorkspace::SharedWorkspace();
    // With no active workspace or no path the title falls back to the regular font.
    const bool isActive = active && path && NSStringPathUtilities::comparePaths(active->GetPath(), path);
    const double size = NSFont::smallSystemFontSize();
    // Both fonts share one size, so switching changes the weight alone.
    m_titleTextField->setFont(isActive ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size));
}
