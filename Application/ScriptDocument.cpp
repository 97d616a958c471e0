#include "Application/ScriptDocument.h"

#include "Application/DocumentWindowController.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSDocumentController.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSFileWrapper.h"
#include "Runtime/DesktopScript.h"
#include "Runtime/Globals.h"
#include "Units/Cocoa/CocoaDebugPrinting.h"
#include "Units/Cocoa/CocoaLocalizedStrings.h"
#include "Units/Cocoa/NSStringPathUtilities.h"
#include "Units/Cocoa/NSStringShortStringUtilities.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

NS_DEFINE_CLASS(TScriptDocument, NSDocument)

namespace {

NSFileWrapper* childNamed(NSFileWrapper* folder, const NSString* name)
{
    return dynamic_cast<NSFileWrapper*>(folder->fileWrappers()->objectForKey(name));
}

// Puts the data in the folder under the name; the child `replacing` (by
// default the one of that name) gives way and leaves its permission bits.
void replaceChild(NSFileWrapper* folder, NSString* name, NSData* data, NSFileWrapper* replacing = nullptr)
{
    auto file = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initRegularFileWithContents(data));
    if (NSFileWrapper* old = replacing ? replacing : childNamed(folder, name)) {
        if (old->isRegularFile())
            file->setFileAttributes(old->fileAttributes());
        folder->removeFileWrapper(old);
    }
    file->setPreferredFilename(name);
    folder->addFileWrapper(file);
}

void say(const char* format, const NSString* name, const char* what)
{
    std::printf(format, what, NSStringShortStringUtilities::shortUTF8String(name).str().c_str());
    std::fflush(stdout);
}

// Puts one of the bundle's own files, named by a value of the bundle, into
// the folder to write; false when the name may not be written: none, one
// that leads out of the bundle (the runtime's rule), or one whose folder is
// a file or a link in the bundle.
bool placeBundleFile(NSFileWrapper* folder, const NSString* name, NSData* data, const char* what,
                     const NSString* bundlePath)
{
    if (!name || name->length() == 0)
        return false;
    if (TScript::LeadsOutOfBundle(name, bundlePath)) {
        say("The %s %s leads out of the bundle and is not written.\n", name, what);
        return false;
    }
    NSArray* components = name->pathComponents();
    NSFileWrapper* into = folder;
    NSString* leaf = nullptr;
    for (NSUInteger i = 0; i < components->count(); ++i) {
        auto* component = static_cast<NSString*>(components->objectAtIndex(i));
        if (component->length() == 0 || component->isEqualToString("."_ns) || component->isEqualToString("/"_ns))
            continue;
        if (leaf) {
            NSFileWrapper* next = childNamed(into, leaf);
            if (!next) {
                next = NSAutorelease(NSFileWrapper::initDirectoryWithFileWrappers(nullptr));
                next->setPreferredFilename(leaf);
                into->addFileWrapper(next);
            } else if (!next->isDirectory()) {
                say("The %s %s lies in no folder of the bundle and is not written.\n", name, what);
                return false;
            }
            into = next;
        }
        leaf = component;
    }
    if (!leaf)
        return false;
    // A file that differs from the name only in case is the same file on
    // the platform's file systems, and a template's names may be spelt so.
    NSFileWrapper* replacing = childNamed(into, leaf);
    for (id key : *into->fileWrappers()) {
        if (replacing)
            break;
        auto* candidate = dynamic_cast<NSFileWrapper*>(into->fileWrappers()->objectForKey(key));
        if (candidate && candidate->isRegularFile() &&
            static_cast<NSString*>(key)->caseInsensitiveCompare(leaf) == NSOrderedSame)
            replacing = candidate;
    }
    replaceChild(into, leaf, data, replacing);
    return true;
}

