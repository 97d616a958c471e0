/*
 * Keeps a table of document types, each a name with its file extensions and a factory, and a list
 * of the open documents. Opening a file first looks for an open document with the same path;
 * failing that, it picks a type by extension, runs the type's factory and has the new document
 * read the URL. Types must be registered before anything is opened, since an empty table yields no
 * type and the open ends in an error. The make methods return a document the caller owns and do
 * not list it; the open methods list it, and the list then keeps it alive.
 */
#include "Platform/AppKit/NSDocumentController.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSError.h"

NS_DEFINE_CLASS(NSDocumentController, NSObject)

namespace {

// The path that names the file, whatever way the URL spells it.
NSString* comparablePath(NSURL* url)
{
    // "/docs/./a.txt" and "/docs/a.txt" both give "/docs/a.txt". A null or non-file URL gives nil,
    // which callers treat as matching nothing.
    return url && url->isFileURL() ? url->path()->stringByStandardizingPath() : nullptr;
}

void presentOpenFailure(NSURL* url, NSError* error)
{
    NSAlert* alert = NSAlert::alert();
    alert->setAlertStyle(NSAlertStyleCritical);
    NSString* name = url ? url->path()->lastPathComponent() : NSString::string();
    alert->setMessageText(NSString::stringWithFormat("The document \u201C%@\u201D could not be opened.", name));
    if (error) {
        NSString* reason = error->localizedFailureReason();
        // The failure reason is preferred because the message above already says that the open
        // failed; the description is the fallback.
        alert->setInformativeText(reason ? reason : error->localizedDescription());
    }
    alert->beginSheetModalForWindow(nullptr, std::function<void(NSModalResponse)>());
}

}   // namespace

NSDocumentController* NSDocumentController::sharedDocumentController()
{
    // The application's, for the life of the process.
    static NSDocumentController* const shared = new NSDocumentController;
    return shared;
}

NSDocumentController::NSDocumentController() : m_documents(new NSMutableArray) {}

NSDocumentController::~NSDocumentController()
{
    NSRelease(m_documents);
}

// --- Types

void NSDocumentController::registerDocumentType(const NSString* typeName, const NSArray* extensions,
                                                DocumentFactory factory)
{
    if (!typeName || !factory)
        return;
    // The name is copied, so later changes to the caller's string cannot alter the table. The copy
    // is already owned and is adopted, while the autoreleased array has to be retained.
    DocumentType type{CFRef<NSString*>::adopt(typeName->copy()),
                      CFRef<NSArray*>::retain(NSArray::arrayWithArray(extensions)), std::move(factory)};
    // Registering a name again replaces the entry in its old position. Order matters: after A, B
    // and A again, A is still the default type and still comes first in extension lookups.
    for (DocumentType& known : m_types) {
        if (known.name->isEqualToString(typeName)) {
            known = std::move(type);
            return;
        }
    }
    m_types.push_back(std::move(type));
}

// The result points into the table itself, so it must not be kept across a call to
// registerDocumentType.
const NSDocumentController::DocumentType* NSDocumentController::typeNamed(const NSString* typeName) const
{
    if (!typeName)
        return nullptr;
    for (const DocumentType& type : m_types)
        if (type.name->isEqualToString(typeName))
            return &type;
    return nullptr;
}

NSString* NSDocumentController::defaultType() const
{
    return m_types.empty() ? nullptr : m_types.front().name.get();
}

NSString* NSDocumentController::typeForContentsOfURL(NSURL* url, NSError** outError) const
{
    NSString* extension = url && url->isFileURL() ? url->path()->pathExtension() : nullptr;
    if (extension && extension->length()) {
        // Types are tried in the order registered and case is ignored, so "TXT" finds "txt", and
        // the first of two types sharing an extension wins.
        for (const DocumentType& type : m_types)
            for (id known : *type.extensions)
                if (auto* text = dynamic_cast<NSString*>(known);
                    text && text->caseInsensitiveCompare(extension) == NSOrderedSame)
                    return type.name;
    }
    // An unknown or absent extension falls back to the default type, so the error below is reached
    // only when no type is registered.
    if (NSString* fallback = defaultType())
        return fallback;
    if (outError)
        *outError = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError, nullptr);
    return nullptr;
}

NSArray* NSDocumentController::fileExtensionsFromType(const NSString* typeName) const
{
    const DocumentType* type = typeNamed(typeName);
    return type ? NSArray::arrayWithArray(type->extensions) : NSArray::array();
}

