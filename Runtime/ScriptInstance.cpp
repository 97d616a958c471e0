/*
 * Runs one placed widget: it holds its own copy of the model, decides when the script runs, puts
 * the result into the output controller and tells the host through ScriptInstanceDelegate. Load
 * copies the model, makes a desktop window as the first host and calls Refresh. Refresh starts a
 * run or shows a file, then sets up the path, timer or notification trigger that will call it
 * again. HandleScriptTerminated receives the end of a run, updates the view where the output
 * changed and works out the failure text. A host may unload the instance while handling a message,
 * so m_script has to be tested again after sending one.
 */
#include "Runtime/ScriptInstance.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSDistributedNotificationCenter.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/EditingView.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptOutputController.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/ShownText.h"
#include "Runtime/UUIDString.h"
#include "Units/Cocoa/NSMenuItemUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/NetworkReachability.h"
#include "Units/TNSNotificationCenterUnit.h"
#include "Units/TTimerUnit.h"
#include "Units/UPathMonitor.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void printLine(const char* prefix, const NSString* text)
{
    std::printf("%s%s\n", prefix, text ? text->UTF8String() : "(null)");
    // Flushed at once, since output to a pipe or file would otherwise wait in the buffer.
    std::fflush(stdout);
}

// Whether something exists at the path, and whether it is a folder.
bool pathExists(const NSString* path, bool& isFolder)
{
    // stat follows links, so a link to a folder counts as a folder and a dangling link as nothing.
    // isFolder is left alone when the answer is false, so callers set it beforehand.
    struct stat info {};
    if (!path || ::stat(path->fileSystemRepresentation(), &info) != 0)
        return false;
    isFolder = S_ISDIR(info.st_mode);
    return true;
}

// Lines of standard error a failure shows, and characters of each.
constexpr NSUInteger kFailureLines = 8;
constexpr NSUInteger kFailureLineLength = 160;

// The last lines of the text, each cut to a readable length; nil when blank.
NSString* lastLines(NSString* text)
{
    if (!text)
        return nullptr;
    NSArray* lines = text->componentsSeparatedByString("\n"_ns);
    auto* kept = NSMutableArray::array();
    // Walks back from the end and inserts at the front, which keeps the last lines in their order.
    // Blank lines do not count towards the limit.
    for (NSUInteger i = lines->count(); i > 0 && kept->count() < kFailureLines; --i) {
        NSString* line = static_cast<NSString*>(lines->objectAtIndex(i - 1))->stringByTrimmingWhitespace();
        if (line->length() == 0)
            continue;
        // The mark comes on top of the limit: a line of 200 characters ends up as 160 and the
        // ellipsis.
        if (line->length() > kFailureLineLength)
            line = line->substringToIndex(kFailureLineLength)->stringByAppendingString("…"_ns);
        kept->insertObject(line, 0);
    }
    return kept->count() ? kept->componentsJoinedByString("\n"_ns) : nullptr;
}

