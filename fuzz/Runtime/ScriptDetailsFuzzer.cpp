// Script details, as pendspaces, favourites and exported "pendrelconfig" files
// bring them: the bytes are read as a property list and, when they hold a
// dictionary, made into the widget model of an installed bundle through
// ScriptWithDetails ("bundle" points at it, whatever the input says). The
// model then goes through what an instance does with it: each parameter of
// whatever kind the archive names (value, text, cell), the screen
// configurations and the window frame on the main screen, the refresh path
// with its parameters expanded, the arguments and text style of a run,
// Reload, and serialising. What it serialised must make a model again with
// as many parameters. The same bytes are then a pendspace's info.plist, read
// as a pendspace folder a user was sent is read (its preview picture, its
// name and size), each of its entries made into a model as above.
#include "fuzz/FuzzSupport.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/Workspace.h"
#include "Units/FoundationLibrary.h"
#include "Units/TObjectUnit.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

NSString* g_bundle = nullptr;
std::string g_pendspace;

bool finite(NSRect r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
        std::isfinite(r.size.height);
}

// Everything an instance asks of its model, which must not fail on any details.
void exercise(TDesktopScript* model)
{
    TObjectArray* parameters = model->GetParameters();
    FuzzSupport::check(parameters != nullptr, "a model without a parameter list");
    for (TObject* object : parameters->Elements<TObject>()) {
        auto* parameter = dynamic_cast<TScriptParameter*>(object);
        FuzzSupport::check(parameter != nullptr, "a parameter list holding something else");
        parameter->GetDescription();
        parameter->GetValue();
        parameter->GetArchivableValue();
        parameter->GetStringValue();
        parameter->QuoteValue();
        parameter->GetDataCell();
        FuzzSupport::check(model->GetParameter(parameter->GetUUID()) != nullptr, "a parameter its uuid does not find");
    }
    TObjectArray* configurations = model->GetConfigurations();
    FuzzSupport::check(configurations != nullptr, "a model without a configuration list");
    NSScreen* screen = model->GetConfigurationScreen();
    for (TObject* object : configurations->Elements<TObject>()) {
        auto* configuration = dynamic_cast<TScreenFrameConfiguration*>(object);
        FuzzSupport::check(configuration != nullptr, "a configuration list holding something else");
        configuration->GetPosition();
        configuration->IsDefinedForScreen(screen);
    }
    TScreenFrameConfiguration::ActiveConfiguration(screen, configurations);
    const NSRect frame = model->GetWindowFrame(nullptr);
    if (finite(frame))
        model->SetWindowFrame(frame);
    model->GetRefreshPath(true);
    model->GetAboutPath(true);
    model->GetFileOutputPath();
    model->GetDisplayName();
    model->IsStyleEditable();
    model->GetArguments();
    model->GetTextAttributes();
}

}   // namespace

FuzzSupport::Application FuzzSupport::application()
{
    return Application::Gui;
}

// A user's installed bundle, which every input's details name, and a pendspace folder.
void FuzzSupport::setUp()
{
    setenv("PENDRELS_BUNDLE", PENDRELS_SOURCE_DIR "/Resources", 1);
    NSAutoreleaseScope pool;
    FoundationLibrary::Initialize();
    DesktopScriptUnit::Initialize();
    Globals::Initialize();
    const std::string folder = FuzzSupport::makeFolder() + "/Fuzz.pendrel";
    if (mkdir(folder.c_str(), 0700) != 0)
        std::abort();
    const std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "<key>uuid</key><string>FUZZ-UUID</string>\n"
                             "<key>output</key><integer>2</integer>\n"
                             "<key>script</key><string>script.sh</string>\n"
                             "<key>refreshPath</key><string>/tmp/$city/$1</string>\n"
                             "</dict>\n</plist>\n";
    FuzzSupport::writeFile(folder + "/info.plist", info.data(), info.size());
    g_bundle = NSRetain(NSString::stringWithUTF8String(folder.c_str()));
    // Installed, as a user's own bundle is: nothing would be made of one that is not.
    TQuorvaneApplication::addInstalledScript(NSApp, g_bundle);
    g_pendspace = FuzzSupport::makeFolder() + "/Fuzz.pendspace";
    if (mkdir(g_pendspace.c_str(), 0700) != 0)
        std::abort();
}

namespace {

void readDetails(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    NSData* data = NSData::dataWithBytes(bytes, size);
    auto read = CFRef<CFPropertyListRef>::adopt(
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr));
    const auto* given = dynamic_cast<const NSDictionary*>(read.get());
    if (!given)
        return;
    NSMutableDictionary* details = given->mutableCopy();
    details->autorelease();
    details->setObject(g_bundle, "bundle"_ns);
    TDesktopScript* model = TDesktopScript::ScriptWithDetails(details);
    FuzzSupport::check(model != nullptr, "no model for the installed bundle");
    exercise(model);
    model->Reload();
    exercise(model);
    model->HandleWillSerializeData();

    NSMutableDictionary* saved =
        NSMutableDictionary::dictionary({{"bundle"_ns, g_bundle}, {"properties"_ns, model->GetProperties()}});
    TDesktopScript* again = TDesktopScript::ScriptWithDetails(saved);
    FuzzSupport::check(again != nullptr, "no model from what a model serialised");
    FuzzSupport::check(again->GetParameters()->Count() == model->GetParameters()->Count(),
                       "serialised parameters that do not come back");
    exercise(again);
}

// Each entry of a pendspace, as its load makes a model of it.
void readPendspace(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    FuzzSupport::writeFile(g_pendspace + "/info.plist", bytes, size);
    TWorkspace* pendspace = TWorkspace::Create(NSString::stringWithUTF8String(g_pendspace.c_str()));
    pendspace->GetDisplayName();
    pendspace->GetDisplaySize();
    auto* entries = dynamic_cast<NSArray*>(static_cast<NSObject*>(pendspace->GetInfo()->objectForKey("instances"_ns)));
    for (NSUInteger i = 0; entries && i < entries->count(); ++i) {
        auto* entry = dynamic_cast<NSDictionary*>(static_cast<NSObject*>(entries->objectAtIndex(i)));
        if (!entry)
            continue;
        NSMutableDictionary* details = entry->mutableCopy();
        details->autorelease();
        details->setObject(g_bundle, "bundle"_ns);
        TDesktopScript* model = TDesktopScript::ScriptWithDetails(details);
        FuzzSupport::check(model != nullptr, "no model for a pendspace's entry");
        exercise(model);
    }
    pendspace->Release();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    readDetails(bytes, size);
    readPendspace(bytes, size);
    // The models are autoreleased into the table the main loop drains.
    TObjectUnit::DumpAutoreleaseTable();
    return 0;
}
