/*
 * Keeps a set of desktop widgets as a folder with an info.plist, and switches between such sets.
 * Load saves and closes the active workspace, turns the stored entries into models, starts a first
 * batch and leaves the rest to a timer, then calls Activate. Export gathers the instances'
 * details, the entries still pending, a preview and the desktop picture into m_info and writes it
 * out. The order of m_instances is the stacking order, the last one on top. g_active holds a
 * reference to the active workspace, taken in Activate and given back in Close.
 */
#include "Runtime/Workspace.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSSet.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGWindow.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptDetails.h"
#include "Runtime/ScriptInstance.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"
#include "Units/Cocoa/NSApplicationUtilities.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/Cocoa/NSStringFileObjectUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/TTimerUnit.h"
#include "Units/TUserNotificationUnit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using NSDictionaryScriptDetailsHelpers::scriptBundle;
using NSStringPathUtilities::comparePaths;
using NSStringPathUtilities::doesFileExist;
using NSStringShortStringUtilities::shortUTF8String;

NSString* const TWorkspaceWorkspacesChangedNotification = "TWorkspace.workspacesChanged"_ns;
NSString* const TWorkspaceActiveWorkspaceChangedNotification = "TWorkspace.activeWorkspaceChanged"_ns;

namespace {

NSString* const kInfoName = "info.plist"_ns;
NSString* const kInstancesKey = "instances"_ns;
NSString* const kPreviewKey = "preview"_ns;
NSString* const kPictureKey = "desktopPicture"_ns;
NSString* const kPictureOptionsKey = "desktopPictureOptions"_ns;
NSString* const kWorkspaceDefault = "workspace"_ns;
NSString* const kWorkspacesDefault = "workspaces"_ns;

// The load's pace: a look every 50 ms, and one more instance after a second
// in which every place was taken.
constexpr double kLoadInterval = 0.05;
// 20 passes of 50 ms make the one second; HandleLoadTimer counts them and starts again from 0
// whenever a place is free.
constexpr int kStalledPasses = 20;

TWorkspace* g_active = nullptr;   // retained while active
// Set once a picture change has been agreed to or needs no question; while it is set,
// ChangeDesktopPicture asks no more.
bool g_pictureChanged = false;

// A line on standard output: the prefix and the text cut to 255 bytes.
void printCut(const char* prefix, const NSString* text, const char* suffix = "")
{
    std::printf("%s%s%s\n", prefix, shortUTF8String(text).str().c_str(), suffix);
    std::fflush(stdout);
}

[[noreturn]] void endProgram()
{
    // _Exit need not write out buffered output, so the last messages are flushed by hand.
    std::fflush(stdout);
    std::fflush(stderr);
    // As the other fatal failures: no exit handler or destructor runs, so
    // nothing half-made is saved on the way out.
    std::_Exit(EXIT_FAILURE);
}

NSString* infoPathOf(const NSString* folder)
{
    return folder->stringByAppendingPathComponent(kInfoName);
}

bool isFile(const NSString* path)
{
    // stat follows symbolic links, so a link to a picture counts as a file, while a folder of that
    // name does not.
    struct stat info {};
    return path && ::stat(path->fileSystemRepresentation(), &info) == 0 && S_ISREG(info.st_mode);
}

// The options as a property list can hold them: the fill colour as a colour
// value (an array of four numbers), and back.
NSDictionary* storableOptions(const NSDictionary* options)
{
    if (!options)
        return nullptr;
    NSMutableDictionary* stored = options->mutableCopy();
    NSAutorelease(stored);
    // A property list cannot hold an NSColor, and one such value would make the whole info.plist
    // fail to write. The change is made in a copy, so the caller's dictionary stays as it was.
    if (auto* fill = dynamic_cast<NSColor*>(stored->objectForKey(NSWorkspaceDesktopImageFillColorKey)))
        stored->setObject(ColorUtilities::components(fill), NSWorkspaceDesktopImageFillColorKey);
    return stored;
}

NSDictionary* liveOptions(const NSDictionary* stored)
{
    if (!stored)
        return nullptr;
    NSMutableDictionary* options = stored->mutableCopy();
    NSAutorelease(options);
    // The reverse of storableOptions. A colour that cannot be rebuilt from its numbers is taken
    // out, so that AppKit never gets an array where it expects an NSColor.
    if (auto* fill = dynamic_cast<NSArray*>(options->objectForKey(NSWorkspaceDesktopImageFillColorKey))) {
        NSColor* color = ColorUtilities::colorWithComponents(fill);
        if (color)
            options->setObject(color, NSWorkspaceDesktopImageFillColorKey);
        else
            options->removeObjectForKey(NSWorkspaceDesktopImageFillColorKey);
    }
    return options;
}

TScriptInstance* concreteInstance(TScriptInstanceProtocol* instance)
{
    return dynamic_cast<TScriptInstance*>(instance);
}

}   // namespace