// The program a "#!" line names, empty when the file has none.
std::string interpreterOf(const NSString* path)
{
    std::ifstream file(path->fileSystemRepresentation(), std::ios::binary);
    std::string line;
    // A file that cannot be opened, or is empty, is treated like one without a "#!" line.
    if (!file || !std::getline(file, line) || line.rfind("#!", 0) != 0)
        return {};
    // From "#! /usr/bin/env python3" the start is 3 and the end is the next blank, which gives
    // "/usr/bin/env"; arguments are dropped. A carriage return also ends the name, so Windows line
    // endings do not become part of it.
    const size_t start = line.find_first_not_of(" \t", 2);
    if (start == std::string::npos)
        return {};
    const size_t end = line.find_first_of(" \t\r", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// For TObject descendants, which are counted by Release and not by NSRelease. The pointer is
// cleared through the reference, so a second call does nothing.
template <class T>
void releaseObject(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

}   // namespace

void TScriptInstance::Initialize()
{
    inherited::Initialize();
    // -1 means the host has been told nothing yet, 0 that it was told the network is gone, 1 that
    // it was told the network is back. Starting at -1 keeps a widget that begins online from
    // announcing a return.
    m_networkReachable = -1;
    RegisterMethod<&TScriptInstance::GetScript>("GetScript");
    ObserveNotification(static_cast<NSNotificationCenter*>(nullptr),
                        NetworkReachability::SCNetworkReachabilityChangedNotification,
                        TMethodOf<&TScriptInstance::HandleNetworkReachabilityChanged>);
}

// The model copy is not released here: Unload gives it up and has to come first for a loaded
// instance.
void TScriptInstance::Deallocate()
{
    NSRelease(m_uuid);
    m_uuid = nullptr;
    // This pointer is only compared with the delegate and holds no reference of its own.
    m_loadHost = nullptr;
    NSRelease(m_delegate);
    m_delegate = nullptr;
    NSRelease(m_outputController);
    m_outputController = nullptr;
    NSRelease(m_lastTextAttributes);
    m_lastTextAttributes = nullptr;
    ForgetDerivedStyle();
    NSRelease(m_lastHTML);
    m_lastHTML = nullptr;
    NSRelease(m_failure);
    m_failure = nullptr;
    // The timers, the monitor and the observer call back into this object, so they have to go
    // before the base class takes it apart.
    StopTimersAndNotifications();
    inherited::Deallocate();
}

void TScriptInstance::Show()
{
    printLine("", m_script ? m_script->GetName() : nullptr);
}

// --- Protocol

void TScriptInstance::SetProperties(NSDictionary* properties)
{
    if (!m_script || !properties)
        return;
    CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, properties, kCFPropertyListMutableContainers);
    auto* dictionary = dynamic_cast<NSMutableDictionary*>(const_cast<NSObject*>(static_cast<const NSObject*>(copy)));
    if (!dictionary) {
        // Not a property list (live objects inside): a copy of the top level
        // still keeps the two models apart.
        if (copy)
            CFRelease(copy);
        dictionary = properties->mutableCopy();
    }
    m_script->SetProperties(dictionary);
    dictionary->release();
    // The lists are objects beside the dictionary: read them again, or the
    // next save would write the old ones over the new values.
    m_script->LoadParameters();
    m_script->LoadConfigurations();
}

NSMutableDictionary* TScriptInstance::GetDetails(NSView* view)
{
    if (!m_script)
        return nullptr;
    NSMutableDictionary* details = NSMutableDictionary::dictionary();
    if (NSString* bundle = m_script->GetBundle())
        details->setObject(bundle->stringByAbbreviatingWithTildeInPath(), "bundle"_ns);
    // The owner is the model's identifier, not the one this instance gets from Save or SetUUID.
    details->setObject(m_script->GetUUID(), "owner"_ns);
    if (NSMutableDictionary* properties = m_script->GetProperties()) {
        CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, properties, kCFPropertyListMutableContainers);
        // Properties that are no property list cannot be copied, and the details then go out
        // without that entry.
        if (copy) {
            details->setObject(static_cast<const NSObject*>(copy), "properties"_ns);
            CFRelease(copy);
        }
    }
    // A new identifier is made on each call, so two sets of details from one instance count as
    // different entries.
    details->setObject(RuntimeDetail::newUUIDString(), "id"_ns);
    details->setObject("Untitled"_ns, "name"_ns);
    if (view)
        if (NSData* preview = Globals::ViewImageOfType(view, kUTTypePNG, 1.0f))
            details->setObject(preview, "preview"_ns);
    return details;
}

NSString* TScriptInstance::GetBundle()
{
    return m_script ? m_script->GetBundle() : nullptr;
}

NSWindow* TScriptInstance::GetWindow()
{
    // The host may be a window controller or a view; anything else, or no host, gives nil.
    if (auto* controller = dynamic_cast<NSWindowController*>(m_delegate))
        return controller->window();
    if (auto* view = dynamic_cast<NSView*>(m_delegate))
        return view->window();
    return nullptr;
}

void TScriptInstance::Load(TScript* script)
{
    // An instance takes one model at a time: loading over a loaded one does nothing, so Unload has
    // to come first.
    if (IsLoaded())
        return;
    auto* model = dynamic_cast<TDesktopScript*>(script);
    if (!model)
        NSException(NSInternalInconsistencyException, "Invalid instance script class.").raise();
    ForgetDerivedStyle();
    // The instance works on a copy, so changing its properties leaves the script passed in as it
    // was. The reference from Copy is held until Unload.
    m_script = static_cast<TDesktopScript*>(model->Copy());
    m_script->SetDelegate(this, true);
    // A widget that names no transparency is opaque, not invisible (a
    // missing number reads as 0).
    if (!m_script->IsPropertyDefined("transparency"))
        m_script->SetProperty(NSNumber::numberWithFloat(1.0f), "transparency");
    printLine("+ load: ", m_script->GetName());

    auto* host = new TDesktopWindowController(this);
    host->showWindow(nullptr);
    SetDelegate(host);
    // SetDelegate has retained the host, which now lives through m_delegate alone.
    host->release();
    m_loadHost = host;
    host->setHidden(m_script->IsHidden(), 0);

    NSRelease(m_outputController);
    m_outputController = new TScriptOutputController();
    // The new controller is still empty; a flag left from before would make SetDelegate hand its
    // blank view to a host as output.
    m_outputShown = false;
    if (m_script->IsPropertyDefined("windowFlushDelay"))
        m_outputController->setWindowFlushDelay(m_script->GetFloatProperty("windowFlushDelay"));
    // Comes last because Refresh writes into the output controller without testing it and sends
    // messages to the host.
    Refresh();
}

