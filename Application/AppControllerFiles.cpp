#include "Application/AppController.h"

#include "Application/DocumentWindowController.h"
#include "Application/ScriptBrowserWindowController.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/Workspace.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"
#include "Units/Cocoa/NSBundleUtilities.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/SandboxUtilities.h"
#include "Units/TUserNotificationUnit.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The address a new web-page widget shows first.
NSString* const kDefaultURL = "https://www.example.org/"_ns;
constexpr UInt32 kStopLevel = 0;

SEL selector(const char* name)
{
    return sel_registerName(name);
}

bool hasExtension(const NSString* path, const char* extension)
{
    return path->pathExtension()->isEqualToString(NSString::stringWithUTF8String(extension));
}

NSString* bundlesFolder()
{
    return TQuorvaneApplication::scriptsDirectory(NSApp);
}

// Where a path really leads (links and ".." resolved), as a question shows it.
NSString* shownPath(const NSString* path)
{
    char* real = ::realpath(path->fileSystemRepresentation(), nullptr);
    NSString* resolved = real ? NSString::stringWithUTF8String(real) : path->stringByStandardizingPath();
    std::free(real);
    return resolved->stringByAbbreviatingWithTildeInPath();
}

// The question before a bundle is moved into "Bundles": YES for Yes. It names
// the bundle's whole path, and the file that names the bundle.
bool askToInstall(const NSString* bundle, const NSString* file)
{
    NSString* folder = bundlesFolder()->stringByAbbreviatingWithTildeInPath();
    TUserNotification* question = file
        ? TUserNotification::CreateWithQuestion(
              "InstallScriptFromFile", {bundle->lastPathComponent(), folder, shownPath(file), shownPath(bundle)})
        : TUserNotification::CreateWithQuestion("InstallScript",
                                                {bundle->lastPathComponent(), folder, shownPath(bundle)});
    return question && question->GetQuestionResponse();
}

// Only a bundle is offered: anything else a file names (a home folder, a
// link) is left alone, unasked. A bundle whose settings do not read is
// refused in a window, before anything of it is moved or run.
bool isOfferable(const NSString* path)
{
    if (!DesktopScriptUnit::IsBundleFolder(path)) {
        std::printf("%s is not a bundle; it is not installed.\n", path->UTF8String());
        std::fflush(stdout);
        return false;
    }
    TDesktopScript* model = TDesktopScript::Create(const_cast<NSString*>(path));
    NSString* unreadable = model->GetUnreadableSettingsError();
    NSString* reason = unreadable
        ? NSString::stringWithFormat("\u201C%@\u201D cannot be installed: its info.plist cannot be read (%@). "
                                     "Nothing of it was moved or run.",
                                     path->lastPathComponent(), unreadable)
        : nullptr;
    model->Release();
    if (!reason)
        return true;
    std::printf("%s\n", reason->UTF8String());
    std::fflush(stdout);
    NSAlert::alertWithError(
        NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                 NSDictionary::dictionaryWithObject(reason, NSLocalizedDescriptionKey)))
        ->runModal();
    return false;
}

// Moves the bundle into "Bundles" under its own name (across file systems
// too: copied, then the original deleted). The new path, autoreleased; nil
// after the error alert when it could not be moved.
NSString* moveIntoBundles(NSString* bundle)
{
    NSString* destination = bundlesFolder()->stringByAppendingPathComponent(bundle->lastPathComponent());
    NSError* error = nullptr;
    if (!NSFileManager::defaultManager()->moveItemAtPath(bundle, destination, &error)) {
        if (error)
            NSAlert::alertWithError(error)->runModal();
        std::printf("The bundle %s could not be moved to %s.\n", bundle->UTF8String(), destination->UTF8String());
        std::fflush(stdout);
        return nullptr;
    }
    std::printf("Bundle was installed to: %s\n", destination->UTF8String());
    std::fflush(stdout);
    TScriptBrowserWindowController::addBundle(destination);
    return destination;
}

void placeDetails(NSMutableDictionary* details)
{
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Instantiate(details);
}

void placeModel(TDesktopScript* model)
{
    if (TWorkspace* active = TWorkspace::SharedWorkspace())
        active->Instantiate(model);
}

// A model of one of the application's own bundles ("Generic File"); +1, nil
// when the resource is missing.
TDesktopScript* modelOfResource(const char* name)
{
    NSString* path = NSBundleUtilities::pathForResource(NSBundle::mainBundle(), NSString::stringWithUTF8String(name));
    if (!path) {
        std::printf("Warning: the resource %s is missing.\n", name);
        return nullptr;
    }
    return TDesktopScript::Create(path);
}

TDocumentWindowController* lastWindowController(NSDocument* document)
{
    NSArray* controllers = document ? document->windowControllers() : nullptr;
    return controllers ? dynamic_cast<TDocumentWindowController*>(controllers->lastObject()) : nullptr;
}