// A save that would leave an edited text unwritten is refused, so the user
// hears of it rather than losing the text at the next open. nil.
NSFileWrapper* unwritable(NSError** outError, const NSString* name, const char* what)
{
    if (outError) {
        NSString* reason = CocoaUtilities::NSLocalizedString(
            "BundleFileOutside"_ns,
            {NSString::stringWithUTF8String(what), name && name->length() ? name : NSString::string()});
        *outError = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileWriteUnknownError,
                                             NSDictionary::dictionaryWithObject(reason, NSLocalizedDescriptionKey));
    }
    return nullptr;
}

// An error of a folder that is not there (as opposed to one that cannot be read).
bool isMissing(const NSError* error)
{
    return error && error->domain()->isEqualToString(NSPOSIXErrorDomain) &&
        (error->code() == ENOENT || error->code() == ENOTDIR);
}

}   // namespace

// --- Life

TScriptDocument::TScriptDocument() = default;

TScriptDocument::~TScriptDocument()
{
    NSRelease(m_recoveredCopy);
    if (m_script)
        m_script->Release();
    NSRelease(m_templateFiles);
    NSRelease(m_scriptText);
    NSRelease(m_templateText);
    NSRelease(m_aboutText);
    NSRelease(m_barIcon);
}

BOOL TScriptDocument::initWithType(const NSString* typeName, NSError** outError)
{
    if (!NSDocument::initWithType(typeName, outError))
        return NO;
    TDesktopScript* model = TDesktopScript::Create();
    setScript(model);
    model->Release();
    return YES;
}

BOOL TScriptDocument::readFromURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    return readFromFileWrapper(nullptr, typeName, outError);
}

BOOL TScriptDocument::readFromFileWrapper(NSFileWrapper*, const NSString*, NSError** outError)
{
    TDesktopScript* model = TDesktopScript::Create(fileURL() ? fileURL()->path() : nullptr);
    // Settings that do not read would be saved over with defaults: such a
    // bundle is not opened, and its file stays as the user wrote it.
    if (NSString* unreadable = model->GetUnreadableSettingsError()) {
        model->Release();
        if (outError) {
            NSString* reason =
                NSString::stringWithFormat("Its info.plist cannot be read: %@. Nothing of it was changed.", unreadable);
            *outError =
                NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadCorruptFileError,
                                         NSDictionary::dictionaryWithObject(reason, NSLocalizedFailureReasonErrorKey));
        }
        return NO;
    }
    setScript(model);
    model->Release();
    return YES;
}

void TScriptDocument::makeWindowControllers()
{
    auto controller = CFRef<TDocumentWindowController*>::adopt(new TDocumentWindowController);
    addWindowController(controller);
}

BOOL TScriptDocument::prepareSavePanel(NSSavePanel* savePanel)
{
    if (!fileURL() && savePanel)
        savePanel->setDirectoryURL(NSURL::fileURLWithPath(TQuorvaneApplication::scriptsDirectory(NSApp)));
    return YES;
}

NSString* TScriptDocument::displayName()
{
    if (fileURL())
        return NSStringPathUtilities::lastPathComponentWithoutExtension(fileURL()->path());
    return NSDocument::displayName();
}

// --- What the editor hands over

void TScriptDocument::setScript(TDesktopScript* script)
{
    if (script == m_script)
        return;
    if (script)
        script->Retain();
    if (m_script)
        m_script->Release();
    m_script = script;
}

void TScriptDocument::setTemplateFiles(NSArray* templateFiles)
{
    assignRetained(m_templateFiles, templateFiles);
}

void TScriptDocument::setScriptText(const NSString* text, NSStringEncoding encoding)
{
    m_scriptTextEncoding = encoding;
    assignCopied(m_scriptText, text);
    m_scriptTextChanged = true;
}

void TScriptDocument::setTemplateText(const NSString* text, NSStringEncoding encoding)
{
    m_templateTextEncoding = encoding;
    assignCopied(m_templateText, text);
    m_templateTextChanged = true;
}

