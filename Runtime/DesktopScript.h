// DesktopScript: the widget model, a TScript that knows every widget setting
// of its bundle, the widget's parameters, the per-instance style overrides
// ("customProperties") and the widget window's position on each display.
//
// Every setting is a key of the script's property dictionary; accessors read
// a missing key as its documented default (0, false, nil). The parameter and
// configuration lists live as objects while the model does and go into the
// properties, as archives, when it is serialised. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Runtime/Script.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/UScreenFrameConfiguration.h"

#include <functional>
#include <string>

class NSImage;
class NSOpenPanel;
class NSScreen;
class NSWindow;

class TDesktopScript : public TScript {
    T_CLASS(TDesktopScript, TScript)
public:
    // Output kinds of "output".
    static constexpr SInt32 kHTMLOutput = 1;
    static constexpr SInt32 kTextOutput = 2;
    static constexpr SInt32 kFileOutput = 3;

    // --- Overrides
    // An empty parameter list when there is none.
    void Initialize() override;
    // Releases the lists, deletes the last standard styles sheet.
    void Deallocate() override;
    // Copies of the parameter and configuration lists. The transparency is
    // kept: a placed instance works on a copy, and a reset would lose it.
    void CopyInstanceVariables(TObject* source) override;
    // Stores, then records the key as a custom property while recording is on.
    void SetProperty(id value, const ShortString& key) override;
    // Re-reads the bundle, keeping parameter values and custom properties.
    void Reload() override;
    // The bundle's "info.plist", then the parameter and configuration lists
    // from their archives when present.
    void LoadBundle() override;
    void RestoreDefaults() override;
    // A widget draws with the model's default colour of a key its entry and
    // its bundle leave out (black text on a hand-written bundle), not clear.
    NSColor* MissingColor(const ShortString& key) const override;
    // Archives the configurations and the parameters into the properties.
    void HandleWillSerializeData() override;

    // --- Settings
    NSString* GetDescription() const;
    void SetDescription(NSString* description);
    SInt32 GetOutput() const { return GetIntegerProperty("output"); }
    void SetOutput(SInt32 kind);
    bool IsHTML() const { return GetOutput() == kHTMLOutput; }
    bool IsText() const { return GetOutput() == kTextOutput; }
    bool IsFile() const { return GetOutput() == kFileOutput; }
    SInt32 GetRefreshRate() const { return GetIntegerProperty("refresh"); }
    void SetRefreshRate(SInt32 seconds);
    // A bundle that names no kind runs on the model's default, the timer: a
    // hand-written "refresh" alone refreshes.
    SInt32 GetRefreshKind() const { return IsPropertyDefined("refreshKind") ? GetIntegerProperty("refreshKind") : 1; }
    void SetRefreshKind(SInt32 kind);
    // With expand, "$1" of a file widget becomes its file, and "$" followed by
    // a parameter's key that parameter's string value (the first parameter in
    // list order whose key follows, matched unit by unit), in one pass over
    // the stored text: what a value brings in is not expanded again.
    NSString* GetRefreshPath(bool expand);
    void SetRefreshPath(NSString* path);
    NSString* GetRefreshNotification() const;
    void SetRefreshNotification(NSString* name);
    SInt32 GetBarKind() const { return GetIntegerProperty("barKind"); }
    void SetBarKind(SInt32 kind);
    SInt32 GetInactivityHideDelay() const { return GetIntegerProperty("inactivityHideDelay"); }
    void SetInactivityHideDelay(SInt32 seconds);
    bool GetRequiresInternetConnection() const { return GetBooleanProperty("requiresInternetConnection"); }
    void SetRequiresInternetConnection(bool flag);
    bool GetDrawerUserInteractionEnabled() const { return GetBooleanProperty("drawerUserInteractionEnabled"); }
    void SetDrawerUserInteractionEnabled(bool flag);
    bool IsSandboxIncompatible() const { return GetBooleanProperty("sandboxIncompatible"); }
    void SetSandboxIncompatible(bool flag);
    bool GetTemplateEnabled() const { return GetBooleanProperty("templateEnabled"); }
    void SetTemplateEnabled(bool flag);
    bool GetDefaultFont() const { return GetBooleanProperty("defaultFont"); }
    void SetDefaultFont(bool flag);
    bool AreParametersLocked() const { return GetBooleanProperty("parametersLocked"); }
    void SetParametersLocked(bool flag);
    bool IsHidden() const { return GetBooleanProperty("hidden"); }
    // Always recorded as a custom property; recording is off afterwards.
    void SetHidden(bool flag);
    NSString* GetAboutPath(bool expand) const;
    bool IsAboutAvailable() const { return GetProperty("about") != nullptr; }
    void SetAboutPath(NSString* path);
    // "????" when missing.
    NSString* GetUUID() const;
    void SetUUID(NSString* uuid);
    // "windowFrame" with the origin of the window's display's configuration.
    NSRect GetWindowFrame(NSWindow* window);
    // Stores the frame, and its origin as the position on the window's
    // display (with no window: the display that holds the frame's centre,
    // else the main one).
    void SetWindowFrame(NSRect frame, NSWindow* window = nullptr);