void TScriptInstance::SetDelegate(id delegate)
{
    if (delegate == m_delegate)
        return;
    // The new host is retained before the old one is released, in case the old one holds its last
    // reference.
    NSRetain(delegate);
    id previous = m_delegate;
    m_delegate = delegate;
    if (m_outputController)
        m_outputController->setDelegate(delegate);
    // The desktop window Load made stood in until this host took over: it
    // goes, and it must not unload the instance as a closed window does.
    if (previous && previous == m_loadHost) {
        m_loadHost = nullptr;
        static_cast<TDesktopWindowController*>(previous)->detachInstance();
    }
    NSRelease(previous);
    // The new host gets what is already shown instead of a placeholder
    // until the next run.
    if (m_delegate && m_outputShown && m_outputController)
        OutputChanged();
    // A failure found before this host arrived was sent to the previous one, so it is repeated
    // here.
    if (m_delegate && m_failure)
        ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kFailureChanged, m_failure);
}

void TScriptInstance::SetFailure(NSString* failure)
{
    // The first comparison also covers nil against nil. A script that fails in the same way on
    // every run therefore sends one message, not one per run.
    if (failure == m_failure || (failure && m_failure && failure->isEqualToString(m_failure)))
        return;
    // Copied before the old text is released, so the argument may be the old text's own storage or
    // a mutable string.
    NSString* kept = failure ? failure->copy() : nullptr;
    NSRelease(m_failure);
    m_failure = kept;
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kFailureChanged, m_failure);
}

NSString* TScriptInstance::DescribeLaunchFailure(NSString* scriptPath, NSString* reason)
{
    if (scriptPath) {
        // The checks go from the most specific cause to the most general: a bad interpreter, a
        // missing execute permission, text without a "#!" line, and last the system's own reason.
        // A script starting with "#!/opt/none" is reported by that name if no such program exists,
        // whatever the system said.
        const std::string interpreter = interpreterOf(scriptPath);
        if (!interpreter.empty() && ::access(interpreter.c_str(), X_OK) != 0)
            return NSString::stringWithFormat(
                "The script could not be started: its #! line names %s, which %s.", interpreter.c_str(),
                ::access(interpreter.c_str(), F_OK) == 0 ? "cannot be run" : "does not exist");
        // This also fails when a folder on the way cannot be searched, hence the mention of the
        // folder in the message.
        if (::access(scriptPath->fileSystemRepresentation(), X_OK) != 0)
            return "The script could not be started: it may not be run (its mode or its folder forbids it)."_ns;
        // The system cannot start plain text without a "#!" line by itself. The type check keeps
        // binary programs, which have no such line either, out of this case.
        if (interpreter.empty() && NSStringFileObjectUtilities::conformsToUTIdentifier(scriptPath, kUTTypeText))
            return "The script could not be started: it is text without a #! line naming the program that runs it."_ns;
    }
    if (reason)
        return NSString::stringWithFormat("The script could not be started (%@).", reason);
    return "The script could not be started."_ns;
}

NSString* TScriptInstance::DescribeRun(const TScript::RunReport& report, NSString* scriptPath, double timeout,
                                       bool printedNothing)
{
    // The first case that fits wins. A launch failure comes first because no process ran and the
    // status says nothing; cut output and the time-out come before the plain signal so that the
    // cause is named instead of a signal number. The output limit is shifted by 20 bits to turn
    // bytes into megabytes. Output with status 3 gives "ended with status 3", while output with
    // status 0 matches nothing.
    NSString* what = nullptr;
    if (report.launchFailure)
        what = DescribeLaunchFailure(scriptPath, report.launchFailure);
    else if (report.outputCut)
        // The signal that ended it was ours: the limit is what the user needs to hear.
        what = NSString::stringWithFormat(
            "The script printed more than %zu MB: the widget shows the first %zu MB, the rest was dropped and the "
            "script was ended.",
            NSBackgroundTask::kOutputLimit >> 20, NSBackgroundTask::kOutputLimit >> 20);
    else if (report.timedOut)
        what = NSString::stringWithFormat("The script was ended after its time-out of %g seconds.", timeout);
    else if (report.endedBySignal)
        what = NSString::stringWithFormat("The script was ended by signal %d (%s).", int(report.status),
                                          ::strsignal(report.status));
    else if (printedNothing && report.status != 0)
        what = NSString::stringWithFormat("The script printed nothing and ended with status %d.", int(report.status));
    else if (report.status != 0)
        what = NSString::stringWithFormat("The script ended with status %d.", int(report.status));
    else if (printedNothing)
        what = "The script printed nothing."_ns;
    // A run that printed something and ended with 0 is a success, even if it also wrote to
    // standard error; those lines are shown only below a failure.
    if (!what)
        return nullptr;
    if (NSString* errors = lastLines(report.errors))
        return NSString::stringWithFormat("%@\n%@", what, errors);
    return what;
}

