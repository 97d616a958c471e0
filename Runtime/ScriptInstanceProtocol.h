// ScriptInstanceProtocol: the contracts between a placed widget and what
// drives or hosts it. Pendspaces and the shell hold instances as the
// abstract TScriptInstanceProtocol; every view that shows an instance answers
// TScriptInstanceDelegate; the target of an instance's contextual menu
// answers TScriptInstanceContextualMenuActions. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TResponderUnit.h"

class NSView;
class NSWindow;
class TScript;

// A placed instance as its holders see it; no state of its own. The
// operations keep this order: subclasses and their tables rely on it.
class TScriptInstanceProtocol : public TResponder {
    T_CLASS(TScriptInstanceProtocol, TResponder)
public:
    virtual void SetProperties(NSDictionary* properties) = 0;
    // The host object (the TScriptInstanceDelegate), not retained.
    virtual id GetDelegate() = 0;
    // The instance's script details; `view` (may be nil) gives the preview.
    // Their "properties" must be a deep copy of the model's (ScriptDetails::
    // CreateDeepCopy), never the live dictionary, or a stored favourite or
    // duplicate would change with the running instance.
    virtual NSMutableDictionary* GetDetails(NSView* view) = 0;
    // The bundle folder path.
    virtual NSString* GetBundle() = 0;
    // The host's window.
    virtual NSWindow* GetWindow() = 0;
    virtual void Load(TScript* script) = 0;
    virtual void Save() = 0;
    virtual void Unload() = 0;
    virtual void Refresh() = 0;
    virtual void UpdateView() = 0;
    virtual void Export(NSString* path) = 0;
};

// What a host answers directly. The host is an NSObject that also answers,
// by selector name (NS_METHOD), whichever of the optional messages below it
// wants; the instance sends those through ScriptInstanceDelegate::Send.
class TScriptInstanceDelegate {
public:
    virtual ~TScriptInstanceDelegate() = default;
    // NO vetoes the refresh.
    virtual BOOL scriptInstanceShouldRefresh() = 0;
};

namespace ScriptInstanceDelegate {

// The optional messages: a run has ended; new output is in the view (the
// output view); the instance saved; a run was launched; the network became
// unreachable or reachable (an NSNumber Boolean: reachable); hide for
// inactivity or show again (an NSNumber Boolean: hide).
inline constexpr const char* kTerminated = "scriptInstanceTerminated";
inline constexpr const char* kOutputChanged = "scriptInstanceOutputChanged:";
inline constexpr const char* kDidSave = "scriptInstanceDidSave";
inline constexpr const char* kWillRun = "scriptInstanceWillRun";
inline constexpr const char* kNetworkReachabilityChanged = "scriptInstanceNetworkReachabilityChanged:";
inline constexpr const char* kInactivityChanged = "scriptInstanceInactivityChanged:";
// Not one of the contract's messages: the last run failed, or runs well again
// (an NSString saying why, for the host's mark and tool tip; nil when well).
inline constexpr const char* kFailureChanged = "scriptInstanceFailureChanged:";
// Nor this: the model was read again from its saved bundle, whose parameters
// and look may have changed (no argument).
inline constexpr const char* kBundleReloaded = "scriptInstanceBundleReloaded";

// scriptInstanceShouldRefresh sent directly; NO for a nil delegate (as a
// message to nil answers) and for one that does not adopt the protocol.
BOOL ShouldRefresh(id delegate);
// tryToPerform:with: on a responder delegate: the delegate when it answers
// the message, else the first of its responder chain that does; a delegate
// that is no responder performs it when it answers it. Dropped when no one
// answers; NO then.
BOOL Send(id delegate, const char* message, id argument);

}   // namespace ScriptInstanceDelegate

// The actions of an instance's contextual menu; each takes the menu item,
// whose represented object says which instance. An adopter registers them
// by selector name ("editStyle:", ...), and "refresh:" too when it offers it
// (optional, so not declared here).
class TScriptInstanceContextualMenuActions {
public:
    virtual ~TScriptInstanceContextualMenuActions() = default;
    virtual void editStyle(id sender) = 0;
    virtual void editArguments(id sender) = 0;
    virtual void openBundle(id sender) = 0;
    virtual void remove(id sender) = 0;
    virtual void showHelp(id sender) = 0;
};
