// The interface-file classes of the controls and their cells. Enumerations
// (button types, bezel styles, alignments...) are their numbers.
#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/AppKit/NSCell.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSControl.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSImageView.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/AppKit/NSPopUpButton.h"
#include "Platform/AppKit/NSProgressIndicator.h"
#include "Platform/AppKit/NSSegmentedControl.h"
#include "Platform/AppKit/NSSlider.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextFieldCell.h"
#include "Platform/AppKit/NSTokenField.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"

using namespace NSNibValues;

namespace NSNibClassesDetail {

namespace {

// A popup's "items": titles, or dictionaries {"title", "tag"}.
void addPopUpItems(NSPopUpButton* button, const NSArray* items)
{
    // The loader has checked that "items" is an array, but not what the array holds, so each entry
    // is tested here. For example "Open", 5, {"title": "Save", "tag": 7} gives two items: Open at
    // index 0 and Save at index 1 with tag 7. The number is skipped and takes up no index.
    for (id item : *items) {
        if (item->isKindOfClass(NSString::classObject())) {
            button->addItemWithTitle(string(item));
            continue;
        }
        if (!item->isKindOfClass(NSDictionary::classObject()))
            continue;
        auto* description = static_cast<NSDictionary*>(item);
        NSString* title = stringIn(description, "title");
        // A dictionary without a title still adds an item, with an empty title, so a missing title
        // does not shift the indexes of the items after it.
        button->addItemWithTitle(title ? title : NSString::string());
        // Reaches the new item as the last one, so the tag has to be set before another item is
        // added. Without a "tag" it becomes 0.
        button->lastItem()->setTag(integerIn(description, "tag", 0));
    }
}

// A segmented control's "segments": labels, or dictionaries {"label",
// "width", "tag", "selected", "enabled", "toolTip", "image"}.
void setSegments(NSSegmentedControl* control, const NSArray* segments)
{
    // The count has to be set first, because the calls below address segments by index. It
    // includes entries of every kind, so a position in the array and the index of its segment are
    // the same.
    control->setSegmentCount(NSInteger(segments->count()));
    NSInteger index = 0;
    for (id segment : *segments) {
        if (segment->isKindOfClass(NSString::classObject())) {
            // The index moves on in this call because the continue below skips the increment at
            // the end of the loop.
            control->setLabel(string(segment), index++);
            continue;
        }
        // An entry that is neither a string nor a dictionary still uses up its index, unlike in a
        // popup's items. "Day", 5, {"label": "Week"} gives three segments, with Week at index 2
        // and nothing set on the one at index 1.
        if (segment->isKindOfClass(NSDictionary::classObject())) {
            auto* description = static_cast<NSDictionary*>(segment);
            // Label, image and tool tip are written only when the dictionary has them; a missing
            // key leaves that part of the segment alone.
            if (NSString* label = stringIn(description, "label"))
                control->setLabel(label, index);
            if (NSString* imageName = stringIn(description, "image"))
                control->setImage(image(imageName), index);
            if (NSString* toolTip = stringIn(description, "toolTip"))
                control->setToolTip(toolTip, index);
            id width = description->objectForKey("width"_ns);
            // A boolean is an NSNumber as well, so without the last test a true in the file would
            // set a width of 1. A width of another type is passed over, and the segment keeps the
            // width it has.
            if (width && width->isKindOfClass(NSNumber::classObject()) && !isBoolean(width))
                control->setWidth(CGFloat(real(width)), index);
            // Unlike the keys above, tag and enabled are written for every dictionary, as 0 and
            // YES when the file does not give them.
            control->setTag(integerIn(description, "tag", 0), index);
            control->setEnabled(booleanIn(description, "enabled", YES), index);
            // Only a true value leads to a call, so a segment without the key, or with false, does
            // not undo a selection made by an earlier one.
            if (booleanIn(description, "selected", NO))
                control->setSelected(YES, index);
        }
        ++index;
    }
}

void registerCellClasses()
{
    // The base of the cell classes: its setters and connector also serve the subclasses registered
    // below. "title" is read by the factory and has a setter too, so it is applied once at
    // creation and again as a property. The null child function is written out because the members
    // are given by position and the connector comes after it.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSCell",
        [](const NSDictionary* properties) -> id { return new NSCell(stringIn(properties, "title")); },
        {
            {"title", NSNibValueKind::String, [](id cell, id value) { as<NSCell>(cell)->setTitle(string(value)); }},
            {"stringValue", NSNibValueKind::String,
             [](id cell, id value) { as<NSCell>(cell)->setStringValue(string(value)); }},
            {"image", NSNibValueKind::String, [](id cell, id value) { as<NSCell>(cell)->setImage(image(value)); }},
            {"font", NSNibValueKind::Font, [](id cell, id value) { as<NSCell>(cell)->setFont(font(value)); }},
            {"alignment", NSNibValueKind::Number,
             [](id cell, id value) { as<NSCell>(cell)->setAlignment(NSTextAlignment(integer(value))); }},
            {"lineBreakMode", NSNibValueKind::Number,
             [](id cell, id value) { as<NSCell>(cell)->setLineBreakMode(NSLineBreakMode(integer(value))); }},
            {"wraps", NSNibValueKind::Boolean, [](id cell, id value) { as<NSCell>(cell)->setWraps(boolean(value)); }},
            {"enabled", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSCell>(cell)->setEnabled(boolean(value)); }},
            {"editable", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSCell>(cell)->setEditable(boolean(value)); }},
            {"selectable", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSCell>(cell)->setSelectable(boolean(value)); }},
            {"bordered", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSCell>(cell)->setBordered(boolean(value)); }},
            {"bezeled", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSCell>(cell)->setBezeled(boolean(value)); }},
            {"state", NSNibValueKind::Number,
             [](id cell, id value) { as<NSCell>(cell)->setState(NSControlStateValue(integer(value))); }},
            {"controlSize", NSNibValueKind::Number,
             [](id cell, id value) { as<NSCell>(cell)->setControlSize(NSControlSize(integer(value))); }},
            {"tag", NSNibValueKind::Number, [](id cell, id value) { as<NSCell>(cell)->setTag(integer(value)); }},
        },
        nullptr,
        [](id source, id target, SEL action) {
            // Runs when the "object" of an action is itself a cell. None of the cell classes below
            // registers a connector, so their actions are connected here as well.
            as<NSCell>(source)->setTarget(target);
            as<NSCell>(source)->setAction(action);
        },
    });
    // The empty list does not make the entry pointless. It makes the name known and supplies a
    // factory for the right class, while the setters are found in NSCell's entry.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSActionCell",
        [](const NSDictionary* properties) -> id { return new NSActionCell(stringIn(properties, "title")); },
        {},
    });
    // Adds the colours, the background and the placeholder. The text, the font and the editing
    // switches are keys of NSCell and need no entry here.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSTextFieldCell",
        [](const NSDictionary* properties) -> id { return new NSTextFieldCell(stringIn(properties, "title")); },
        {
            {"textColor", NSNibValueKind::Color,
             [](id cell, id value) { as<NSTextFieldCell>(cell)->setTextColor(color(value)); }},
            {"backgroundColor", NSNibValueKind::Color,
             [](id cell, id value) { as<NSTextFieldCell>(cell)->setBackgroundColor(color(value)); }},
            {"drawsBackground", NSNibValueKind::Boolean,
             [](id cell, id value) { as<NSTextFieldCell>(cell)->setDrawsBackground(boolean(value)); }},
            {"placeholderString", NSNibValueKind::String,
             [](id cell, id value) { as<NSTextFieldCell>(cell)->setPlaceholderString(string(value)); }},
        },
    });
    // The secure cell is a subclass of NSTextFieldCell, so "textColor" or "placeholderString"
    // works on it without being listed. Only the factory differs.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSSecureTextFieldCell",
        [](const NSDictionary* properties) -> id { return new NSSecureTextFieldCell(stringIn(properties, "title")); },
        {},
    });
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSButtonCell",
        [](const NSDictionary* properties) -> id {
            NSString* title = stringIn(properties, "title");
            // Without a title the default constructor decides what the cell starts with, instead
            // of being handed a null string.
            return title ? new NSButtonCell(title) : new NSButtonCell;
        },
        {
            {"alternateTitle", NSNibValueKind::String,
             [](id cell, id value) { as<NSButtonCell>(cell)->setAlternateTitle(string(value)); }},
            {"buttonType", NSNibValueKind::Number,
             [](id cell, id value) { as<NSButtonCell>(cell)->setButtonType(NSButtonType(integer(value))); }},
            {"bezelStyle", NSNibValueKind::Number,
             [](id cell, id value) { as<NSButtonCell>(cell)->setBezelStyle(NSBezelStyle(integer(value))); }},
            {"imagePosition", NSNibValueKind::Number,
             [](id cell, id value) { as<NSButtonCell>(cell)->setImagePosition(NSCellImagePosition(integer(value))); }},
            {"keyEquivalent", NSNibValueKind::String,
             [](id cell, id value) { as<NSButtonCell>(cell)->setKeyEquivalent(string(value)); }},
        },
    });
    // "image" has no entry in this table because NSCell already has a setter for it. The key is
    // therefore read by the factory and then set once more through the superclass. The entries
    // here concern only how the image is placed, scaled and framed.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSImageCell",
        [](const NSDictionary* properties) -> id {
            // The file holds the name of the image, and image() turns it into the object. When the
            // key is missing, the lookup is skipped and the cell is made with a null image.
            NSString* name = stringIn(properties, "image");
            return new NSImageCell(name ? image(name) : nullptr);
        },
        {
            {"imageScaling", NSNibValueKind::Number,
             [](id cell, id value) { as<NSImageCell>(cell)->setImageScaling(NSImageScaling(integer(value))); }},
            {"imageAlignment", NSNibValueKind::Number,
             [](id cell, id value) { as<NSImageCell>(cell)->setImageAlignment(NSImageAlignment(integer(value))); }},
            {"imageFrameStyle", NSNibValueKind::Number,
             [](id cell, id value) { as<NSImageCell>(cell)->setImageFrameStyle(NSImageFrameStyle(integer(value))); }},
        },
    });
}

