// UItemBar: the item bar, a horizontal row of item views laid out left to
// right, and its items: the base item, the item wrapping an interface-file
// view, the image-and-text item and the separator.
//
// Ownership: the bar's list retains its items; an item's link to its bar is
// a plain pointer, cleared when the item leaves the bar or the bar goes, so a
// bar that still holds items is freed with them when its owner lets it go.
// The bar retains its delegate and data source. Shown items are subviews of
// the bar; an item being dragged stays in the list but out of the view and
// takes no room in the layout.
//
// The delegate and the data source are objects that also implement the C++
// interfaces below (found with dynamic_cast, as the other kit protocols
// are); every optional method's default does what a delegate that does not
// answer it gets. Main thread only.
#pragma once

#include "Platform/AppKit/NSDragging.h"
#include "Platform/AppKit/NSTrackingArea.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <climits>

class CAAnimation;
class NSBarItem;
class NSColor;
class NSEvent;
class NSFont;
class NSImage;
class NSItemBar;
class NSMenu;
class NSNotification;
class NSNumber;
class NSPasteboard;
class NSPasteboardItem;
class NSTimer;
class NSTrackingArea;

// "NSBarItem.pasteboardType": the type a dragged item travels under. Its
// data is a token naming the item within this process (never an address).
extern NSString* const NSPasteboardTypeBarItem;

class NSItemBarDelegate {
public:
    virtual ~NSItemBarDelegate() = default;
    // itemBar:addItemForPasteboardItem: — a new item for a dropped foreign
    // pasteboard item, or nil.
    virtual NSBarItem* itemBarAddItemForPasteboardItem(NSItemBar* bar, NSPasteboardItem* item);
    // itemBar:willPopupContextualMenu: — fills the menu; NO shows nothing.
    virtual BOOL itemBarWillPopupContextualMenu(NSItemBar* bar, NSMenu* menu);
    virtual void itemBarItemsChanged(NSItemBar* bar) {}
    virtual void itemBarResized(NSItemBar* bar) {}
    virtual void itemBarDidAddItemToBar(NSItemBar* bar, NSBarItem* item) {}
    virtual void itemBarWillAddItemToBar(NSItemBar* bar, NSBarItem* item) {}
    virtual void itemBarDidRemoveItemFromBar(NSItemBar* bar, NSBarItem* item) {}
    virtual void itemBarWillRemoveItemFromBar(NSItemBar* bar, NSBarItem* item) {}
};

class NSItemBarDataSource {
public:
    virtual ~NSItemBarDataSource() = default;
    virtual NSInteger itemBarItemCount(NSItemBar* bar) = 0;
    // itemBarCreatetem:forIndex: (so spelled): a new item (+0) or nil.
    virtual NSBarItem* itemBarCreatetem(NSItemBar* bar, NSInteger index) = 0;
    // itemBar:insertObjectForPasteboardItem:atIndex: — YES when the data
    // source took a model object for the dropped item at the index.
    virtual BOOL itemBarInsertObjectForPasteboardItem(NSItemBar* bar, NSPasteboardItem* item, NSInteger index);
    // itemBar:insertObjectForIdentifier:atIndex: (the separator "---").
    virtual BOOL itemBarInsertObjectForIdentifier(NSItemBar* bar, const NSString* identifier, NSInteger index);
};

class NSItemBar : public NSView, public NSDraggingDestination {
    NS_DECLARE_CLASS(NSItemBar, NSView)
public:
    // No drop position.
    static constexpr int32_t kNoDropIndex = INT32_MAX;
    // The minimum time between two animated layout passes.
    static constexpr double kArrangeInterval = 0.25;

    NSItemBar();
    explicit NSItemBar(NSRect frame);   // initWithFrame:
    // initWithCoder: (an interface file): the same set-up as initWithFrame:;
    // the flag tells subclasses their own code defaults do not apply.
    NSItemBar(NSRect frame, bool fromInterfaceFile);

    static CGFloat defaultItemWidth() { return 64; }
    // NSStringPboardType, NSFilenamesPboardType, NSPasteboardTypeBarItem; autoreleased.
    static NSArray* dragTypes();

