/*
 * Keeps the runtime tables behind the object model and the root class that uses them. A class
 * enters the class table when its classObject() first runs; the NSClass constructor interns its
 * selector names, so lookup can compare selector pointers while climbing the superclass chain, and
 * performSelector calls the function it finds. The selector, class and handle tables are
 * process-wide, each with its own mutex, and sit behind functions so that static initialisers can
 * use them in whatever order they run. Reference counting ties in at the end of an object's life:
 * the last release drops its handle, then calls dealloc.
 */
#include "Platform/CoreFoundation/NSObject.h"

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSObjectHandles.h"
#include "Platform/CoreFoundation/NSString.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

const char* const NSInvalidArgumentException = "NSInvalidArgumentException";
const char* const NSRangeException = "NSRangeException";
const char* const NSInternalInconsistencyException = "NSInternalInconsistencyException";
const char* const NSGenericException = "NSGenericException";

namespace {

// Entries are added and never removed, so a SEL stays valid once handed out and its address can
// stand for the name.
struct SelectorTable {
    std::mutex lock;
    std::unordered_map<std::string, std::unique_ptr<NSSelector>> byName;
};

SelectorTable& selectors()
{
    static SelectorTable* table = new SelectorTable;   // lives for the process
    return *table;
}

// Holds the class objects without owning them; classObject() keeps each one as a function-local
// static.
struct ClassTable {
    std::mutex lock;
    std::unordered_map<std::string, Class> byName;
};

ClassTable& classes()
{
    // Built on first use, because classes register during static initialisation and the order
    // between source files is not fixed.
    static ClassTable* table = new ClassTable;
    return *table;
}

}   // namespace

// Returns the one selector for a name, creating it under the lock if needed: registering "count"
// twice gives the same pointer. The name must not be null, since a std::string key is built from
// it.
SEL sel_registerName(const char* name)
{
    auto& table = selectors();
    std::lock_guard guard(table.lock);
    auto& slot = table.byName[name];
    if (!slot)
        slot = std::make_unique<NSSelector>(name);
    return slot.get();
}

const char* sel_getName(SEL sel)
{
    // The placeholder lets performSelector format its error message even when it was given a null
    // selector.
    return sel ? sel->name().c_str() : "(null)";
}

// Interns the name if it is new, so a non-null result does not mean that some class answers the
// selector.
SEL NSSelectorFromString(const NSString* name)
{
    return name ? sel_registerName(name->UTF8String()) : nullptr;
}

NSString* NSStringFromSelector(SEL sel)
{
    return sel ? NSString::stringWithUTF8String(sel->name().c_str()) : nullptr;
}

// Keeps the name pointer without copying the text, so it must outlive the class; string literals
// do.
NSClass::NSClass(const char* name, Class superclass, std::initializer_list<NSMethodEntry> methods)
    : m_name(name),
      m_superclass(superclass)
{
    // If a selector is listed twice, the later entry wins. This loop takes the selector lock and
    // finishes before the class lock is taken, so the two are not held together here.
    for (const auto& entry : methods)
        m_methods[sel_registerName(entry.selector)] = entry.imp;
    auto& table = classes();
    std::lock_guard guard(table.lock);
    // Registered last, so a class found by name already has its methods. emplace leaves an
    // existing entry alone: the first class under a name keeps it.
    table.byName.emplace(name, this);
}

// Starts at the class itself, so a subclass's entry hides the superclass's. Asked for "count",
// NSMutableSet has no entry of its own and the walk finds the one in NSSet.
IMP NSClass::lookup(SEL sel) const
{
    for (Class cls = this; cls; cls = cls->m_superclass) {
        auto it = cls->m_methods.find(sel);
        if (it != cls->m_methods.end())
            return it->second;
    }
    return nullptr;
}

bool NSClass::isSubclassOfClass(Class other) const
{
    // A null `other` gives false, because the loop ends before cls could equal null.
    for (Class cls = this; cls; cls = cls->m_superclass)
        if (cls == other)
            return true;
    return false;
}

NSString* NSClass::className() const
{
    return NSString::stringWithUTF8String(m_name);
}