NSString* TScriptInstance::LoadFailure()
{
    NSString* load = m_script ? m_script->GetBundleLoadError() : nullptr;
    return load ? NSString::stringWithFormat("The bundle's info.plist cannot be read: %@.", load) : nullptr;
}

NSString* TScriptInstance::NotRunReason()
{
    // Checked first, since an unreadable info.plist is also why the script's name would be
    // missing. The caller makes sure there is a model.
    if (NSString* load = LoadFailure())
        return load;
    // Without expansion this is the name as the bundle stores it, which is what the user can look
    // up and correct.
    NSString* stored = m_script->GetScriptPath(false);
    if (!stored || stored->length() == 0)
        return "The bundle names no script to run."_ns;
    return NSString::stringWithFormat("The script %@ is missing.", stored);
}

void TScriptInstance::Save()
{
    if (!m_script)
        return;
    m_script->SaveParameters();
    // Made at the first save and kept from then on, unless SetUUID replaces it.
    if (!m_uuid)
        m_uuid = NSRetain(RuntimeDetail::newUUIDString());
    // The host writes the window's frame into the model first, so the
    // configurations archived below hold the frame of this save.
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kDidSave, nullptr);
    m_script->SaveConfigurations();
}

void TScriptInstance::Unload()
{
    if (!m_script)
        return;
    printLine("- unload: ", m_script->GetName());
    // The triggers stop first, so that none of them starts a run while the model is being given
    // up.
    StopTimersAndNotifications();
    TDesktopScript* script = m_script;
    // Cleared before the tasks are ended: HandleScriptTerminated compares the reporting script
    // with m_script and so ignores the end of a run stopped here.
    m_script = nullptr;
    ForgetDerivedStyle();
    // Keeps the model alive through the calls below, whatever references they drop.
    script->Retain();
    script->TerminateAuxiliaryTask();
    if (script->IsRunning())
        script->Terminate();
    script->RemoveDelegate();
    script->Release();   // the instance's copy
    script->Release();   // the hold above
}

void TScriptInstance::ReloadBundle()
{
    if (!m_script)
        return;
    m_script->Reload();
    // The host hears of the new settings before any new output. If a run is in progress, Refresh
    // returns at once and the settings take effect with the next run.
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kBundleReloaded, nullptr);
    Refresh();
}

void TScriptInstance::SetOutputAlpha()
{
    if (m_outputController && m_script)
        if (NSView* view = m_outputController->view())
            view->setAlphaValue(m_script->GetFloatProperty("transparency"));
}

void TScriptInstance::UpdateView()
{
    SetOutputAlpha();
}

void TScriptInstance::SetUUID(NSString* uuid)
{
    // Retained first, so that setting the identifier already held does not destroy it.
    NSRetain(uuid);
    NSRelease(m_uuid);
    m_uuid = uuid;
}

void TScriptInstance::OutputChanged()
{
    // Set before the message, so that a host installed while it is handled is given the output by
    // SetDelegate. It also tells HandleScriptTerminated that the view's content can be compared.
    m_outputShown = true;
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kOutputChanged,
                                 m_outputController ? m_outputController->view() : nullptr);
}

namespace {

constexpr const char* kEnvironmentStyleKeys[] = {"textColor", "textFont"};

}   // namespace

void TScriptInstance::ForgetDerivedStyle()
{
    NSRelease(m_textAttributes);
    m_textAttributes = nullptr;
    NSRelease(m_textAttributesInputs);
    m_textAttributesInputs = nullptr;
    // A newly loaded model has an environment of its own without the QV_ variables. Keeping the
    // old inputs could make SetEnvironment find a match and never set them.
    NSRelease(m_environmentInputs);
    m_environmentInputs = nullptr;
}

