/*
 * Carries Cocoa notifications to plain (action, target) pairs. ObserverNotification finds or makes
 * the centre's dispatcher, lists the pair under the name, and registers with the centre on the
 * name's first pair. The centre then sends dispatch:, which wraps the notification for one pair at
 * a time and calls the action. The static calls share one dispatcher table, and targets in it are
 * not retained, so a target must be off the lists by the time it is freed.
 */
#include "Units/TNSNotificationCenterUnit.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/CocoaUtilities.h"

#include <algorithm>

NS_DEFINE_CLASS(TNSNotificationCenter, NSObject, NS_METHOD(TNSNotificationCenter, "dispatch:", dispatch))

namespace {

std::string keyOf(const NSString* name)
{
    return name ? std::string(name->UTF8String()) : std::string();
}

// One dispatcher per centre, kept for the life of the process.
std::map<NSNotificationCenter*, TNSNotificationCenter*>& dispatchers()
{
    // Allocated and never deleted, so no static destructor takes the table down at exit.
    static auto* table = new std::map<NSNotificationCenter*, TNSNotificationCenter*>;
    return *table;
}

}   // namespace

// --- TNSNotificationPrivate --------------------------------------------------------

TNSNotificationPrivate* TNSNotificationPrivate::CreateFor(NSNotification* notification)
{
    // A nil notification still yields an object, with no user info, name or object.
    NSDictionary* userInfo = notification ? notification->userInfo() : nullptr;
    TNSNotificationPrivate* result = userInfo ? Create(static_cast<CFDictionaryRef>(userInfo)) : Create();
    if (notification) {
        result->m_object = NSRetain(notification->object());
        result->m_name = NSRetain(notification->name());
    }
    return result;
}

id TNSNotificationPrivate::GetObjectForKey(const NSString* key) const
{
    return m_dictionary && key ? m_dictionary->objectForKey(key) : nullptr;
}

void TNSNotificationPrivate::Deallocate()
{
    // Balances the retains of CreateFor; the inherited call comes last because TObject's
    // Deallocate ends in delete this.
    NSRelease(m_object);
    NSRelease(m_name);
    inherited::Deallocate();
}

// --- TNSNotificationCenter ---------------------------------------------------------

TNSNotificationCenter::TNSNotificationCenter(NSNotificationCenter* center) : m_center(center) {}

TNSNotificationCenter* TNSNotificationCenter::DispatcherFor(NSNotificationCenter* center, bool create)
{
    // Done before the lookup, so nil and the default centre share one dispatcher.
    if (!center)
        center = NSNotificationCenter::defaultCenter();
    auto& table = dispatchers();
    auto found = table.find(center);
    if (found != table.end())
        return found->second;
    if (!create)
        return nullptr;
    auto* dispatcher = new TNSNotificationCenter(center);
    table.emplace(center, dispatcher);
    return dispatcher;
}

void TNSNotificationCenter::ObserverNotification(NSNotificationCenter* center, const NSString* name, TObject* target,
                                                 TMethod action)
{
    if (!name)
        return;
    NSAutoreleasePool* pool;
    CocoaUtilities::OpenPool(pool);
    TNSNotificationCenter* dispatcher = DispatcherFor(center, true);
    // added is true only for a name not yet in the table. RemoveObserver leaves emptied entries in
    // place, so a name observed again does not register a second time, which would deliver each
    // notification twice.
    auto [entry, added] = dispatcher->m_table.try_emplace(keyOf(name));
    if (added)
        dispatcher->m_center->addObserver(dispatcher, sel_registerName("dispatch:"), name, nullptr);
    // Duplicates are kept: a pair listed twice is called twice per notification, and one
    // RemoveObserver drops both.
    entry->second.push_back({action, target});
    CocoaUtilities::ClosePool(pool);
}

void TNSNotificationCenter::RemoveObserver(NSNotificationCenter* center, const NSString* name, TObject* target)
{
    TNSNotificationCenter* dispatcher = DispatcherFor(center, false);
    if (!dispatcher || !name)
        return;
    auto entry = dispatcher->m_table.find(keyOf(name));
    if (entry == dispatcher->m_table.end())
        return;
    // Matches the target alone, whatever the action.
    std::erase_if(entry->second, [target](const Pair& pair) { return pair.target == target; });
}

size_t TNSNotificationCenter::ObserverCount(NSNotificationCenter* center, const NSString* name)
{
    TNSNotificationCenter* dispatcher = DispatcherFor(center, false);
    if (!dispatcher || !name)
        return 0;
    auto entry = dispatcher->m_table.find(keyOf(name));
    return entry == dispatcher->m_table.end() ? 0 : entry->second.size();
}

void TNSNotificationCenter::dispatch(NSNotification* notification)
{
    if (!notification)
        return;
    const std::string key = keyOf(notification->name());
    auto entry = m_table.find(key);
    if (entry == m_table.end())
        return;
    // Observations made during the pass wait for the next notification.
    const std::vector<Pair> pass = entry->second;
    for (const Pair& pair : pass) {
        // A handler earlier in the pass may have removed this pair, or freed
        // its target (deallocation removes the target's pairs): look again.
        // The map node is stable, so `entry` stays valid.
        const std::vector<Pair>& live = entry->second;
        if (std::find(live.begin(), live.end(), pair) == live.end())
            continue;
        // A fresh wrapper for each call, so a handler that retains its own shares it with no other
        // handler.
        TNSNotificationPrivate* delivered = TNSNotificationPrivate::CreateFor(notification);
        pair.action(pair.target, delivered);
        delivered->Release();
    }
}
