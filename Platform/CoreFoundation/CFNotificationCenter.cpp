/*
 * Keeps each centre's observations in a list and calls those that match a post. C callbacks and
 * closures share one record type and go through the same add and remove, which change the list
 * under the centre's lock. A post goes to dispatch, which collects the matches under that lock and
 * calls them after letting it go. On the distributed centre a post is then also sent to the
 * transport, while a notification received from there goes to dispatch alone.
 */
#include "Platform/CoreFoundation/CFNotificationCenter.h"

#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/DBus/CFDistributedNotificationTransport.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

NS_DEFINE_CLASS(CFNotificationCenter, NSObject)

namespace {

// Held by shared pointer, since both the centre's list and a running dispatch may refer to it; a
// removal in the middle of a dispatch must not free it.
struct Observation {
    // Used only for comparing and for passing back to the callback, never retained here.
    const void* observer = nullptr;
    CFNotificationCallback callback = nullptr;   // a CF observation
    CFNotificationCenterDetail::Handler handler;   // a Foundation observation
    CFRef<CFStringRef> name;   // nil: every name
    const void* object = nullptr;   // nil: every object
    CFRef<CFStringRef> objectCopy;   // a distributed observation owns its object
    // Written under the lock but read by dispatch without it, perhaps on another thread, hence
    // atomic.
    std::atomic<bool> removed{false};

    // The absence of a callback marks the closure kind. This holds because
    // CFNotificationCenterAddObserver refuses a null callback.
    bool isHandler() const { return callback == nullptr; }
};

using ObservationPtr = std::shared_ptr<Observation>;

}   // namespace

struct CFNotificationCenter::Impl {
    // Guards the list and both counters, which must change together: an observation missing from
    // the counters could be skipped by mayObserve.
    std::mutex lock;
    std::vector<ObservationPtr> observations;   // in the order they were made, as they are told
    // How many observe each name's hash, and every name: most posts (a text
    // storage's edits, a view's frame) have no observer, and answer so at
    // once rather than after comparing every observation's name.
    std::unordered_map<CFHashCode, size_t> named;
    size_t unnamed = 0;

    // Call with the lock held, once when an observation enters the list and once when it leaves.
    void count(const Observation& o, bool added)
    {
        if (!o.name) {
            unnamed = added ? unnamed + 1 : unnamed - 1;
            return;
        }
        const CFHashCode hash = CFHash(o.name.get());
        // Two observers of one name bring its hash to 2. The first removal leaves 1, the second
        // reaches 0 and erases the entry, which mayObserve needs because it tests for presence,
        // not for the number.
        if (added)
            ++named[hash];
        else if (auto it = named.find(hash); it != named.end() && --it->second == 0)
            named.erase(it);
    }
    // A false answer is certain, as equal names have equal hashes. A true one may come from
    // another name with the same hash, so dispatch still compares names.
    bool mayObserve(CFStringRef name) const { return unnamed > 0 || named.count(CFHash(name)) > 0; }
};

struct CFNotificationCenterAccess {
    static CFNotificationCenter::Impl& impl(CFNotificationCenterRef center) { return *center->m_impl; }
};

namespace {

bool distributed(CFNotificationCenterRef center)
{
    return center->kind() == CFNotificationCenter::Kind::Distributed;
}

// Distributed objects are strings and match by value; local ones by address.
bool sameObject(CFNotificationCenterRef center, const void* a, const void* b)
{
    if (a == b)
        return true;
    // The equal case, two nils included, is settled above, so a nil on one side is a mismatch.
    // Local objects stop here as well: they can be of any type and must not reach the string
    // comparison.
    if (!a || !b || !distributed(center))
        return false;
    return CFEqual(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b));
}

bool sameName(CFStringRef a, CFStringRef b)
{
    return a == b || (a && b && CFEqual(a, b));
}

// Fills in the observation completely before it joins the list, so other threads never see it half
// set.
void add(CFNotificationCenterRef center, ObservationPtr observation, CFStringRef name, const void* object)
{
    // The copy keeps the name, and so its hash, fixed if the caller later changes a mutable
    // string; count must find the same hash again on removal.
    if (name)
        observation->name = CFRef<CFStringRef>::adopt(CFStringCreateCopy(nullptr, name));
    if (object && distributed(center)) {
        // The platform copies a distributed observation's object string.
        observation->objectCopy =
            CFRef<CFStringRef>::adopt(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(object)));
        // Points the raw pointer at the observation's own copy, so it stays valid after the caller
        // releases the original.
        object = observation->objectCopy.get();
    }
    observation->object = object;
    auto& impl = CFNotificationCenterAccess::impl(center);
    std::lock_guard guard(impl.lock);
    impl.count(*observation, true);
    impl.observations.push_back(std::move(observation));
}

