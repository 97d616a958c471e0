/*
 * Ties an object to a target action and to notifications from CF and Cocoa centres. Observing
 * registers the responder with a centre and records what was registered, since the responder must
 * take itself out again before it goes away. A post can carry a dictionary, which is tagged with
 * the notification's name and class. On delivery a callback rebuilds a notification object from it
 * and hands it to the registered handler, or to the method named after the notification.
 * TSystemResponder posts through the distributed centre, so its notifications can reach other
 * processes.
 */
#include "Units/TResponderUnit.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/CocoaUtilities.h"
#include "Units/TNSNotificationCenterUnit.h"
#include "Units/Utilities/CFUtilities.h"

#include <algorithm>

using CFUtilities::CFSTR;

// --- TResponder ----------------------------------------------------------------------

void TResponder::Initialize()
{
    inherited::Initialize();
    m_center = CFNotificationCenterGetLocalCenter();
}

void TResponder::Deallocate()
{
    TObjectUnit::ReleaseObject(m_handlers);
    // The centres hold only a plain pointer to the responder, so its observations must be gone
    // before the object is. ForgetCocoaObservations has to come later, as it releases the names
    // and centres still read here.
    StopObservingNotifications();
    if (m_targetRetained && m_target) {
        TObject* target = m_target;
        // Cleared before the release, so code that the target's own teardown runs finds no target
        // here.
        m_target = nullptr;
        target->Release();
    }
    ForgetCocoaObservations();
    inherited::Deallocate();
}

CFNotificationCenterRef TResponder::GetNotificationCenter()
{
    return m_center;
}

void TResponder::HandleNotification(const ShortString&, TDictionary*) {}

void TResponder::HandleNotification(const ShortString&, const void*, TDictionary*) {}

void TResponder::RemoveObservedNotifications()
{
    CFNotificationCenterRemoveEveryObserver(GetNotificationCenter(), this);
}

// Runs just before the target is called. The callers test m_target again afterwards, so this step
// may clear the target.
void TResponder::HandleWillInvokeAction() {}

// Sends the action to the target by name, by method, or both in that order when both are set. The
// target is tested anew before each call, because the hook or the first call may have cleared it.
void TResponder::InvokeAction(void* params)
{
    if (!m_target)
        return;
    // The action may release this responder (a timer that removes itself).
    Retain();
    HandleWillInvokeAction();
    if (m_target && !m_actionName.empty())
        m_target->InvokeMethod(m_actionName, params);
    if (m_target && m_actionMethod)
        m_target->InvokeMethod(m_actionMethod, params);
    Release();
}

void TResponder::InvokeAction()
{
    InvokeAction(m_actionParams);
}

void TResponder::InvokeAction(const ShortString& name, void* params)
{
    if (!m_target)
        return;
    HandleWillInvokeAction();
    if (m_target)
        m_target->InvokeMethod(name, params);
}

void TResponder::InvokeAction(TMethod method, void* params)
{
    if (!m_target)
        return;
    HandleWillInvokeAction();
    if (m_target)
        m_target->InvokeMethod(method, params);
}

// Works from the info alone, without m_target or the hook. Unlike with the stored action, a method
// here takes precedence and the name is then ignored.
void TResponder::InvokeAction(const ResponderActionInfo& info)
{
    if (!info.target)
        return;
    if (info.method)
        info.target->InvokeMethod(info.method, info.params);
    else
        info.target->InvokeMethod(info.name, info.params);
}

void TResponder::SetTarget(TObject* target, bool retain)
{
    if (retain) {
        if (!m_targetRetained) {
            m_target = nullptr;   // a plain reference: not ours to release
        }
        TObjectUnit::RetainObject(m_target, target);
    } else {
        if (m_targetRetained)
            TObjectUnit::ReleaseObject(m_target);
        m_target = target;
    }
    // Set last, because both branches need the flag to describe the old target.
    m_targetRetained = retain;
}

bool TResponder::IsActionValid() const
{
    // Mirrors what InvokeAction needs in order to call anything; whether the target has a method
    // of that name is not checked.
    return m_target && (!m_actionName.empty() || m_actionMethod);
}