// --- Construction

void TWorkspace::Construct(NSString* path)
{
    // Set before Initialize, which falls back on the default folder only while m_path is still
    // nil.
    m_path = path ? path->copy() : nullptr;
    Initialize();
}

void TWorkspace::Initialize()
{
    inherited::Initialize();
    m_previewScale = kPreviewScale;
    if (!m_path)
        m_path = DefaultWorkspacePath()->copy();

    NSError* error = nullptr;
    // The two failures here are treated differently: without a folder the program ends, while a
    // missing info.plist that cannot be written is only remembered in m_failure, and Load reports
    // it later.
    if (!doesFileExist(m_path)) {
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(m_path, YES, nullptr, &error)) {
            printCut("Workspace bundle could not be created at ", m_path);
            if (error)
                NSAlert::alertWithError(error)->runModal();
            endProgram();
        }
        printCut("Created workspace bundle at ", m_path);
    }
    NSString* infoPath = infoPathOf(m_path);
    if (!doesFileExist(infoPath)) {
        // Atomically, so that a file cut short never stands for the set.
        auto empty = CFRef<NSMutableDictionary*>::adopt(new NSMutableDictionary);
        // Cleared so that a value left by an earlier call is not taken for the reason of this
        // failure; when the write sets none, EACCES stands in for it.
        errno = 0;
        if (!NSPropertyListWriteToFile(empty.get(), infoPath, YES)) {
            const int reason = errno ? errno : EACCES;
            const ShortString message =
                ShortString("Failed to create info.plist for workspace bundle at ") + shortUTF8String(infoPath);
            std::printf("%s\n", message.str().c_str());
            std::fflush(stdout);
            NSError* failure = nullptr;
            NSErrorDetail::setFileError(&failure, reason, infoPath, true);
            // Kept for the life of the workspace: while it is set, Load shows it and refuses to go
            // on.
            m_failure = NSRetain(failure);
        }
    }
    ReadInfo();
    m_instances = TObjectArray::Create();
}

// Runs at construction and again from Load, when another object for the same folder has just
// saved, so it first lets go of what an earlier read left behind.
void TWorkspace::ReadInfo()
{
    NSRelease(m_info);
    m_info = nullptr;
    NSRelease(m_previewImage);
    m_previewImage = nullptr;
    NSString* infoPath = infoPathOf(m_path);
    auto* read = dynamic_cast<NSMutableDictionary*>(
        static_cast<NSObject*>(CFPropertyListDetail::readReceivedFile(infoPath, kCFPropertyListMutableContainers)));
    // True for a file that exists but does not give a dictionary, whether it is damaged or has
    // another kind of root. Export must not write over such a file before SetAsideUnreadableInfo
    // has moved it away; a missing file needs no such care.
    m_unreadableInfo = !read && doesFileExist(infoPath);
    // Either way m_info ends up with one reference of its own: the dictionary read is retained, a
    // new one already comes with it. It must be mutable, as Export changes it in place.
    m_info = read ? NSRetain(read) : new NSMutableDictionary;
    if (auto* preview = dynamic_cast<NSData*>(m_info->objectForKey(kPreviewKey)))
        m_previewImage = NSImage::initWithData(preview);
}

void TWorkspace::Deallocate()
{
    // First, because the load timer calls back into this object and the pending lists belong to
    // it.
    StopLoading();
    NSRelease(m_path);
    m_path = nullptr;
    if (m_instances)
        m_instances->Release();
    m_instances = nullptr;
    NSRelease(m_previewImage);
    m_previewImage = nullptr;
    NSRelease(m_info);
    m_info = nullptr;
    NSRelease(m_failure);
    m_failure = nullptr;
    inherited::Deallocate();
}

// --- Class operations

NSString* TWorkspace::DefaultWorkspacePath()
{
    return TQuorvaneApplication::workspacesDirectory(NSApp)->stringByAppendingPathComponent("Default.pendspace"_ns);
}

TWorkspace* TWorkspace::SharedWorkspace()
{
    return g_active;
}

// The last resort when no workspace is active: if the default one fails too, the program ends, so
// a caller always gets a loaded workspace back.
TWorkspace* TWorkspace::LoadDefault()
{
    TWorkspace* workspace = Create();
    if (!workspace->Load()) {
        std::printf("The default workspace could not be loaded.\n");
        workspace->Release();
        endProgram();
    }
    // Gives back the reference from Create. The pointer returned is still good, since Activate
    // took a reference for g_active and Load autoreleased another.
    workspace->Release();
    return workspace;
}

