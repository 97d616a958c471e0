// Script: a pendrel bundle as the system holds it: the bundle folder's path,
// its "info.plist" dictionary with typed access, the environment every run of
// its script receives, and the run itself, a child process through
// NSBackgroundTask whose end is reported to the owner (the TObject delegate)
// through IScriptDelegate.
//
// Ownership: Create answers an object the caller owns. A run's task keeps
// itself alive until it has reported, and it retains the script as its
// delegate, so a script lives on after its owner released it until its last
// task is gone; the script holds the task without owning it. Main thread only.
//
// Counted strings (keys, environment names) are UTF-8; text that crosses into
// NSString goes through NSStringShortStringUtilities, cut on a character.
#pragma once

#include "Platform/CoreFoundation/CFError.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Units/TObjectUnit.h"
#include "Units/UBackgroundTask.h"

#include <span>

class NSColor;
class NSFont;
class TScript;

// Implemented by a script's owner; looked up on it at the end of each run.
class IScriptDelegate {
public:
    static constexpr const char* kInterfaceName = "IScriptDelegate";

    // On the main thread; the script still answers IsRunning true here.
    // output: the run's standard output, nil when there was none.
    virtual void HandleScriptTerminated(TScript* script, NSString* output, SInt32 status) = 0;

protected:
    ~IScriptDelegate() = default;
};

class TScript : public TObject, public IBackgroundTaskDelegate {
    T_CLASS(TScript, TObject)
public:
    // --- Life
    // A new property dictionary with the defaults when there is none, then
    // always a fresh environment with the four fixed variables.
    void Initialize() override;
    // Releases properties, caches, bundle path and environment; a running
    // task is not touched.
    void Deallocate() override;
    // Copies the bundle path, properties, environment and caches; the
    // Initialize that Copy runs afterwards replaces the environment.
    void CopyInstanceVariables(TObject* source) override;
    void Show() override;