void TResponder::ObserveNotification(CFNotificationCenterRef center, const ShortString& name, TMethod handler,
                                     const void* object)
{
    if (!center)
        return;
    // The table is keyed by name alone, so a handler applies to that name whatever the centre or
    // object. The method is kept as a raw pointer, which NotificationToMethodCallback casts back.
    if (handler) {
        if (!m_handlers)
            m_handlers = TReferenceDictionary::Create();
        m_handlers->AddValue(name, reinterpret_cast<const void*>(handler));
    }
    m_observing = true;
    // Lists each centre once, so StopObservingNotifications can also leave centres other than the
    // responder's own.
    if (std::find(m_observedCenters.begin(), m_observedCenters.end(), center) == m_observedCenters.end())
        m_observedCenters.push_back(center);
    // Without a handler the notification goes to the method of its name.
    CFNotificationCenterAddObserver(
        center, this, handler ? TResponderUnit::NotificationToMethodCallback : TResponderUnit::NotificationCallback,
        CFSTR(name), object, CFNotificationSuspensionBehaviorDrop);
}

void TResponder::ObserveNotification(CFNotificationCenterRef center, const ShortString& name, TMethod handler)
{
    ObserveNotification(center, name, handler, nullptr);
}

void TResponder::ObserveNotification(const ShortString& name, TMethod handler, const void* object)
{
    ObserveNotification(GetNotificationCenter(), name, handler, object);
}

void TResponder::ObserveNotification(const ShortString& name, TMethod handler)
{
    ObserveNotification(GetNotificationCenter(), name, handler, nullptr);
}

void TResponder::ObserveNotification(const ShortString& name)
{
    ObserveNotification(GetNotificationCenter(), name, nullptr, nullptr);
}

void TResponder::ObserveNotification(NSNotificationCenter* center, const NSString* name, TMethod handler)
{
    if (!name || !handler)
        return;
    if (!center)
        center = NSNotificationCenter::defaultCenter();
    NSAutoreleasePool* pool;
    CocoaUtilities::OpenPool(pool);
    // A pair counts as known when the centre is the same object and the name has the same text.
    // One entry is enough, since removal is by centre, name and observer.
    const bool known =
        std::any_of(m_cocoaObservations.begin(), m_cocoaObservations.end(),
                    [&](const CocoaObservation& o) { return o.center == center && o.name->isEqualToString(name); });
    // The entry must outlive the caller's references and the pool, so it retains the centre and
    // copies the name; ForgetCocoaObservations gives both back.
    if (!known)
        m_cocoaObservations.push_back({NSRetain(center), name->copy()});
    // Runs for a known pair too: only the removal record is shared, not the registration.
    TNSNotificationCenter::ObserverNotification(center, name, this, handler);
    CocoaUtilities::ClosePool(pool);
}

void TResponder::RemoveObserver(const ShortString& name)
{
    // Covers the responder's own centre only; an observation on another centre stays until
    // StopObservingNotifications. The nil object removes the name for every sender.
    CFNotificationCenterRemoveObserver(GetNotificationCenter(), this, CFSTR(name), nullptr);
}

void TResponder::RemoveObserver(CFStringRef name)
{
    if (name)
        CFNotificationCenterRemoveObserver(GetNotificationCenter(), this, name, nullptr);
}

void TResponder::StopObservingNotifications()
{
    for (const CocoaObservation& observation : m_cocoaObservations)
        TNSNotificationCenter::RemoveObserver(observation.center, observation.name, this);
    if (m_observing) {
        RemoveObservedNotifications();
        // Observations made on a centre given explicitly go as well.
        for (CFNotificationCenterRef center : m_observedCenters)
            CFNotificationCenterRemoveEveryObserver(center, this);
    }
}

void TResponder::RemoveNSNotifications()
{
    for (const CocoaObservation& observation : m_cocoaObservations)
        TNSNotificationCenter::RemoveObserver(observation.center, observation.name, this);
    ForgetCocoaObservations();
}

