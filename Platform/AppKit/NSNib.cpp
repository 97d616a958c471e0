/*
 * Builds objects from a property-list interface file and wires them together. A registry maps
 * class names to descriptions that tell how to create an object, set its properties, add children
 * and connect its action. A loader, made for a single load, creates the objects depth first,
 * connects outlets, then actions, and last sends awakeFromNib. An unreadable file or an object
 * that cannot be made stops the load; a bad property, outlet or action is skipped with a warning.
 * The loader holds one reference to each object until it is destroyed, so whatever should outlive
 * the load needs another.
 */
#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNibValues.h"
#include "Platform/CoreFoundation/Concatenated.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSBundle.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace NSNibClassesDetail {
void registerPlatformClasses();   // NSNibClasses.cpp
}

namespace {

std::map<std::string, NSNibClassDescription>& classes()
{
    // Created on first use, so classes can be registered from static constructors in other files,
    // and never destroyed, so lookups during exit still find it.
    static auto* table = new std::map<std::string, NSNibClassDescription>;   // lives for the process
    return *table;
}

// The texts complete the warning "the property ... takes %s, not ...", so each carries its own
// article.
const char* kindName(NSNibValueKind kind)
{
    switch (kind) {
    case NSNibValueKind::String:
        return "a string";
    case NSNibValueKind::Number:
        return "a number";
    case NSNibValueKind::Boolean:
        return "a boolean";
    case NSNibValueKind::Rect:
        return "a rectangle (4 numbers)";
    case NSNibValueKind::Size:
        return "a size (2 numbers)";
    case NSNibValueKind::Point:
        return "a point (2 numbers)";
    case NSNibValueKind::Array:
        return "an array";
    case NSNibValueKind::Dictionary:
        return "a dictionary";
    case NSNibValueKind::Color:
        return "a colour (3 or 4 numbers, or a name)";
    case NSNibValueKind::Font:
        return "a font (a dictionary with a size)";
    case NSNibValueKind::Any:
        return "a value";
    }
    return "a value";
}

using NSNibValues::isBoolean;
using NSNibValues::isNumbers;

// A string passes whatever it says; whether it names a known colour is not checked here. Lists of
// 3 and of 4 numbers both pass.
bool isColor(const NSObject* value)
{
    return value->isKindOfClass(NSString::classObject()) || isNumbers(value, 3) || isNumbers(value, 4);
}

// Only the size is required. The name and the bold flag may be missing, but if present they must
// be a string and a boolean. Other keys are ignored.
bool isFont(const NSObject* value)
{
    if (!value->isKindOfClass(NSDictionary::classObject()))
        return false;
    const auto* font = static_cast<const NSDictionary*>(value);
    id size = font->objectForKey("size"_ns);
    id name = font->objectForKey("name"_ns);
    id bold = font->objectForKey("bold"_ns);
    return size && size->isKindOfClass(NSNumber::classObject()) && !isBoolean(size) &&
        (!name || name->isKindOfClass(NSString::classObject())) && (!bold || isBoolean(bold));
}

// Tells whether a setter for this kind can take the value, so that setters may cast without
// checking the type again. Booleans are kept apart from numbers: true does not pass as a Number,
// nor 1 as a Boolean when isBoolean refuses it. Rect needs 4 numbers, Size and Point 2.
bool hasKind(const NSObject* value, NSNibValueKind kind)
{
    switch (kind) {
    case NSNibValueKind::String:
        return value->isKindOfClass(NSString::classObject());
    case NSNibValueKind::Number:
        return value->isKindOfClass(NSNumber::classObject()) && !isBoolean(value);
    case NSNibValueKind::Boolean:
        return isBoolean(value);
    case NSNibValueKind::Rect:
        return isNumbers(value, 4);
    case NSNibValueKind::Size:
    case NSNibValueKind::Point:
        return isNumbers(value, 2);
    case NSNibValueKind::Array:
        return value->isKindOfClass(NSArray::classObject());
    case NSNibValueKind::Dictionary:
        return value->isKindOfClass(NSDictionary::classObject());
    case NSNibValueKind::Color:
        return isColor(value);
    case NSNibValueKind::Font:
        return isFont(value);
    case NSNibValueKind::Any:
        return true;
    }
    return false;
}

const char* describeValue(const NSObject* value)
{
    // Tested before NSNumber, because a boolean can be an NSNumber as well and would otherwise be
    // reported as a number.
    if (isBoolean(value))
        return "a boolean";
    if (value->isKindOfClass(NSNumber::classObject()))
        return "a number";
    if (value->isKindOfClass(NSString::classObject()))
        return "a string";
    if (value->isKindOfClass(NSArray::classObject()))
        return "an array";
    if (value->isKindOfClass(NSDictionary::classObject()))
        return "a dictionary";
    return "another value";
}

// The registered descriptions along the object's class chain, nearest first.
std::vector<const NSNibClassDescription*> chainOf(const NSObject* object)
{
    // Classes without a description are left out, so an unregistered subclass is treated like its
    // nearest registered ancestor. The pointers lead into the registry's map, whose entries keep
    // their address when others are added.
    std::vector<const NSNibClassDescription*> chain;
    for (Class cls = object->getClass(); cls; cls = cls->superclass())
        if (const NSNibClassDescription* description = NSNibClassRegistry::lookup(cls->name()))
            chain.push_back(description);
    return chain;
}

NSString* stringIn(const NSDictionary* dictionary, const char* key)
{
    // A missing key and a value of another type both give nil, so callers handle the two cases
    // with one check.
    id value = dictionary->objectForKey(NSString::stringWithUTF8String(key));
    return value && value->isKindOfClass(NSString::classObject()) ? static_cast<NSString*>(value) : nullptr;
}

// Carries the state of one load: the objects made so far and their ids. It must stay alive until
// the caller's references are in place, since its destructor drops the creation references, after
// a failed load as well as a successful one.
class Loader {
public:
    Loader(const NSString* name, id owner) : m_name(name->UTF8String()), m_owner(owner) {}
    ~Loader()
    {
        for (id object : m_created)
            object->release();
    }