void TScriptDocument::setAboutText(NSAttributedString* text)
{
    assignRetained(m_aboutText, text);
    m_aboutTextChanged = true;
}

void TScriptDocument::setBarIcon(NSImage* icon)
{
    assignRetained(m_barIcon, icon);
    m_barIconChanged = true;
}

// --- Writing

NSFileWrapper* TScriptDocument::fileWrapperOfType(const NSString*, NSError** outError)
{
    m_pending = Pending();
    // A recovered document's bundle is the copy it shows until it is saved.
    NSURL* source = m_recoveredCopy ? NSURL::fileURLWithPath(m_recoveredCopy) : fileURL();
    NSString* bundlePath = source ? source->path() : nullptr;

    // Every entry already there is written again, so the folder must be read
    // whole: what could not be read would be gone after the save.
    NSFileWrapper* folder = nullptr;
    if (source) {
        NSError* readError = nullptr;
        folder = NSFileWrapper::initWithURL(source, NSFileWrapperReadingImmediate, &readError);
        if (!folder && !isMissing(readError)) {
            if (outError)
                *outError = readError;
            return nullptr;
        }
        if (folder && !folder->isDirectory()) {
            folder->release();
            folder = nullptr;
        }
    }
    if (!folder)
        folder = NSFileWrapper::initDirectoryWithFileWrappers(nullptr);
    NSAutorelease(folder);

    if (m_templateFiles) {
        for (id entry : *m_templateFiles) {
            auto* path = dynamic_cast<NSString*>(entry);
            struct stat info {};
            // A sub-folder (or anything but a file) is not copied.
            if (!path || stat(path->fileSystemRepresentation(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            NSData* data = NSData::dataWithContentsOfFile(path);
            if (!data)
                continue;
            auto file = CFRef<NSFileWrapper*>::adopt(NSFileWrapper::initRegularFileWithContents(data));
            file->setFileAttributes(NSDictionary::dictionaryWithObject(
                NSNumber::numberWithUnsignedInteger(info.st_mode & 07777), NSFilePosixPermissions));
            file->setPreferredFilename(path->lastPathComponent());
            folder->addFileWrapper(file);
        }
        m_pending.templateFiles = true;
    }

    if (!childNamed(folder, "info.plist"_ns) || m_script->IsModified()) {
        CFErrorRef error = nullptr;
        if (NSData* data = m_script->SerializeData(&error)) {
            replaceChild(folder, "info.plist"_ns, data);
            m_pending.settings = true;
        } else {
            CocoaUtilities::NSShow(const_cast<NSObject*>(static_cast<const NSObject*>(error)));
        }
    }

    if (m_scriptTextChanged) {
        NSData* data = m_scriptText ? m_scriptText->dataUsingEncoding(m_scriptTextEncoding) : nullptr;
        if (!data) {
            std::printf("failed to write script using encoding %lu\n",
                        static_cast<unsigned long>(m_scriptTextEncoding));
            std::fflush(stdout);
        } else {
            m_pending.script = placeBundleFile(folder, m_script->GetScriptPath(false), data, "script", bundlePath);
            if (!m_pending.script)
                return unwritable(outError, m_script->GetScriptPath(false), "script");
        }
    }

    if (m_templateTextChanged) {
        NSData* data = m_templateText ? m_templateText->dataUsingEncoding(m_templateTextEncoding) : nullptr;
        if (!data) {
            std::printf("failed to write template using encoding %lu\n",
                        static_cast<unsigned long>(m_templateTextEncoding));
            std::fflush(stdout);
        } else {
            m_pending.templateText =
                placeBundleFile(folder, m_script->GetTemplatePath(false), data, "template", bundlePath);
            if (!m_pending.templateText)
                return unwritable(outError, m_script->GetTemplatePath(false), "HTML template");
        }
    }

    if (m_aboutTextChanged) {
        NSDictionary* attributes =
            NSDictionary::dictionaryWithObject(NSRTFTextDocumentType, NSDocumentTypeDocumentAttribute);
        NSData* data =
            m_aboutText ? m_aboutText->RTFFromRange(NSMakeRange(0, m_aboutText->length()), attributes) : nullptr;
        if (!data) {
            std::printf("failed to write help file.\n");
            std::fflush(stdout);
        } else {
            m_pending.about = placeBundleFile(folder, m_script->GetAboutPath(false), data, "help file", bundlePath);
            // A help text edited after the help was turned off has no file to go to, and waits.
            if (!m_pending.about && m_script->GetAboutPath(false))
                return unwritable(outError, m_script->GetAboutPath(false), "help");
        }
    }
    return folder;
}

BOOL TScriptDocument::writeSafelyToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                                       NSError** outError)
{
    // Only an edited template is checked: the one in the folder may be anything.
    if (m_script->IsTemplateAvailable() && m_templateText && !m_templateText->containsString("%@"_ns)) {
        NSString* reason = CocoaUtilities::NSLocalizedString("InvalidTemplate"_ns, {"%@"_ns});
        if (outError)
            *outError = NSError::errorWithDomain(
                NSString::string(), 0, NSDictionary::dictionaryWithObject(reason, NSLocalizedFailureReasonErrorKey));
        return NO;
    }
    const bool hadBundle = m_script->IsBundle();
    // A new bundle, or a copy under another name, is called what the user
    // named its folder, not what its template or original was called.
    const bool renames =
        saveOperation != NSSaveToOperation && url && url->isFileURL() && (!fileURL() || !fileURL()->isEqual(url));
    auto previousName =
        CFRef<NSString*>::retain(renames ? dynamic_cast<NSString*>(m_script->GetProperty("name")) : nullptr);
    if (renames)
        m_script->SetName(NSStringPathUtilities::lastPathComponentWithoutExtension(url->path()));
    if (!NSDocument::writeSafelyToURL(url, typeName, saveOperation, outError)) {
        if (renames)
            m_script->SetName(previousName);
        // Nothing was written: every edit stays pending.
        m_pending = Pending();
        return NO;
    }
    const Pending written = std::exchange(m_pending, Pending());
    // A copy elsewhere leaves the document's own folder as it was.
    if (saveOperation == NSSaveToOperation)
        return YES;
    if (written.settings)
        m_script->SetPropertiesModified(false);
    if (written.script)
        m_scriptTextChanged = false;
    if (written.templateText)
        m_templateTextChanged = false;
    if (written.about)
        m_aboutTextChanged = false;
    if (written.templateFiles)
        assignRetained(m_templateFiles, static_cast<NSArray*>(nullptr));
    // Before the editor hears of it: after a save as, the document's folder is the new one.
    if (!fileURL() || !fileURL()->isEqual(url))
        setFileURL(url);
    // The kept edits are in the bundle now: the editor shows it, and the copy goes.
    auto recovered = CFRef<NSString*>::adopt(std::exchange(m_recoveredCopy, nullptr));
    if (TDocumentWindowController* controller = lastWindowController())
        controller->documentSaved(!hadBundle || recovered);
    NSString* savedTo = url ? url->path() : nullptr;
    if (recovered && !(savedTo && recovered->isEqualToString(savedTo)))
        ScriptDocumentUnit::ForgetCopy(recovered);
    return YES;
}

BOOL TScriptDocument::saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                                NSError** outError)
{
    if (!NSDocument::saveToURL(url, typeName, saveOperation, outError))
        return NO;
    if (saveOperation != NSSaveToOperation && hasUnwrittenEdits())
        updateChangeCount(NSChangeDone);
    return YES;
}

bool TScriptDocument::hasUnwrittenEdits() const
{
    // A help text edited after the help was turned off has no file to go to.
    return m_scriptTextChanged || m_templateTextChanged || (m_aboutTextChanged && m_script->GetAboutPath(false)) ||
        m_script->IsModified();
}

BOOL TScriptDocument::revertToContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError)
{
    assignRetained(m_templateFiles, static_cast<NSArray*>(nullptr));
    assignRetained(m_scriptText, static_cast<NSString*>(nullptr));
    assignRetained(m_templateText, static_cast<NSString*>(nullptr));
    assignRetained(m_aboutText, static_cast<NSAttributedString*>(nullptr));
    m_scriptTextChanged = m_templateTextChanged = m_aboutTextChanged = false;
    if (!NSDocument::revertToContentsOfURL(url, typeName, outError))
        return NO;
    discardRecoveredCopy();
    static const SEL kUpdate = sel_registerName("update");
    for (id controller : *NSArray::arrayWithArray(windowControllers()))
        if (controller->respondsToSelector(kUpdate))
            controller->performSelector(kUpdate);
    return YES;
}