NSMutableDictionary* TScriptInstance::TextAttributes()
{
    // Both the attributes and the values they were made from are kept; they are rebuilt once one
    // of the text style properties differs from its kept value.
    if (!m_textAttributes || !m_script->PropertyValuesMatch(m_textAttributesInputs, TDesktopScript::kTextStyleKeys)) {
        NSMutableDictionary* attributes = NSRetain(m_script->GetTextAttributes());
        NSRelease(m_textAttributes);
        m_textAttributes = attributes;
        // Already owned by the caller, so it is stored without a retain. Being a deep copy, it
        // also reveals a property that was changed in place.
        NSDictionary* inputs = m_script->CopyPropertyValues(TDesktopScript::kTextStyleKeys);
        NSRelease(m_textAttributesInputs);
        m_textAttributesInputs = inputs;
    }
    // The extra reference lets the caller go on using the dictionary after the kept one has been
    // replaced or forgotten.
    return NSAutorelease(NSRetain(m_textAttributes));
}

void TScriptInstance::SetEnvironment()
{
    // The variables keep their values until set again: formatted anew only
    // once the colour or the font changed.
    if (m_script->PropertyValuesMatch(m_environmentInputs, kEnvironmentStyleKeys))
        return;
    NSDictionary* inputs = m_script->CopyPropertyValues(kEnvironmentStyleKeys);
    NSRelease(m_environmentInputs);
    m_environmentInputs = inputs;
    NSColor* color = m_script->GetColorProperty("textColor");
    NSFont* font = m_script->GetFontProperty("textFont");
    m_script->SetEnvironmentVariable("QV_TEXT_COLOR",
                                     color ? NSCSSColorHelpers::rgbaString(color) : NSString::string());
    m_script->SetEnvironmentVariable("QV_FONT", font ? NSCSSFontHelpers::fontString(font) : NSString::string());
    m_script->SetEnvironmentVariable("QV_FONT_FAMILY", font ? font->fontName() : NSString::string());
    // The format drops needless zeros: a size of 12 becomes "12pt" and 12.5 becomes "12.5pt".
    m_script->SetEnvironmentVariable("QV_FONT_SIZE",
                                     font ? NSString::stringWithFormat("%gpt", font->pointSize()) : NSString::string());
}

// --- Refreshing

void TScriptInstance::Refresh()
{
    // A refresh asked for during a run is dropped, not queued.
    if (!m_script || m_script->IsRunning())
        return;
    // The host can refuse. Triggers already set up stay as they are, so the question is asked
    // again at the next one.
    if (m_delegate && !ScriptInstanceDelegate::ShouldRefresh(m_delegate))
        return;
    // Only 0 counts as offline; any other answer lets the script run.
    if (m_script->GetRequiresInternetConnection() && NetworkReachability::GetNetworkReachability() == 0) {
        if (m_networkReachable != 0)
            ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kNetworkReachabilityChanged,
                                         NSNumber::numberWithBool(NO));
        m_networkReachable = 0;
        // No run and no change of triggers while offline. The observer set in Initialize calls
        // Refresh again when the reachability changes.
        return;
    }
    // Also reached when the widget no longer asks for a connection, which clears an offline notice
    // that would otherwise stay.
    if (m_networkReachable == 0) {
        ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kNetworkReachabilityChanged,
                                     NSNumber::numberWithBool(YES));
        m_networkReachable = 1;
    }
    // A host's handler may unload the instance.
    if (!m_script)
        return;
    // Host handlers called below may drop the last reference to the instance; the Release at the
    // end matches this.
    Retain();
    SetEnvironment();
    SetOutputAlpha();
    // A file widget has no process: its output is shown right here and HandleScriptTerminated
    // plays no part.
    if (m_script->IsFile()) {
        ShowFileOutput();
    } else if (m_script->Run()) {
        ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kWillRun, nullptr);
    } else if (!m_script->IsRunning()) {
        // Run refused although nothing is running, so the script could not be found.
        ShowLaunchFailure();
        SetFailure(NotRunReason());
    }
    if (m_script) {
        // A refresh brings back a widget that was hidden for inactivity.
        if (m_hiddenForInactivity) {
            m_hiddenForInactivity = false;
            ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kInactivityChanged,
                                         NSNumber::numberWithBool(NO));
        }
        if (m_script && m_script->GetInactivityHideDelay() > 0) {
            // Each refresh starts the countdown over: with a hide delay of 60 and a refresh every
            // 20, the widget stays visible.
            TTimer::Invalidate(m_inactivityTimer);
            m_inactivityTimer = TTimer::InvokeMethod(m_script->GetInactivityHideDelay(),
                                                     TMethodOf<&TScriptInstance::HandleHideAfterInactivity>, this);
        }
    }
    if (m_script) {
        // All three are called each time, and each takes itself down unless the refresh kind is
        // its own: 1 for the timer, 2 for the path, 3 for the notification. Changed trigger
        // settings therefore take effect with the next refresh.
        UpdatePathTrigger();
        UpdateTimerTrigger();
        UpdateNotificationTrigger();
    }
    Release();
}

