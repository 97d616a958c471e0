// Bundle folders for the runtime's tests, and an owner that records what
// its script reports.
#pragma once

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Runtime/Script.h"
#include "TestEnvironment.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace RuntimeTest {

// Seconds any single wait may take before the test fails.
constexpr double kDeadline = 10;

// A folder NAME.pendrel in a fresh temporary folder: "info.plist" made of
// the XML dictionary body (nothing written when it is nullptr), and the
// files given as (name, contents).
std::string makeBundle(const std::string& name, const char* plistBody,
                       const std::vector<std::pair<std::string, std::string>>& files = {});
// A copy of tests/fixtures/bundles/Runtime/NAME in a fresh temporary folder.
std::string copyFixtureBundle(const std::string& name);
int fileMode(const std::string& path);
NSString* ns(const std::string& text);
std::string str(const NSString* text);

// The variables of `env` output, one NAME=value per line.
std::map<std::string, std::string> environmentOf(const std::string& output);

class RecordingOwner : public TObject, public IScriptDelegate {
    T_CLASS(RecordingOwner, TObject)
public:
    void HandleScriptTerminated(TScript* script, NSString* output, SInt32 status) override
    {
        ++reports;
        this->script = script;
        this->status = status;
        this->output = output ? std::optional<std::string>(output->UTF8String()) : std::nullopt;
        runningDuringReport = script->IsRunning();
    }

    int reports = 0;
    TScript* script = nullptr;
    SInt32 status = -1;
    std::optional<std::string> output;
    bool runningDuringReport = false;
};

// Runs the main loop until the owner has had `reports` reports and the
// script's task is gone; false on the deadline.
bool waitForReport(TScript* script, RecordingOwner* owner, int reports = 1);

// A script object of the class on the folder, owned by a recording owner;
// both released with the holder.
template <class Script>
struct Owned {
    explicit Owned(const std::string& bundle) : script(Script::Create(ns(bundle))), owner(RecordingOwner::Create())
    {
        script->SetDelegate(owner, false);
    }
    ~Owned()
    {
        script->RemoveDelegate();
        script->Release();
        owner->Release();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    bool run() { return script->Run() && waitForReport(script, owner); }

    Script* script;
    RecordingOwner* owner;
};

}   // namespace RuntimeTest
