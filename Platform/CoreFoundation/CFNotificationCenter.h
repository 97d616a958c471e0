// Notification centres: the process-local one and the distributed one.
//
// Local centre: in-process and synchronous: a post calls the matching
// observers on the posting thread before it returns, in the order they were
// added. Observers may be added or removed from inside a callback; an observer
// added during a dispatch is first called by the next post, and one removed
// before its turn is not called. A nil name observes every name, a nil object
// every object; objects are compared by address. Adding the same observation
// twice calls it twice.
//
// Distributed centre: locally the same, with string objects compared by value
// (the object of a distributed notification is a string or nil). Each post is
// also sent as a signal on the session bus, and signals of other processes are
// delivered on the main loop. The process's own posts are delivered once, at
// the post, not again when the signal returns. With no session bus: local
// delivery only, after one "Warning: " line on standard output. The bus is
// joined by the first CFNotificationCenterGetDistributedCenter call made while
// the QCoreApplication exists; posts before that stay in the process.
//
// The signal: path /org/pendrels/DistributedNotification, interface
// org.pendrels.DistributedNotification, member Post, arguments name (string),
// object (string, "" for none), user info (string: an XML property list of a
// dictionary, "" for none) and the sender's process id (uint32). Another
// program, or a user in a shell, posts "com.example.refresh" with
//   dbus-send --session --type=signal /org/pendrels/DistributedNotification org.pendrels.DistributedNotification.Post
//   string:"com.example.refresh" string:"" string:"" uint32:0
// The arguments after the name may be left out.
//
// Differs from the platform: no process is ever suspended, so every
// suspension behaviour and `deliverImmediately` deliver at once; a received
// notification whose object is the empty string arrives with object nil; a
// user info that a property list cannot hold is not sent (the notification is).
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <functional>
#include <memory>

class NSDictionary;
using CFDictionaryRef = const NSDictionary*;

class CFNotificationCenter;
using CFNotificationCenterRef = CFNotificationCenter*;
using CFNotificationName = CFStringRef;

using CFNotificationCallback = void (*)(CFNotificationCenterRef center, void* observer, CFNotificationName name,
                                        const void* object, CFDictionaryRef userInfo);

enum CFNotificationSuspensionBehavior : CFIndex {
    CFNotificationSuspensionBehaviorDrop = 1,
    CFNotificationSuspensionBehaviorCoalesce = 2,
    CFNotificationSuspensionBehaviorHold = 3,
    CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

class CFNotificationCenter : public NSObject {
    NS_DECLARE_CLASS(CFNotificationCenter, NSObject)
public:
    enum class Kind { Local, Distributed };

    CFTypeID cfTypeID() const override;
    Kind kind() const { return m_kind; }

protected:
    ~CFNotificationCenter() override;

private:
    struct Impl;
    friend struct CFNotificationCenterAccess;
    friend CFNotificationCenterRef CFNotificationCenterGetLocalCenter();
    friend CFNotificationCenterRef CFNotificationCenterGetDistributedCenter();
    friend CFNotificationCenterRef CFNotificationCenterCreateLocalCenterOfItsOwn();
    explicit CFNotificationCenter(Kind kind);

    Kind m_kind;
    std::unique_ptr<Impl> m_impl;
};

CFTypeID CFNotificationCenterGetTypeID();
// Process-wide centres, never freed; safe from any thread.
CFNotificationCenterRef CFNotificationCenterGetLocalCenter();
CFNotificationCenterRef CFNotificationCenterGetDistributedCenter();
// Not a platform call: a further local centre, never freed, for a framework
// that keeps notifications apart from the default centre's.
CFNotificationCenterRef CFNotificationCenterCreateLocalCenterOfItsOwn();

// The name is copied; the observer and the object are not retained.
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callBack, CFStringRef name, const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
// Withdraws the observer's observations of `name` (nil: every name) for
// `object` (nil: every object).
void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer, CFStringRef name,
                                        const void* object);
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer);
// The observers receive the centre's own references, valid during the call;
// one that keeps the user info retains it.
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFNotificationName name, const void* object,
                                          CFDictionaryRef userInfo, Boolean deliverImmediately);

namespace CFNotificationCenterDetail {

// What Foundation's centres build on: observations with a closure instead of a
// C callback. They match like any other, but only removeHandlers withdraws
// them (the CF removals leave them alone, as the two APIs are apart on the
// platform). `posted` is what the posting call carried (Foundation's
// NSNotification), or nil for a CF post or a notification from the bus.
using Handler =
    std::function<void(CFNotificationName name, const void* object, CFDictionaryRef userInfo, const void* posted)>;
void addHandler(CFNotificationCenterRef center, const void* observer, CFStringRef name, const void* object,
                Handler handler);
void removeHandlers(CFNotificationCenterRef center, const void* observer, CFStringRef name, const void* object);
void post(CFNotificationCenterRef center, CFNotificationName name, const void* object, CFDictionaryRef userInfo,
          const void* posted);

// Local delivery of a notification that came in over the bus (main thread).
void deliverReceived(CFNotificationName name, CFStringRef object, CFDictionaryRef userInfo);

}   // namespace CFNotificationCenterDetail
