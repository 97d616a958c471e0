// ScriptInstance: TScriptInstance, one widget placed on screen. It keeps its
// own copy of the widget model, shows what the widget's runs print (or the
// file it names) in an output controller, and decides when to run: a timer,
// a watched file or folder, a distributed notification, the network coming
// back, and hiding after a spell without refreshes.
//
// Ownership: the instance retains its delegate (the host: a desktop window
// controller, a script-bar item or a drawer pane). While loaded, the model
// copy has the instance as its retained TObject delegate, so a loaded
// instance lives at least until it is unloaded. The desktop window
// controller made by Load refers back without retaining. Main thread only.
//
// Where it differs from a plain reading of the contract it serves:
// - Save archives the screen configurations after the host has written the
//   window's frame (scriptInstanceDidSave), so what is stored is the frame
//   of this save, not of the one before.
// - A run that could not be started (no script, or the launch failed) shows
//   "Script failed to launch!" instead of keeping the old view silently; a
//   run that printed nothing keeps the view, as before. A failed launch is
//   told by the runner's reason, not by the status 127, which a script may
//   exit with itself.
// - A run that failed (a status other than 0, a signal, the time-out, no
//   start, output past the runner's limit, no output at all, an unreadable
//   info.plist) is described for the host (GetFailure,
//   scriptInstanceFailureChanged:), which marks the widget and says why in
//   its tool tip; the next good run clears it.
// - Text output is shown without terminal escape sequences and control
//   characters other than tab and line feed (ShownText).
// - A new host that replaces the desktop window made by Load is handed the
//   output already shown, and the replaced window goes without unloading.
#pragma once

#include "Runtime/Script.h"
#include "Runtime/ScriptInstanceProtocol.h"

class NSMenu;
class NSView;
class TDesktopScript;
class TDirectoryMonitor;
class TNSNotificationPrivate;
class TScriptOutputController;
class TTimer;

class TScriptInstance : public TScriptInstanceProtocol, public IScriptDelegate {
    T_CLASS(TScriptInstance, TScriptInstanceProtocol)
public:
    void Initialize() override;
    void Deallocate() override;
    // The widget's name as a debug line.
    void Show() override;

    // --- TScriptInstanceProtocol
    // A copy of the dictionary replaces the model's, and the model's
    // parameter and screen lists are read again from it: two instances never
    // share one live dictionary.
    void SetProperties(NSDictionary* properties) override;
    id GetDelegate() override { return m_delegate; }
    // The details with a deep copy of the properties (see the protocol); no
    // save first: callers that need the current values call Save.
    NSMutableDictionary* GetDetails(NSView* view) override;
    NSString* GetBundle() override;
    NSWindow* GetWindow() override;
    // Raises "Invalid instance script class." for a model that is no
    // TDesktopScript; nothing when already loaded.
    void Load(TScript* script) override;
    void Save() override;
    // Nothing when not loaded.
    void Unload() override;
    void Refresh() override;
    void UpdateView() override;
    // "failed to export: PATH" on standard output when the file cannot be written.
    void Export(NSString* path) override;

    // --- Own operations
    // Reads the model again from its bundle (a saved edit: parameter values
    // and custom properties kept), tells the host, and refreshes.
    void ReloadBundle();
    // Retained; a new delegate also becomes the output controller's.
    void SetDelegate(id delegate);
    // Registered by name ("GetScript"), so not const.
    TDesktopScript* GetScript() { return m_script; }
    TScriptOutputController* GetOutputController() const { return m_outputController; }
    bool IsLoaded() const { return m_script != nullptr; }
    NSString* GetUUID() const { return m_uuid; }
    void SetUUID(NSString* uuid);
    // Appends "Open Bundle "NAME"", "Edit Style", "Edit Arguments", "Help"
    // (when the help file exists), a separator and "Remove", each for the
    // target and carrying the represented object.
    void BuildContextualMenu(NSMenu* menu, id representedObject, id target);
    // A details dictionary holding only "bundle" (abbreviated with "~");
    // autoreleased.
    static NSMutableDictionary* DetailsForBundle(NSString* path);

