// TNSNotificationCenterUnit: the bridge from Cocoa notifications (posted on an
// NSNotificationCenter or NSDistributedNotificationCenter) to handler methods
// of TResponders.
//
// One dispatcher per Cocoa centre is registered with that centre, once per
// name, and calls every (handler, target) pair listed for the name. Names are
// kept whole, so long and non-ASCII names observe and unregister like any
// other. A pass walks a copy of the list and calls each pair only while it is
// still listed, so a handler that removes (or frees) a later target cannot
// make the pass call it. The dispatchers live until the process ends. Main
// thread only.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"
#include "Units/TDictionaryUnit.h"
#include "Units/TObjectUnit.h"

#include <map>
#include <string>
#include <vector>

class NSNotification;
class NSNotificationCenter;
class NSString;

// What a Cocoa-form handler receives: a copy of the notification's user info,
// with its name and object. Lives for the handler call unless retained.
class TNSNotificationPrivate : public TTypeDictionary {
    T_CLASS(TNSNotificationPrivate, TTypeDictionary)
public:
    // +1, for one delivery of the notification.
    static TNSNotificationPrivate* CreateFor(NSNotification* notification);

    NSString* GetName() const { return m_name; }
    id GetObject() const { return m_object; }
    // objectForKey: of the user-info copy; nil when absent.
    id GetObjectForKey(const NSString* key) const;

    void Deallocate() override;

protected:
    using TTypeDictionary::Construct;

private:
    id m_object = nullptr;   // retained
    NSString* m_name = nullptr;   // retained
};

class TNSNotificationCenter : public NSObject {
    NS_DECLARE_CLASS(TNSNotificationCenter, NSObject)
public:
    // Appends the pair (action, target) to the name's list on the centre (nil:
    // the default centre); the first pair of a name registers the centre's
    // dispatcher for it. A nil name observes nothing. The target is not retained.
    static void ObserverNotification(NSNotificationCenter* center, const NSString* name, TObject* target,
                                     TMethod action);
    // Removes every pair of the target from the name's list on the centre. The
    // dispatcher stays registered; an empty list calls nothing.
    static void RemoveObserver(NSNotificationCenter* center, const NSString* name, TObject* target);
    // Pairs listed for the name on the centre (for checks).
    static size_t ObserverCount(NSNotificationCenter* center, const NSString* name);

    // Sent by the Cocoa centre.
    void dispatch(NSNotification* notification);

private:
    struct Pair {
        TMethod action;
        TObject* target;
        bool operator==(const Pair&) const = default;
    };

    explicit TNSNotificationCenter(NSNotificationCenter* center);
    static TNSNotificationCenter* DispatcherFor(NSNotificationCenter* center, bool create);

    NSNotificationCenter* m_center;
    // Keyed by the whole name in UTF-8.
    std::map<std::string, std::vector<Pair>> m_table;
};