void registerButtonAndFieldClasses()
{
    // Holds the keys that all controls share, so the subclasses below list only their own. "tag"
    // is also a key of NSView; for a control this nearer entry is the one used, and the call goes
    // to NSControl. "stringValue", "integerValue" and "doubleValue" are three ways to set the one
    // value of a control, so a file should give just one of them.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSControl",
        makeView<NSControl>,
        {
            {"tag", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setTag(integer(value)); }},
            {"enabled", NSNibValueKind::Boolean,
             [](id control, id value) { as<NSControl>(control)->setEnabled(boolean(value)); }},
            {"continuous", NSNibValueKind::Boolean,
             [](id control, id value) { as<NSControl>(control)->setContinuous(boolean(value)); }},
            {"stringValue", NSNibValueKind::String,
             [](id control, id value) { as<NSControl>(control)->setStringValue(string(value)); }},
            {"integerValue", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setIntegerValue(integer(value)); }},
            {"doubleValue", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setDoubleValue(real(value)); }},
            {"font", NSNibValueKind::Font, [](id control, id value) { as<NSControl>(control)->setFont(font(value)); }},
            {"alignment", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setAlignment(NSTextAlignment(integer(value))); }},
            {"lineBreakMode", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setLineBreakMode(NSLineBreakMode(integer(value))); }},
            {"controlSize", NSNibValueKind::Number,
             [](id control, id value) { as<NSControl>(control)->setControlSize(NSControlSize(integer(value))); }},
        },
        // A control's child is its cell.
        [](id parent, id child) {
            // Takes the place of NSView's child function for controls, so a view listed as the
            // child of a control does not become a subview. The loader sets an object's properties
            // before it adds the children, so setCell runs after the control's own font, alignment
            // and value have been set. With two cells as children, the later call replaces the
            // first cell.
            if (child->isKindOfClass(NSCell::classObject()))
                as<NSControl>(parent)->setCell(as<NSCell>(child));
        },
        [](id source, id target, SEL action) {
            // Serves the buttons, fields and value controls below, none of which registers a
            // connector. A null target goes through unchanged and leaves the action to the
            // responder chain.
            as<NSControl>(source)->setTarget(target);
            as<NSControl>(source)->setAction(action);
        },
    });

    // The two images are given by name, which is why their kind is String and the value passes
    // through image(). Keys such as "font", "enabled" and "controlSize" are not repeated here,
    // because the lookup goes on to NSControl and then to NSView.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSButton",
        makeView<NSButton>,
        {
            {"title", NSNibValueKind::String,
             [](id button, id value) { as<NSButton>(button)->setTitle(string(value)); }},
            {"alternateTitle", NSNibValueKind::String,
             [](id button, id value) { as<NSButton>(button)->setAlternateTitle(string(value)); }},
            {"image", NSNibValueKind::String,
             [](id button, id value) { as<NSButton>(button)->setImage(image(value)); }},
            {"alternateImage", NSNibValueKind::String,
             [](id button, id value) { as<NSButton>(button)->setAlternateImage(image(value)); }},
            {"imagePosition", NSNibValueKind::Number,
             [](id button, id value) { as<NSButton>(button)->setImagePosition(NSCellImagePosition(integer(value))); }},
            {"buttonType", NSNibValueKind::Number,
             [](id button, id value) { as<NSButton>(button)->setButtonType(NSButtonType(integer(value))); }},
            {"bezelStyle", NSNibValueKind::Number,
             [](id button, id value) { as<NSButton>(button)->setBezelStyle(NSBezelStyle(integer(value))); }},
            {"bordered", NSNibValueKind::Boolean,
             [](id button, id value) { as<NSButton>(button)->setBordered(boolean(value)); }},
            {"allowsMixedState", NSNibValueKind::Boolean,
             [](id button, id value) { as<NSButton>(button)->setAllowsMixedState(boolean(value)); }},
            {"state", NSNibValueKind::Number,
             [](id button, id value) { as<NSButton>(button)->setState(NSControlStateValue(integer(value))); }},
            {"keyEquivalent", NSNibValueKind::String,
             [](id button, id value) { as<NSButton>(button)->setKeyEquivalent(string(value)); }},
        },
    });

    // "pullsDown" goes to the constructor, so its table entry serves only to make the key known;
    // without the key the button is an ordinary popup. "selectedIndex" counts from 0 over the
    // items that were really added, so entries skipped by addPopUpItems do not count. The plain
    // cast to NSArray is enough because the loader passes only values of the stated kind.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSPopUpButton",
        [](const NSDictionary* properties) -> id {
            return new NSPopUpButton(frameIn(properties), booleanIn(properties, "pullsDown", NO));
        },
        {
            {"pullsDown", NSNibValueKind::Boolean, takenByFactory},
            {"items", NSNibValueKind::Array,
             [](id button, id value) { addPopUpItems(as<NSPopUpButton>(button), static_cast<NSArray*>(value)); }},
            {"selectedIndex", NSNibValueKind::Number,
             [](id button, id value) { as<NSPopUpButton>(button)->selectItemAtIndex(integer(value)); }},
            {"autoenablesItems", NSNibValueKind::Boolean,
             [](id button, id value) { as<NSPopUpButton>(button)->setAutoenablesItems(boolean(value)); }},
        },
    });

    // These setters act on the field, while the entries of the same names for NSTextFieldCell act
    // on a cell described as an object of its own. The description receives a copy of the vector,
    // so this local one may go when the function ends.
    const std::vector<NSNibProperty> fieldProperties = {
        {"editable", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setEditable(boolean(value)); }},
        {"selectable", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setSelectable(boolean(value)); }},
        {"bezeled", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setBezeled(boolean(value)); }},
        {"bordered", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setBordered(boolean(value)); }},
        {"drawsBackground", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setDrawsBackground(boolean(value)); }},
        {"backgroundColor", NSNibValueKind::Color,
         [](id field, id value) { as<NSTextField>(field)->setBackgroundColor(color(value)); }},
        {"textColor", NSNibValueKind::Color,
         [](id field, id value) { as<NSTextField>(field)->setTextColor(color(value)); }},
        {"placeholderString", NSNibValueKind::String,
         [](id field, id value) { as<NSTextField>(field)->setPlaceholderString(string(value)); }},
        {"sendsActionOnEndEditing", NSNibValueKind::Boolean,
         [](id field, id value) { as<NSTextField>(field)->setSendsActionOnEndEditing(boolean(value)); }},
    };
    NSNibClassRegistry::registerClass(NSNibClassDescription{"NSTextField", makeView<NSTextField>, fieldProperties});
    // The secure and token fields are subclasses of NSTextField and use its setters through the
    // superclass chain. Each still needs its own entry: without one the registry would not know
    // the name, and loading a file that uses it would fail.
    NSNibClassRegistry::registerClass(NSNibClassDescription{"NSSecureTextField", makeView<NSSecureTextField>, {}});
    NSNibClassRegistry::registerClass(NSNibClassDescription{"NSTokenField", makeView<NSTokenField>, {}});
}

