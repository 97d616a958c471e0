/*
 * Defers releases through a stack of pools kept per thread: an autoreleased object goes into the
 * newest pool and is released when that pool empties. Draining a pool first drains those opened
 * after it, so pools end in the reverse of their opening order. The opener hook, unlike the stack,
 * is shared by all threads.
 */
#include "Platform/CoreFoundation/NSAutoreleasePool.h"

#include <algorithm>
#include <cstdio>

NS_DEFINE_CLASS(NSAutoreleasePool, NSObject)

namespace {
thread_local std::vector<NSAutoreleasePool*> t_pools;
void (*g_openerWhenNone)() = nullptr;
}   // namespace

void NSAutoreleasePool::setOpenerWhenNone(void (*opener)())
{
    g_openerWhenNone = opener;
}

NSAutoreleasePool::NSAutoreleasePool()
{
    t_pools.push_back(this);
}

void NSAutoreleasePool::addObject(NSObject* object)
{
    if (t_pools.empty() && g_openerWhenNone)
        g_openerWhenNone();
    if (t_pools.empty()) {
        std::fprintf(stderr, "*** autorelease with no pool in place: %s %p just leaking\n", object->getClass()->name(),
                     static_cast<void*>(object));
        return;
    }
    t_pools.back()->m_objects.push_back(object);
}

void NSAutoreleasePool::emptyPool()
{
    // Releasing can autorelease more objects into this pool; keep going until it stays empty.
    while (!m_objects.empty()) {
        // The swap leaves m_objects free to take new objects during the loop, which would
        // otherwise invalidate its iterators.
        std::vector<NSObject*> batch;
        batch.swap(m_objects);
        for (NSObject* object : batch)
            object->release();
    }
}

void NSAutoreleasePool::drain()
{
    auto it = std::find(t_pools.begin(), t_pools.end(), this);
    if (it == t_pools.end())
        return;
    // Pools left open above this one go first, innermost first.
    while (t_pools.back() != this)
        t_pools.back()->drain();
    emptyPool();
    t_pools.pop_back();
    NSObject::dealloc();
}

void NSAutoreleasePool::dealloc()
{
    if (std::find(t_pools.begin(), t_pools.end(), this) != t_pools.end()) {
        // drain() already ends in NSObject::dealloc(), so the return keeps that call from running
        // twice.
        drain();
        return;
    }
    emptyPool();
    NSObject::dealloc();
}

size_t NSAutoreleasePool::depth()
{
    return t_pools.size();
}
