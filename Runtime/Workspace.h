// Workspace: TWorkspace, a pendspace: a folder (normally NAME.pendspace)
// whose "info.plist" lists the script details of its desktop instances,
// bottom-most first, with a quarter-size preview of the screen and the
// desktop picture that belongs to it. One pendspace is active at a time: it
// owns its placed instances in stacking order, makes new ones, saves them,
// and activating it sets its desktop picture and is remembered under the
// user default "workspace". The class also keeps the known pendspaces the
// browser lists (user default "workspaces").
//
// Ownership: Create belongs to the caller; the active pendspace is retained
// by the module while it is active; Load (class form) answers an
// autoreleased object. Main thread only.
//
// Where it is safer than a plain reading of its contract:
// - A pendspace may come from anyone, so what its entries run is only what
//   the installed bundles' own settings say (TDesktopScript::
//   ScriptWithDetails), and a bundle that is not installed, one shipped in
//   the pendspace folder among them, is offered for installation first: it
//   runs only after the user's yes. A bundle the user declined is not asked
//   about again for the other entries of the same load.
// - A folder that cannot be made, and a failed Load of the default
//   pendspace, end the program with a failure status (1), after the alert.
// - A path that is a plain file, or a folder where "info.plist" cannot be
//   made, is no exception: loading it fails with an alert built from the
//   error, and the active pendspace stays as it was.
// - When loading fails after the previous pendspace was closed, the default
//   pendspace is loaded, so a pendspace is always active after a Load.
// - An "info.plist" that exists but cannot be read as a dictionary is never
//   written over: the next save first keeps it aside as
//   "info.plist.unreadable" (a number added when that name is taken) and
//   says so on standard output.
// - Saving writes "info.plist" atomically (a temporary file renamed over
//   it), so a save cut short leaves the previous file whole.
// - Loading the active pendspace again reads the file its save has just
//   written, not the one read before it.
// - A large pendspace starts its instances a few at a time: the first
//   kLoadBatch at once, the rest on later passes of the main loop, while
//   fewer than kLoadBatch of its scripts run (and one a second while slow
//   ones hold every place). Saving meanwhile keeps the entries not started
//   yet, in their place on top.
// - The desktop picture's fill colour is stored as a colour value (an array
//   of four numbers), which a property list can hold.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TArrayUnit.h"
#include "Units/TObjectUnit.h"

class NSError;
class NSImage;
class NSScreen;
class TDesktopScript;
class TScriptInstanceProtocol;
class TTimer;

// "TWorkspace.workspacesChanged": after every successful save or export.
extern NSString* const TWorkspaceWorkspacesChangedNotification;
// "TWorkspace.activeWorkspaceChanged": after every activation.
extern NSString* const TWorkspaceActiveWorkspaceChangedNotification;

class TWorkspace : public TObject {
    T_CLASS(TWorkspace, TObject)
public:
    // How many instances a load starts at a time.
    static constexpr SInt32 kLoadBatch = 8;
    static constexpr float kPreviewScale = 4.0F;

    // Create() is the default pendspace; Create(path) the folder at the path.
    // Both make the folder and an empty "info.plist" when missing, and read it.
    void Initialize() override;
    void Deallocate() override;

    // --- Class operations
    // workspacesDirectory + "Default.pendspace".
    static NSString* DefaultWorkspacePath();
    // The active pendspace, or nil (not owned by the caller).
    static TWorkspace* SharedWorkspace();
    // Makes and loads the default pendspace; the program ends (status 1)
    // when it cannot be loaded. Not owned by the caller.
    static TWorkspace* LoadDefault();
    // Makes and loads the pendspace at the path (the default one when its
    // folder cannot be accessed); autoreleased. nil when it could not be
    // loaded: the default pendspace is active then, so the caller need not
    // load it again.
    static TWorkspace* Load(NSString* path);
    // The user default "workspaces", or an empty array.
    static NSArray* Favorites();
    static void AddFavorite(NSString* path);
    static void RemoveFavorite(NSString* path);
    static void SetFavorites(NSArray* paths);