    // --- Derived
    bool IsTemplateAvailable() const { return IsHTML() && GetTemplateEnabled(); }
    bool IsStyleEditable();
    // The first parameter's string value for a file widget; nil otherwise.
    NSString* GetFileOutputPath();
    NSString* GetDisplayName();
    NSImage* GetDisplayImage(NSSize size);
    NSRect GetDefaultFrame() const { return NSMakeRect(0, 0, 200, 200); }
    bool HasCustomProperties() const;

    // --- Script details (ScriptDetails.h) and imports
    // The model of the instance the details describe (autoreleased); nil when
    // nothing exists at their bundle. Every key that names a program or a
    // file stays the installed bundle's own: the details give only the
    // instance's style, parameters, positions, custom properties, refresh
    // trigger and parameter lock (InstancePropertyKeys), as they come from
    // files a user may have been sent. A bundle that is not installed is
    // offered for installation first (DesktopScriptUnit::RequestInstall, with
    // `file`, the path of the file the details were read from, or nil for the
    // user's own lists); when the user declines, nothing of it is made or run,
    // one line names the bundle and the file, and the answer is nil.
    static TDesktopScript* ScriptWithDetails(const NSDictionary* details, const NSString* file = nullptr);
    // The keys a placed instance keeps of its own, and those of them its
    // "customProperties" may hold (autoreleased).
    static NSArray* InstancePropertyKeys();
    static NSArray* CustomPropertyKeys();
    // Whether the bundle at the path is one of the user's: an entry of the
    // "Bundles" folder itself (compared by file identity; a last "." or ".."
    // names no entry), one of the application's own bundles in its resources,
    // or in the installed set.
    static bool IsBundleInstalled(const NSString* path);
    // Points the details at the first bundle of the "Bundles" folder, in
    // listing order, whose uuid is their "owner"; true when one was found.
    // Details without a usable owner (none, empty, or the "????" of a bundle
    // without uuid) match nothing.
    static bool Resolve(NSMutableDictionary* details);
    // Lets the user choose the details' bundle in the panel (a new one titled
    // from "LocateBundle" when nil; a given one keeps its title); true when
    // the chosen bundle has the details' "owner" as its uuid, and "bundle"
    // now names it. Another bundle is refused with the "InvalidBundleOwner"
    // alert; details without a usable owner match no bundle.
    static bool Locate(NSMutableDictionary* details, NSOpenPanel* panel);
    // Takes the style, refresh, frame and time-out of a Darerod settings
    // dictionary. False, with nothing changed, when a key it reads has a
    // value of the wrong type or a colour that does not decode.
    bool ImportDarerodProperties(const NSDictionary* settings);

    // --- Parameters
    TObjectArray* GetParameters() const { return m_parameters; }
    TScriptParameter* GetParameter(SInt32 index) const;
    TScriptParameter* GetParameter(const ShortString& uuid) const;
    TScriptParameter* AddParameter(TScriptParameter* parameter);
    TScriptParameter* InsertParameter(TScriptParameter* parameter, SInt32 index);
    void RemoveParameter(TScriptParameter* parameter);
    void SetParameters(TObjectArray* list);
    // From "parameters"; an empty list when it is missing or does not decode.
    void LoadParameters();
    void SaveParameters();

    // --- Screen configurations
    TObjectArray* GetConfigurations() const { return m_configurations; }
    void LoadConfigurations();
    void SaveConfigurations();
    NSScreen* GetConfigurationScreen() const;

    // --- Custom properties
    void SetCustomPropertySetters(bool flag) { m_customPropertySetters = flag; }
    bool GetCustomPropertySetters() const { return m_customPropertySetters; }
    void SetCustomInstanceProperty(const ShortString& key);
    // Drops every override and reloads; parameter values stay.
    void RestoreBundleProperties();

    // The path of the last standard styles sheet written; nil when none.
    NSString* GetStyleSheetPath() const { return m_styleSheetPath; }
    void SetStyleSheetPath(NSString* path);

