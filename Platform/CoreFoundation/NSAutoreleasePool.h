// Per-thread stack of autorelease pools. The main loop drains one pool per pass;
// other code opens its own with NSAutoreleasePool or the RAII NSAutoreleaseScope.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

#include <vector>

class NSAutoreleasePool : public NSObject {
    NS_DECLARE_CLASS(NSAutoreleasePool, NSObject)
public:
    // Pushes a new innermost pool on this thread's stack.
    NSAutoreleasePool();

    // Adds to the innermost pool of this thread; with none, the object leaks
    // and one line says so on standard error, as the platform does.
    static void addObject(NSObject* object);

    // Releases everything the pool holds, including objects autoreleased
    // while it drains, then pops it (and any pool left open above it).
    void drain();
    // Releases what the pool holds so far and keeps it on the stack.
    void emptyPool();

    static size_t depth();   // pools open on this thread

    // Called when an object is autoreleased with no pool in place; it may
    // open one (the main loop opens its pass pool, which the pass drains:
    // window-system events reach the kit from the toolkit between passes).
    static void setOpenerWhenNone(void (*opener)());

protected:
    void dealloc() override;

private:
    std::vector<NSObject*> m_objects;
};

// Scoped pool for platform code and tests.
class NSAutoreleaseScope {
public:
    NSAutoreleaseScope() : m_pool(new NSAutoreleasePool) {}
    ~NSAutoreleaseScope() { m_pool->drain(); }
    NSAutoreleaseScope(const NSAutoreleaseScope&) = delete;
    NSAutoreleaseScope& operator=(const NSAutoreleaseScope&) = delete;

private:
    NSAutoreleasePool* m_pool;
};