    // Returns NO without touching topLevelObjects when the file cannot be read or an object cannot
    // be made. Nothing is connected or awakened in that case, because both happen only after the
    // whole object list was created. An empty object list is valid and gives an empty result.
    BOOL load(const NSString* path, NSArray** topLevelObjects, bool ownerKeepsTopLevel)
    {
        NSData* data = path ? NSData::dataWithContentsOfFile(path) : nullptr;
        if (!data) {
            std::printf("Warning: the interface file \"%s\" could not be read.\n", m_name.c_str());
            return NO;
        }
        id root = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, nullptr);
        if (!root || !root->isKindOfClass(NSDictionary::classObject()))
            return malformed("it is no property-list dictionary");
        auto* file = static_cast<NSDictionary*>(root);
        id objects = file->objectForKey("objects"_ns);
        if (!objects || !objects->isKindOfClass(NSArray::classObject()))
            return malformed("it has no array of objects");
        std::vector<id> topLevel;
        for (id description : *static_cast<NSArray*>(objects)) {
            id object = create(description);
            if (!object)
                return NO;
            topLevel.push_back(object);
        }
        // Connections wait until every object exists, so an outlet or action may name an object
        // that comes later in the file. Their warnings do not change the result, which stays YES.
        connectOutlets(file->objectForKey("outlets"_ns));
        connectActions(file->objectForKey("actions"_ns));

        // awakeFromNib comes after all connections, so an object can use its outlets in it.
        // Objects get it in creation order, a parent before its children, and the owner gets it
        // last.
        SEL awake = sel_registerName("awakeFromNib");
        for (id object : m_created)
            if (object->respondsToSelector(awake))
                object->performSelector(awake);
        if (m_owner && m_owner->respondsToSelector(awake))
            m_owner->performSelector(awake);

