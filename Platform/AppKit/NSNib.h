// Interface files: property lists of our own format in the bundle's
// "Interface" folder (Resources/Interface/<name>.plist), and the loader,
// NSBundle's loadNibNamed:owner:, with the class registry it creates
// objects through.
//
// The format, an XML (or binary) property list whose root is a dictionary:
//   "objects"   array of object descriptions, the file's top-level objects
//   "outlets"   array of {"object", "name", "destination"}
//   "actions"   array of {"object", "selector", "target"} (no target: nil,
//               the responder chain)
// An object description is a dictionary: "id" (a string naming it in the
// connections), "class" (a registered class name), "properties" (key to
// value, set through the class's property setters) and "children" (object
// descriptions added to it: a view's subviews, a window's content view's
// subviews, a menu's items). "owner" names the owner passed to the loader,
// "application" the shared application; neither is created.
//
// Loading creates every object through the registry, sets its properties,
// adds the children, connects the outlets (through the object's "setName:"
// method, found in its method table) and the actions (through the class's
// action connector), then sends awakeFromNib to every created object that
// answers it, in file order, and to the owner last.
//
// Malformed input gives one "Warning: " line on standard output naming the
// file and the object:
// - a file that cannot be read or is no such dictionary, an object without a
//   class or of a class the registry does not know: the load fails (NO; the
//   objects made so far are freed, nothing is connected);
// - a property the class has no setter for, a value of the wrong type, an
//   outlet the object has no setter for, an id no object has, an action on
//   an object whose class connects none: that one line, and the rest loads.
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSObject.h"
#include "Platform/CoreFoundation/NSString.h"

#include <initializer_list>
#include <vector>

class NSBundle;

// The kinds of property values; Rect, Size and Point are arrays of 4, 2 and
// 2 numbers; Color is 3 or 4 numbers from 0 to 1 (red, green, blue and
// alpha) or the name of a system colour ("controlColor"); Font is a
// dictionary {"size": number, "name": PostScript name, "bold": boolean}
// (no name: the system font); Any takes whatever the file holds.
enum class NSNibValueKind { String, Number, Boolean, Rect, Size, Point, Array, Dictionary, Color, Font, Any };

struct NSNibProperty {
    const char* key;
    NSNibValueKind kind;
    // The value is of the kind; the object is of the class or a subclass.
    void (*set)(id object, id value);
};

// What the registry asks of a class: its name (the name of its NSClass), a
// factory, and optionally property setters, a way to add children and an
// action connector. Properties, children and actions are looked up along the
// NSClass superclass chain, so a subclass registers only what it adds.
struct NSNibClassDescription {
    const char* name;
    // +1: a new object for the description's "properties" (the frame of a
    // view, the content rectangle and style of a window); nil when it cannot
    // be made. nil factory: the class is known for its setters only.
    id (*create)(const NSDictionary* properties);
    std::vector<NSNibProperty> properties;
    void (*addChild)(id parent, id child) = nullptr;
    void (*connectAction)(id source, id target, SEL action) = nullptr;
};

namespace NSNibClassRegistry {
// A later registration of a name replaces the earlier one.
void registerClass(NSNibClassDescription description);
const NSNibClassDescription* lookup(const char* name);
}   // namespace NSNibClassRegistry

// One line in a class's .cpp: NS_NIB_CLASS(NSView, {"NSView", create, {properties...}, addChild, connect}).
// It registers the class when its file's static objects are made, and
// defines NSNibRegister_<Name>() for the library's list below.
#define NS_NIB_CLASS(Name, ...)                                                                                        \
    void NSNibRegister_##Name();                                                                                       \
    void NSNibRegister_##Name()                                                                                        \
    {                                                                                                                  \
        NSNibClassRegistry::registerClass(NSNibClassDescription __VA_ARGS__);                                          \
    }                                                                                                                  \
    [[maybe_unused]] static const bool kNibRegistered_##Name = (NSNibRegister_##Name(), true)

// A static library keeps an object file only when something else refers to
// it, and an interface file is often the only user of its classes. So each
// library above AppKit with such classes names them all in one file called
// NibClassList.cpp:
//     NS_NIB_CLASS_LIST {
//         NS_NIB_USE(NSFlippedView);
//         NS_NIB_USE(NSTabBar);
//     }
// The build (cmake/PendrelsTargets.cmake) gives that file the list's symbol
// and makes every program linking the library keep it; the list refers to
// each class's file, so the linker keeps those too, and their registrations
// run at start-up. NS_NIB_CLASS and NS_NIB_USE stand outside any namespace.
// AppKit's own classes are registered by the loader itself.
#ifdef NS_NIB_CLASS_LIST_SYMBOL
#define NS_NIB_CLASS_LIST                                                                                              \
    static void nibClassList();                                                                                        \
    extern "C" void NS_NIB_CLASS_LIST_SYMBOL();                                                                        \
    extern "C" void NS_NIB_CLASS_LIST_SYMBOL()                                                                         \
    {                                                                                                                  \
        nibClassList();                                                                                                \
    }                                                                                                                  \
    static void nibClassList()
#else
#define NS_NIB_CLASS_LIST static_assert(false, "NS_NIB_CLASS_LIST belongs in a library's NibClassList.cpp");
#endif
#define NS_NIB_USE(Name)                                                                                               \
    void NSNibRegister_##Name();                                                                                       \
    NSNibRegister_##Name()

namespace NSBundleNibLoading {
// loadNibNamed:owner: from the bundle (nil: the main bundle). The top-level
// objects keep the reference their creation gave them: the owner releases
// them, as with the platform's loader of this name.
BOOL loadNibNamed(NSBundle* bundle, const NSString* name, id owner);
// loadNibNamed:owner:topLevelObjects: the top-level objects in an
// autoreleased array at *topLevelObjects (may be nullptr), which alone
// keeps them: the caller retains what it keeps.
BOOL loadNibNamed(NSBundle* bundle, const NSString* name, id owner, NSArray** topLevelObjects);
// The same from a file by path; `name` is the name the warnings give.
BOOL loadNibFile(const NSString* path, const NSString* name, id owner, NSArray** topLevelObjects);
}   // namespace NSBundleNibLoading