    NSArray* items() const { return m_items; }
    NSArray* representedObjects() const;   // autoreleased
    id delegate() const { return m_delegate; }
    id dataSource() const { return m_dataSource; }
    void setDelegate(id delegate);   // retained
    void setDataSource(id dataSource);   // retained
    BOOL isReloadingData() const { return m_reloadingData; }

    // None of the setters lays the bar out.
    CGFloat itemMargin() const { return m_itemMargin; }
    void setItemMargin(NSInteger margin) { m_itemMargin = CGFloat(margin); }
    NSPoint itemOffset() const { return m_itemOffset; }
    void setItemOffset(NSPoint offset) { m_itemOffset = offset; }
    float animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(float duration) { m_animationDuration = duration; }
    BOOL allowDraggingOffItems() const { return m_allowDraggingOffItems; }
    void setAllowDraggingOffItems(BOOL flag) { m_allowDraggingOffItems = flag; }
    BOOL arrangingRequiresCommandKey() const { return m_arrangingRequiresCommandKey; }
    void setArrangingRequiresCommandKey(BOOL flag) { m_arrangingRequiresCommandKey = flag; }
    BOOL arrangingRequiresEditMode() const { return m_arrangingRequiresEditMode; }
    void setArrangingRequiresEditMode(BOOL flag) { m_arrangingRequiresEditMode = flag; }
    BOOL resizeToWidth() const { return m_resizeToWidth; }
    void setResizeToWidth(BOOL flag) { m_resizeToWidth = flag; }

    // The list, with the delegate's callbacks; the caller lays the bar out.
    void addItem(NSBarItem* item);
    // A negative index inserts at the front, one at or past the count appends.
    void insertItem(NSBarItem* item, NSInteger index);
    void moveItem(NSBarItem* item, NSInteger index);
    void removeItem(NSBarItem* item);
    void removeAllItems();
    // Raises NSRangeException out of range.
    NSBarItem* itemAtIndex(NSInteger index) const;
    NSInteger indexOfItem(const NSBarItem* item) const;   // NSNotFound when absent

    // Raises "NSItemBar has no data source." without one.
    void reloadData();
    // A request within kArrangeInterval of the last animated pass is not
    // lost: it runs once that interval is over.
    void arrangeItems();
    void arrangeItemsWithDuration(float duration);

    void popupContextualMenu(NSEvent* event);
    void addSeparatorItem(id sender);
    virtual NSFont* contextualMenuFont();

    void mouseDown(NSEvent* event) override;
    void rightMouseDown(NSEvent* event) override;
    void frameChanged(NSNotification* notification);
    void drawRect(NSRect dirtyRect) override {}

    // --- As drop target (UItemBarDragging.cpp)
    NSDragOperation dragOperationForPasteboard(NSPasteboard* pasteboard);
    int32_t dropIndexForDrag(NSDraggingInfo* info);
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    NSDragOperation draggingUpdated(NSDraggingInfo* sender) override;
    void draggingExited(NSDraggingInfo* sender) override;
    void draggingEnded(NSDraggingInfo* sender) override;
    BOOL performDragOperation(NSDraggingInfo* sender) override;
    void dragTrackingTimer(NSTimer* timer);
    void updateDropTrackingOutsideOfEventStream();
    void animationDidStopFinished(CAAnimation* animation, NSNumber* finished);
    // The item a drag carries: the drag's own source when the pasteboard
    // names it; nil otherwise.
    NSBarItem* draggedItem(NSDraggingInfo* info) const;

    // State the layout and the drags share; read by the items and the tests.
    int32_t dropTrackingIndex() const { return m_dropTrackingIndex; }
    CGFloat dropIndicatorWidth() const { return m_dropIndicatorWidth; }
    BOOL isTrackingDrag() const { return m_trackingDrag; }
    void setTrackingDrag(BOOL flag) { m_trackingDrag = flag; }
    double arrangeTime() const { return m_arrangeTime; }
    BOOL hasDeferredArrange() const { return m_arrangeDeferred; }

protected:
    ~NSItemBar() override;
    void dealloc() override;

private:
    void setup();
    void runDeferredArrange(id);
    void clearDropPosition();
    NSItemBarDelegate* delegateInterface() const;
    NSItemBarDataSource* dataSourceInterface() const;