    // --- Running (DesktopScriptRun.cpp)
    // One argument per parameter with a string value, in list order:
    // "-key=value" (the value between double quotes when the parameter
    // quotes it), or the value alone without a key. The quotes are part of
    // the argument: no shell removes them. Autoreleased, never nil.
    NSArray* GetArguments() override;
    // Colour, font, paragraph alignment and, with a blur above 0, shadow of
    // the text style; autoreleased.
    NSMutableDictionary* GetTextAttributes();
    // The properties that the text attributes and the standard styles sheet are made of.
    static constexpr const char* kTextStyleKeys[] = {"textColor",        "textFont",       "textAlignment",
                                                     "textShadowColor",  "textShadowBlur", "textShadowOffsetX",
                                                     "textShadowOffsetY"};
    // Before every run: QV_HTML_OUTPUT; for a style-editable widget the
    // standard styles sheet in the temporary folder, written anew (replacing
    // the previous one) only when its text changed, in QV_STANDARD_STYLES (empty when it cannot be written); an
    // argument per "appleScripts" entry with a key; and the auxiliary command
    // when it does not run.
    void HandleWillRun(NSMutableArray* arguments) override;
    // The auxiliary command's end writes "* auxiliary task terminated: N" and
    // is not told to the owner; any other task's end is the script's.
    void HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output) override;
    // Ends the auxiliary command without its end being reported. May release
    // the model's last reference (the task's, as its delegate).
    void TerminateAuxiliaryTask();
    void HandleWillTerminate() override;
    // The running auxiliary command, not owned; nil when none runs.
    NSBackgroundTask* GetAuxiliaryTask() const { return m_auxiliaryTask; }

private:
    // A new list (+1) of the archive's objects of the class; nil when the
    // archive is missing or does not decode.
    TObjectArray* DecodeList(const ShortString& key, const TObjectClass& element);
    void StoreList(TObjectArray* list, const ShortString& key);
    void SetNumber(const ShortString& key, SInt32 value);
    void SetFlag(const ShortString& key, bool flag);

    bool m_customPropertySetters = false;
    bool m_inCustomSetter = false;
    TObjectArray* m_parameters = nullptr;
    TObjectArray* m_configurations = nullptr;
    NSString* m_styleSheetPath = nullptr;
    NSString* m_styleSheetText = nullptr;   // what the sheet at m_styleSheetPath holds, owned
    // The sheet's text as last composed, and the style values it was composed from; owned.
    NSString* m_composedStyles = nullptr;
    NSDictionary* m_composedStylesInputs = nullptr;

    // Running (DesktopScriptRun.cpp)
    // The CSS text of the standard styles sheet; autoreleased.
    NSString* StandardStylesText();
    void WriteStandardStyles();
    // Deletes the last sheet written and forgets its path.
    void DeleteStyleSheet();
    void RunAppleScripts(NSMutableArray* arguments);
    void LaunchAuxiliaryTask();
    NSBackgroundTask* m_auxiliaryTask = nullptr;
};

namespace DesktopScriptUnit {

// Asks the user whether to install the bundle (`file`, nil or the path of
// the file that names it, is named in the question) and answers the path the
// installed bundle now has, or nil when the user declined. Main thread; the
// question blocks until answered.
using InstallRequester = std::function<NSString*(NSString* bundle, const NSString* file)>;
// The application's requestInstall: goes here (it asks and moves the bundle
// into "Bundles"). RequestInstall answers nil, asking nothing, when no
// requester is set or the path is not a bundle (IsBundleFolder).
void SetInstallRequester(InstallRequester requester);
NSString* RequestInstall(NSString* bundle, const NSString* file);
// Whether the path is a bundle that may be installed: a folder (not a link)
// whose name ends in ".pendrel", with an info.plist that is a regular file
// the user can read.
bool IsBundleFolder(const NSString* path);

// Start-up of the bundle, parameter and configuration modules, in that
// order: the shared-support folders, then the classes archives name.
void Initialize();

}   // namespace DesktopScriptUnit

namespace DesktopScriptUnit {

// At quit: deletes the standard styles sheets this process wrote that are
// still in the temporary folder; another running copy's stay. Failures are
// ignored.
void DeleteStyleSheets();
// At quit: ends every running auxiliary command, as TerminateAuxiliaryTask
// does (asked to end now, killed a grace period later while the loop runs).
void TerminateAuxiliaryTasks();

}   // namespace DesktopScriptUnit

namespace DesktopScriptDetail {

// Deletes, in `folder`, the sheets of processes that ended without deleting
// them (a crash, a kill): each process lists its sheets there in a file it
// holds locked while it runs. Done once by each process before its first
// sheet; a seam for the tests.
void DeleteSheetsOfEndedProcesses(const std::string& folder);

}   // namespace DesktopScriptDetail
