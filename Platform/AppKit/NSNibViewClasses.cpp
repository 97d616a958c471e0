// The interface-file classes of the views that hold others (boxes, scroll,
// clip, split and tab views), of tables and their columns, and of text views.
#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSBox.h"
#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSCollectionView.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/AppKit/NSSplitView.h"
#include "Platform/AppKit/NSTabView.h"
#include "Platform/AppKit/NSTabViewItem.h"
#include "Platform/AppKit/NSTableColumn.h"
#include "Platform/AppKit/NSTableHeaderView.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"

#include <algorithm>

using namespace NSNibValues;

namespace NSNibClassesDetail {

namespace {

// Each description gives the class name, the factory that makes the object, the table of
// properties and, where the class takes children, a handler called with the parent and a child.
// The setters and handlers receive plain ids and cast them with as, which checks nothing, so a
// description's lambdas must only be given objects of its own class or a subclass. The kind beside
// a key must suit the reader its setter uses: size needs an array of numbers and string needs a
// string, and a mismatch would cast the value to the wrong class.
void registerContainerClasses()
{
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSBox",
        makeView<NSBox>,
        {
            {"title", NSNibValueKind::String, [](id box, id value) { as<NSBox>(box)->setTitle(string(value)); }},
            {"titleFont", NSNibValueKind::Font, [](id box, id value) { as<NSBox>(box)->setTitleFont(font(value)); }},
            {"titlePosition", NSNibValueKind::Number,
             [](id box, id value) { as<NSBox>(box)->setTitlePosition(NSTitlePosition(integer(value))); }},
            {"boxType", NSNibValueKind::Number,
             [](id box, id value) { as<NSBox>(box)->setBoxType(NSBoxType(integer(value))); }},
            {"transparent", NSNibValueKind::Boolean,
             [](id box, id value) { as<NSBox>(box)->setTransparent(boolean(value)); }},
            {"contentViewMargins", NSNibValueKind::Size,
             [](id box, id value) { as<NSBox>(box)->setContentViewMargins(size(value)); }},
            {"fillColor", NSNibValueKind::Color, [](id box, id value) { as<NSBox>(box)->setFillColor(color(value)); }},
            {"borderColor", NSNibValueKind::Color,
             [](id box, id value) { as<NSBox>(box)->setBorderColor(color(value)); }},
            {"borderWidth", NSNibValueKind::Number,
             [](id box, id value) { as<NSBox>(box)->setBorderWidth(CGFloat(real(value))); }},
            {"cornerRadius", NSNibValueKind::Number,
             [](id box, id value) { as<NSBox>(box)->setCornerRadius(CGFloat(real(value))); }},
        },
        // The children go in the box's content view.
        [](id parent, id child) {
            // Adding to the box itself would put the child beside the content view instead of
            // inside it. A child that is not a view, or one that arrives when there is no content
            // view, is passed over.
            NSView* content = as<NSBox>(parent)->contentView();
            if (content && child->isKindOfClass(NSView::classObject()))
                content->addSubview(as<NSView>(child));
        },
    });

