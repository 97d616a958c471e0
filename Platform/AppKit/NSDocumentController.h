// NSDocumentController: the application's open documents, and the making
// of new ones, untitled or read from a file.
//
// The controller holds every open document (retained) until it closes.
//
// Knowingly different: the document types and the class of each come from
// registerDocumentType, called at start-up, not from the application
// bundle's information file; there is no recent-documents menu, no open
// panel of its own and no review of unsaved documents at quit. Main thread only.
#pragma once

#include "Platform/AppKit/NSDocument.h"

#include <functional>
#include <string>
#include <vector>

class NSDocumentController : public NSObject {
    NS_DECLARE_CLASS(NSDocumentController, NSObject)
public:
    static NSDocumentController* sharedDocumentController();

    // Not a platform call: a type the application edits, the extensions of
    // its files (without the dot, compared without regard to case) and what
    // makes a document of it (+1, not yet initialised). The first type is
    // the default one. A type registered again replaces the earlier one.
    using DocumentFactory = std::function<NSDocument*()>;
    void registerDocumentType(const NSString* typeName, const NSArray* extensions, DocumentFactory factory);

    // The first registered type; nil before any.
    NSString* defaultType() const;
    // The type whose extensions hold the URL's; else the default type. nil,
    // with the error, for no registered type.
    NSString* typeForContentsOfURL(NSURL* url, NSError** outError) const;
    // The extensions of the type (autoreleased; empty for an unknown type).
    NSArray* fileExtensionsFromType(const NSString* typeName) const;

    // The open documents, oldest first (not retained).
    NSArray* documents() const { return m_documents; }
    void addDocument(NSDocument* document);
    void removeDocument(NSDocument* document);
    // The open document whose file URL names the same file; nil for none.
    NSDocument* documentForURL(NSURL* url) const;
    // The document of the main window; nil when it shows none.
    NSDocument* currentDocument() const;
    BOOL hasEditedDocuments() const;

    // makeUntitledDocumentOfType:error: (+1): made and initialised
    // (initWithType:error:), not yet added.
    NSDocument* makeUntitledDocumentOfType(const NSString* typeName, NSError** outError);
    // makeDocumentWithContentsOfURL:ofType:error: (+1): made and read, not yet added.
    NSDocument* makeDocumentWithContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError);

    // openUntitledDocumentAndDisplay:error:: a new document of the default
    // type, added, with its window controllers made and, when asked, shown.
    // Not retained for the caller: the controller holds it.
    NSDocument* openUntitledDocumentAndDisplay(BOOL displayDocument, NSError** outError);
    // openDocumentWithContentsOfURL:display:completionHandler:: the document
    // already open for the URL (shown again), or a new one read from it. The
    // handler (may be empty) gets the document, whether it was open already,
    // and the error when nothing could be opened; without a handler the error
    // is presented.
    using OpenCompletion = std::function<void(NSDocument* document, BOOL documentWasAlreadyOpen, NSError* error)>;
    void openDocumentWithContentsOfURL(NSURL* url, BOOL displayDocument, OpenCompletion completionHandler);

protected:
    NSDocumentController();
    ~NSDocumentController() override;

private:
    struct DocumentType {
        CFRef<NSString*> name;
        CFRef<NSArray*> extensions;
        DocumentFactory factory;
    };
    const DocumentType* typeNamed(const NSString* typeName) const;

    NSMutableArray* m_documents;   // owned
    std::vector<DocumentType> m_types;
};
