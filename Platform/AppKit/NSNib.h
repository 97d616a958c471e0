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
// 2 numbers; Any takes whatever the file holds.
enum class NSNibValueKind { String, Number, Boolean, Rect, Size, Point, Array, Dictionary, Any };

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

// One line in a class's .cpp: NS_NIB_CLASS(NSView, {create, {properties...}, addChild, connect}).
#define NS_NIB_CLASS(Name, ...)                                                                                        \
    [[maybe_unused]] static const bool kNibRegistered_##Name = [] {                                                    \
        NSNibClassRegistry::registerClass(NSNibClassDescription __VA_ARGS__);                                          \
        return true;                                                                                                   \
    }()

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