    // --- Instance operations
    // Saves and closes the active pendspace, makes instances of the entries
    // (repairing moved bundles), arranges and activates this one. False when
    // this pendspace is unusable (the active one stays) or a bundle vanished
    // midway.
    bool Load();
    void Save();
    // Writes this pendspace's "info.plist" into the folder at the path.
    void Export(NSString* path);
    void Activate();
    void Close();
    // The model of the details, then Instantiate(model); nil without one.
    TScriptInstanceProtocol* Instantiate(NSDictionary* details);
    // A new placed instance of the model, on top; nil when it cannot run.
    // The pendspace owns it. One the user adds (not one a load restores) is
    // moved where it covers no other widget nor a window of the program, on
    // the screen the pointer is on, so that it is seen.
    TScriptInstanceProtocol* Instantiate(TDesktopScript* script);
    TScriptInstanceProtocol* Instantiate(NSString* path);
    // Unloads the instance and removes it (which releases it).
    void Unload(TScriptInstanceProtocol* instance);
    // One place down or up the stacking order, then arranges and posts the
    // change of instances; nothing at the bottom or the top.
    void MoveBehind(TScriptInstanceProtocol* instance);
    void MoveForward(TScriptInstanceProtocol* instance);
    // Orders each instance window above the one before it, bottom first.
    void ArrangeInstances();
    // The instances of the bundle at the path (same file); autoreleased.
    TObjectArray* InstancesForPath(NSString* path);

    NSString* GetPath() const { return m_path; }
    NSString* GetName() const;
    // "NAME (WxH)" with the preview's size times 4, else the name.
    NSString* GetDisplayName() const;
    NSSize GetDisplaySize() const;
    TObjectArray* GetInstances() const { return m_instances; }
    NSImage* GetPreviewImage() const { return m_previewImage; }
    NSScreen* GetScreen() const;
    bool IsActive() const;
    // The contents of "info.plist" as read and kept (borrowed).
    NSMutableDictionary* GetInfo() const { return m_info; }
    // Entries a load has not started yet (see kLoadBatch).
    SInt32 GetPendingCount() const;

    // Called by the load's timer: starts the next few pending instances.
    void HandleLoadTimer(TTimer* timer);

protected:
    void Construct(NSString* path);

private:
    // Reads "info.plist" and the preview anew.
    void ReadInfo();
    // Keeps an unreadable "info.plist" aside before it is written over.
    void SetAsideUnreadableInfo();
    void StartPending(SInt32 count);
    void StopLoading();
    void PlaceNewInstance(TScriptInstanceProtocol* instance);
    SInt32 RunningCount() const;
    void ChangeDesktopPicture();

    NSString* m_path = nullptr;
    TObjectArray* m_instances = nullptr;
    NSImage* m_previewImage = nullptr;
    NSMutableDictionary* m_info = nullptr;
    float m_previewScale = kPreviewScale;
    // Why the folder or its "info.plist" could not be made; nil when usable.
    NSError* m_failure = nullptr;
    // "info.plist" exists but could not be read as a dictionary.
    bool m_unreadableInfo = false;
    // Models of a load not instantiated yet, with their entries' details.
    TObjectArray* m_pendingModels = nullptr;
    NSMutableArray* m_pendingDetails = nullptr;
    TTimer* m_loadTimer = nullptr;
    int m_stalledPasses = 0;
    // While a load starts its instances, which keep their stored frames.
    bool m_restoring = false;
};

namespace WorkspaceUnit {

// Start-up: registers TWorkspace by class name and forgets that a desktop
// picture was changed.
void Initialize();

// For tests: whether an activation has changed the desktop picture since
// start-up (after which the user is not asked again); settable.
bool DesktopPictureChanged();
void SetDesktopPictureChanged(bool changed);

}   // namespace WorkspaceUnit