NSDocument* openUntitled()
{
    return NSDocumentController::sharedDocumentController()->openUntitledDocumentAndDisplay(YES, nullptr);
}

}   // namespace

// --- Opening files ---------------------------------------------------------------------------

void TAppController::applicationOpenFiles(NSApplication*, NSArray* filenames)
{
    for (NSUInteger i = 0; filenames && i < filenames->count(); ++i) {
        auto* path = dynamic_cast<NSString*>(filenames->objectAtIndex(i));
        if (!path)
            continue;
        if (hasExtension(path, "pendrelconfig")) {
            auto* details = dynamic_cast<NSMutableDictionary*>(
                CFPropertyListDetail::readReceivedFile(path, kCFPropertyListMutableContainers));
            if (!details)
                continue;
            // The installed bundle alone says what runs; one that is not
            // installed is offered first, and nothing runs on a no.
            if (TDesktopScript* model = TDesktopScript::ScriptWithDetails(details, path)) {
                placeModel(model);
                continue;
            }
            NSString* bundle = dynamic_cast<NSString*>(details->objectForKey("bundle"_ns));
            if (bundle && NSStringPathUtilities::doesFileExist(bundle))
                continue;   // it exists, and the user declined it
            if (TDesktopScript::Resolve(details)) {
                placeDetails(details);
                return;
            }
            NSOpenPanel* panel = NSOpenPanel::openPanel();
            panel->setTitle("Locate bundle."_ns);
            NSString* missing = bundle ? bundle->lastPathComponent() : NSString::string();
            panel->setMessage(
                CocoaUtilities::NSLocalizedString("LoadInstanceError"_ns, {path->lastPathComponent(), missing}));
            if (TDesktopScript::Locate(details, panel)) {
                placeDetails(details);
                return;
            }
        } else if (hasExtension(path, "pendspace")) {
            TWorkspace::Load(path);
        } else if (hasExtension(path, "glet")) {
            // The desktop entry claims these: they are imported as from File > Import.
            importDarerod(path);
        } else if (hasExtension(path, "pendrel")) {
            if (!TDesktopScript::IsBundleInstalled(path) && !isOfferable(path))
                continue;
            NSString* bundle = path;
            requestInstall(&bundle);
            NSDocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
                NSURL::fileURLWithPath(bundle), YES, nullptr);
        }
    }
}

// --- Installing ------------------------------------------------------------------------------

BOOL TAppController::requestInstall(NSString** path)
{
    if (!path || !*path)
        return NO;
    if (TDesktopScript::IsBundleInstalled(*path))
        return NO;
    if (!isOfferable(*path))
        return NO;
    if (!askToInstall(*path, nullptr)) {
        // Kept where it is, by the user's choice: not offered again.
        TQuorvaneApplication::addInstalledScript(NSApp, *path);
        return NO;
    }
    NSString* moved = moveIntoBundles(*path);
    // A failed move records nothing: the bundle is not where the user agreed
    // to have it, and it is offered again next time.
    if (!moved)
        return NO;
    *path = moved;
    TQuorvaneApplication::addInstalledScript(NSApp, moved);
    return YES;
}

NSString* TAppController::installFromDetails(NSString* bundle, const NSString* file)
{
    // Asked for a bundle that a file or a list names: nothing is recorded on
    // a no, so a crafted file never makes a bundle trusted by itself.
    if (!bundle || !isOfferable(bundle) || !askToInstall(bundle, file))
        return nullptr;
    NSString* moved = moveIntoBundles(bundle);
    if (moved)
        TQuorvaneApplication::addInstalledScript(NSApp, moved);
    return moved;
}

// --- File commands ---------------------------------------------------------------------------

