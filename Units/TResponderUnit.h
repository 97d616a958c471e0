// TResponderUnit: the object that carries events. A TResponder holds a target
// and an action (a method name, a method, or both) and posts and observes named
// notifications on a CoreFoundation centre; TSystemResponder is the same on the
// distributed centre. Notifications arrive as a TNotification, a
// TTypeDictionary naming the notification ("notification") and its sender
// ("object").
//
// Deallocation withdraws every observation the responder made, on every centre
// and through the Cocoa form too, so no centre calls back into a freed object.
// A notification built for a delivery lives for the callback only; a handler
// that keeps it retains it. Main thread only; nothing is locked.
#pragma once

#include "Platform/CoreFoundation/CFNotificationCenter.h"
#include "Units/TDictionaryUnit.h"
#include "Units/TObjectUnit.h"

#include <vector>

class NSNotificationCenter;
class NSString;
class TNotification;
using TNotificationClass = TClassRef<TNotification>;

// An action on its own: a target and a method (or a method name) with parameters.
struct ResponderActionInfo {
    TObject* target = nullptr;
    TMethod method = nullptr;
    ShortString name;
    void* params = nullptr;
    SInt32 reserved = 0;
};
using ResponderActionInfoPtr = ResponderActionInfo*;

struct NotificationDispatchMessage {
    ShortString name;
    TNotification* notification = nullptr;
};

class TResponder : public TObject {
    T_CLASS(TResponder, TObject)
public:
    // TObject's, then the process-local centre as the responder's centre.
    void Initialize() override;
    // Releases the handler table, withdraws every observation, releases a
    // retained target, then TObject's.
    void Deallocate() override;

    // --- Hooks
    virtual CFNotificationCenterRef GetNotificationCenter();
    // Deliveries of handler-less observations (ObserveNotification(name)): with
    // and without an object. Nothing here.
    virtual void HandleNotification(const ShortString& name, TDictionary* userInfo);
    virtual void HandleNotification(const ShortString& name, const void* object, TDictionary* userInfo);
    // Removes the responder from everything it observes on GetNotificationCenter.
    virtual void RemoveObservedNotifications();
    // Runs just before the action is invoked. Nothing here.
    virtual void HandleWillInvokeAction();

    // --- Actions. Without a target nothing is called.
    // The action name first, then the action method, each when set.
    void InvokeAction(void* params);
    // With the action parameters (nil unless SetActionParameters).
    void InvokeAction();
    void InvokeAction(const ShortString& name, void* params);
    void InvokeAction(TMethod method, void* params);
    // The info's own target and method (or name when no method); the
    // responder's fields are not used.
    void InvokeAction(const ResponderActionInfo& info);

    void SetAction(const ShortString& name) { m_actionName = name; }
    void SetAction(TMethod method) { m_actionMethod = method; }
    // retain true: the target is retained (and released when replaced or at
    // deallocation); false: it is stored as a plain reference. A target that
    // was retained is released when a new one replaces it either way.
    void SetTarget(TObject* target, bool retain);
    void SetTarget(TObject* target) { SetTarget(target, false); }
    void SetActionParameters(void* params) { m_actionParams = params; }
    // A target and an action name or method.
    bool IsActionValid() const;
    ShortString GetAction() const { return m_actionName; }
    TMethod GetActionMethod() const { return m_actionMethod; }
    TObject* GetTarget() const { return m_target; }
    TReferenceDictionary* GetNotificationHandlers() const { return m_handlers; }
    void SetNotificationCenter(CFNotificationCenterRef center) { m_center = center; }

    // --- Observing. A handler is a method of this responder (TMethodOf<&T::M>)
    // that receives the TNotification. An observation without a handler is
    // delivered through the method registered under the notification's name
    // (InvokeMethod) and then HandleNotification.
    void ObserveNotification(CFNotificationCenterRef center, const ShortString& name, TMethod handler,
                             const void* object);
    void ObserveNotification(CFNotificationCenterRef center, const ShortString& name, TMethod handler);
    void ObserveNotification(const ShortString& name, TMethod handler, const void* object);
    void ObserveNotification(const ShortString& name, TMethod handler);
    void ObserveNotification(const ShortString& name);
    // The Cocoa form: the handler receives a TNSNotificationPrivate. The name is
    // kept whole (any length, any characters); nil centre: the default centre.
    // A nil name or handler observes nothing. Observing the same name twice calls the
    // handler twice per notification.
    void ObserveNotification(NSNotificationCenter* center, const NSString* name, TMethod handler);
    // Withdraws the observations of the name on GetNotificationCenter; the
    // handler table keeps its entry.
    void RemoveObserver(const ShortString& name);
    void RemoveObserver(CFStringRef name);
    // Every Cocoa observation, then every CF observation of the responder.
    void StopObservingNotifications();
    // Every Cocoa observation of the responder.
    void RemoveNSNotifications();