TWorkspace* TWorkspace::Load(NSString* path)
{
    printCut("Load workspace from path: ", path);
    NSString* folder = path ? path->stringByDeletingLastPathComponent() : nullptr;
    // Access is asked for the folder that contains the workspace. With no path, or when access is
    // refused, the default workspace is loaded in place of the one asked for.
    const bool granted = path && SandboxUtilities::StartAccessingBookmark(folder, true);
    TWorkspace* workspace = granted ? Create(path) : Create();
    const bool loaded = workspace->Load();
    // Load keeps it to the end of the loop pass already (autoreleased once):
    // a second autorelease would only say so on the terminal.
    workspace->Release();
    // nil says that this workspace did not load; the default one may have become active meanwhile,
    // so SharedWorkspace can still return something.
    return loaded ? workspace : nullptr;
}

NSArray* TWorkspace::Favorites()
{
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(kWorkspacesDefault);
    return stored ? stored : NSArray::array();
}

void TWorkspace::SetFavorites(NSArray* paths)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(paths, kWorkspacesDefault);
    defaults->synchronize();
}

void TWorkspace::AddFavorite(NSString* path)
{
    if (!path)
        return;
    // The answer is not looked at: the path goes into the list whether or not access was given.
    SandboxUtilities::StartAccessingBookmark(path, false);
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(kWorkspacesDefault);
    // The array from the defaults cannot be changed, so a copy is edited and stored whole. Both
    // branches give a reference that is released below.
    NSMutableArray* paths = stored ? stored->mutableCopy() : new NSMutableArray;
    paths->addObject(path);
    SetFavorites(paths);
    paths->release();
}

void TWorkspace::RemoveFavorite(NSString* path)
{
    NSArray* stored = NSUserDefaults::standardUserDefaults()->arrayForKey(kWorkspacesDefault);
    if (!stored || !path)
        return;
    NSMutableArray* paths = stored->mutableCopy();
    // removeObject takes out every equal string, so a path that was added twice is gone after one
    // call.
    paths->removeObject(path);
    SetFavorites(paths);
    paths->release();
}

// --- Names and looks

NSString* TWorkspace::GetName() const
{
    return NSStringPathUtilities::lastPathComponentWithoutExtension(m_path);
}

NSSize TWorkspace::GetDisplaySize() const
{
    if (!m_previewImage)
        return NSMakeSize(0, 0);
    const NSSize size = m_previewImage->size();
    // Undoes the reduction made in Export: a preview of 160 by 100 with a scale of 8 stands for a
    // desktop of 1280 by 800, which GetDisplayName shows as "Default (1280x800)". Without a
    // preview the size is zero and the name stands alone.
    return NSMakeSize(size.width * m_previewScale, size.height * m_previewScale);
}

NSString* TWorkspace::GetDisplayName() const
{
    if (!m_previewImage)
        return GetName();
    const NSSize size = GetDisplaySize();
    return NSString::stringWithFormat("%@ (%lldx%lld)", GetName(), static_cast<long long>(std::lround(size.width)),
                                      static_cast<long long>(std::lround(size.height)));
}

NSScreen* TWorkspace::GetScreen() const
{
    return NSScreen::mainScreen();
}

bool TWorkspace::IsActive() const
{
    return g_active == this;
}

SInt32 TWorkspace::GetPendingCount() const
{
    return m_pendingModels ? m_pendingModels->Count() : 0;
}

// --- Loading

