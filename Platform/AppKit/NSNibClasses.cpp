// The interface-file classes of AppKit: views, windows, panels, menus and
// menu items here; controls and cells in NSNibControlClasses.cpp; boxes,
// scroll, split, tab, table and text views in NSNibViewClasses.cpp. The
// loader registers them all before any other class (NSNib.cpp), so they
// cannot be lost when nothing else refers to their files.
#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/AppKit/NSPanel.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"

using namespace NSNibValues;

namespace NSNibClassesDetail {

// Describes views, windows and menus to the class registry as tables of functions, one description
// for each class. A factory reads the keys a constructor needs, the setters apply keys to the
// finished object, and the child functions and connectors join it to other objects. What a
// superclass registers also serves its subclasses, which keeps the NSPanel table short.
// registerPlatformClasses ties the groups together and has to run before a file naming these
// classes is loaded.
void registerControlClasses();   // NSNibControlClasses.cpp
void registerViewClasses();   // NSNibViewClasses.cpp

namespace {

// Used when the file gives no "styleMask". A number in the file replaces the whole set, so it has
// to include the title bar, close and resize bits again if the window is to keep them.
constexpr NSWindowStyleMask kDefaultStyle =
    NSWindowStyleMask(NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskResizable);

// NSWindow and NSPanel share this factory because both take the same constructor arguments. The
// caller gets the reference from new, the +1 the registry asks of a factory.
template <class Window>
id makeWindow(const NSDictionary* properties)
{
    const NSWindowStyleMask style = NSWindowStyleMask(integerIn(properties, "styleMask", NSInteger(kDefaultStyle)));
    // The rectangle is the content area: without a "frame" the window gets 480 by 360 points of
    // content at the origin, and the title bar comes on top of that.
    auto* window = new Window(frameIn(properties, NSMakeRect(0, 0, 480, 360)), style, NSBackingStoreBuffered, YES);
    // The file's owner or a controller keeps the window.
    window->setReleasedWhenClosed(NO);
    // The properties are set after the factory returns, so a "releasedWhenClosed" in the file
    // overrides the NO given above.
    return window;
}

void registerViewAndWindowClasses()
{
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSView",
        makeView<NSView>,
        {
            {"frame", NSNibValueKind::Rect, [](id view, id value) { as<NSView>(view)->setFrame(rect(value)); }},
            {"hidden", NSNibValueKind::Boolean, [](id view, id value) { as<NSView>(view)->setHidden(boolean(value)); }},
            {"tag", NSNibValueKind::Number, [](id view, id value) { as<NSView>(view)->setTag(integer(value)); }},
            {"toolTip", NSNibValueKind::String, [](id view, id value) { as<NSView>(view)->setToolTip(string(value)); }},
            {"autoresizingMask", NSNibValueKind::Number,
             [](id view, id value) { as<NSView>(view)->setAutoresizingMask(NSUInteger(integer(value))); }},
            {"autoresizesSubviews", NSNibValueKind::Boolean,
             [](id view, id value) { as<NSView>(view)->setAutoresizesSubviews(boolean(value)); }},
            {"alphaValue", NSNibValueKind::Number,
             [](id view, id value) { as<NSView>(view)->setAlphaValue(CGFloat(real(value))); }},
        },
        [](id parent, id child) {
            // Children come from the same registry and can be of any registered class, so the test
            // has to come before the cast. A menu listed under a view, for example, is not added.
            if (child->isKindOfClass(NSView::classObject()))
                as<NSView>(parent)->addSubview(as<NSView>(child));
        },
        nullptr,
    });

    // The two factory entries leave nothing for a setter to do, but they must stay in the table: a
    // key without an entry gives a warning at load.
    const std::vector<NSNibProperty> windowProperties = {
        // Taken when the window is made.
        {"frame", NSNibValueKind::Rect, takenByFactory},
        {"styleMask", NSNibValueKind::Number, takenByFactory},
        {"title", NSNibValueKind::String, [](id window, id value) { as<NSWindow>(window)->setTitle(string(value)); }},
        {"releasedWhenClosed", NSNibValueKind::Boolean,
         [](id window, id value) { as<NSWindow>(window)->setReleasedWhenClosed(boolean(value)); }},
        {"minSize", NSNibValueKind::Size, [](id window, id value) { as<NSWindow>(window)->setMinSize(size(value)); }},
        {"maxSize", NSNibValueKind::Size, [](id window, id value) { as<NSWindow>(window)->setMaxSize(size(value)); }},
        {"backgroundColor", NSNibValueKind::Color,
         [](id window, id value) { as<NSWindow>(window)->setBackgroundColor(color(value)); }},
        {"opaque", NSNibValueKind::Boolean,
         [](id window, id value) { as<NSWindow>(window)->setOpaque(boolean(value)); }},
        {"hasShadow", NSNibValueKind::Boolean,
         [](id window, id value) { as<NSWindow>(window)->setHasShadow(boolean(value)); }},
        {"level", NSNibValueKind::Number,
         [](id window, id value) { as<NSWindow>(window)->setLevel(NSWindowLevel(integer(value))); }},
        {"movableByWindowBackground", NSNibValueKind::Boolean,
         [](id window, id value) { as<NSWindow>(window)->setMovableByWindowBackground(boolean(value)); }},
        {"hidesOnDeactivate", NSNibValueKind::Boolean,
         [](id window, id value) { as<NSWindow>(window)->setHidesOnDeactivate(boolean(value)); }},
    };
    // A window has no subviews itself, so its children go to the content view. The lambda captures
    // nothing, which lets it convert to the plain function pointer in the description.
    auto addToContent = [](id parent, id child) {
        NSView* content = as<NSWindow>(parent)->contentView();
        if (content && child->isKindOfClass(NSView::classObject()))
            content->addSubview(as<NSView>(child));
    };
    NSNibClassRegistry::registerClass(
        NSNibClassDescription{"NSWindow", makeWindow<NSWindow>, windowProperties, addToContent, nullptr});