// --- Open documents

void NSDocumentController::addDocument(NSDocument* document)
{
    // A document is listed once at most, so a single removeDocument takes it out.
    if (document && !m_documents->containsObject(document))
        m_documents->addObject(document);
}

void NSDocumentController::removeDocument(NSDocument* document)
{
    if (document)
        m_documents->removeObject(document);
}

NSDocument* NSDocumentController::documentForURL(NSURL* url) const
{
    NSString* path = comparablePath(url);
    if (!path)
        return nullptr;
    for (id item : *m_documents) {
        auto* document = static_cast<NSDocument*>(item);
        // An untitled document has no file URL, hence a nil path, and is passed over.
        if (NSString* other = comparablePath(document->fileURL()); other && other->isEqualToString(path))
            return document;
    }
    return nullptr;
}

NSDocument* NSDocumentController::currentDocument() const
{
    NSWindow* window = NSApp ? NSApp->mainWindow() : nullptr;
    NSWindowController* controller = window ? window->windowController() : nullptr;
    return controller ? controller->document() : nullptr;
}

BOOL NSDocumentController::hasEditedDocuments() const
{
    for (id item : *m_documents)
        if (static_cast<NSDocument*>(item)->isDocumentEdited())
            return YES;
    return NO;
}

// --- Making

NSDocument* NSDocumentController::makeUntitledDocumentOfType(const NSString* typeName, NSError** outError)
{
    const DocumentType* type = typeNamed(typeName);
    NSDocument* document = type ? type->factory() : nullptr;
    if (!document) {
        if (outError)
            *outError = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError, nullptr);
        return nullptr;
    }
    // The factory's result is owned here, so a refused init must release it. The document receives
    // the table's own name string, not the caller's.
    if (!document->initWithType(type->name, outError)) {
        document->release();
        return nullptr;
    }
    return document;
}

NSDocument* NSDocumentController::makeDocumentWithContentsOfURL(NSURL* url, const NSString* typeName,
                                                                NSError** outError)
{
    const DocumentType* type = typeNamed(typeName);
    NSDocument* document = type ? type->factory() : nullptr;
    if (!document) {
        if (outError)
            *outError = NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError, nullptr);
        return nullptr;
    }
    // A document that fails to read is released before it was ever listed, so a failed open leaves
    // the list unchanged.
    if (!document->initWithContentsOfURL(url, type->name, outError)) {
        document->release();
        return nullptr;
    }
    return document;
}

NSDocument* NSDocumentController::openUntitledDocumentAndDisplay(BOOL displayDocument, NSError** outError)
{
    // Takes over the reference from the make method. It is dropped on return, and the list's own
    // reference keeps the returned pointer valid.
    auto document = CFRef<NSDocument*>::adopt(makeUntitledDocumentOfType(defaultType(), outError));
    if (!document)
        return nullptr;
    // Listed before its window controllers are made, so code running during that step already
    // finds it among the open documents.
    addDocument(document);
    document->makeWindowControllers();
    if (displayDocument)
        document->showWindows();
    return document;
}

void NSDocumentController::openDocumentWithContentsOfURL(NSURL* url, BOOL displayDocument,
                                                         OpenCompletion completionHandler)
{
    // An open document is shown again and not reread, so its unsaved changes stay; the handler
    // gets YES to tell this case from a fresh open.
    if (NSDocument* open = documentForURL(url)) {
        if (displayDocument)
            open->showWindows();
        if (completionHandler)
            completionHandler(open, YES, nullptr);
        return;
    }
    NSError* error = nullptr;
    NSString* type = typeForContentsOfURL(url, &error);
    // Without a type the make step is skipped, and error still holds what the type lookup
    // reported.
    auto document = CFRef<NSDocument*>::adopt(type ? makeDocumentWithContentsOfURL(url, type, &error) : nullptr);
    if (!document) {
        // A handler takes over reporting the error; the alert appears only when there is none.
        if (completionHandler)
            completionHandler(nullptr, NO, error);
        else
            presentOpenFailure(url, error);
        return;
    }
    addDocument(document);
    document->makeWindowControllers();
    if (displayDocument)
        document->showWindows();
    // The handler runs before this method returns, while the local reference still holds the
    // document.
    if (completionHandler)
        completionHandler(document, NO, nullptr);
}