        // The array retains the top-level objects, which keeps them alive once the loader drops
        // its own references. Children are not listed; they depend on their parents or on outlets
        // to retain them.
        if (topLevelObjects) {
            NSMutableArray* list = NSMutableArray::array();
            for (id object : topLevel)
                list->addObject(object);
            *topLevelObjects = list;
        }
        // An object starts with 1 reference, the loader's. This raises it to 2, and the loader's
        // destructor brings it back to 1, which then belongs to the owner.
        if (ownerKeepsTopLevel)
            for (id object : topLevel) {
                object->retain();   // the reference the owner is to release
            }
        return YES;
    }

private:
    // Returns NO so that load can warn and fail in one statement; the connection code ignores the
    // result and carries on.
    BOOL malformed(const char* why)
    {
        std::printf("Warning: the interface file \"%s\" is malformed: %s.\n", m_name.c_str(), why);
        return NO;
    }

    // An object without an id is named by its place in creation order. It must be called before
    // the object joins m_created: with 2 objects made, the next one is "#3".
    std::string label(NSString* identifier) const
    {
        return identifier ? std::string(identifier->UTF8String()) : "#" + std::to_string(m_created.size() + 1);
    }

    std::string nameOf(const NSObject* object) const
    {
        for (const auto& [key, value] : m_ids)
            if (value == object)
                return key;
        if (object == m_owner)
            return "owner";
        for (size_t i = 0; i < m_created.size(); ++i)
            if (m_created[i] == object)
                return "#" + std::to_string(i + 1);
        return "?";
    }

    // The object for an id of the file; nil and false for an unknown one.
    bool resolve(NSString* identifier, id* object) const
    {
        *object = nullptr;
        // "owner" and "application" are reserved and tested before the file's own ids, so an
        // object with one of these ids cannot be reached by it. Either name counts as unknown when
        // there is no such object, so a load without an owner warns about connections to it
        // instead of wiring nil.
        if (!identifier)
            return false;
        const std::string key = identifier->UTF8String();
        if (key == "owner") {
            *object = m_owner;
            return m_owner != nullptr;
        }
        if (key == "application") {
            *object = NSApp;
            return NSApp != nullptr;
        }
        const auto found = m_ids.find(key);
        if (found == m_ids.end())
            return false;
        *object = found->second;
        return true;
    }