    // Lists only what NSPanel adds. The window keys and the child function are found through the
    // superclass NSWindow; the function members left out here are null by default.
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSPanel",
        makeWindow<NSPanel>,
        {
            {"floatingPanel", NSNibValueKind::Boolean,
             [](id panel, id value) { as<NSPanel>(panel)->setFloatingPanel(boolean(value)); }},
            {"becomesKeyOnlyIfNeeded", NSNibValueKind::Boolean,
             [](id panel, id value) { as<NSPanel>(panel)->setBecomesKeyOnlyIfNeeded(boolean(value)); }},
            {"worksWhenModal", NSNibValueKind::Boolean,
             [](id panel, id value) { as<NSPanel>(panel)->setWorksWhenModal(boolean(value)); }},
        },
    });
}

void registerMenuClasses()
{
    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSMenu",
        [](const NSDictionary* properties) -> id { return new NSMenu(stringIn(properties, "title")); },
        {
            {"title", NSNibValueKind::String, takenByFactory},
            {"autoenablesItems", NSNibValueKind::Boolean,
             [](id menu, id value) { as<NSMenu>(menu)->setAutoenablesItems(boolean(value)); }},
        },
        [](id parent, id child) {
            // Separators pass this test too, as they are menu items. Anything else listed under a
            // menu is left out.
            if (child->isKindOfClass(NSMenuItem::classObject()))
                as<NSMenu>(parent)->addItem(as<NSMenuItem>(child));
        },
        nullptr,
    });

    NSNibClassRegistry::registerClass(NSNibClassDescription{
        "NSMenuItem",
        [](const NSDictionary* properties) -> id {
            // separatorItem() does not hand over a reference, so NSRetain supplies the +1 that new
            // gives on the other path. Without it the item would be released once too often.
            if (booleanIn(properties, "separator", NO))
                return NSRetain(NSMenuItem::separatorItem());
            // The action starts as null because its target may not exist yet. The connector below
            // fills in both after the objects are created.
            return new NSMenuItem(stringIn(properties, "title"), nullptr, stringIn(properties, "keyEquivalent"));
        },
        {
            {"separator", NSNibValueKind::Boolean, takenByFactory},
            {"title", NSNibValueKind::String, [](id item, id value) { as<NSMenuItem>(item)->setTitle(string(value)); }},
            {"keyEquivalent", NSNibValueKind::String,
             [](id item, id value) { as<NSMenuItem>(item)->setKeyEquivalent(string(value)); }},
            {"tag", NSNibValueKind::Number, [](id item, id value) { as<NSMenuItem>(item)->setTag(integer(value)); }},
            {"state", NSNibValueKind::Number,
             [](id item, id value) { as<NSMenuItem>(item)->setState(integer(value)); }},
            {"enabled", NSNibValueKind::Boolean,
             [](id item, id value) { as<NSMenuItem>(item)->setEnabled(boolean(value)); }},
            {"hidden", NSNibValueKind::Boolean,
             [](id item, id value) { as<NSMenuItem>(item)->setHidden(boolean(value)); }},
            {"toolTip", NSNibValueKind::String,
             [](id item, id value) { as<NSMenuItem>(item)->setToolTip(string(value)); }},
        },
        [](id parent, id child) {
            // An item has one submenu, so with two menus as children the later one takes the place
            // of the first.
            if (child->isKindOfClass(NSMenu::classObject()))
                as<NSMenuItem>(parent)->setSubmenu(as<NSMenu>(child));
        },
        [](id source, id target, SEL action) {
            // A null target is passed on as it is, since it stands for the responder chain.
            as<NSMenuItem>(source)->setTarget(target);
            as<NSMenuItem>(source)->setAction(action);
        },
    });
}

}   // namespace

// A later registration of a name replaces an earlier one. Running this first therefore lets a
// library put its own description in place of one made here, and not the other way round.
void registerPlatformClasses()
{
    registerViewAndWindowClasses();
    registerMenuClasses();
    registerControlClasses();
    registerViewClasses();
}

}   // namespace NSNibClassesDetail
