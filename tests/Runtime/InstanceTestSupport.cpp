/*
 * Builds small script bundles and loads them into live instances for the tests. PlacedInstance
 * hands its instance to a RecordingHost, which logs what it is told, while DesktopInstance keeps
 * the window controller that loading gave it. Both wait by running the main loop until the script
 * has stopped, and both unload before they release.
 */
#include "InstanceTestSupport.h"

#include "Platform/CoreFoundation/NSAutoreleasePool.h"

namespace RuntimeTest {

NS_DEFINE_CLASS(RecordingHost, NSResponder, NS_METHOD(RecordingHost, "scriptInstanceWillRun", willRun),
                NS_METHOD(RecordingHost, "scriptInstanceTerminated", terminated),
                NS_METHOD(RecordingHost, "scriptInstanceOutputChanged:", outputChanged),
                NS_METHOD(RecordingHost, "scriptInstanceDidSave", didSave),
                NS_METHOD(RecordingHost, "scriptInstanceNetworkReachabilityChanged:", reachability),
                NS_METHOD(RecordingHost, "scriptInstanceInactivityChanged:", inactivity))

int RecordingHost::count(const std::string& event) const
{
    int n = 0;
    for (const std::string& e : events)
        n += e == event;
    return n;
}

std::vector<std::string> RecordingHost::take()
{
    std::vector<std::string> taken;
    // The swap leaves the log empty, so a second call with nothing new in between returns an empty
    // list.
    taken.swap(events);
    return taken;
}

std::string makeScriptBundle(const std::string& name, const std::string& script, const std::string& keys)
{
    std::string body = "<key>name</key><string>" + name + "</string><key>script</key><string>script.sh</string>";
    // The search is plain text: keys holding "<key>output</key>" suppress the default, which
    // avoids a duplicate key. Name and keys enter the XML unescaped, so they must already be valid
    // there.
    if (keys.find("<key>output</key>") == std::string::npos)
        body += "<key>output</key><integer>2</integer>";
    body += keys;
    return makeBundle(name, body.c_str(), {{"script.sh", "#!/bin/sh\n" + script + "\n"}});
}

PlacedInstance::PlacedInstance(const std::string& bundle, bool waitForFirstRun)
{
    NSAutoreleaseScope pool;
    TDesktopScript* model = TDesktopScript::Create(ns(bundle));
    instance = TScriptInstance::Create();
    instance->Load(model);
    model->Release();
    // The host is made after Load, so whatever Load reports before returning isn't among its
    // events.
    host = new RecordingHost;
    instance->SetDelegate(host);
    if (waitForFirstRun)
        waitIdle();
}

PlacedInstance::~PlacedInstance()
{
    NSAutoreleaseScope pool;
    instance->Unload();
    instance->Release();
    // The host goes last, so it is still there for anything the instance tells it while unloading.
    host->release();
}

bool PlacedInstance::waitIdle()
{
    // The script is fetched anew at each check, and an instance without one counts as idle.
    return CFRunLoopRunUntil([this] { return !instance->GetScript() || !instance->GetScript()->IsRunning(); },
                             kDeadline);
}

DesktopInstance::DesktopInstance(const std::string& bundle)
{
    NSAutoreleaseScope pool;
    TDesktopScript* model = TDesktopScript::Create(ns(bundle));
    instance = TScriptInstance::Create();
    instance->Load(model);
    model->Release();
    // Null when the delegate is of another class; window() needs it to be set.
    controller = dynamic_cast<TDesktopWindowController*>(instance->GetDelegate());
}

DesktopInstance::~DesktopInstance()
{
    NSAutoreleaseScope pool;
    instance->Unload();
    instance->Release();
}

bool DesktopInstance::waitIdle()
{
    return CFRunLoopRunUntil([this] { return !instance->GetScript() || !instance->GetScript()->IsRunning(); },
                             kDeadline);
}

}   // namespace RuntimeTest