    // --- IScriptDelegate: the end of a run.
    void HandleScriptTerminated(TScript* script, NSString* output, SInt32 status) override;

    // --- Triggers
    void HandleRefreshTimer(TTimer* timer);
    void HandleMonitorChanged();
    void HandleRefreshNotification(TNSNotificationPrivate* notification);
    void HandleNetworkReachabilityChanged(TNSNotificationPrivate* notification);
    void HandleHideAfterInactivity(TTimer* timer);

    // For checks: what the triggers hold now.
    TTimer* GetRefreshTimer() const { return m_refreshTimer; }
    TDirectoryMonitor* GetPathMonitor() const { return m_pathMonitor; }
    NSString* GetRefreshNotificationName() const { return m_refreshNotification; }
    TTimer* GetInactivityTimer() const { return m_inactivityTimer; }
    SInt32 GetNetworkReachable() const { return m_networkReachable; }
    bool IsHiddenForInactivity() const { return m_hiddenForInactivity; }

    // The text a run that could not be started shows.
    static constexpr const char* kLaunchFailedText = "Script failed to launch!";
    // Why the last run failed, for a mark and a tool tip: what happened, then
    // the last lines the script wrote to standard error; nil when it went well.
    NSString* GetFailure() const { return m_failure; }
    // The text of a failure from a run's report and whether it printed
    // nothing (nil for a good run).
    static NSString* DescribeRun(const TScript::RunReport& report, NSString* scriptPath, double timeout,
                                 bool printedNothing = false);
    // Why a script could not be started: the reason the runner gave, made
    // plain where the script's "#!" line or its mode explains it.
    static NSString* DescribeLaunchFailure(NSString* scriptPath, NSString* reason);

private:
    void StopTimersAndNotifications();
    void ShowFileOutput();
    void ShowLaunchFailure();
    void UpdatePathTrigger();
    void UpdateTimerTrigger();
    void UpdateNotificationTrigger();
    void SetOutputAlpha();
    void SetFailure(NSString* failure);
    // Why Run could not start the script (no script, no readable bundle).
    NSString* NotRunReason();
    // The unreadable info.plist, said for the user; nil when it was read.
    NSString* LoadFailure();
    // Tells the delegate that the view shows new output.
    void OutputChanged();
    void SetEnvironment();
    // The current text attributes of the script copy; autoreleased.
    NSMutableDictionary* TextAttributes();
    void ForgetDerivedStyle();

    TDesktopScript* m_script = nullptr;
    TScriptOutputController* m_outputController = nullptr;
    TTimer* m_refreshTimer = nullptr;
    TDirectoryMonitor* m_pathMonitor = nullptr;
    NSString* m_refreshNotification = nullptr;
    id m_delegate = nullptr;
    SInt32 m_networkReachable = -1;
    TTimer* m_inactivityTimer = nullptr;
    bool m_hiddenForInactivity = false;
    NSDictionary* m_lastTextAttributes = nullptr;
    // Made again only once a style value they are made of changed (owned):
    // the text attributes, and the values of the font and colour variables
    // last given to the script copy, each with the values it was made from.
    NSMutableDictionary* m_textAttributes = nullptr;
    NSDictionary* m_textAttributesInputs = nullptr;
    NSDictionary* m_environmentInputs = nullptr;
    NSString* m_lastHTML = nullptr;   // the page last handed to the view
    SInt32 m_lastOutputKind = 0;
    NSString* m_uuid = nullptr;
    // Whether the output controller shows anything yet.
    bool m_outputShown = false;
    // The desktop window controller made by Load while it is the delegate.
    id m_loadHost = nullptr;
    NSString* m_failure = nullptr;
};

namespace ScriptInstanceUnit {

// Start-up, before the application object exists: registers TScriptInstance
// for creation by class name and loads the button images of the edit bar.
void Initialize();

}   // namespace ScriptInstanceUnit