void TScriptInstance::ShowFileOutput()
{
    NSString* path = m_script->GetFileOutputPath();
    // Nothing to show: no parameter, or an empty value.
    if (!path || path->length() == 0)
        return;
    bool isFolder = false;
    // What exists on disk is taken as a file; anything else is tried as a URL further down.
    if (pathExists(path, isFolder)) {
        // Rich text is tested before the plain text branch, which would show its markup, and RTFD
        // is a folder that could not be read as text at all.
        if (NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeRTF) ||
            NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeRTFD)) {
            m_outputController->setRichText(path);
        } else if (NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeImage) ||
                   NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypePDF) ||
                   NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeMovie) ||
                   NSStringFileObjectUtilities::conformsToUTIdentifier(path, kUTTypeVideo)) {
            m_outputController->setURL(NSURL::fileURLWithPath(path));
        } else {
            // A folder of no type handled above has no text and ends in the alert, as an
            // unreadable file does.
            NSString* text = isFolder ? nullptr : NSString::stringWithContentsOfFile(path, nullptr);
            if (!text) {
                NSDictionary* info = NSDictionary::dictionary({{NSFilePathErrorKey, path}});
                NSAlert::alertWithError(NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError, info))
                    ->runModal();
                // Nothing is announced to the host, so the earlier output stays in view.
                return;
            }
            m_outputController->setText(text, m_script->GetFontProperty("textFont"),
                                        m_script->GetColorProperty("textColor"));
        }
        OutputChanged();
        return;
    }
    NSURL* url = NSURL::URLWithString(path);
    if (!url)
        return;
    m_outputController->setURL(url);
    OutputChanged();
}

void TScriptInstance::ShowLaunchFailure()
{
    // The widget shows one fixed text; the actual reason goes to the host separately, through
    // SetFailure.
    m_outputController->setText(NSString::stringWithUTF8String(kLaunchFailedText),
                                TQuorvaneApplication::edtiorFont(NSApp), NSColor::blackColor());
    OutputChanged();
}

void TScriptInstance::UpdatePathTrigger()
{
    NSString* refreshPath = m_script->GetRefreshPath(true);
    // Without a path, or with another refresh kind, an existing monitor is dropped, so switching
    // the kind is enough to stop watching.
    if (!refreshPath || refreshPath->length() == 0 || m_script->GetRefreshKind() != 2) {
        releaseObject(m_pathMonitor);
        return;
    }
    NSString* path = SandboxUtilities::ExpandTildeInPathForSystemUser(refreshPath);
    bool isFolder = false;
    const bool exists = pathExists(path, isFolder);
    // A monitor of the other kind (file or folder) cannot watch the path,
    // and none can watch a path that is gone: it goes, and one of the right
    // kind is made once the path exists.
    if (m_pathMonitor && (!exists || m_pathMonitor->IsMember(TFileMonitor::Class()) == isFolder))
        releaseObject(m_pathMonitor);
    if (!m_pathMonitor) {
        // A path that does not exist yet is not an error: this method runs again at the next
        // refresh and makes the monitor then.
        if (!exists || !SandboxUtilities::StartAccessingBookmark(path, true))
            return;
        if (isFolder)
            m_pathMonitor = TDirectoryMonitor::Create(TMethodOf<&TScriptInstance::HandleMonitorChanged>, this);
        else
            m_pathMonitor = TFileMonitor::Create(TMethodOf<&TScriptInstance::HandleMonitorChanged>, this);
        m_pathMonitor->Start(path, 1.0, 0);
        return;
    }
    // A monitor already on this path is left running; it is restarted only when the property names
    // another one.
    NSString* watched = m_pathMonitor->GetPath();
    if (!watched || !NSStringPathUtilities::comparePaths(watched, path))
        m_pathMonitor->Start(path, 1.0, 0);
}

void TScriptInstance::UpdateTimerTrigger()
{
    const SInt32 refresh = m_script->GetRefreshRate();
    // A rate of 0 or less means no timer, even when the kind asks for one.
    if (refresh <= 0 || m_script->GetRefreshKind() != 1) {
        if (m_refreshTimer) {
            if (m_refreshTimer->IsValid())
                m_refreshTimer->Remove();
            releaseObject(m_refreshTimer);
        }
        return;
    }
    if (!m_refreshTimer) {
        // The refresh that made it has just run the script: the next run is
        // one interval away, not on the next pass of the loop.
        m_refreshTimer =
            TTimer::Create(double(refresh), double(refresh), TMethodOf<&TScriptInstance::HandleRefreshTimer>,
                           static_cast<TObject*>(this), static_cast<void*>(nullptr));
        m_refreshTimer->Install();
    } else {
        // The next run is a full interval after this refresh, whatever caused it: with a rate of
        // 60, a refresh by hand 50 into the interval moves the next one from 10 ahead to 60 ahead.
        m_refreshTimer->SetFireTime(double(refresh));
    }
}