bool TWorkspace::Load()
{
    // Closing the active pendspace may drop the last reference to this one.
    Retain();
    // The destructor runs at each return below, so the Retain above is balanced on every path, and
    // the object outlives the call even when its caller releases it at once.
    struct Keep {
        TWorkspace* self;
        ~Keep() { self->Autorelease(); }
    } keep{this};

    if (m_failure) {
        printCut("Workspace could not be loaded: ", m_path);
        NSAlert::alertWithError(m_failure)->runModal();
        // The default is tried only when nothing is active and this is not the default itself;
        // otherwise a default that fails would load itself again without end.
        if (!g_active && !comparePaths(m_path, DefaultWorkspacePath()))
            LoadDefault();
        return false;
    }
    if (TWorkspace* active = g_active) {
        // Save must come before Close, which empties m_instances. When the same folder is open
        // through another object, this one read its info.plist before that save, so it reads it
        // again; when the object is the same, its m_info is already up to date.
        const bool same = active == this || comparePaths(active->m_path, m_path);
        active->Save();
        active->Close();
        // What that save wrote is the latest state of this very folder.
        if (same && active != this)
            ReadInfo();
    }
    // Also ends a load of this same object that was still under way, so its old pending lists are
    // not mixed with the new ones.
    StopLoading();
    m_stalledPasses = 0;
    printCut("Loading workspace: ", GetName());

    auto* entries = dynamic_cast<NSArray*>(m_info->objectForKey(kInstancesKey));
    TObjectArray* models = TObjectArray::Create();
    auto* details = new NSMutableArray;
    auto* declined = new NSMutableSet;
    bool vanished = false;
    for (NSUInteger i = 0; entries && i < entries->count() && !vanished; ++i) {
        auto* stored = dynamic_cast<NSDictionary*>(entries->objectAtIndex(i));
        if (!stored)
            continue;
        // Work is done on a copy, so a bundle path corrected below does not touch m_info. The
        // corrected copy goes into the pending details, and a save during the load writes that.
        NSMutableDictionary* entry = stored->mutableCopy();
        NSAutorelease(entry);
        NSString* bundle = scriptBundle(entry);
        // A bundle is looked for in four steps, each only if the one before failed: the stored
        // path, a bundle of the same name inside the workspace folder, Resolve, and at last an
        // open panel. An entry for "/Old/Clock.wdgt" thus becomes "Clock.wdgt" in this folder if
        // it exists there.
        if (!bundle || !doesFileExist(bundle)) {
            NSString* name = bundle ? bundle->lastPathComponent() : nullptr;
            NSString* inside = name && name->length() ? m_path->stringByAppendingPathComponent(name) : nullptr;
            if (inside && doesFileExist(inside)) {
                entry->setObject(inside, "bundle"_ns);
                printCut("Script ", name, " was resolved to workspace bundle.");
            }
        }
        if (!doesFileExist(scriptBundle(entry)))
            TDesktopScript::Resolve(entry);
        if (!doesFileExist(scriptBundle(entry))) {
            NSString* missing = scriptBundle(entry);
            NSString* name = missing ? missing->lastPathComponent() : NSString::string();
            NSOpenPanel* panel = NSOpenPanel::openPanel();
            panel->setTitle("Locate bundle."_ns);
            panel->setMessage(CocoaUtilities::NSLocalizedString("LoadInstanceError"_ns, {name, name}));
            // Without a choice in the panel only this entry is skipped; the rest of the workspace
            // still loads.
            if (!TDesktopScript::Locate(entry, panel)) {
                printCut("skipping ", missing);
                continue;
            }
        }
        NSString* found = scriptBundle(entry);
        // A bundle that gave no model once is passed over for its later entries, so several
        // widgets from one bundle do not bring up the same question again.
        if (declined->containsObject(found))
            continue;
        // The pendspace is named in the question for a bundle that is not
        // installed: it may have come from anyone.
        TDesktopScript* model = TDesktopScript::ScriptWithDetails(entry, m_path);
        // Two reasons for no model are told apart by looking at the bundle again. If it is still
        // there, only this bundle is left out. If it has disappeared since it was found a moment
        // ago, the whole load is given up before any instance has started.
        if (!model) {
            if (!doesFileExist(found))
                vanished = true;
            else
                declined->addObject(found);
            continue;
        }
        // The two lists grow together, so the model and the details at one index belong to the
        // same widget; StartPending and Export rely on that.
        models->AppendValue(model);
        details->addObject(entry);
    }
    declined->release();
    if (vanished) {
        models->Release();
        details->release();
        if (!g_active && !comparePaths(m_path, DefaultWorkspacePath()))
            LoadDefault();
        return false;
    }
    // The references from Create and new pass to the members here; StopLoading releases them.
    m_pendingModels = models;
    m_pendingDetails = details;
    // The first batch starts at once, so a small workspace needs no timer. If something is left,
    // the timer goes on with it; otherwise the empty lists are dropped right away.
    StartPending(kLoadBatch);
    if (GetPendingCount() > 0)
        m_loadTimer = TTimer::InvokeMethod(kLoadInterval, kLoadInterval, TMethodOf<&TWorkspace::HandleLoadTimer>, this);
    else
        StopLoading();
    ArrangeInstances();
    Activate();
    return true;
}

void TWorkspace::StartPending(SInt32 count)
{
    for (SInt32 started = 0; started < count && GetPendingCount() > 0; ++started) {
        auto* model = static_cast<TDesktopScript*>(static_cast<TObject*>(m_pendingModels->GetFirstValue()));
        // Keeps the model alive once the list has let go of it. It leaves both lists before it
        // starts, so a save never counts it both as pending and as an instance. A model that
        // cannot be started uses up one of the count and is not tried again.
        model->Retain();
        m_pendingModels->RemoveFirst();
        m_pendingDetails->removeObjectAtIndex(0);
        // Tells Instantiate not to look for a free place, which would move a restored widget away
        // from its saved position.
        m_restoring = true;
        Instantiate(model);
        m_restoring = false;
        model->Release();
    }
}

SInt32 TWorkspace::RunningCount() const
{
    SInt32 running = 0;
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        TScriptInstance* instance =
            concreteInstance(static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i))));
        // An instance counts only while its script is running, so a place becomes free when the
        // run ends, not when the widget goes away. Instances of other classes than TScriptInstance
        // are not counted.
        if (instance && instance->GetScript() && instance->GetScript()->IsRunning())
            ++running;
    }
    return running;
}