    // --- Virtual operations
    // Stores the value (nil removes the key) and marks the properties modified.
    virtual void SetProperty(id value, const ShortString& key);
    // "arguments" as stored.
    virtual NSArray* GetArguments();
    // Releases the properties and runs LoadBundle again.
    virtual void Reload();
    // The properties become a new mutable dictionary read from "info.plist";
    // nil when the file is missing or no dictionary.
    virtual void LoadBundle();
    virtual void RestoreDefaults();
    virtual void HandleWillSave() {}
    virtual void HandleDidSave() {}
    virtual void HandleWillSerializeData() {}
    virtual void HandleWillRun(NSMutableArray* arguments);
    virtual void HandleDidRun() {}
    virtual void HandleWillTerminate() {}
    // The runner's report: told to the owner when it comes from the current
    // task, then the task is forgotten; a report from any other task is ignored.
    void HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output) override;

    // --- Properties
    void SetProperties(const NSDictionary* properties);
    void AddProperties(const NSDictionary* properties);
    NSMutableDictionary* GetProperties() const { return m_properties; }
    id GetProperty(const ShortString& key) const;
    bool IsPropertyDefined(const ShortString& key) const { return GetProperty(key) != nullptr; }
    bool IsModified() const { return m_propertiesModified; }
    // What is derived from a few properties (a style sheet's text, the
    // environment a run gets) is made again only once one of them changed:
    // a deep copy (+1) of the values stored under the keys, and whether the
    // values now stored are those of such a copy (nil matches nothing).
    NSDictionary* CopyPropertyValues(std::span<const char* const> keys) const;
    bool PropertyValuesMatch(const NSDictionary* values, std::span<const char* const> keys) const;
    void SetPropertiesModified(bool flag) { m_propertiesModified = flag; }

    // Typed getters of the bundle's properties (not TObject's own property
    // dictionary): a missing key, or a value of no usable type, reads as
    // false, 0, 0.0, the clear colour or the 12-point system font.
    bool GetBooleanProperty(const ShortString& key) const override;
    SInt32 GetIntegerProperty(const ShortString& key) const override;
    float GetFloatProperty(const ShortString& key) const;
    // A missing or unusable colour reads as MissingColor(key).
    NSColor* GetColorProperty(const ShortString& key) const;
    NSFont* GetFontProperty(const ShortString& key) const;
    // The colour a key that holds none reads as: here the clear colour.
    virtual NSColor* MissingColor(const ShortString& key) const;

    void SetScriptPath(NSString* path);
    void SetTemplatePath(NSString* path);
    void SetTimeoutDelay(double seconds);   // stored as a single-precision number
    void SetArguments(NSArray* arguments);
    void SetName(NSString* name);
    void SetCommand(NSString* command);

    // Replaces the bundle path and forgets what was cached from the old one.
    void SetBundle(NSString* path);
    NSString* GetBundle() const { return m_bundle; }
    bool IsBundle() const { return m_bundle != nullptr; }
    double GetTimeoutDelay() const;
    // "name", else the bundle folder's name without extension, else
    // "Untitled"; cached on first use.
    NSString* GetName();
    NSString* GetResourcePath(const ShortString& name) const;
    NSString* GetResourcePath(const NSString* name) const;
    // The file the bundle names, in its folder: the name appended to the
    // bundle path, or nil for no bundle or no name, and for a name that leads
    // out of the folder (absolute, through "..", or, unless linksMayLeave, an
    // existing file that a link takes elsewhere), which prints one line
    // naming `what`, the name and the bundle. A missing file inside is
    // answered all the same.
    NSString* GetBundleFilePath(const NSString* name, const char* what, bool linksMayLeave = false) const;
    // The rule GetBundleFilePath applies, for whoever writes a bundle's
    // files: whether the name leads out of the bundle folder (absolute,
    // through "..", or, unless linksMayLeave, an existing file there that a
    // link takes elsewhere). A nil folder checks the name alone; an empty
    // name leads nowhere and is not refused here.
    static bool LeadsOutOfBundle(const NSString* name, const NSString* bundle, bool linksMayLeave = false);
    // With expand, the resolved script path (cached), or nil when no file is
    // there: an absolute or "~" path as it is, any other the bundle's file
    // (GetBundleFilePath; a link in the bundle may lead to a program
    // elsewhere, as an absolute path may); without a bundle a relative name
    // resolves to nothing.
    NSString* GetScriptPath(bool expand);
    // With expand, the bundle's file of that name (GetBundleFilePath).
    NSString* GetTemplatePath(bool expand) const;
    // The template's text; nil when there is none, it cannot be read or it is empty.
    NSString* GetTemplateString() const;
    NSArray* GetBundleContents(bool refresh);
    NSString* GetCommandString();
    // The first group of "displayFilter" matched against the text, else the text.
    NSString* FilterString(NSString* text) const;
    // Writes "info.plist" atomically; false without a dictionary or when the
    // write fails.
    bool SaveProperties();
    // The properties as XML property-list data (autoreleased); nil and the
    // error (autoreleased, may be asked for with nullptr) on failure.
    NSData* SerializeData(CFErrorRef* error);

    // --- Environment
    // The dictionary itself: callers add to it.
    NSMutableDictionary* GetEnvironmentVariables() const { return m_environment; }
    void SetEnvironmentVariable(const ShortString& name, NSString* value);
    void RemoveEnvironmentVariable(const ShortString& name);

    // --- Running
    // Starts one run; false when one is in progress or the script is missing.
    // Only a script inside the bundle gets the owner's execute bit.
    bool Run(NSString* input = nullptr);
    bool IsRunning() const { return m_task != nullptr; }
    // HandleWillTerminate, then ends the current run; its end is still reported.
    void Terminate();
    // The run in progress, not owned; nil when idle.
    NSBackgroundTask* GetTask() const { return m_task; }

    // What the last run that ended left behind, for the view that shows the
    // widget; set before the owner hears of the end and kept until the next
    // run ends. A signal that ended the run makes the status its number.
    struct RunReport {
        SInt32 status = 0;
        bool endedBySignal = false;
        bool timedOut = false;
        bool outputCut = false;   // the output passed the runner's limit; the rest was dropped
        NSString* errors = nullptr;   // the last lines of standard error; nil when none
        NSString* launchFailure = nullptr;   // why the process could not start; nil when it did
    };
    const RunReport& GetLastRunReport() const { return m_lastRun; }
    // Why the bundle's "info.plist" could not be read at the last load; nil
    // when it was, or when there is no bundle.
    NSString* GetBundleLoadError() const { return m_loadError; }
    // The same for an "info.plist" that is there but does not read (nil when
    // it read or is missing): what must never be saved over, nor installed.
    NSString* GetUnreadableSettingsError() const { return m_settingsMissing ? nullptr : m_loadError; }

protected:
    // Create(bundle): keeps the path, Initialize, then LoadBundle.
    void Construct(NSString* bundle);
    // Create(properties): the dictionary as properties, no defaults, no bundle.
    void Construct(const NSDictionary* properties);

    // Drops the caches derived from the bundle folder and "script".
    void ClearCaches();

private:
    NSString* m_bundle = nullptr;
    NSMutableDictionary* m_properties = nullptr;
    NSMutableDictionary* m_environment = nullptr;
    NSString* m_commandString = nullptr;
    NSString* m_scriptPath = nullptr;
    bool m_propertiesModified = false;
    NSArray* m_bundleContents = nullptr;
    NSBackgroundTask* m_task = nullptr;
    NSString* m_name = nullptr;
    // The last resolution refused a script name that leads out of the bundle.
    bool m_scriptRefused = false;
    // The path whose type was last worked out, and that type.
    NSString* m_typedPath = nullptr;
    bool m_isAppleScript = false;
    bool m_isText = false;
    RunReport m_lastRun;   // its strings retained
    NSString* m_loadError = nullptr;
    bool m_settingsMissing = false;
};

namespace ScriptUnit {

// The application's shared-support "Tools" and "Scripts" folders, found by
// Initialize.
NSString* ToolsPath();
NSString* ScriptsPath();

// Start-up: finds the two folders once, for the program's lifetime.
void Initialize();

}   // namespace ScriptUnit

namespace ScriptAppleScripts {

// The interpreter of AppleScript text files ("/usr/bin/osascript", which
// Linux does not have: such a run reports that its process could not start).
// A test names another program to see what the run would launch.
NSString* AppleScriptRunner();
void SetAppleScriptRunnerForTesting(NSString* path);

}   // namespace ScriptAppleScripts