    NSMutableArray* m_items = nullptr;   // retained NSBarItems
    CGFloat m_itemMargin = 4;
    NSPoint m_itemOffset{};
    id m_delegate = nullptr;
    id m_dataSource = nullptr;
    double m_dragTime = 0;
    double m_arrangeTime = 0;
    float m_animationDuration = 0.25f;
    BOOL m_allowDraggingOffItems = YES;
    BOOL m_reloadingData = NO;
    BOOL m_resizeToWidth = NO;
    int32_t m_dropTrackingIndex = kNoDropIndex;
    CGFloat m_dropIndicatorWidth = 0;
    NSPoint m_draggingLocation{};
    BOOL m_arrangingRequiresCommandKey = NO;
    BOOL m_arrangingRequiresEditMode = NO;
    NSTimer* m_dragTimer = nullptr;   // retained; the run loop holds its own
    NSDraggingInfo* m_dragInfo = nullptr;   // retained while a drag is over the bar
    BOOL m_trackingDrag = NO;
    BOOL m_arrangeDeferred = NO;
    float m_deferredDuration = 0;
};

class NSBarItem : public NSView, public NSDraggingSource, public NSDraggingDestination {
    NS_DECLARE_CLASS(NSBarItem, NSView)
public:
    NSBarItem();
    explicit NSBarItem(NSRect frame);   // initWithFrame:, registers the drag types
    explicit NSBarItem(CGFloat width);   // initWithWidth:
    // initWithView: the view fills the item (autoresizing 18); no drag
    // types, so drags over it reach the bar.
    explicit NSBarItem(NSView* view);

    NSItemBar* itemBar() const { return m_itemBar; }
    // Not retained (see the header comment). Joins the bar's view, fading in
    // when the bar animates; nil leaves the view.
    virtual void setItemBar(NSItemBar* bar);
    id representedObject() const { return m_representedObject; }
    void setRepresentedObject(id object);   // retained
    BOOL isEnabled() const { return m_enabled; }
    // Passes the flag on to the direct subviews that are controls.
    virtual void setEnabled(BOOL flag);
    BOOL isDragging() const { return m_dragging; }
    int32_t itemIndex() const { return m_itemIndex; }
    void setItemIndex(int32_t index) { m_itemIndex = index; }
    NSPoint mouseDownLocation() const { return m_mouseDownLocation; }

    void setWidth(CGFloat width);
    // The frame grown by the bar's margin on every side.
    NSRect boundingFrame() const;
    // Height 0: the next layout places the item without animation.
    void invalidate();

    BOOL isFlipped() const override { return NO; }
    BOOL mouseDownCanMoveWindow() override { return NO; }
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    void drawRect(NSRect dirtyRect) override {}
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    // Tracking options; 0 installs no tracking area.
    virtual NSTrackingAreaOptions trackingActivityFlags() { return 0; }
    virtual BOOL mouseDraggedShouldArrange(NSEvent* event);
    void updateTrackingAreas() override;

    // --- As drag source and drop target (UItemBarDragging.cpp)
    virtual void addItemsToPasteboard(NSPasteboard* pasteboard);
    void draggingSessionWillBeginAtPoint(NSDraggingSession* session, NSPoint screenPoint) override;
    void draggingSessionMovedToPoint(NSDraggingSession* session, NSPoint screenPoint) override;
    void draggingSessionEndedAtPoint(NSDraggingSession* session, NSPoint screenPoint,
                                     NSDragOperation operation) override;
    NSDragOperation draggingEntered(NSDraggingInfo* sender) override;
    NSDragOperation draggingUpdated(NSDraggingInfo* sender) override;
    void draggingExited(NSDraggingInfo* sender) override;
    BOOL performDragOperation(NSDraggingInfo* sender) override;
    void draggingEnded(NSDraggingInfo* sender) override;

protected:
    ~NSBarItem() override;
    void dealloc() override;

private:
    friend class NSItemBar;
    NSItemBar* m_itemBar = nullptr;   // not retained
    id m_representedObject = nullptr;
    NSPoint m_mouseDownLocation{};
    BOOL m_dragging = NO;
    int32_t m_itemIndex = 0;
    NSTrackingArea* m_trackingArea = nullptr;   // retained
    BOOL m_enabled = NO;
};