    // +0 (the loader holds the creation reference); nil after a warning when
    // the file cannot be loaded.
    id create(id value)
    {
        // Creates the object, sets its properties, then makes its children by calling itself. A
        // nil result passes up through each parent to load and ends the whole load; objects
        // already made stay in m_created, so the destructor releases them.
        if (!value->isKindOfClass(NSDictionary::classObject())) {
            malformed("an object is no dictionary");
            return nullptr;
        }
        auto* description = static_cast<NSDictionary*>(value);
        NSString* identifier = stringIn(description, "id");
        NSString* className = stringIn(description, "class");
        const std::string objectName = label(identifier);
        if (!className) {
            std::printf("Warning: the interface file \"%s\": object \"%s\" has no class.\n", m_name.c_str(),
                        objectName.c_str());
            return nullptr;
        }
        // A description without a create function is reported as unknown here, but chainOf still
        // finds it, so it can supply properties and child or action handling to its subclasses.
        const NSNibClassDescription* registered = NSNibClassRegistry::lookup(className->UTF8String());
        if (!registered || !registered->create) {
            std::printf("Warning: the interface file \"%s\": object \"%s\" has the unknown class \"%s\".\n",
                        m_name.c_str(), objectName.c_str(), className->UTF8String());
            return nullptr;
        }
        id properties = description->objectForKey("properties"_ns);
        if (properties && !properties->isKindOfClass(NSDictionary::classObject())) {
            std::printf("Warning: the interface file \"%s\": object \"%s\" (%s): its properties are no dictionary.\n",
                        m_name.c_str(), objectName.c_str(), className->UTF8String());
            properties = nullptr;
        }
        // The same dictionary goes to create, for values needed at construction, and then to
        // setProperties. A key that only create reads must therefore still be listed in a
        // description of the class chain, or it brings a "has no property" warning.
        auto* propertyList = properties ? static_cast<NSDictionary*>(properties) : NSDictionary::dictionary();
        id object = registered->create(propertyList);
        if (!object) {
            std::printf("Warning: the interface file \"%s\": object \"%s\" (%s) could not be made.\n", m_name.c_str(),
                        objectName.c_str(), className->UTF8String());
            return nullptr;
        }
        // Recorded before the children are made, so a parent precedes its children in m_created: a
        // first object with one child, followed by a second object, gives the order first, child,
        // second.
        m_created.push_back(object);
        // If an id occurs twice, the later object takes it over and connections go to that one;
        // the earlier object is still created and awakened.
        if (identifier)
            m_ids[identifier->UTF8String()] = object;
        const std::vector<const NSNibClassDescription*> chain = chainOf(object);
        setProperties(object, objectName, className, propertyList, chain);

        id children = description->objectForKey("children"_ns);
        if (children && !children->isKindOfClass(NSArray::classObject())) {
            std::printf("Warning: the interface file \"%s\": object \"%s\" (%s): its children are no array.\n",
                        m_name.c_str(), objectName.c_str(), className->UTF8String());
            children = nullptr;
        }
        if (children && static_cast<NSArray*>(children)->count() > 0) {
            // The nearest class in the chain that has an addChild function handles the children,
            // so a subclass can replace the way its parent class takes them.
            void (*add)(id, id) = nullptr;
            for (const NSNibClassDescription* entry : chain)
                if ((add = entry->addChild))
                    break;
            if (!add)
                std::printf("Warning: the interface file \"%s\": object \"%s\" (%s) takes no children.\n",
                            m_name.c_str(), objectName.c_str(), className->UTF8String());
            // Children are created even when the object takes none: they keep their ids, so
            // outlets can still reach them, but they are not attached. Since the recursive call
            // finishes first, a child already has its own children when it is added.
            for (id childDescription : *static_cast<NSArray*>(children)) {
                id child = create(childDescription);
                if (!child)
                    return nullptr;
                if (add)
                    add(object, child);
            }
        }
        return object;
    }

    // Applies each key of the dictionary through the nearest class in the chain that lists it. A
    // key that is unknown or has the wrong kind of value is skipped with a warning and the rest
    // still apply. The order is that of allKeys, so a setter should not count on another property
    // having been set before it.
    void setProperties(id object, const std::string& objectName, NSString* className, const NSDictionary* properties,
                       const std::vector<const NSNibClassDescription*>& chain)
    {
        for (id keyValue : *properties->allKeys()) {
            auto* key = static_cast<NSString*>(keyValue);
            id value = properties->objectForKey(key);
            const NSNibProperty* setter = nullptr;
            for (const NSNibClassDescription* entry : chain) {
                for (const NSNibProperty& property : entry->properties)
                    if (key->isEqualToString(NSString::stringWithUTF8String(property.key))) {
                        setter = &property;
                        break;
                    }
                // The break above leaves only the inner loop; without this one an ancestor's
                // property of the same key would replace the subclass's.
                if (setter)
                    break;
            }
            if (!setter) {
                std::printf("Warning: the interface file \"%s\": object \"%s\" (%s) has no property \"%s\".\n",
                            m_name.c_str(), objectName.c_str(), className->UTF8String(), key->UTF8String());
                continue;
            }
            // Must come before the call of the setter, which gets the value without any other type
            // check from the loader.
            if (!hasKind(value, setter->kind)) {
                std::printf("Warning: the interface file \"%s\": object \"%s\" (%s): the property \"%s\" takes %s, "
                            "not %s.\n",
                            m_name.c_str(), objectName.c_str(), className->UTF8String(), key->UTF8String(),
                            kindName(setter->kind), describeValue(value));
                continue;
            }
            setter->set(object, value);
        }
    }