void TWorkspace::HandleLoadTimer(TTimer*)
{
    // No more than a batch of first runs at once; while a batch of slow
    // widgets holds every place, one more starts each second, so they hold
    // up the others for no longer than that.
    const SInt32 room = kLoadBatch - RunningCount();
    if (room > 0) {
        StartPending(room);
        m_stalledPasses = 0;
    } else if (++m_stalledPasses >= kStalledPasses) {
        StartPending(1);
        m_stalledPasses = 0;
    }
    // A window that has just started may have come up in any place in the stack, so the saved
    // order is set again after each pass.
    ArrangeInstances();
    if (GetPendingCount() == 0)
        StopLoading();
}

void TWorkspace::StopLoading()
{
    if (m_loadTimer)
        TTimer::Invalidate(m_loadTimer);
    if (m_pendingModels)
        m_pendingModels->Release();
    // Cleared so that GetPendingCount gives 0 and a second call, as from Close and then
    // Deallocate, releases nothing twice.
    m_pendingModels = nullptr;
    NSRelease(m_pendingDetails);
    m_pendingDetails = nullptr;
}

// --- Saving

void TWorkspace::Save()
{
    Export(m_path);
}

// Moves a file that ReadInfo could not read out of the way before Export writes a new one. The
// first name is "info.plist.unreadable", the next "info.plist.unreadable-2" and so on. The flag is
// cleared when the file is gone or has been renamed; if the rename fails it stays set, and Export
// then refuses to write over the file.
void TWorkspace::SetAsideUnreadableInfo()
{
    if (!m_unreadableInfo)
        return;
    NSString* infoPath = infoPathOf(m_path);
    if (!doesFileExist(infoPath)) {
        m_unreadableInfo = false;
        return;
    }
    NSString* aside = infoPath->stringByAppendingPathExtension("unreadable"_ns);
    for (int n = 2; doesFileExist(aside) && n < 1000; ++n)
        aside = infoPath->stringByAppendingPathExtension(NSString::stringWithFormat("unreadable-%d", n));
    if (::rename(infoPath->fileSystemRepresentation(), aside->fileSystemRepresentation()) == 0) {
        printCut("Warning: the workspace file that could not be read was kept as ", aside);
        m_unreadableInfo = false;
    }
}

// Save calls this with the workspace's own folder; another path writes a copy of the same state
// there. m_info is updated in memory in both cases, before it is known whether the write will
// succeed. Keys that are not set here keep the values they had.
void TWorkspace::Export(NSString* path)
{
    if (!path)
        return;
    auto* instances = NSMutableArray::array();
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        auto* instance = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i)));
        // Only what a desktop window shows: the script bar's and the
        // drawer's instances are kept by the shell.
        if (!dynamic_cast<TDesktopWindowController*>(static_cast<NSObject*>(instance->GetDelegate())))
            continue;
        instance->Save();
        if (NSMutableDictionary* details = instance->GetDetails(nullptr))
            instances->addObject(details);
    }
    // A load still starting its instances: those not started yet stay, on top.
    const SInt32 pending = GetPendingCount();
    // Without these, a save in the middle of a load would lose the widgets whose turn has not
    // come. They follow the started ones, as they would have in m_instances.
    for (SInt32 i = 0; i < pending; ++i)
        instances->addObject(m_pendingDetails->objectAtIndex(NSUInteger(i)));
    m_info->setObject(instances, kInstancesKey);

    if (m_instances->Count() == 0 && pending == 0) {
        // An empty workspace has nothing to show, so its old picture is dropped. In editing mode,
        // or while entries are only pending, the previous preview stays.
        m_info->removeObjectForKey(kPreviewKey);
    } else if (!TApplication::Prefs()->GetBooleanValue("editingModeEnabled") && m_instances->Count() > 0) {
        auto* top = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetLastValue()));
        NSWindow* window = top->GetWindow();
        const CGWindowID number = window ? CGWindowID(window->windowNumber()) : kCGNullWindowID;
        // Takes the screen from the topmost widget's window downwards, so that windows lying above
        // the widgets do not get into the preview.
        CGImageRef capture = CGWindowListCreateImage(
            CGRectInfinite, kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow, number,
            kCGWindowImageDefault);
        if (capture) {
            // Rounded down to whole pixels: a capture 2565 wide with a scale of 8 gives 320.
            const CGSize size = CGSizeMake(CGFloat(std::floor(CGImageGetWidth(capture) / m_previewScale)),
                                           CGFloat(std::floor(CGImageGetHeight(capture) / m_previewScale)));
            if (CGImageRef scaled = CGUtilities::CGImageCreateCopyWithSize(capture, size)) {
                if (CFDataRef jpeg = CGUtilities::CGImageCopyData(scaled, kUTTypeJPEG)) {
                    m_info->setObject(jpeg, kPreviewKey);
                    // The dictionary has retained the data, so the reference from the copy
                    // function is given back, as are the two images below.
                    CFRelease(jpeg);
                }
                CGImageRelease(scaled);
            }
            CGImageRelease(capture);
        }
        // A screen that cannot be captured keeps the previous preview.
    }

    NSWorkspace* desktop = NSWorkspace::sharedWorkspace();
    NSScreen* screen = GetScreen();
    if (NSURL* picture = screen ? desktop->desktopImageURLForScreen(screen) : nullptr) {
        NSString* picturePath = picture->path();
        // A picture inside the workspace folder is stored by its name alone, so it is still found
        // after the folder is moved or copied; ChangeDesktopPicture puts the folder in front
        // again. Any other picture keeps its full path.
        const bool inside = comparePaths(picturePath->stringByDeletingLastPathComponent(), m_path);
        m_info->setObject(inside ? picturePath->lastPathComponent() : picturePath, kPictureKey);
        if (NSDictionary* options = storableOptions(desktop->desktopImageOptionsForScreen(screen)))
            m_info->setObject(options, kPictureOptionsKey);
    }

    const bool existed = doesFileExist(path);
    bool written = existed;
    if (!existed)
        written = NSFileManager::defaultManager()->createDirectoryAtPath(path, YES, nullptr, nullptr);
    if (written && comparePaths(path, m_path))
        SetAsideUnreadableInfo();
    // The second condition holds when the unreadable file could not be moved aside: it is then
    // kept, and the save counts as failed. An export to another folder is not held up by it. The
    // write is atomic, so a failure leaves the earlier file whole.
    written = written && !(m_unreadableInfo && comparePaths(path, m_path)) &&
        NSPropertyListWriteToFile(m_info, infoPathOf(path), YES);
    if (!written) {
        printCut("failed to save workspace: ", path);
        return;
    }
    if (!existed)
        NSStringFileObjectUtilities::setExtensionHidden(path, true);
    // Posted only after a successful write, so observers that read the folders find the new state
    // on disk.
    NSNotificationCenter::defaultCenter()->postNotificationName(TWorkspaceWorkspacesChangedNotification, nullptr);
}