// An item whose content is the "baseView" outlet of an interface file.
class NSNIBBarItem : public NSBarItem {
    NS_DECLARE_CLASS(NSNIBBarItem, NSBarItem)
public:
    // initWithNibName:width: (+1): loads the interface file from the main
    // bundle with the item as owner; raises when it does not connect
    // "baseView" (the item is freed first).
    static NSNIBBarItem* newWithNibName(const NSString* nibName, CGFloat width);
    NSView* baseView() const { return m_baseView; }
    void setBaseView(NSView* view);   // the outlet's setter; retained

protected:
    explicit NSNIBBarItem(CGFloat width);
    ~NSNIBBarItem() override;

private:
    NSView* m_baseView = nullptr;
};

// Where the text's ellipsis goes, and what an image-and-text item shows.
enum : int32_t { kBarItemTruncateEnd = 0, kBarItemTruncateMiddle = 1, kBarItemTruncateStart = 2 };
enum : int32_t { kBarItemImageAndText = 0, kBarItemImageOnly = 1, kBarItemTextOnly = 2 };

class NSImageAndTextBarItem : public NSBarItem {
    NS_DECLARE_CLASS(NSImageAndTextBarItem, NSBarItem)
public:
    NSImageAndTextBarItem();
    explicit NSImageAndTextBarItem(NSRect frame);
    explicit NSImageAndTextBarItem(CGFloat width);   // initWithWidth:
    // initWithText:image:width: (either may be nil).
    NSImageAndTextBarItem(const NSString* text, NSImage* image, CGFloat width);

    NSString* text() const { return m_text; }
    NSImage* image() const { return m_image; }
    // Neither redraws nor changes the width: callers adjust and redraw.
    void setText(const NSString* text);
    void setImage(NSImage* image);
    CGFloat imageAndTextMargin() const { return m_imageAndTextMargin; }
    void setImageAndTextMargin(CGFloat margin) { m_imageAndTextMargin = margin; }
    int32_t truncation() const { return m_truncation; }
    void setTruncation(int32_t truncation) { m_truncation = truncation; }
    int32_t maximumTextWidth() const { return m_maximumTextWidth; }
    void setMaximumTextWidth(int32_t width);   // adjusts the width when it changed
    int32_t displayMode() const { return m_displayMode; }
    void setDisplayMode(int32_t mode);   // redraws when in a window
    CGFloat preferredWidth() const { return m_preferredWidth; }
    void setPreferredWidth(CGFloat width) { m_preferredWidth = width; }

    // Geometry and drawing hooks.
    virtual NSRect contentFrame();
    virtual NSSize imageSize();
    virtual NSRect imageFrame();
    virtual NSRect textFrame();
    virtual NSColor* textColor();
    virtual NSFont* textFont();
    // Autoreleased.
    virtual NSDictionary* textAttributes();
    virtual void adjustWidth();
    virtual void drawTitle(const NSString* title);
    virtual void drawImage();
    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSImageAndTextBarItem() override;

private:
    void setDefaults();
    NSString* m_text = nullptr;   // retained
    NSImage* m_image = nullptr;   // retained
    CGFloat m_imageAndTextMargin = 4;
    int32_t m_truncation = kBarItemTruncateEnd;
    int32_t m_maximumTextWidth = 0;
    int32_t m_displayMode = kBarItemImageAndText;
    CGFloat m_preferredWidth = 0;
};

// A one-point line, darkest at mid-height; its represented object is "---".
class NSSeparatorBarItem : public NSBarItem {
    NS_DECLARE_CLASS(NSSeparatorBarItem, NSBarItem)
public:
    explicit NSSeparatorBarItem(CGFloat width) : NSBarItem(width) {}
    static NSString* stringValue();   // "---"
    static NSSeparatorBarItem* separator();   // autoreleased, 1 point wide
    void drawRect(NSRect dirtyRect) override;
};