// --- Kept edits

namespace {

bool g_quitting = false;

NSString* originsFile(NSString* copy)
{
    return copy->stringByDeletingLastPathComponent()->stringByAppendingPathComponent("Origins.plist"_ns);
}

NSMutableDictionary* readOrigins(NSString* copy)
{
    auto* origins =
        dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(originsFile(copy), kCFPropertyListImmutable));
    return origins ? NSAutorelease(origins->mutableCopy()) : NSMutableDictionary::dictionary();
}

}   // namespace

void TScriptDocument::recoverFrom(NSString* copy, NSString* origin)
{
    assignCopied(m_recoveredCopy, copy);
    setFileURL(origin ? NSURL::fileURLWithPath(origin) : nullptr);
}

void TScriptDocument::discardRecoveredCopy()
{
    auto copy = CFRef<NSString*>::adopt(std::exchange(m_recoveredCopy, nullptr));
    if (copy)
        ScriptDocumentUnit::ForgetCopy(copy);
}

void TScriptDocument::setQuitting(bool flag)
{
    g_quitting = flag;
}

void TScriptDocument::close()
{
    // Closed unsaved (Don't Save): the user let the kept edits go.
    if (!g_quitting && isDocumentEdited())
        discardRecoveredCopy();
    NSDocument::close();
}