// Changes this class's own table only: an existing entry is replaced, while a superclass's entry
// is shadowed and stays as it was.
void NSClass::addMethod(SEL sel, IMP imp)
{
    m_methods[sel] = imp;
}

Class NSClassFromName(const char* name)
{
    if (!name)
        return nullptr;
    auto& table = classes();
    std::lock_guard guard(table.lock);
    // Finds a class only after its classObject() has run, which the kRegistered_ statics bring
    // about at start-up.
    auto it = table.byName.find(name);
    return it == table.byName.end() ? nullptr : it->second;
}

Class NSClassFromString(const NSString* name)
{
    return name ? NSClassFromName(name->UTF8String()) : nullptr;
}

NSString* NSStringFromClass(Class cls)
{
    return cls ? cls->className() : nullptr;
}

Class NSObject::classObject()
{
    // Written by hand because the root has no superclass to name in NS_DEFINE_CLASS. The null
    // superclass is what ends the walks in lookup and isSubclassOfClass.
    static const NSClass cls("NSObject", nullptr, {});
    return &cls;
}

// Forces registration at start-up, so that looking up "NSObject" by name works before anything
// else has asked for the class.
[[maybe_unused]] static const Class kRegistered_NSObject = NSObject::classObject();

Class NSObject::getClass() const
{
    return classObject();
}

NSString* NSObject::className() const
{
    return getClass()->className();
}

namespace {

// Handles of live objects, both ways. Most processes never issue one, so a
// freed object looks only when some handle was issued.
struct Handles {
    std::mutex mutex;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean nil.
    uint64_t lastHandle = 0;
    // The two maps mirror each other; change both under the mutex or neither.
    std::unordered_map<uint64_t, NSObject*> objects;
    std::unordered_map<const NSObject*, uint64_t> handles;
};
// Goes from false to true once and never back.
std::atomic<bool> g_handlesIssued{false};

Handles& handles()
{
    static auto* table = new Handles;   // outlives the static objects freed late
    return *table;
}

// May run twice for one object, from release and again from the destructor; the second call finds
// nothing and returns.
void forgetHandle(const NSObject* object)
{
    if (!g_handlesIssued.load(std::memory_order_acquire))
        return;
    Handles& table = handles();
    std::lock_guard lock(table.mutex);
    const auto found = table.handles.find(object);
    if (found == table.handles.end())
        return;
    // This has to come first, because erasing `found` from the other map would invalidate the
    // iterator it reads.
    table.objects.erase(found->second);
    table.handles.erase(found);
}

}   // namespace

uint64_t NSObjectDetail::handleForObject(const NSObject* object)
{
    if (!object)
        return 0;
    Handles& table = handles();
    std::lock_guard lock(table.mutex);
    // Set before the entry exists, so that freeing an object with a handle does not take the early
    // exit in forgetHandle.
    g_handlesIssued.store(true, std::memory_order_release);
    const auto found = table.handles.find(object);
    if (found != table.handles.end())
        return found->second;
    // Two objects get 1 and 2; asking again for the first returns 1 from the lookup above.
    const uint64_t handle = ++table.lastHandle;
    table.handles.emplace(object, handle);
    table.objects.emplace(handle, const_cast<NSObject*>(object));
    return handle;
}

id NSObjectDetail::objectForHandle(uint64_t handle)
{
    if (handle == 0 || !g_handlesIssued.load(std::memory_order_acquire))
        return nullptr;
    Handles& table = handles();
    std::lock_guard lock(table.mutex);
    const auto found = table.objects.find(handle);
    // The pointer is returned without a retain.
    return found == table.objects.end() ? nullptr : found->second;
}

NSObject::~NSObject()
{
    // Covers objects destroyed without passing through release, and a handle issued while dealloc
    // was running.
    forgetHandle(this);
}

void NSObject::dealloc()
{
    // The destructor is virtual, so the whole derived object goes. An override must not touch its
    // members after calling this.
    delete this;
}