void TResponder::ForgetCocoaObservations()
{
    // Swapping first empties the member before any release runs, so code reached from a release
    // cannot see half-released entries.
    std::vector<CocoaObservation> observations;
    observations.swap(m_cocoaObservations);
    for (const CocoaObservation& observation : observations) {
        NSRelease(observation.name);
        NSRelease(observation.center);
    }
}

void TResponder::Post(CFNotificationCenterRef center, CFStringRef name, const void* object, TDictionary* userInfo)
{
    if (!name)
        return;
    // Writes into the caller's own dictionary, so that the posted name travels with it.
    if (userInfo) {
        // The name itself, not a counted-string copy: any name survives.
        if (TObjectUnit::MemberOfClass(userInfo, TTypeDictionary::Class()))
            userInfo->SetValue("notification", name);
        // Records the class so that buildNotification can create the same kind of object on
        // delivery.
        if (TObjectUnit::MemberOfClass(userInfo, TNotification::Class()))
            static_cast<TTypeDictionary*>(userInfo)->SetStringValue(kNotificationKey, userInfo->ClassRef().ClassName());
    }
    CFNotificationCenterPostNotification(center, name, object, userInfo ? userInfo->CFType() : nullptr, true);
}

void TResponder::PostNotification(CFStringRef name, const void* object, TDictionary* userInfo)
{
    // Stays within the process; TSystemResponder's versions post to the distributed centre
    // instead.
    Post(CFNotificationCenterGetLocalCenter(), name, object, userInfo);
}

void TResponder::PostNotification(const ShortString& name, const void* object, TDictionary* userInfo)
{
    PostNotification(CFSTR(name), object, userInfo);
}

void TResponder::PostNotification(CFStringRef name, TDictionary* userInfo)
{
    PostNotification(name, nullptr, userInfo);
}

void TResponder::PostNotification(const ShortString& name, TDictionary* userInfo)
{
    PostNotification(CFSTR(name), nullptr, userInfo);
}

void TResponder::PostNotification(const ShortString& name)
{
    PostNotification(CFSTR(name), nullptr, nullptr);
}

void TResponder::PostNotification(TNotification* notification)
{
    if (!notification)
        return;
    // This +1 copy is held until after the post, because Post may write the same entry again. A
    // notification made without a name has no such entry, and then nothing is posted.
    CFStringRef name = notification->CopyStringValue("notification");
    if (!name)
        return;
    PostNotification(name, notification->GetObject(), notification);
    CFRelease(name);
}

ResponderActionInfo TResponder::DefineAction(const ShortString& name, TObject* target, void* params)
{
    ResponderActionInfo info;
    info.name = name;
    info.target = target;
    info.params = params;
    return info;
}

ResponderActionInfo TResponder::DefineAction(TMethod method, TObject* target, void* params)
{
    ResponderActionInfo info;
    info.method = method;
    info.target = target;
    info.params = params;
    return info;
}

// --- TSystemResponder ------------------------------------------------------------------

CFNotificationCenterRef TSystemResponder::GetNotificationCenter()
{
    return CFNotificationCenterGetDistributedCenter();
}

void TSystemResponder::PostNotification(CFStringRef name, TTypeDictionary* userInfo)
{
    Post(CFNotificationCenterGetDistributedCenter(), name, nullptr, userInfo);
}

void TSystemResponder::PostNotification(const ShortString& name, TTypeDictionary* userInfo)
{
    PostNotification(CFSTR(name), userInfo);
}

void TSystemResponder::PostNotification(const ShortString& name)
{
    PostNotification(CFSTR(name), nullptr);
}

// --- TNotification -----------------------------------------------------------------------

void TNotification::Construct(TObject* sender)
{
    Initialize();
    // GetSender reads this entry back. It is a bare address, so buildNotification drops it for
    // distributed deliveries.
    SetPointerValue("object", sender);
}

TNotification* TNotification::Notification(const ShortString& name, TObject* sender)
{
    TNotification* notification = Create(sender);
    notification->SetStringValue("notification", name);
    return static_cast<TNotification*>(notification->Autorelease());
}