    // These setters cast to NSClipView. The scroll view further down has the same two keys but
    // needs setters of its own, because it is a different class and the cast would be wrong for
    // it.
    const std::vector<NSNibProperty> backgroundProperties = {
        {"drawsBackground", NSNibValueKind::Boolean,
         [](id view, id value) { as<NSClipView>(view)->setDrawsBackground(boolean(value)); }},
        {"backgroundColor", NSNibValueKind::Color,
         [](id view, id value) { as<NSClipView>(view)->setBackgroundColor(color(value)); }},
    };
    // The first view among the children is the document view.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSClipView",
        makeView<NSClipView>,
        backgroundProperties,
        [](id parent, id child) {
            // The documentView test is what makes the first view win. Given a cell, view A and
            // view B in that order, the cell fails the class test, A becomes the document view,
            // and B finds the place taken and is left out.
            auto* clip = as<NSClipView>(parent);
            if (!clip->documentView() && child->isKindOfClass(NSView::classObject()))
                clip->setDocumentView(as<NSView>(child));
        },
    });

    // The numbers for "lineScroll" and "pageScroll" are read with real, so fractions survive,
    // while "borderType" goes through integer because it selects an enum value.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSScrollView",
        makeView<NSScrollView>,
        {
            {"hasVerticalScroller", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setHasVerticalScroller(boolean(value)); }},
            {"hasHorizontalScroller", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setHasHorizontalScroller(boolean(value)); }},
            {"autohidesScrollers", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setAutohidesScrollers(boolean(value)); }},
            {"borderType", NSNibValueKind::Number,
             [](id view, id value) { as<NSScrollView>(view)->setBorderType(NSBorderType(integer(value))); }},
            {"drawsBackground", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setDrawsBackground(boolean(value)); }},
            {"backgroundColor", NSNibValueKind::Color,
             [](id view, id value) { as<NSScrollView>(view)->setBackgroundColor(color(value)); }},
            {"lineScroll", NSNibValueKind::Number,
             [](id view, id value) { as<NSScrollView>(view)->setLineScroll(CGFloat(real(value))); }},
            {"pageScroll", NSNibValueKind::Number,
             [](id view, id value) { as<NSScrollView>(view)->setPageScroll(CGFloat(real(value))); }},
            {"hasVerticalRuler", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setHasVerticalRuler(boolean(value)); }},
            {"hasHorizontalRuler", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setHasHorizontalRuler(boolean(value)); }},
            {"rulersVisible", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSScrollView>(view)->setRulersVisible(boolean(value)); }},
        },
        [](id parent, id child) {
            // The same first-view rule as for the clip view, but asked of the scroll view, so a
            // file can put the document straight under the scroll view. To show several views
            // there, the file has to wrap them in one view, since later ones are dropped.
            auto* scroll = as<NSScrollView>(parent);
            if (!scroll->documentView() && child->isKindOfClass(NSView::classObject()))
                scroll->setDocumentView(as<NSView>(child));
        },
    });

    // The panes come from the children alone, in the order the handler receives them.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSSplitView",
        makeView<NSSplitView>,
        {
            {"vertical", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSSplitView>(view)->setVertical(boolean(value)); }},
            {"dividerStyle", NSNibValueKind::Number,
             [](id view, id value) {
                 // The file holds the raw number of the enum, as it does for the other style and
                 // type properties here. Renumbering such an enum would change the meaning of
                 // existing files without any error.
                 as<NSSplitView>(view)->setDividerStyle(NSSplitViewDividerStyle(integer(value)));
             }},
        },
        // Each child is a pane; the panes share the split view's span.
        [](id parent, id child) {
            // Returning early keeps a child that is not a view from reaching the cast, and also
            // spares a layout pass that would have nothing new to place.
            if (!child->isKindOfClass(NSView::classObject()))
                return;
            as<NSSplitView>(parent)->addSubview(as<NSView>(child));
            // This has to follow addSubview so that the new pane is counted. It runs once per
            // pane: with three children the first call sees one pane, the second two and the third
            // all three, so the layout after the last child covers the whole set.
            as<NSSplitView>(parent)->adjustSubviews();
        },
    });

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTabView",
        makeView<NSTabView>,
        {
            {"tabViewType", NSNibValueKind::Number,
             [](id view, id value) { as<NSTabView>(view)->setTabViewType(NSTabViewType(integer(value))); }},
            {"drawsBackground", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSTabView>(view)->setDrawsBackground(boolean(value)); }},
            {"font", NSNibValueKind::Font, [](id view, id value) { as<NSTabView>(view)->setFont(font(value)); }},
        },
        [](id parent, id child) {
            // Only tab items are accepted. A view placed directly under the tab view is passed
            // over; it has to be the child of an NSTabViewItem, whose own handler below gives it
            // to setView.
            if (child->isKindOfClass(NSTabViewItem::classObject()))
                as<NSTabView>(parent)->addTabViewItem(as<NSTabViewItem>(child));
        },
    });

    // The identifier goes to the constructor, so its setter does nothing; the key stays in the
    // table so that it is still declared with its kind. A missing identifier, or one that is not a
    // string, reaches the constructor as null, unlike the table column's, which becomes an empty
    // string.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTabViewItem",
        [](const NSDictionary* properties) -> id { return new NSTabViewItem(stringIn(properties, "identifier")); },
        {
            {"identifier", NSNibValueKind::String, takenByFactory},
            {"label", NSNibValueKind::String,
             [](id item, id value) { as<NSTabViewItem>(item)->setLabel(string(value)); }},
            {"toolTip", NSNibValueKind::String,
             [](id item, id value) { as<NSTabViewItem>(item)->setToolTip(string(value)); }},
        },
        // The item's one child is its view.
        [](id parent, id child) {
            // Nothing checks for a view set earlier, so with two child views the later one is set
            // over the first. This is the reverse of the clip and scroll views, where the first
            // one stays.
            if (child->isKindOfClass(NSView::classObject()))
                as<NSTabViewItem>(parent)->setView(as<NSView>(child));
        },
    });
}