id NSObject::retain()
{
    // Relaxed order is enough, because the caller already holds a reference that keeps the object
    // alive. Immortal objects skip the count.
    if (m_retainCount.load(std::memory_order_relaxed) < kImmortal)
        m_retainCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release()
{
    if (m_retainCount.load(std::memory_order_relaxed) >= kImmortal)
        return;
    // fetch_sub returns the old value, so 1 means this was the last reference; from 2 the object
    // lives on with 1. The acquire-release order makes writes by threads that released earlier
    // visible to dealloc.
    if (m_retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Forgotten before dealloc runs, so no lookup finds a half-freed object.
        forgetHandle(this);
        dealloc();
    }
}

id NSObject::autorelease()
{
    // No retain is taken: the pool takes over the caller's reference.
    NSAutoreleasePool::addObject(this);
    return this;
}

NSUInteger NSObject::retainCount() const
{
    int32_t count = m_retainCount.load(std::memory_order_relaxed);
    return count >= kImmortal ? static_cast<NSUInteger>(UINT_MAX) : static_cast<NSUInteger>(count);
}

void NSObject::makeImmortal()
{
    // Overwrites whatever count there was. From then on retain and release return early, so there
    // is no way back to a counted object.
    m_retainCount.store(INT32_MAX, std::memory_order_relaxed);
}

bool NSObject::isImmortal() const
{
    return m_retainCount.load(std::memory_order_relaxed) >= kImmortal;
}

BOOL NSObject::isEqual(const NSObject* other) const
{
    return this == other;
}

// Matches the identity test in isEqual. A class that overrides one must override the other, so
// that equal objects hash alike.
NSUInteger NSObject::hash() const
{
    return reinterpret_cast<uintptr_t>(this);
}

NSString* NSObject::description() const
{
    return NSAutorelease(copyDescription());
}

NSString* NSObject::copyDescription() const
{
    // The formatted string arrives autoreleased, and the retain turns it into the +1 result
    // promised here. description() balances it, so overriding this method changes both.
    return NSRetain(NSString::stringWithFormat("<%s: %p>", getClass()->name(), static_cast<const void*>(this)));
}

CFTypeID NSObject::cfTypeID() const
{
    return kCFTypeIDObject;
}

BOOL NSObject::isKindOfClass(Class cls) const
{
    return cls && getClass()->isSubclassOfClass(cls);
}

BOOL NSObject::isMemberOfClass(Class cls) const
{
    // Exact match: an NSMutableSet is a kind of NSSet but not a member of it.
    return getClass() == cls;
}

BOOL NSObject::respondsToSelector(SEL sel) const
{
    return sel && getClass()->lookup(sel) != nullptr;
}

BOOL NSObject::instancesRespondToSelector(Class cls, SEL sel)
{
    return cls && sel && cls->lookup(sel) != nullptr;
}

id NSObject::performSelector(SEL sel)
{
    // The missing arguments are passed as nil, and the thunk uses only as many as the method
    // declares.
    return performSelector(sel, nullptr, nullptr);
}

id NSObject::performSelector(SEL sel, id arg)
{
    return performSelector(sel, arg, nullptr);
}

id NSObject::performSelector(SEL sel, id arg1, id arg2)
{
    // A null selector takes the same path as an unknown one. raise does not return, so imp is
    // non-null at the call below.
    IMP imp = sel ? getClass()->lookup(sel) : nullptr;
    if (!imp)
        NSException::raise(NSInvalidArgumentException, "-[%s %s]: unrecognized selector sent to instance %p",
                           getClass()->name(), sel_getName(sel), static_cast<void*>(this));
    // A void method yields nil, and a number comes back cast to a pointer: "count" on a set of
    // three returns the value 3, which must not be used as an object.
    return imp(this, arg1, arg2);
}

void NSException::raise(const std::string& name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The text is formatted twice, first to measure and then to write. A va_list cannot be read
    // twice, so the measuring pass uses a copy.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative size, meaning a format failure, leaves the reason empty.
    std::string reason(size > 0 ? size : 0, '\0');
    if (size > 0)
        std::vsnprintf(reason.data(), reason.size() + 1, format, args);
    // Must come before the throw, which would otherwise skip it.
    va_end(args);
    throw NSException(name, reason);
}
