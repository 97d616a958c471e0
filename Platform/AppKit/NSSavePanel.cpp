/*
 * Holds the description of a file dialog, has the panel presenter show it, and keeps the URLs
 * chosen. A run first clears the earlier choice; the presenter then stores its URLs through
 * setChosenURLs and gives an answer, and anything but OK clears them again. URL reads that choice
 * and, for a save panel, completes the name with the extension that preferredExtension and
 * allowsPath settle between them.
 */
#include "Platform/AppKit/NSSavePanel.h"

#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/CoreServices/UTType.h"
#include "Platform/Foundation/NSNotificationCenter.h"

NS_DEFINE_CLASS(NSSavePanel, NSObject)
NS_DEFINE_CLASS(NSOpenPanel, NSSavePanel)

namespace {

// A dot tells the two kinds of allowed type apart: "public.image" is an identifier, "png" an
// extension.
bool isIdentifier(const NSString* type)
{
    return type->qString().contains(u'.');
}

}   // namespace

NSSavePanel::NSSavePanel()
    : m_title(NSString::string()->copy()),
      m_message(NSString::string()->copy()),
      m_nameField(NSString::string()->copy()),
      m_chosen(new NSArray)
{
}

NSSavePanel::~NSSavePanel()
{
    NSRelease(m_title);
    NSRelease(m_message);
    NSRelease(m_prompt);
    NSRelease(m_nameField);
    NSRelease(m_directoryURL);
    NSRelease(m_allowedFileTypes);
    NSRelease(m_chosen);
}

NSSavePanel* NSSavePanel::savePanel()
{
    return NSAutorelease(new NSSavePanel);
}

void NSSavePanel::setTitle(const NSString* title)
{
    assignCopied(m_title, title, true);
}

void NSSavePanel::setMessage(const NSString* message)
{
    assignCopied(m_message, message, true);
}

void NSSavePanel::setPrompt(const NSString* prompt)
{
    assignCopied(m_prompt, prompt);
}

void NSSavePanel::setNameFieldStringValue(const NSString* name)
{
    assignCopied(m_nameField, name, true);
}

void NSSavePanel::setDirectoryURL(NSURL* url)
{
    assignRetained(m_directoryURL, url);
    // Told after the new folder is stored, so that the presenter can read it from the panel.
    AppKitDetail::panelPresenter().panelDirectoryChanged(this);
}

void NSSavePanel::setAllowedFileTypes(const NSArray* types)
{
    // An empty list is stored as null, so both mean any type and the readers test only the
    // pointer.
    assignAdopted(m_allowedFileTypes, types && types->count() ? types->copy() : nullptr);
}

void NSSavePanel::setChosenURLs(const NSArray* urls)
{
    // No choice is an empty array rather than null, so count can be called on it without a check.
    assignAdopted(m_chosen, urls ? urls->copy() : new NSArray);
    if (m_chosen->count()) {
        // The name field follows the first chosen URL. Clearing the choice skips this, so a
        // cancelled panel keeps its name.
        if (auto* first = dynamic_cast<NSURL*>(m_chosen->objectAtIndex(0)))
            setNameFieldStringValue(first->lastPathComponent());
    }
}

bool NSSavePanel::allowsPath(const NSString* path) const
{
    if (!m_allowedFileTypes || !path)
        return true;
    NSString* extension = path->pathExtension();
    if (extension->length() == 0)
        return false;
    // The Create call hands over a reference, which adopt takes without another retain. The lookup
    // does not depend on the list, so it is done once before the loop.
    auto type = CFRef<CFStringRef>::adopt(
        UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, extension, nullptr));
    for (id item : *m_allowedFileTypes) {
        auto* allowed = dynamic_cast<NSString*>(item);
        if (!allowed)
            continue;
        if (extension->compare(allowed, NSCaseInsensitiveSearch) == NSOrderedSame)
            return true;
        // With "public.image" allowed, photo.png fails the comparison above but passes here when
        // its type conforms.
        if (isIdentifier(allowed) && type && UTTypeConformsTo(type, allowed))
            return true;
    }
    return false;
}

NSString* NSSavePanel::preferredExtension() const
{
    if (!m_allowedFileTypes)
        return nullptr;
    for (id item : *m_allowedFileTypes) {
        auto* allowed = dynamic_cast<NSString*>(item);
        if (!allowed)
            continue;
        if (!isIdentifier(allowed))
            return allowed;
        // The Copy call returns an owned string, which autorelease passes on to the caller. An
        // identifier without an extension leaves the loop to try the next item.
        if (CFStringRef tag = UTTypeCopyPreferredTagWithClass(allowed, kUTTagClassFilenameExtension))
            return NSAutorelease(const_cast<NSString*>(tag));
    }
    return nullptr;
}

NSURL* NSSavePanel::URL() const
{
    if (m_chosen->count() == 0)
        return nullptr;
    auto* url = dynamic_cast<NSURL*>(m_chosen->objectAtIndex(0));
    if (!url || isOpenPanel() || !url->isFileURL())
        return url;
    NSString* path = url->path();
    NSString* extension = preferredExtension();
    if (!extension || allowsPath(path))
        return url;
    // With "txt" allowed, "notes" becomes "notes.txt" and "notes.md" becomes "notes.md.txt", while
    // "notes.TXT" was already returned unchanged.
    return NSURL::fileURLWithPath(path->stringByAppendingPathExtension(extension));
}

NSModalResponse NSSavePanel::runModal()
{
    // Keeps the panel alive while the modal run handles events, even if its other owners let go.
    CFRef<NSSavePanel*> self = CFRef<NSSavePanel*>::retain(this);
    setChosenURLs(nullptr);
    NSModalResponse response = AppKitDetail::runModally([this](AppKitDetail::PanelAnswer answer) {
        AppKitDetail::panelPresenter().presentPanel(this, nullptr, std::move(answer));
    });
    if (response != NSModalResponseOK)
        setChosenURLs(nullptr);
    return response;
}

void NSSavePanel::beginSheetModalForWindow(NSWindow* window, std::function<void(NSModalResponse)> handler)
{
    // Without a window there is nothing to attach to: the panel runs modally and the handler is
    // called before this returns.
    if (!window) {
        NSModalResponse response = runModal();
        if (handler)
            handler(response);
        return;
    }
    setChosenURLs(nullptr);
    // The window and the panel must outlive this call; the answer below gives both references
    // back.
    NSRetain(window);
    NSRetain(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowWillBeginSheetNotification, window);
    // Shared, because copies of the std::function must see the same flag.
    auto answered = std::make_shared<bool>(false);
    AppKitDetail::panelPresenter().presentPanel(
        this, window, [this, window, answered, handler = std::move(handler)](NSModalResponse response) {
            // A second answer would call the handler again and release both objects once too
            // often.
            if (std::exchange(*answered, true))
                return;
            if (response != NSModalResponseOK)
                setChosenURLs(nullptr);
            if (handler)
                handler(response);
            NSNotificationCenter::defaultCenter()->postNotificationName(NSWindowDidEndSheetNotification, window);
            NSRelease(window);
            // Comes last, since it may destroy the panel.
            NSRelease(this);
        });
}

NSOpenPanel::NSOpenPanel() = default;
NSOpenPanel::~NSOpenPanel() = default;

NSOpenPanel* NSOpenPanel::openPanel()
{
    return NSAutorelease(new NSOpenPanel);
}

NSArray* NSOpenPanel::URLs() const
{
    return NSArray::arrayWithArray(chosenURLs());
}