TDocumentWindowController* TScriptDocument::lastWindowController() const
{
    NSArray* controllers = windowControllers();
    return controllers->count() ? dynamic_cast<TDocumentWindowController*>(controllers->lastObject()) : nullptr;
}

// --- Module

NSString* ScriptDocumentUnit::DocumentType()
{
    return "com.riruvezidoz.pendrel"_ns;
}

void ScriptDocumentUnit::Initialize()
{
    NSDocumentController::sharedDocumentController()->registerDocumentType(
        DocumentType(), NSArray::arrayWithObject("pendrel"_ns), [] { return new TScriptDocument; });
}

void ScriptDocumentUnit::RecordOrigin(NSString* copy, NSString* origin)
{
    if (!copy || !origin)
        return;
    NSMutableDictionary* origins = readOrigins(copy);
    origins->setObject(origin, copy->lastPathComponent());
    NSPropertyListWriteToFile(origins, originsFile(copy), YES);
}

NSString* ScriptDocumentUnit::OriginOf(NSString* copy)
{
    return copy ? dynamic_cast<NSString*>(readOrigins(copy)->objectForKey(copy->lastPathComponent())) : nullptr;
}

void ScriptDocumentUnit::ForgetCopy(NSString* copy)
{
    NSFileManager::defaultManager()->removeItemAtPath(copy, nullptr);
    NSMutableDictionary* origins = readOrigins(copy);
    if (!origins->objectForKey(copy->lastPathComponent()))
        return;
    origins->removeObjectForKey(copy->lastPathComponent());
    NSPropertyListWriteToFile(origins, originsFile(copy), YES);
}