void TScriptInstance::UpdateNotificationTrigger()
{
    NSString* name = m_script->GetRefreshNotification();
    NSNotificationCenter* center = NSDistributedNotificationCenter::defaultCenter();
    // The old registration is removed every time, even for an unchanged name, so the observer is
    // never registered twice. Removal needs the name used when registering, which is why it is
    // kept.
    if (m_refreshNotification) {
        TNSNotificationCenter::RemoveObserver(center, m_refreshNotification, this);
        NSRelease(m_refreshNotification);
        m_refreshNotification = nullptr;
    }
    if (!name || name->length() == 0 || m_script->GetRefreshKind() != 3)
        return;
    // A copy, so that the kept name still matches the registration after the property changes.
    m_refreshNotification = name->copy();
    TNSNotificationCenter::ObserverNotification(center, m_refreshNotification, this,
                                                TMethodOf<&TScriptInstance::HandleRefreshNotification>);
}

// Called from both Unload and Deallocate, so each step has to cope with having nothing left to
// stop. The reachability observer is not removed here; its handler does nothing without a model.
void TScriptInstance::StopTimersAndNotifications()
{
    TTimer::Invalidate(m_inactivityTimer);
    if (m_refreshTimer) {
        if (m_refreshTimer->IsValid())
            m_refreshTimer->Remove();
        releaseObject(m_refreshTimer);
    }
    releaseObject(m_pathMonitor);
    if (m_refreshNotification) {
        TNSNotificationCenter::RemoveObserver(NSDistributedNotificationCenter::defaultCenter(), m_refreshNotification,
                                              this);
        NSRelease(m_refreshNotification);
        m_refreshNotification = nullptr;
    }
}

// --- Triggers

void TScriptInstance::HandleRefreshTimer(TTimer*)
{
    // Ticks during a run are skipped: with an interval of 10 and a script that takes 25, the ticks
    // at 10 and 20 do nothing and the next run starts at 30.
    if (m_script && !m_script->IsRunning())
        Refresh();
}

void TScriptInstance::HandleMonitorChanged()
{
    // A change reported while the script runs starts nothing, so a script may write to the path it
    // is watched by.
    if (m_script && !m_script->IsRunning())
        Refresh();
}

void TScriptInstance::HandleRefreshNotification(TNSNotificationPrivate*)
{
    if (m_script && !m_script->IsRunning())
        Refresh();
}

void TScriptInstance::HandleNetworkReachabilityChanged(TNSNotificationPrivate*)
{
    // Serves both directions: Refresh tells the host of a lost connection, and on its return
    // announces that and runs the script.
    if (m_script && m_script->GetRequiresInternetConnection())
        Refresh();
}

void TScriptInstance::HandleHideAfterInactivity(TTimer*)
{
    // The timer has fired and is done, so the next Refresh must not try to invalidate it.
    m_inactivityTimer = nullptr;
    m_hiddenForInactivity = true;
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kInactivityChanged, NSNumber::numberWithBool(YES));
}

// --- End of a run

