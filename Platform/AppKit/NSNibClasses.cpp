// The interface-file classes of AppKit's core: views, windows, menus and
// menu items. Controls and the system's own classes register themselves
// beside their code with NS_NIB_CLASS.
#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"

namespace {

CGFloat number(const NSArray* array, NSUInteger index)
{
    return CGFloat(static_cast<NSNumber*>(array->objectAtIndex(index))->doubleValue());
}

NSRect rectOf(id value)
{
    auto* array = static_cast<NSArray*>(value);
    return NSMakeRect(number(array, 0), number(array, 1), number(array, 2), number(array, 3));
}

// The value under the key when it is of the kind; nil otherwise (the
// property setters then warn about it).
id valueOf(const NSDictionary* properties, const char* key, Class cls, NSUInteger count = 0)
{
    id value = properties->objectForKey(NSString::stringWithUTF8String(key));
    if (!value || !value->isKindOfClass(cls))
        return nullptr;
    if (count && static_cast<NSArray*>(value)->count() != count)
        return nullptr;
    if (count)
        for (id element : *static_cast<NSArray*>(value))
            if (!element->isKindOfClass(NSNumber::classObject()))
                return nullptr;
    return value;
}

NSString* string(id value)
{
    return static_cast<NSString*>(value);
}

NSNumber* numberValue(id value)
{
    return static_cast<NSNumber*>(value);
}

template <class T>
T* as(id object)
{
    return static_cast<T*>(object);
}

void noSetter(id, id) {}

}   // namespace

namespace NSNibClassesDetail {

void registerPlatformClasses()
{
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSView",
        [](const NSDictionary* properties) -> id {
            id frame = valueOf(properties, "frame", NSArray::classObject(), 4);
            return new NSView(frame ? rectOf(frame) : NSRect{});
        },
        {
            {"frame", NSNibValueKind::Rect, [](id view, id value) { as<NSView>(view)->setFrame(rectOf(value)); }},
            {"hidden", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSView>(view)->setHidden(numberValue(value)->boolValue()); }},
            {"tag", NSNibValueKind::Number,
             [](id view, id value) { as<NSView>(view)->setTag(numberValue(value)->integerValue()); }},
            {"toolTip", NSNibValueKind::String, [](id view, id value) { as<NSView>(view)->setToolTip(string(value)); }},
            {"autoresizingMask", NSNibValueKind::Number,
             [](id view, id value) {
                 as<NSView>(view)->setAutoresizingMask(NSUInteger(numberValue(value)->integerValue()));
             }},
            {"alphaValue", NSNibValueKind::Number,
             [](id view, id value) { as<NSView>(view)->setAlphaValue(CGFloat(numberValue(value)->doubleValue())); }},
        },
        [](id parent, id child) {
            if (child->isKindOfClass(NSView::classObject()))
                as<NSView>(parent)->addSubview(as<NSView>(child));
        },
        nullptr,
    });

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSWindow",
        [](const NSDictionary* properties) -> id {
            id frame = valueOf(properties, "frame", NSArray::classObject(), 4);
            id style = valueOf(properties, "styleMask", NSNumber::classObject());
            auto* window = new NSWindow(frame ? rectOf(frame) : NSMakeRect(0, 0, 480, 360),
                                        style ? NSWindowStyleMask(numberValue(style)->integerValue())
                                              : NSWindowStyleMask(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                  NSWindowStyleMaskResizable),
                                        NSBackingStoreBuffered, YES);
            // The file's owner or a controller keeps the window.
            window->setReleasedWhenClosed(NO);
            return window;
        },
        {
            // Taken when the window is made.
            {"frame", NSNibValueKind::Rect, noSetter},
            {"styleMask", NSNibValueKind::Number, noSetter},
            {"title", NSNibValueKind::String,
             [](id window, id value) { as<NSWindow>(window)->setTitle(string(value)); }},
            {"releasedWhenClosed", NSNibValueKind::Boolean,
             [](id window, id value) { as<NSWindow>(window)->setReleasedWhenClosed(numberValue(value)->boolValue()); }},
        },
        [](id parent, id child) {
            NSView* content = as<NSWindow>(parent)->contentView();
            if (content && child->isKindOfClass(NSView::classObject()))
                content->addSubview(as<NSView>(child));
        },
        nullptr,
    });

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSMenu",
        [](const NSDictionary* properties) -> id {
            return new NSMenu(string(valueOf(properties, "title", NSString::classObject())));
        },
        {
            {"title", NSNibValueKind::String, noSetter},
        },
        [](id parent, id child) {
            if (child->isKindOfClass(NSMenuItem::classObject()))
                as<NSMenu>(parent)->addItem(as<NSMenuItem>(child));
        },
        nullptr,
    });

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSMenuItem",
        [](const NSDictionary* properties) -> id {
            id separator = valueOf(properties, "separator", NSNumber::classObject());
            if (separator && numberValue(separator)->boolValue())
                return NSRetain(NSMenuItem::separatorItem());
            return new NSMenuItem(string(valueOf(properties, "title", NSString::classObject())), nullptr,
                                  string(valueOf(properties, "keyEquivalent", NSString::classObject())));
        },
        {
            {"separator", NSNibValueKind::Boolean, noSetter},
            {"title", NSNibValueKind::String, [](id item, id value) { as<NSMenuItem>(item)->setTitle(string(value)); }},
            {"keyEquivalent", NSNibValueKind::String,
             [](id item, id value) { as<NSMenuItem>(item)->setKeyEquivalent(string(value)); }},
            {"tag", NSNibValueKind::Number,
             [](id item, id value) { as<NSMenuItem>(item)->setTag(numberValue(value)->integerValue()); }},
            {"state", NSNibValueKind::Number,
             [](id item, id value) { as<NSMenuItem>(item)->setState(numberValue(value)->integerValue()); }},
            {"enabled", NSNibValueKind::Boolean,
             [](id item, id value) { as<NSMenuItem>(item)->setEnabled(numberValue(value)->boolValue()); }},
            {"hidden", NSNibValueKind::Boolean,
             [](id item, id value) { as<NSMenuItem>(item)->setHidden(numberValue(value)->boolValue()); }},
            {"toolTip", NSNibValueKind::String,
             [](id item, id value) { as<NSMenuItem>(item)->setToolTip(string(value)); }},
        },
        [](id parent, id child) {
            if (child->isKindOfClass(NSMenu::classObject()))
                as<NSMenuItem>(parent)->setSubmenu(as<NSMenu>(child));
        },
        [](id source, id target, SEL action) {
            as<NSMenuItem>(source)->setTarget(target);
            as<NSMenuItem>(source)->setAction(action);
        },
    });
}

}   // namespace NSNibClassesDetail
