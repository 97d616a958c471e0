// A host that records what a placed instance tells it, and a placed
// instance of a small bundle handed over to such a host.
#pragma once

#include "Platform/AppKit/NSResponder.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/ScriptInstance.h"
#include "RuntimeTestSupport.h"
#include "Units/Cocoa/Application.h"

#include <functional>
#include <string>
#include <vector>

namespace RuntimeTest {

class RecordingHost : public NSResponder, public TScriptInstanceDelegate {
    NS_DECLARE_CLASS(RecordingHost, NSResponder)
public:
    BOOL scriptInstanceShouldRefresh() override
    {
        ++asked;
        return allow;
    }
    void willRun(id) { events.push_back("willRun"); }
    void terminated(id) { events.push_back("terminated"); }
    void outputChanged(NSView* view)
    {
        events.push_back("output");
        lastView = view;
    }
    void didSave(id)
    {
        events.push_back("didSave");
        if (onSave)
            onSave();
    }
    void reachability(NSNumber* reachable) { events.push_back(reachable->boolValue() ? "reachable" : "unreachable"); }
    void inactivity(NSNumber* hide) { events.push_back(hide->boolValue() ? "hide" : "show"); }

    // The events of one kind so far.
    int count(const std::string& event) const;
    // The events since the last call, and forgets them.
    std::vector<std::string> take();

    bool allow = true;
    int asked = 0;
    std::vector<std::string> events;
    NSView* lastView = nullptr;
    std::function<void()> onSave;
};

// A bundle "NAME.pendrel" whose script.sh is `script`, with the plist keys
// given; output 2 (text) unless the keys say otherwise.
std::string makeScriptBundle(const std::string& name, const std::string& script, const std::string& keys = "");

// An instance of the bundle, loaded, handed to a recording host; the first
// run is awaited. Unloaded and released with the holder.
struct PlacedInstance {
    explicit PlacedInstance(const std::string& bundle, bool waitForFirstRun = true);
    ~PlacedInstance();
    PlacedInstance(const PlacedInstance&) = delete;
    PlacedInstance& operator=(const PlacedInstance&) = delete;

    TDesktopScript* script() const { return instance->GetScript(); }
    // Runs the loop until no run is in progress; false on the deadline.
    bool waitIdle();

    TScriptInstance* instance = nullptr;
    RecordingHost* host = nullptr;
};

// The preferences a desktop window reads, put back after the test.
class ScopedPreferences {
public:
    ScopedPreferences() { clear(); }
    ~ScopedPreferences() { clear(); }
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;
    void set(const char* key, bool flag) { TApplication::Prefs()->SetBooleanValue(key, flag); }
    void set(const char* key, SInt32 value) { TApplication::Prefs()->SetIntegerValue(key, value); }
    void set(const char* key, float value) { TApplication::Prefs()->SetFloatValue(key, value); }

private:
    static void clear()
    {
        for (const char* key : {"editingModeEnabled", "snapToGrid", "gridSize", "activationFadingDuration"})
            TApplication::Prefs()->RemoveValue(key);
    }
};

// An instance loaded in its own desktop window, as Load makes it.
struct DesktopInstance {
    explicit DesktopInstance(const std::string& bundle);
    ~DesktopInstance();
    DesktopInstance(const DesktopInstance&) = delete;
    DesktopInstance& operator=(const DesktopInstance&) = delete;
    bool waitIdle();
    NSWindow* window() const { return controller->window(); }

    TScriptInstance* instance = nullptr;
    TDesktopWindowController* controller = nullptr;
};

}   // namespace RuntimeTest