// --- Activating and closing

void TWorkspace::Activate()
{
    // Activating the active workspace again takes no second reference, which Close would not give
    // back. The previous one is released last, after g_active already points to the new one.
    if (g_active != this) {
        TWorkspace* previous = g_active;
        g_active = this;
        Retain();
        if (previous)
            previous->Release();
    }
    ChangeDesktopPicture();
    NSNotificationCenter::defaultCenter()->postNotificationName(TWorkspaceActiveWorkspaceChangedNotification, nullptr);
    NSUserDefaults::standardUserDefaults()->setObject(m_path, kWorkspaceDefault);
    printCut("Activate workspace: ", m_path->lastPathComponent());
}

void TWorkspace::ChangeDesktopPicture()
{
    // Without a stored picture the desktop is left as it is.
    auto* stored = dynamic_cast<NSString*>(m_info->objectForKey(kPictureKey));
    if (!stored || stored->length() == 0)
        return;
    // A path only when it is one: a bare name that happens to exist in the
    // program's current folder is still the pendspace's own file.
    NSString* expanded = stored->stringByExpandingTildeInPath();
    NSString* picture = expanded->isAbsolutePath() && doesFileExist(expanded)
        ? expanded
        : m_path->stringByAppendingPathComponent(stored);
    if (!isFile(picture)) {
        printCut("Warning: the desktop picture of this workspace was not found: ", picture);
        return;
    }
    NSWorkspace* desktop = NSWorkspace::sharedWorkspace();
    NSScreen* screen = GetScreen();
    NSURL* current = screen ? desktop->desktopImageURLForScreen(screen) : nullptr;
    // The picture is already on the screen, so there is nothing to change and no reason to ask.
    if (current && comparePaths(current->path(), picture))
        return;
    // The question comes only when the preference wants it and no change has gone ahead yet. With
    // no notification or a negative answer the picture stays, and the next activation asks again.
    bool change = !TApplication::Prefs()->GetBooleanValue("askChangeDesktopPicture") || g_pictureChanged;
    if (!change) {
        NSString* bundles = TQuorvaneApplication::scriptsDirectory(NSApp)->stringByAbbreviatingWithTildeInPath();
        TUserNotification* question =
            TUserNotification::CreateWithQuestion("ChangeDesktopPicture", {m_path->lastPathComponent(), bundles});
        change = question && question->GetQuestionResponse();
    }
    if (!change)
        return;
    g_pictureChanged = true;
    if (!SandboxUtilities::StartAccessingBookmark(picture->stringByDeletingLastPathComponent(), true))
        return;
    NSError* error = nullptr;
    auto* options = dynamic_cast<NSDictionary*>(m_info->objectForKey(kPictureOptionsKey));
    if (desktop->setDesktopImageURL(NSURL::fileURLWithPath(picture, NO), screen, liveOptions(options), &error)) {
        printCut("Restored desktop picture to ", picture->lastPathComponent());
    } else {
        std::fprintf(stderr, "%s\n", error ? error->description()->UTF8String() : "(no error)");
        std::fflush(stderr);
    }
}