    // Each dictionary of the file's list of outlets or actions.
    template <class Visit>
    void forEachConnection(id list, const char* kind, Visit visit)
    {
        // Both lists are optional, so a missing one brings no warning. An entry that is no
        // dictionary is reported and the remaining ones are still visited.
        if (!list)
            return;
        if (!list->isKindOfClass(NSArray::classObject())) {
            // The kind is passed in the singular and gets its plural here: "outlet" gives "its
            // outlets are no array".
            malformed(concatenated({"its ", kind, "s are no array"}).c_str());
            return;
        }
        for (id value : *static_cast<NSArray*>(list)) {
            if (value->isKindOfClass(NSDictionary::classObject()))
                visit(static_cast<NSDictionary*>(value));
            else
                malformed(concatenated({"an ", kind, " is no dictionary"}).c_str());
        }
    }

    // Sets each outlet by sending its source object the setter message with the destination as
    // argument. Whether the destination is retained is up to that setter. Each failure prints a
    // warning and leaves only that outlet unset.
    void connectOutlets(id outlets)
    {
        forEachConnection(outlets, "outlet", [this](NSDictionary* outlet) {
            NSString* source = stringIn(outlet, "object");
            NSString* name = stringIn(outlet, "name");
            NSString* destination = stringIn(outlet, "destination");
            if (!source || !name || !destination || name->length() == 0) {
                malformed("an outlet lacks its object, name or destination");
                return;
            }
            id from = nullptr;
            id to = nullptr;
            if (!resolve(source, &from)) {
                std::printf("Warning: the interface file \"%s\": the outlet \"%s\" is on no object \"%s\".\n",
                            m_name.c_str(), name->UTF8String(), source->UTF8String());
                return;
            }
            if (!resolve(destination, &to)) {
                std::printf("Warning: the interface file \"%s\": the outlet \"%s\" of object \"%s\" names no object "
                            "\"%s\".\n",
                            m_name.c_str(), name->UTF8String(), source->UTF8String(), destination->UTF8String());
                return;
            }
            const QString& text = name->qString();
            // The setter's name is the outlet's with its first letter in upper case: "okButton" is
            // split into "o" and "kButton" and gives "setOkButton:". An empty name was refused
            // above, so there is a first letter.
            const std::string selector = "set" + text.left(1).toUpper().toStdString() + text.mid(1).toStdString() + ":";
            SEL setter = sel_registerName(selector.c_str());
            if (!from->respondsToSelector(setter)) {
                std::printf("Warning: the interface file \"%s\": object \"%s\" (%s) has no outlet \"%s\".\n",
                            m_name.c_str(), source->UTF8String(), from->getClass()->name(), name->UTF8String());
                return;
            }
            from->performSelector(setter, to);
        });
    }

    // Connects through the connectAction function of the source's class, unlike outlets, which
    // need only a setter method. The selector is used exactly as the file spells it, including any
    // colon.
    void connectActions(id actions)
    {
        forEachConnection(actions, "action", [this](NSDictionary* action) {
            NSString* source = stringIn(action, "object");
            NSString* selector = stringIn(action, "selector");
            NSString* targetName = stringIn(action, "target");
            if (!source || !selector || selector->length() == 0) {
                malformed("an action lacks its object or selector");
                return;
            }
            id from = nullptr;
            id target = nullptr;
            if (!resolve(source, &from)) {
                std::printf("Warning: the interface file \"%s\": the action \"%s\" is on no object \"%s\".\n",
                            m_name.c_str(), selector->UTF8String(), source->UTF8String());
                return;
            }
            // The target may be left out, and connectAction then receives nil. A target that is
            // named but not found is different: the action is dropped, so a misspelt id does not
            // turn into an action without a target.
            if (targetName && !resolve(targetName, &target)) {
                std::printf("Warning: the interface file \"%s\": the action \"%s\" of object \"%s\" names no target "
                            "\"%s\".\n",
                            m_name.c_str(), selector->UTF8String(), source->UTF8String(), targetName->UTF8String());
                return;
            }
            void (*connect)(id, id, SEL) = nullptr;
            for (const NSNibClassDescription* entry : chainOf(from))
                if ((connect = entry->connectAction))
                    break;
            if (!connect) {
                std::printf("Warning: the interface file \"%s\": object \"%s\" (%s) takes no action.\n", m_name.c_str(),
                            source->UTF8String(), from->getClass()->name());
                return;
            }
            SEL sel = sel_registerName(selector->UTF8String());
            // Only a warning: the connection is made all the same. The target's name can be
            // printed because target is set only when the file named one.
            if (target && !target->respondsToSelector(sel))
                std::printf("Warning: the interface file \"%s\": the target \"%s\" (%s) of object \"%s\" does not "
                            "answer \"%s\".\n",
                            m_name.c_str(), targetName->UTF8String(), target->getClass()->name(), source->UTF8String(),
                            selector->UTF8String());
            connect(from, target, sel);
        });
    }