void registerValueControlClasses()
{
    // "segments" also sets the number of segments, and "selectedSegment" is an index into that
    // same array, so three entries allow 0 to 2. Entries that setSegments leaves blank count here,
    // as they keep their place. The array cast relies on the loader's check of the kind; the
    // entries are checked in setSegments.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSSegmentedControl",
        makeView<NSSegmentedControl>,
        {
            {"segments", NSNibValueKind::Array,
             [](id control, id value) { setSegments(as<NSSegmentedControl>(control), static_cast<NSArray*>(value)); }},
            {"selectedSegment", NSNibValueKind::Number,
             [](id control, id value) { as<NSSegmentedControl>(control)->setSelectedSegment(integer(value)); }},
            {"trackingMode", NSNibValueKind::Number,
             [](id control, id value) {
                 // The conversion changes the type and not the value, so the file has to give the
                 // number of the enumerator. Its name as a string would be of the wrong kind and
                 // lead to a warning instead of a call.
                 as<NSSegmentedControl>(control)->setTrackingMode(NSSegmentSwitchTracking(integer(value)));
             }},
            {"segmentStyle", NSNibValueKind::Number,
             [](id control, id value) {
                 as<NSSegmentedControl>(control)->setSegmentStyle(NSSegmentStyle(integer(value)));
             }},
        },
    });

    // The position of the knob has no key here, since it is the control's value and comes from
    // "doubleValue" or "integerValue" of NSControl. It is read against the range set here: with a
    // minimum of 0, a maximum of 10 and a value of 2.5, the knob stands a quarter of the way
    // along.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSSlider",
        makeView<NSSlider>,
        {
            {"minValue", NSNibValueKind::Number,
             [](id slider, id value) { as<NSSlider>(slider)->setMinValue(real(value)); }},
            {"maxValue", NSNibValueKind::Number,
             [](id slider, id value) { as<NSSlider>(slider)->setMaxValue(real(value)); }},
            {"numberOfTickMarks", NSNibValueKind::Number,
             [](id slider, id value) { as<NSSlider>(slider)->setNumberOfTickMarks(integer(value)); }},
            {"allowsTickMarkValuesOnly", NSNibValueKind::Boolean,
             [](id slider, id value) { as<NSSlider>(slider)->setAllowsTickMarkValuesOnly(boolean(value)); }},
            {"vertical", NSNibValueKind::Boolean,
             [](id slider, id value) { as<NSSlider>(slider)->setVertical(boolean(value)); }},
        },
    });

    // "increment" is the amount one click adds or takes away, and "valueWraps" decides what
    // happens at the ends of the range. From 0 to 9 in steps of 1 with wrapping on, a step up from
    // 9 leads to 0; with wrapping off the value stays at 9. The current value comes from
    // NSControl's keys.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSStepper",
        makeView<NSStepper>,
        {
            {"minValue", NSNibValueKind::Number,
             [](id stepper, id value) { as<NSStepper>(stepper)->setMinValue(real(value)); }},
            {"maxValue", NSNibValueKind::Number,
             [](id stepper, id value) { as<NSStepper>(stepper)->setMaxValue(real(value)); }},
            {"increment", NSNibValueKind::Number,
             [](id stepper, id value) { as<NSStepper>(stepper)->setIncrement(real(value)); }},
            {"valueWraps", NSNibValueKind::Boolean,
             [](id stepper, id value) { as<NSStepper>(stepper)->setValueWraps(boolean(value)); }},
            {"autorepeat", NSNibValueKind::Boolean,
             [](id stepper, id value) { as<NSStepper>(stepper)->setAutorepeat(boolean(value)); }},
        },
    });

    // An image view is a control, so its action is connected by NSControl's connector and
    // "enabled" is found there too. The image is given by name, as for a button.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSImageView",
        makeView<NSImageView>,
        {
            {"image", NSNibValueKind::String, [](id view, id value) { as<NSImageView>(view)->setImage(image(value)); }},
            {"imageScaling", NSNibValueKind::Number,
             [](id view, id value) { as<NSImageView>(view)->setImageScaling(NSImageScaling(integer(value))); }},
            {"imageAlignment", NSNibValueKind::Number,
             [](id view, id value) { as<NSImageView>(view)->setImageAlignment(NSImageAlignment(integer(value))); }},
            {"imageFrameStyle", NSNibValueKind::Number,
             [](id view, id value) { as<NSImageView>(view)->setImageFrameStyle(NSImageFrameStyle(integer(value))); }},
            {"editable", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSImageView>(view)->setEditable(boolean(value)); }},
        },
    });

    // A progress indicator is a view and not a control, so nothing registered for NSControl
    // reaches it. That is why "doubleValue" and "controlSize" appear again here, the latter with a
    // conversion to a plain unsigned number. NSView has no connector, so an action whose object is
    // a progress indicator gives a warning and is not connected.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSProgressIndicator",
        makeView<NSProgressIndicator>,
        {
            {"style", NSNibValueKind::Number,
             [](id view, id value) {
                 as<NSProgressIndicator>(view)->setStyle(NSProgressIndicatorStyle(integer(value)));
             }},
            {"indeterminate", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSProgressIndicator>(view)->setIndeterminate(boolean(value)); }},
            {"minValue", NSNibValueKind::Number,
             [](id view, id value) { as<NSProgressIndicator>(view)->setMinValue(real(value)); }},
            {"maxValue", NSNibValueKind::Number,
             [](id view, id value) { as<NSProgressIndicator>(view)->setMaxValue(real(value)); }},
            {"doubleValue", NSNibValueKind::Number,
             [](id view, id value) { as<NSProgressIndicator>(view)->setDoubleValue(real(value)); }},
            {"displayedWhenStopped", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSProgressIndicator>(view)->setDisplayedWhenStopped(boolean(value)); }},
            {"controlSize", NSNibValueKind::Number,
             [](id view, id value) { as<NSProgressIndicator>(view)->setControlSize(NSUInteger(integer(value))); }},
        },
    });
}

}   // namespace

// Called from registerPlatformClasses. The three calls can stand in any order: no name is
// registered twice among them, and what a class takes from its superclass is looked up later, not
// copied here. A new control class belongs in one of these groups, with only the keys its
// superclasses lack.
void registerControlClasses()
{
    registerCellClasses();
    registerButtonAndFieldClasses();
    registerValueControlClasses();
}

}   // namespace NSNibClassesDetail