// A table is built from three descriptions that meet in the child handlers: a cell goes into its
// column, and the columns and header view go into the table.
void registerTableClasses()
{
    // "doubleAction" is stored in the file as a string and becomes a selector through the selector
    // reader, so an empty string clears the action by setting a null selector.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTableView",
        makeView<NSTableView>,
        {
            {"rowHeight", NSNibValueKind::Number,
             [](id table, id value) { as<NSTableView>(table)->setRowHeight(CGFloat(real(value))); }},
            {"intercellSpacing", NSNibValueKind::Size,
             [](id table, id value) { as<NSTableView>(table)->setIntercellSpacing(size(value)); }},
            {"usesAlternatingRowBackgroundColors", NSNibValueKind::Boolean,
             [](id table, id value) { as<NSTableView>(table)->setUsesAlternatingRowBackgroundColors(boolean(value)); }},
            {"gridStyleMask", NSNibValueKind::Number,
             [](id table, id value) {
                 // This is a mask, so the file gives the sum of the bits it wants: 3 sets the bits
                 // 1 and 2 together, and 0 sets none.
                 as<NSTableView>(table)->setGridStyleMask(NSTableViewGridLineStyle(integer(value)));
             }},
            {"gridColor", NSNibValueKind::Color,
             [](id table, id value) { as<NSTableView>(table)->setGridColor(color(value)); }},
            {"backgroundColor", NSNibValueKind::Color,
             [](id table, id value) { as<NSTableView>(table)->setBackgroundColor(color(value)); }},
            {"selectionHighlightStyle", NSNibValueKind::Number,
             [](id table, id value) {
                 as<NSTableView>(table)->setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle(integer(value)));
             }},
            {"columnAutoresizingStyle", NSNibValueKind::Number,
             [](id table, id value) {
                 as<NSTableView>(table)->setColumnAutoresizingStyle(NSTableViewColumnAutoresizingStyle(integer(value)));
             }},
            {"allowsMultipleSelection", NSNibValueKind::Boolean,
             [](id table, id value) { as<NSTableView>(table)->setAllowsMultipleSelection(boolean(value)); }},
            {"allowsEmptySelection", NSNibValueKind::Boolean,
             [](id table, id value) { as<NSTableView>(table)->setAllowsEmptySelection(boolean(value)); }},
            {"doubleAction", NSNibValueKind::String,
             [](id table, id value) { as<NSTableView>(table)->setDoubleAction(selector(value)); }},
        },
        // Columns, and a header view that names them above the rows.
        [](id parent, id child) {
            // The two classes are tested separately because each goes to a different method; a
            // child of another class is ignored. Columns are added in the order they arrive. A
            // second header view is set over the first, since nothing here looks for an existing
            // one.
            if (child->isKindOfClass(NSTableColumn::classObject()))
                as<NSTableView>(parent)->addTableColumn(as<NSTableColumn>(child));
            else if (child->isKindOfClass(NSTableHeaderView::classObject()))
                as<NSTableView>(parent)->setHeaderView(as<NSTableHeaderView>(child));
        },
    });

    // The empty list means no properties of its own, and there is no child handler. The
    // description is still needed so that a file can name the class and have one made with its
    // frame.
    NSNibClassRegistry::registerClass(NSNibClassDescription{"NSTableHeaderView", makeView<NSTableHeaderView>, {}});

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTableColumn",
        [](const NSDictionary* properties) -> id {
            // stringIn gives null both for a missing identifier and for one of another class, such
            // as the number 5. The next line turns either case into an empty string, so the column
            // is never constructed with a null identifier.
            NSString* identifier = stringIn(properties, "identifier");
            return new NSTableColumn(identifier ? identifier : NSString::string());
        },
        {
            {"identifier", NSNibValueKind::String, takenByFactory},
            {"title", NSNibValueKind::String,
             [](id column, id value) { as<NSTableColumn>(column)->setTitle(string(value)); }},
            {"width", NSNibValueKind::Number,
             [](id column, id value) { as<NSTableColumn>(column)->setWidth(CGFloat(real(value))); }},
            {"minWidth", NSNibValueKind::Number,
             [](id column, id value) { as<NSTableColumn>(column)->setMinWidth(CGFloat(real(value))); }},
            {"maxWidth", NSNibValueKind::Number,
             [](id column, id value) { as<NSTableColumn>(column)->setMaxWidth(CGFloat(real(value))); }},
            {"resizingMask", NSNibValueKind::Number,
             [](id column, id value) {
                 // Another mask, read like the table's grid style: the file gives the sum of the
                 // option bits.
                 as<NSTableColumn>(column)->setResizingMask(NSTableColumnResizingOptions(integer(value)));
             }},
            {"editable", NSNibValueKind::Boolean,
             [](id column, id value) { as<NSTableColumn>(column)->setEditable(boolean(value)); }},
            {"hidden", NSNibValueKind::Boolean,
             [](id column, id value) { as<NSTableColumn>(column)->setHidden(boolean(value)); }},
        },
        // A column's child is its data cell.
        [](id parent, id child) {
            // A later cell is set over an earlier one, so a file that lists two cells under a
            // column ends with the second.
            if (child->isKindOfClass(NSCell::classObject()))
                as<NSTableColumn>(parent)->setDataCell(as<NSCell>(child));
        },
    });
}