    std::string m_name;
    // Not retained, so the caller must keep the owner alive during the load. May be nil.
    id m_owner;
    std::vector<id> m_created;   // the creation references, in file order
    // Borrowed pointers; the references in m_created keep the objects alive as long as the map is
    // in use.
    std::map<std::string, id> m_ids;
};

}   // namespace

namespace {

// AppKit's own classes go in before any other, so a later registration of
// the same name (a subclass's replacement) wins.
void ensurePlatformClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the call, so that a registerClass made during the platform's registration returns
    // from here at once instead of starting it again.
    registered = true;
    NSNibClassesDetail::registerPlatformClasses();
}

}   // namespace

// Registering a name again overwrites its entry in place, so pointers that lookup gave out earlier
// stay valid but then show the new description. A description without a name is ignored.
void NSNibClassRegistry::registerClass(NSNibClassDescription description)
{
    ensurePlatformClasses();
    if (!description.name)
        return;
    const std::string name = description.name;
    classes()[name] = std::move(description);
}

// The result belongs to the registry and must not be freed. An unregistered or nil name gives nil.
const NSNibClassDescription* NSNibClassRegistry::lookup(const char* name)
{
    ensurePlatformClasses();
    if (!name)
        return nullptr;
    const auto found = classes().find(name);
    return found == classes().end() ? nullptr : &found->second;
}

// Here the name serves only the warnings, since the path already tells which file to read. The
// caller gets the top-level objects in the array; if it passes nil for that, only objects retained
// elsewhere, such as by an outlet's setter, survive the call.
BOOL NSBundleNibLoading::loadNibFile(const NSString* path, const NSString* name, id owner, NSArray** topLevelObjects)
{
    Loader loader(name ? name : "(unnamed)"_ns, owner);
    return loader.load(path, topLevelObjects, false);
}

// Looks for the name as a "plist" resource under "Interface" in the bundle, or in the main bundle
// when none is given. A resource that is not found leaves the path nil, which load reports as
// unreadable; a nil name fails without a warning.
BOOL NSBundleNibLoading::loadNibNamed(NSBundle* bundle, const NSString* name, id owner, NSArray** topLevelObjects)
{
    if (!name)
        return NO;
    NSBundle* from = bundle ? bundle : NSBundle::mainBundle();
    NSString* path = from ? from->pathForResource(name, "plist"_ns, "Interface"_ns) : nullptr;
    Loader loader(name, owner);
    return loader.load(path, topLevelObjects, false);
}

// With no array to hand back, each top-level object is left with one extra reference, which the
// owner has to release. The file is found the same way as in the variant with an array.
BOOL NSBundleNibLoading::loadNibNamed(NSBundle* bundle, const NSString* name, id owner)
{
    if (!name)
        return NO;
    NSBundle* from = bundle ? bundle : NSBundle::mainBundle();
    NSString* path = from ? from->pathForResource(name, "plist"_ns, "Interface"_ns) : nullptr;
    Loader loader(name, owner);
    return loader.load(path, nullptr, true);
}