// A nil name or object in the arguments matches everything, but a given one does not match an
// observation registered with nil: removing "A" leaves an observer of every name in place.
void remove(CFNotificationCenterRef center, const void* observer, CFStringRef name, const void* object, bool handlers)
{
    auto& impl = CFNotificationCenterAccess::impl(center);
    // Takes over the list's references, so that what may be the last one is dropped only after the
    // lock is released.
    std::vector<ObservationPtr> gone;
    {
        std::lock_guard guard(impl.lock);
        auto& list = impl.observations;
        for (auto it = list.begin(); it != list.end();) {
            const Observation& o = **it;
            // The kind must match too, which keeps the CF removals and removeHandlers apart even
            // for the same observer pointer.
            bool match = o.observer == observer && o.isHandler() == handlers &&
                (!name || (o.name && sameName(o.name, name))) &&
                (!object || (o.object && sameObject(center, o.object, object)));
            if (match) {
                // Comes before the erase, but the reference would stay good anyway: moving the
                // shared pointer into gone leaves the observation itself where it is.
                impl.count(o, false);
                (*it)->removed = true;
                gone.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Released outside the lock: a handler's captures may post or observe.
}

void dispatch(CFNotificationCenterRef center, CFNotificationName name, const void* object, CFDictionaryRef userInfo,
              const void* posted)
{
    if (!center || !name)
        return;
    auto& impl = CFNotificationCenterAccess::impl(center);
    // A snapshot, so callbacks run without the lock and can post, add or remove. std::mutex is not
    // recursive, and calling them with it held would deadlock on the first such call. Observers
    // added meanwhile are not in the snapshot.
    std::vector<ObservationPtr> matching;
    {
        std::lock_guard guard(impl.lock);
        // Cheap way out for names nobody observes, before the walk through the list.
        if (!impl.mayObserve(name))
            return;
        for (const auto& o : impl.observations) {
            if ((!o->name || sameName(o->name, name)) && (!o->object || sameObject(center, o->object, object)))
                matching.push_back(o);
        }
    }
    if (matching.empty())
        return;
    // An observer may let go of the poster's name or user info while others wait.
    auto heldName = CFRef<CFStringRef>::retain(name);
    auto heldInfo = CFRef<CFDictionaryRef>::retain(userInfo);
    for (const auto& o : matching) {
        // Tested right before each call, so an observer can withdraw a later one during the same
        // post. A call already under way on another thread is not waited for.
        if (o->removed)
            continue;
        if (o->callback)
            o->callback(center, const_cast<void*>(o->observer), name, object, userInfo);
        else if (o->handler)
            o->handler(name, object, userInfo, posted);
    }
}

}   // namespace

CFNotificationCenter::CFNotificationCenter(Kind kind) : m_kind(kind), m_impl(std::make_unique<Impl>())
{
    makeImmortal();
}

CFNotificationCenter::~CFNotificationCenter() = default;

CFTypeID CFNotificationCenter::cfTypeID() const
{
    return kCFTypeIDNotificationCenter;
}

CFTypeID CFNotificationCenterGetTypeID()
{
    return kCFTypeIDNotificationCenter;
}

CFNotificationCenterRef CFNotificationCenterGetLocalCenter()
{
    // A local static is initialised once even when threads race for it, and the object behind the
    // pointer is not destroyed at exit.
    static CFNotificationCenter* center = new CFNotificationCenter(CFNotificationCenter::Kind::Local);
    return center;
}

CFNotificationCenterRef CFNotificationCenterCreateLocalCenterOfItsOwn()
{
    // Each call makes another centre and nothing here remembers it, so the caller has to keep the
    // pointer.
    return new CFNotificationCenter(CFNotificationCenter::Kind::Local);
}

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter()
{
    // Only the creation happens once. The connect below runs on each call, which lets a later call
    // join the bus when the first came before the application object.
    static CFNotificationCenter* center = new CFNotificationCenter(CFNotificationCenter::Kind::Distributed);
    // Joins the bus once the application object exists (the bus needs its loop).
    CFDistributedNotificationTransport::connect();
    return center;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callBack, CFStringRef name, const void* object,
                                     CFNotificationSuspensionBehavior)
{
    // Dispatch could do nothing with an observation lacking a callback, and isHandler would take
    // it for a closure.
    if (!center || !callBack)
        return;
    auto observation = std::make_shared<Observation>();
    observation->observer = observer;
    observation->callback = callBack;
    add(center, std::move(observation), name, object);
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer, CFStringRef name,
                                        const void* object)
{
    if (center)
        remove(center, observer, name, object, false);
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer)
{
    // Nil for name and object matches all of the observer's callbacks; false leaves its closures
    // alone.
    if (center)
        remove(center, observer, nullptr, nullptr, false);
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFNotificationName name, const void* object,
                                          CFDictionaryRef userInfo, Boolean)
{
    // The last argument is nullptr because a CF post has no notification object to carry along.
    CFNotificationCenterDetail::post(center, name, object, userInfo, nullptr);
}

void CFNotificationCenterDetail::addHandler(CFNotificationCenterRef center, const void* observer, CFStringRef name,
                                            const void* object, Handler handler)
{
    // Also refuses an empty std::function, which could never be called.
    if (!center || !handler)
        return;
    auto observation = std::make_shared<Observation>();
    observation->observer = observer;
    observation->handler = std::move(handler);
    add(center, std::move(observation), name, object);
}

void CFNotificationCenterDetail::removeHandlers(CFNotificationCenterRef center, const void* observer, CFStringRef name,
                                                const void* object)
{
    if (center)
        remove(center, observer, name, object, true);
}

void CFNotificationCenterDetail::post(CFNotificationCenterRef center, CFNotificationName name, const void* object,
                                      CFDictionaryRef userInfo, const void* posted)
{
    // Dispatch makes the same test, but the centre is read again after it returns, so nil has to
    // be stopped here.
    if (!center || !name)
        return;
    // Local observers run first, and to completion, before the signal is sent. On the distributed
    // centre the object must be a string or nil, as the cast below takes it for one.
    dispatch(center, name, object, userInfo, posted);
    if (distributed(center))
        CFDistributedNotificationTransport::send(name, static_cast<CFStringRef>(object), userInfo);
}

void CFNotificationCenterDetail::deliverReceived(CFNotificationName name, CFStringRef object, CFDictionaryRef userInfo)
{
    // Goes to dispatch and not to post, which would send the notification out on the bus again.
    dispatch(CFNotificationCenterGetDistributedCenter(), name, object, userInfo, nullptr);
}