// Takes down the windows and empties the list without saving; Load calls Save first for that
// reason. The Retain keeps the object alive to the last line, as giving up g_active may drop the
// last other reference.
void TWorkspace::Close()
{
    Retain();
    StopLoading();
    // The hosts are collected before any is closed, because closing one can take its instance out
    // of m_instances and shift the indexes of a loop over it. The array also keeps each host alive
    // until its turn.
    auto* hosts = NSMutableArray::array();
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        auto* instance = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i)));
        if (id host = instance->GetDelegate())
            hosts->addObject(host);
    }
    for (NSUInteger i = 0; i < hosts->count(); ++i) {
        id host = hosts->objectAtIndex(i);
        if (auto* controller = dynamic_cast<NSWindowController*>(static_cast<NSObject*>(host)))
            controller->close();
    }
    // What closing the hosts did not take away (a pendspace that is not the
    // active one, whose windows unload through the active one) goes now.
    while (m_instances->Count() > 0) {
        auto* instance = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetLastValue()));
        instance->Unload();
        m_instances->RemoveLast();
    }
    // Cleared only after the windows are closed, since they unload through the active workspace. A
    // workspace that is not active leaves g_active and its reference alone.
    if (g_active == this) {
        g_active = nullptr;
        Release();
    }
    Release();
}

// --- Instances

TScriptInstanceProtocol* TWorkspace::Instantiate(NSDictionary* details)
{
    TDesktopScript* model = details ? TDesktopScript::ScriptWithDetails(details) : nullptr;
    return model ? Instantiate(model) : nullptr;
}

// The model from Create belongs to this method and is released here, whether or not an instance
// came of it.
TScriptInstanceProtocol* TWorkspace::Instantiate(NSString* path)
{
    if (!path)
        return nullptr;
    TDesktopScript* model = TDesktopScript::Create(path);
    TScriptInstanceProtocol* instance = Instantiate(model);
    model->Release();
    return instance;
}

// The other two overloads and StartPending end up here. Returns nil for no script, for a script
// the sandbox does not allow, or when the instance class is not found; m_instances is then
// unchanged.
TScriptInstanceProtocol* TWorkspace::Instantiate(TDesktopScript* script)
{
    if (!script)
        return nullptr;
    if (NSApplicationUtilities::isSandboxed(NSApp)) {
        if (script->IsSandboxIncompatible()) {
            TUserNotification::CreateWithLocalized(kCFUserNotificationStopAlertLevel, "SandboxIncompatible", "",
                                                   {script->GetName()});
            return nullptr;
        }
        NSString* bundle = script->GetBundle();
        // Inside the sandbox the folder around the bundle must be opened first; if that is
        // refused, the script is not started at all.
        if (!SandboxUtilities::StartAccessingBookmark(bundle ? bundle->stringByDeletingLastPathComponent() : nullptr,
                                                      true)) {
            printCut("* failed to access workspace ", script->GetName());
            return nullptr;
        }
    }
    // The class is looked up by its name at run time, and what it creates is used only if it
    // really is a TScriptInstanceProtocol; anything else is released at once.
    const TObjectClass* cls = TObjectUnit::FindClass(ShortString("TScriptInstance"));
    TObject* made = cls ? cls->Create() : nullptr;
    auto* instance = dynamic_cast<TScriptInstanceProtocol*>(made);
    if (!instance) {
        if (made)
            made->Release();
        return nullptr;
    }
    instance->Load(script);
    m_instances->AppendValue(instance);
    // The list now holds the instance, so the reference from creation is given back. The result is
    // not owned by the caller and lasts as long as the list keeps it.
    instance->Release();
    if (!m_restoring)
        PlaceNewInstance(instance);
    return instance;
}