void TScriptInstance::HandleScriptTerminated(TScript* script, NSString* output, SInt32 status)
{
    // Ignores the late report of a model that Unload has already given up.
    if (script != m_script || !m_outputController)
        return;
    // A host's handler may unload the instance and drop its last reference.
    Retain();
    const SInt32 kind = m_script->GetOutput();
    const TScript::RunReport& report = m_script->GetLastRunReport();
    if (!output || output->length() == 0) {
        // Empty output leaves the previous output in view; only a process that never started
        // replaces it with the failure text.
        std::printf("error: %d\n", int(status));
        std::fflush(stdout);
        if (report.launchFailure && !output)
            ShowLaunchFailure();
    } else if (kind == TDesktopScript::kHTMLOutput) {
        NSString* html = output;
        // Every "%@" in the template is replaced: "Now: %@." with the output "5" gives "Now: 5.".
        // Without template text the output is shown as it is.
        if (m_script->GetTemplateEnabled())
            if (NSString* templateText = m_script->GetTemplateString())
                html = templateText->stringByReplacingOccurrencesOfString("%@"_ns, output);
        NSString* shown = m_outputShown ? m_outputController->textContent() : nullptr;
        // A page still loading has no source yet: what was handed to it counts.
        if (!shown)
            shown = m_lastHTML;
        // An unchanged page is not loaded again. The kind is compared as well, because the same
        // characters shown as plain text before still have to be rendered as HTML.
        if (!(shown && shown->isEqualToString(html) && kind == m_lastOutputKind)) {
            NSString* bundle = m_script->GetBundle();
            // The bundle folder is the base address, so relative links in the page find the
            // bundle's files.
            m_outputController->setHTML(html, bundle ? NSURL::fileURLWithPath(bundle, YES) : nullptr);
            NSRetain(html);
            NSRelease(m_lastHTML);
            m_lastHTML = html;
            OutputChanged();
        }
    } else if (kind == TDesktopScript::kTextOutput) {
        // Cleaned before the comparison, since the view holds cleaned text; raw output with
        // control characters would look changed on each run.
        output = ShownText::WithoutControls(output);
        NSMutableDictionary* attributes = TextAttributes();
        NSString* shown = m_outputShown ? m_outputController->textContent() : nullptr;
        // The attributes count too: a new font or colour has to redraw even the same text.
        const bool same = shown && shown->isEqualToString(output) && m_lastTextAttributes &&
            m_lastTextAttributes->isEqual(attributes) && kind == m_lastOutputKind;
        if (!same) {
            m_outputController->setText(output, attributes);
            OutputChanged();
            NSRetain(attributes);
            NSRelease(m_lastTextAttributes);
            m_lastTextAttributes = attributes;
        }
    }
    // The report is a reference into the model, so it may be read only if the handlers called
    // above have not unloaded it.
    if (m_script) {
        NSString* failure = DescribeRun(report, m_script->GetScriptPath(true), m_script->GetTimeoutDelay(),
                                        !output || output->length() == 0);
        // A bundle whose settings could not be read runs on defaults: still wrong.
        SetFailure(failure ? failure : LoadFailure());
    }
    // The script still counts as running at this point, so a host that calls Refresh from its
    // handler starts nothing.
    ScriptInstanceDelegate::Send(m_delegate, ScriptInstanceDelegate::kTerminated, nullptr);
    if (m_script)
        m_lastOutputKind = kind;
    // May destroy the instance, so no member can be used after it.
    Release();
}

// --- Export, menus, details

void TScriptInstance::Export(NSString* path)
{
    // Saving first brings the parameters, configurations and window frame into the properties that
    // GetDetails copies.
    Save();
    NSView* preview = nullptr;
    if (m_outputController)
        if (NSView* view = m_outputController->view())
            preview = view->superview();
    NSMutableDictionary* details = GetDetails(preview);
    // The bundle's path means something only on this machine; the "owner" identifier remains to
    // tell which bundle is needed.
    if (details)
        details->removeObjectForKey("bundle"_ns);
    if (!details || !NSPropertyListWriteToFile(details, path, YES)) {
        printLine("failed to export: ", path);
        return;
    }
    NSStringFileObjectUtilities::setExtensionHidden(path, true);
}

void TScriptInstance::BuildContextualMenu(NSMenu* menu, id representedObject, id target)
{
    if (!menu || !m_script)
        return;
    NSString* name = m_script->GetName();
    // One counted string, so cut at 255 bytes.
    const ShortString title = ShortString("Open Bundle \"") + NSStringShortStringUtilities::shortUTF8String(name) + '"';
    menu->addItem(NSMenuItemUtilities::itemWithTitle(NSStringShortStringUtilities::stringWithShortString(title),
                                                     sel_registerName("openBundle:"), target, representedObject));
    menu->addItem(
        NSMenuItemUtilities::itemWithTitle("Edit Style"_ns, sel_registerName("editStyle:"), target, representedObject));
    menu->addItem(NSMenuItemUtilities::itemWithTitle("Edit Arguments"_ns, sel_registerName("editArguments:"), target,
                                                     representedObject));
    NSString* help = m_script->GetAboutPath(true);
    bool isFolder = false;
    // The item appears only if the help file exists, as GetAboutPath may name one that does not.
    if (help && pathExists(help, isFolder))
        menu->addItem(
            NSMenuItemUtilities::itemWithTitle("Help"_ns, sel_registerName("showHelp:"), target, representedObject));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(
        NSMenuItemUtilities::itemWithTitle("Remove"_ns, sel_registerName("remove:"), target, representedObject));
}

NSMutableDictionary* TScriptInstance::DetailsForBundle(NSString* path)
{
    // The smallest useful details: no identifier, owner or properties. The path is shortened to
    // "~" where possible, which scriptBundle expands again; a nil path gives an empty dictionary.
    NSMutableDictionary* details = NSMutableDictionary::dictionary();
    if (path)
        details->setObject(path->stringByAbbreviatingWithTildeInPath(), "bundle"_ns);
    return details;
}

void ScriptInstanceUnit::Initialize()
{
    TObjectUnit::RegisterClass(TScriptInstance::Class());
    EditingViewUnit::LoadButtonImages();
}