    // --- Posting, on the local centre. A TTypeDictionary user info receives
    // the name under "notification" (the caller's dictionary keeps it); a
    // TNotification also its class name under kNotificationKey, so that the
    // receiver gets an object of the same class.
    static void PostNotification(CFStringRef name, const void* object, TDictionary* userInfo);
    static void PostNotification(const ShortString& name, const void* object, TDictionary* userInfo);
    static void PostNotification(CFStringRef name, TDictionary* userInfo);
    static void PostNotification(const ShortString& name, TDictionary* userInfo);
    static void PostNotification(const ShortString& name);
    static void PostNotification(TNotification* notification);

    static ResponderActionInfo DefaultAction() { return {}; }
    static ResponderActionInfo DefineAction(const ShortString& name, TObject* target, void* params = nullptr);
    static ResponderActionInfo DefineAction(TMethod method, TObject* target, void* params = nullptr);

    static constexpr const char* kNotificationKey = "com.riruvezidoz.TResponder.notificationKey";

protected:
    // Algorithms shared with TSystemResponder: the keys added to the user info,
    // then the post.
    static void Post(CFNotificationCenterRef center, CFStringRef name, const void* object, TDictionary* userInfo);

private:
    void ForgetCocoaObservations();

    TReferenceDictionary* m_handlers = nullptr;
    // Each Cocoa observation once: the centre and the whole name (retained).
    struct CocoaObservation {
        NSNotificationCenter* center;
        NSString* name;
    };
    std::vector<CocoaObservation> m_cocoaObservations;
    ShortString m_actionName;
    TMethod m_actionMethod = nullptr;
    void* m_actionParams = nullptr;
    TObject* m_target = nullptr;
    CFNotificationCenterRef m_center = nullptr;
    // Every centre a CF observation was made on, so that all are withdrawn.
    std::vector<CFNotificationCenterRef> m_observedCenters;
    bool m_observing = false;
    bool m_targetRetained = false;
};

// A TResponder bound to the distributed (inter-process) centre.
class TSystemResponder : public TResponder {
    T_CLASS(TSystemResponder, TResponder)
public:
    CFNotificationCenterRef GetNotificationCenter() override;

    // Always with object nil. The user info travels as a property list.
    static void PostNotification(CFStringRef name, TTypeDictionary* userInfo);
    static void PostNotification(const ShortString& name, TTypeDictionary* userInfo);
    static void PostNotification(const ShortString& name);
};

class TNotification : public TTypeDictionary {
    T_CLASS(TNotification, TTypeDictionary)
public:
    // Autoreleased: a notification of the sender, named or not.
    static TNotification* Notification(const ShortString& name, TObject* sender);
    static TNotification* Notification(TObject* sender);

    // What a delivery builds: an object of `cls` (any other class gives a
    // TNotification) holding a copy of the user info, empty without one. +1.
    static TNotification* CreateForDelivery(const TObjectClass& cls, CFDictionaryRef userInfo);

    // The sender stored under "object"; nil when absent, and always nil in a
    // notification that came from the distributed centre.
    TObject* GetSender() const;
    ShortString GetName() const { return GetStringValue("notification"); }
    // The object the centre delivered with the notification.
    const void* GetObject() const { return m_object; }
    void SetDeliveredObject(const void* object) { m_object = object; }

protected:
    using TTypeDictionary::Construct;
    // Create(sender): Initialize, then "object" := the sender.
    void Construct(TObject* sender);

private:
    const void* m_object = nullptr;
};

namespace TResponderUnit {

// CF notification callbacks: the handler table's method (every observation
// with a handler), and delivery by name and HandleNotification (observations
// without one).
void NotificationToMethodCallback(CFNotificationCenterRef center, void* observer, CFNotificationName name,
                                  const void* object, CFDictionaryRef userInfo);
void NotificationCallback(CFNotificationCenterRef center, void* observer, CFNotificationName name, const void* object,
                          CFDictionaryRef userInfo);

// Start-up: registers TNotification, so receivers can re-create it by name.
void Initialize();

}   // namespace TResponderUnit