TNotification* TNotification::Notification(TObject* sender)
{
    // Has no name yet: posting it by itself does nothing, but as the user info of a named post it
    // receives the name there.
    return static_cast<TNotification*>(Create(sender)->Autorelease());
}

TNotification* TNotification::CreateForDelivery(const TObjectClass& cls, CFDictionaryRef userInfo)
{
    // Anything outside the TNotification family becomes a plain TNotification, which makes the
    // cast below valid.
    const TObjectClass& use = cls.InheritsFrom(TNotification::Class()) ? cls : TNotification::Class();
    auto* notification = static_cast<TNotification*>(use.Allocate());
    if (!notification)
        notification = static_cast<TNotification*>(TNotification::Class().Allocate());
    // Allocate only makes the object, so exactly one of these two has to set it up.
    if (userInfo)
        notification->Construct(userInfo);
    else
        notification->Initialize();
    return notification;
}

TObject* TNotification::GetSender() const
{
    return static_cast<TObject*>(GetPointerValue("object"));
}

// --- Delivery ------------------------------------------------------------------------------

namespace {

// The notification a delivery hands over: of the class the user info names
// when that is TNotification or a descendant, else a TNotification. +1.
TNotification* buildNotification(CFNotificationCenterRef center, CFNotificationName name, const void* object,
                                 CFDictionaryRef userInfo)
{
    const TObjectClass* cls = &TNotification::Class();
    if (userInfo) {
        // CFDictionary and NSDictionary are interchangeable here. The entry's kind is tested
        // because the user info can hold any type under the key.
        id className = userInfo->objectForKey(CFSTR(TResponder::kNotificationKey));
        if (className && className->isKindOfClass(NSString::classObject())) {
            const TObjectClass* named = TObjectUnit::FindClass(static_cast<CFStringRef>(className));
            // Another process chooses this name: nothing but a notification class.
            if (named && named->InheritsFrom(TNotification::Class()))
                cls = named;
        }
    }
    TNotification* notification = TNotification::CreateForDelivery(*cls, userInfo);
    // The centre's name is the one that was posted: a user info from another
    // program may lack the key, or hold another name under it.
    notification->SetValue("notification", name);
    // The sender's address means nothing outside its process, and a bus
    // message could carry any bytes there: never hand it on.
    if (center && center->kind() == CFNotificationCenter::Kind::Distributed)
        notification->RemoveValue("object");
    notification->SetDeliveredObject(object);
    return notification;
}

}   // namespace

namespace TResponderUnit {

void NotificationToMethodCallback(CFNotificationCenterRef center, void* observer, CFNotificationName name,
                                  const void* object, CFDictionaryRef userInfo)
{
    auto* responder = static_cast<TResponder*>(observer);
    TNotification* notification = buildNotification(center, name, object, userInfo);
    void* handler = nullptr;
    // A name without a handler entry is dropped quietly. The cast reverses the one made in
    // ObserveNotification.
    if (TReferenceDictionary* handlers = responder->GetNotificationHandlers();
        handlers && handlers->GetValueIfPresent(static_cast<CFTypeRef>(name), handler) && handler)
        reinterpret_cast<TMethod>(handler)(responder, notification);
    // A handler that wants the notification later must retain it, as the +1 from buildNotification
    // ends here.
    notification->Release();
}

void NotificationCallback(CFNotificationCenterRef center, void* observer, CFNotificationName name, const void* object,
                          CFDictionaryRef userInfo)
{
    auto* responder = static_cast<TResponder*>(observer);
    TNotification* notification = buildNotification(center, name, object, userInfo);
    const ShortString shortName = CFStringToShortString(name);
    // Kept alive for the second step, should the named method release it.
    responder->Retain();
    // The method named after the notification comes first, then HandleNotification runs in either
    // case, in the form chosen by whether an object was posted.
    responder->InvokeMethod(shortName, notification);
    if (object)
        responder->HandleNotification(shortName, object, notification);
    else
        responder->HandleNotification(shortName, notification);
    responder->Release();
    notification->Release();
}

void Initialize()
{
    TObjectUnit::RegisterClass(TNotification::Class());
}

}   // namespace TResponderUnit