// Moves a newly added widget to a free place on the screen under the pointer. Only the position is
// chosen here; the size of its window is passed on as it is. An instance without a window is left
// alone.
void TWorkspace::PlaceNewInstance(TScriptInstanceProtocol* instance)
{
    NSWindow* placed = instance->GetWindow();
    if (!placed)
        return;
    std::vector<NSRect> widgets;
    // The new instance is already in m_instances, so both it and its window are left out;
    // otherwise it would be in its own way.
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        auto* other = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i)));
        if (NSWindow* shown = other && other != instance ? other->GetWindow() : nullptr)
            if (shown != placed && shown->isVisible())
                widgets.push_back(shown->frame());
    }
    // The program's own windows over the desktop (the browser the widget
    // came from) would hide it: widgets lie below every normal window.
    std::vector<NSRect> taken = widgets;
    if (NSApp)
        for (NSUInteger i = 0, n = NSApp->windows()->count(); i < n; ++i) {
            auto* shown = static_cast<NSWindow*>(NSApp->windows()->objectAtIndex(i));
            // Desktop windows are skipped here, because the visible ones of this workspace are
            // already in the list, and so are windows below the normal level, which do not cover a
            // widget from above.
            if (shown && shown != placed && shown->isVisible() && shown->level() >= NSNormalWindowLevel &&
                !dynamic_cast<TDesktopWindow*>(shown))
                taken.push_back(shown->frame());
        }
    NSScreen* screen = nullptr;
    const NSPoint pointer = NSEvent::mouseLocation();
    for (NSUInteger i = 0, n = NSScreen::screens()->count(); i < n && !screen; ++i) {
        auto* candidate = static_cast<NSScreen*>(NSScreen::screens()->objectAtIndex(i));
        // Screens share one coordinate space with the pointer, so at most one frame holds it; the
        // main screen serves when none does.
        if (NSPointInRect(pointer, candidate->frame()))
            screen = candidate;
    }
    if (!screen)
        screen = NSScreen::mainScreen();
    if (!screen)
        return;
    // visibleFrame leaves out the menu bar and the Dock, so the widget is not put beneath them.
    const NSRect area = screen->visibleFrame();
    const NSSize size = placed->frame().size;
    bool found = false;
    // The first try keeps clear of widgets and program windows alike. A second one makes sense
    // only if program windows were added: with 3 widgets and 1 browser window the sizes are 4 and
    // 3, while equal sizes would only give the same answer again.
    NSRect frame = DesktopWindowGeometry::FreeFrame(size, area, taken, &found);
    // Where the program's windows leave no room, widgets alone count.
    if (!found && taken.size() != widgets.size())
        frame = DesktopWindowGeometry::FreeFrame(size, area, widgets);
    placed->setFrame(frame, YES);
}

void TWorkspace::Unload(TScriptInstanceProtocol* instance)
{
    if (!instance)
        return;
    // Holds the instance until the end, as the list may have the last reference and gives it up in
    // RemoveValue.
    instance->Retain();
    instance->Unload();
    // The list stores the address of the TObject part, which may differ from that of the protocol
    // part, so the pointer is converted before it is compared.
    m_instances->RemoveValue(static_cast<const void*>(static_cast<TObject*>(instance)));
    instance->Release();
}

void TWorkspace::MoveBehind(TScriptInstanceProtocol* instance)
{
    const SInt32 index = m_instances->GetIndex(static_cast<TObject*>(instance));
    // Covers both an instance that is not in the list and one that is already at the bottom.
    if (index <= 0)
        return;
    // One place down in the list is one place down on the screen: index 2 changes with index 1.
    // ArrangeInstances then makes the windows follow.
    m_instances->Reorder(index, index - 1);
    ArrangeInstances();
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TWorkspace::MoveForward(TScriptInstanceProtocol* instance)
{
    const SInt32 index = m_instances->GetIndex(static_cast<TObject*>(instance));
    // With 3 instances, index 2 is the top and cannot go further, while index 1 moves to 2.
    if (index < 0 || index >= m_instances->Count() - 1)
        return;
    m_instances->Reorder(index, index + 1);
    ArrangeInstances();
    TQuorvaneApplication::instancesChanged(NSApp);
}

// Goes from the bottom of the list to the top and puts each window right above the one before, so
// the last instance ends up in front. Instances without a window are passed over and do not break
// the chain.
void TWorkspace::ArrangeInstances()
{
    // One restack of the desktop's windows for the lot, not one a window.
    NSDisableScreenUpdates();
    // 0 names no window: the first one goes above the others of its level, and each later one is
    // placed relative to its predecessor.
    NSInteger previous = 0;
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        auto* instance = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i)));
        NSWindow* window = instance->GetWindow();
        if (!window)
            continue;
        window->orderWindow(NSWindowAbove, previous);
        previous = window->windowNumber();
    }
    // Must follow each NSDisableScreenUpdates, or the screen stays frozen; the loop above
    // therefore has no early return.
    NSEnableScreenUpdates();
}

// A new array of the instances whose bundle has this path, in stacking order; it is empty, not
// nil, when the path is nil or nothing matches. It is autoreleased, so a caller that keeps it must
// retain it.
TObjectArray* TWorkspace::InstancesForPath(NSString* path)
{
    TObjectArray* found = TObjectArray::Create();
    for (SInt32 i = 0; i < m_instances->Count(); ++i) {
        auto* instance = static_cast<TScriptInstanceProtocol*>(static_cast<TObject*>(m_instances->GetValue(i)));
        if (path && comparePaths(instance->GetBundle(), path))
            found->AppendValue(instance);
    }
    found->Autorelease();
    return found;
}

// --- Module

void WorkspaceUnit::Initialize()
{
    TObjectUnit::RegisterClass(TWorkspace::Class());
    g_pictureChanged = false;
}

bool WorkspaceUnit::DesktopPictureChanged()
{
    return g_pictureChanged;
}

void WorkspaceUnit::SetDesktopPictureChanged(bool changed)
{
    g_pictureChanged = changed;
}