// The collection view has no child handler, so this registration gives it no way to take its items
// from the file's children.
void registerCollectionClasses()
{
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSCollectionView",
        makeView<NSCollectionView>,
        {
            {"selectable", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSCollectionView>(view)->setSelectable(boolean(value)); }},
            {"allowsMultipleSelection", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSCollectionView>(view)->setAllowsMultipleSelection(boolean(value)); }},
            {"minItemSize", NSNibValueKind::Size,
             [](id view, id value) { as<NSCollectionView>(view)->setMinItemSize(size(value)); }},
            {"maxItemSize", NSNibValueKind::Size,
             [](id view, id value) { as<NSCollectionView>(view)->setMaxItemSize(size(value)); }},
            {"maxNumberOfColumns", NSNibValueKind::Number,
             [](id view, id value) {
                 // The setter takes an unsigned count. Without the clamp, -1 would wrap to the
                 // largest NSUInteger and act as a huge limit; with it, -1 becomes 0 while 4 stays
                 // 4. The clamp must come before the conversion, because an unsigned value can no
                 // longer be below zero.
                 as<NSCollectionView>(view)->setMaxNumberOfColumns(NSUInteger(std::max<NSInteger>(0, integer(value))));
             }},
            {"maxNumberOfRows", NSNibValueKind::Number,
             [](id view, id value) {
                 // Clamped for the same reason as the column limit; std::max is given NSInteger
                 // explicitly because the literal 0 is an int and the two argument types must
                 // agree.
                 as<NSCollectionView>(view)->setMaxNumberOfRows(NSUInteger(std::max<NSInteger>(0, integer(value))));
             }},
            {"backgroundColor", NSNibValueKind::Color,
             [](id view, id value) {
                 // color gives null for a name that is not in its table. An array cannot hold
                 // null, so that case sets an empty array, which also replaces whatever background
                 // colours the view had.
                 NSColor* fill = color(value);
                 as<NSCollectionView>(view)->setBackgroundColors(fill ? NSArray::arrayWithObject(fill)
                                                                      : NSArray::array());
             }},
        },
    });

    // An item's view comes from its own interface file ("nibName"), or is
    // its child in this one.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSCollectionViewItem",
        [](const NSDictionary* properties) -> id {
            // Without a "nibName" string the first argument is null, and the view then has to come
            // from the child handler below. The name is read only here, as its setter does
            // nothing.
            return new NSCollectionViewItem(stringIn(properties, "nibName"), nullptr);
        },
        {
            {"nibName", NSNibValueKind::String, takenByFactory},
        },
        [](id parent, id child) {
            // This applies whether or not a "nibName" was given, so a file that has both still
            // sets the child as the item's view.
            if (child->isKindOfClass(NSView::classObject()))
                as<NSCollectionViewItem>(parent)->setView(as<NSView>(child));
        },
    });
}