void TAppController::newWorkspace(id)
{
    NSSavePanel* panel = NSSavePanel::savePanel();
    panel->setCanCreateDirectories(YES);
    panel->setExtensionHidden(YES);
    panel->setCanSelectHiddenExtension(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendspace"_ns));
    panel->setNameFieldStringValue("Untitled.pendspace"_ns);
    panel->setDirectoryURL(NSURL::fileURLWithPath(TQuorvaneApplication::workspacesDirectory(NSApp)));
    if (panel->runModal() != NSModalResponseOK || !panel->URL())
        return;
    NSString* path = panel->URL()->path();
    SandboxUtilities::StartAccessingBookmark(path);
    TWorkspace* workspace = TWorkspace::Create(path);
    workspace->Load();
    workspace->Release();
    TWorkspace::AddFavorite(path);
    TQuorvaneApplication::instancesChanged(NSApp);
}

void TAppController::addFileScript(id)
{
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setTitle("Add Files"_ns);
    panel->setDirectoryURL(NSURL::fileURLWithPath(NSHomeDirectory()));
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setAllowsMultipleSelection(YES);
    panel->setCanCreateDirectories(NO);
    if (panel->runModal() == NSModalResponseOK) {
        NSArray* urls = panel->URLs();
        for (NSUInteger i = 0; urls && i < urls->count(); ++i) {
            auto* url = static_cast<NSURL*>(urls->objectAtIndex(i));
            TDesktopScript* model = modelOfResource("Generic File");
            if (!model)
                break;
            model->AddParameter(TScriptPathParameter::Parameter(ShortString(), url->path()));
            model->SetParametersLocked(true);
            placeModel(model);
            model->Release();
        }
    }
    startEditing();
}

void TAppController::addURLScript(id)
{
    TDesktopScript* model = modelOfResource("Generic URL");
    if (model) {
        model->AddParameter(TScriptTextParameter::Parameter("URL", "url", kDefaultURL));
        placeModel(model);
        model->Release();
    }
    startEditing();
}

void TAppController::newDocument(id)
{
    if (NSDocument* document = openUntitled())
        document->saveDocumentWithDelegate(this, selector("saveDocument:didSave:contextInfo:"), nullptr);
}

void TAppController::newFromTemplate(NSMenuItem* sender)
{
    auto* templatePath = sender ? dynamic_cast<NSString*>(sender->representedObject()) : nullptr;
    NSDocument* document = openUntitled();
    TDocumentWindowController* controller = lastWindowController(document);
    if (!document || !controller)
        return;
    if (templatePath && controller->loadTemplate(templatePath))
        document->saveDocumentWithDelegate(this, selector("saveDocument:didSave:contextInfo:"), templatePath);
    else
        controller->close();
}

void TAppController::import(id)
{
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setTitle("Import"_ns);
    // What users import comes from elsewhere: their home, not the program's folder.
    panel->setDirectoryURL(NSURL::fileURLWithPath(NSHomeDirectory()));
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setAllowsMultipleSelection(YES);
    panel->setCanCreateDirectories(NO);
    // What users have to import: exported widgets as well as Darerod files.
    panel->setAllowedFileTypes(NSArray::arrayWithObjects({"pendrelconfig"_ns, "glet"_ns}));
    if (panel->runModal() != NSModalResponseOK)
        return;
    NSArray* urls = panel->URLs();
    for (NSUInteger i = 0; urls && i < urls->count(); ++i) {
        NSString* path = static_cast<NSURL*>(urls->objectAtIndex(i))->path();
        if (hasExtension(path, "pendrelconfig"))
            applicationOpenFiles(NSApp, NSArray::arrayWithObject(path));
        else if (path->hasSuffix("glet"_ns))
            importDarerod(path);
    }
}

void TAppController::importDarerod(NSString* path)
{
    NSDocument* document = openUntitled();
    if (!document)
        return;
    document->setDisplayName(path->lastPathComponent()->stringByDeletingPathExtension());
    TDocumentWindowController* controller = lastWindowController(document);
    if (controller && controller->loadDarerod(path)) {
        document->saveDocumentWithDelegate(this, selector("saveDocument:didSave:contextInfo:"), nullptr);
        return;
    }
    if (controller)
        controller->close();
    TUserNotification::CreateWithLocalized(kStopLevel, "Error", "ImportDarerodError", {path->lastPathComponent()});
}

void TAppController::exportWorkspace(id)
{
    TWorkspace* active = TWorkspace::SharedWorkspace();
    if (!active)
        return;
    NSSavePanel* panel = NSSavePanel::savePanel();
    panel->setCanCreateDirectories(YES);
    panel->setExtensionHidden(YES);
    panel->setCanSelectHiddenExtension(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject("pendspace"_ns));
    panel->setNameFieldStringValue(active->GetPath()->lastPathComponent());
    panel->setTitle("Export"_ns);
    panel->setDirectoryURL(NSURL::fileURLWithPath(TQuorvaneApplication::workspacesDirectory(NSApp)));
    if (panel->runModal() == NSModalResponseOK && panel->URL())
        active->Export(panel->URL()->path());
}

void TAppController::saveDocumentDidSave(NSDocument* document, NSNumber* didSave)
{
    if (!document)
        return;
    if (!didSave || !didSave->boolValue()) {
        document->close();
        return;
    }
    NSString* path = document->fileURL() ? document->fileURL()->path() : nullptr;
    if (!path)
        return;
    if (requestInstall(&path)) {
        // The editor goes on with the bundle where it now is: its document,
        // model and folder monitor would otherwise hold a folder that is gone.
        document->setFileURL(NSURL::fileURLWithPath(path));
        if (TDocumentWindowController* controller = lastWindowController(document))
            controller->documentSaved(YES);
        std::printf("The new script was installed.\n");
        std::fflush(stdout);
    } else {
        // Saved into Bundles, or kept where it was: the browser lists it all the same.
        TScriptBrowserWindowController::addBundle(path);
    }
}