// Neither text class has a child handler; their content comes from the "string" property, not from
// nested objects.
void registerTextClasses()
{
    // "minSize" and "maxSize" are pairs of width and height: [100, 20] is 100 wide and 20 high.
    // "font" and the two colours may reach their setters as null, when the file names a font or a
    // colour that does not exist.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSText",
        makeView<NSText>,
        {
            {"string", NSNibValueKind::String, [](id text, id value) { as<NSText>(text)->setString(string(value)); }},
            {"richText", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setRichText(boolean(value)); }},
            {"editable", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setEditable(boolean(value)); }},
            {"selectable", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setSelectable(boolean(value)); }},
            {"drawsBackground", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setDrawsBackground(boolean(value)); }},
            {"backgroundColor", NSNibValueKind::Color,
             [](id text, id value) { as<NSText>(text)->setBackgroundColor(color(value)); }},
            {"font", NSNibValueKind::Font, [](id text, id value) { as<NSText>(text)->setFont(font(value)); }},
            {"textColor", NSNibValueKind::Color,
             [](id text, id value) { as<NSText>(text)->setTextColor(color(value)); }},
            {"alignment", NSNibValueKind::Number,
             [](id text, id value) { as<NSText>(text)->setAlignment(NSTextAlignment(integer(value))); }},
            {"importsGraphics", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setImportsGraphics(boolean(value)); }},
            {"fieldEditor", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setFieldEditor(boolean(value)); }},
            {"usesRuler", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setUsesRuler(boolean(value)); }},
            {"rulerVisible", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setRulerVisible(boolean(value)); }},
            {"verticallyResizable", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setVerticallyResizable(boolean(value)); }},
            {"horizontallyResizable", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSText>(text)->setHorizontallyResizable(boolean(value)); }},
            {"minSize", NSNibValueKind::Size, [](id text, id value) { as<NSText>(text)->setMinSize(size(value)); }},
            {"maxSize", NSNibValueKind::Size, [](id text, id value) { as<NSText>(text)->setMaxSize(size(value)); }},
        },
    });

    // This table lists only what NSTextView has beyond the NSText entries above and repeats none
    // of those keys. A property shared by both classes belongs in the NSText table, whose setters
    // cast to the base class.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTextView",
        makeView<NSTextView>,
        {
            {"textContainerInset", NSNibValueKind::Size,
             [](id text, id value) { as<NSTextView>(text)->setTextContainerInset(size(value)); }},
            {"allowsUndo", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setAllowsUndo(boolean(value)); }},
            {"continuousSpellCheckingEnabled", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setContinuousSpellCheckingEnabled(boolean(value)); }},
            {"grammarCheckingEnabled", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setGrammarCheckingEnabled(boolean(value)); }},
            {"automaticSpellingCorrectionEnabled", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setAutomaticSpellingCorrectionEnabled(boolean(value)); }},
            {"automaticQuoteSubstitutionEnabled", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setAutomaticQuoteSubstitutionEnabled(boolean(value)); }},
            {"usesFontPanel", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setUsesFontPanel(boolean(value)); }},
            {"usesFindBar", NSNibValueKind::Boolean,
             [](id text, id value) { as<NSTextView>(text)->setUsesFindBar(boolean(value)); }},
        },
    });
}

}   // namespace

// The only function here that can be called from outside, since the four helpers are in an unnamed
// namespace. A new group of classes has to be added to this list, or its descriptions are never
// registered. The helpers pass nothing to one another, so none of them relies on a result of an
// earlier one.
void registerViewClasses()
{
    registerContainerClasses();
    registerTableClasses();
    registerCollectionClasses();
    registerTextClasses();
}

}   // namespace NSNibClassesDetail
