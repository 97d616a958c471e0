// ScriptDocument: a pendrel bundle folder as a document of the bundle
// editor (TDocumentWindowController, DocumentWindowController.h).
//
// The document holds the widget model it edits and, once the editor has
// reported an edit, the script, HTML template and help texts. Saving writes
// the whole bundle folder in one step (NSDocument's safe save): every entry
// already in it, the files of a script template (first save only), then
// "info.plist" when the settings changed and each edited text, under the
// names the model's "script", "template" and "about" values give. What a
// save leaves unwritten (a text not representable in its encoding, a name
// that leads out of the bundle) stays pending for the next save, and the
// document stays edited.
//
// A failed save loses nothing: the changed flags, the model's modified flag
// and the template files are let go of only once the folder is written.
// Names that lead out of the bundle (absolute, through "..", or through a
// link that leaves the folder; TScript::LeadsOutOfBundle, the rule the
// runtime uses when it runs) are never written: one line on standard output
// says so. Main thread only.
#pragma once

#include "Platform/AppKit/NSDocument.h"
#include "Platform/CoreFoundation/NSString.h"

class NSAttributedString;
class NSImage;
class TDesktopScript;
class TDocumentWindowController;

class TScriptDocument : public NSDocument {
    NS_DECLARE_CLASS(TScriptDocument, NSDocument)
public:
    TScriptDocument();

    // The model becomes a new TDesktopScript with the default properties
    // and no bundle folder.
    BOOL initWithType(const NSString* typeName, NSError** outError) override;
    // The folder is not read into memory: readFromFileWrapper:ofType:error:
    // with no wrapper.
    BOOL readFromURL(NSURL* url, const NSString* typeName, NSError** outError) override;
    // The wrapper and type are not used: the model is read from the folder
    // of the file URL (its "info.plist"). Always YES.
    BOOL readFromFileWrapper(NSFileWrapper* fileWrapper, const NSString* typeName, NSError** outError) override;
    // One TDocumentWindowController of the interface file "ScriptDocument".
    void makeWindowControllers() override;
    // A bundle not saved yet is proposed in the bundles folder.
    BOOL prepareSavePanel(NSSavePanel* savePanel) override;
    // The bundle folder's name without its extension; untitled: the
    // inherited name.
    NSString* displayName() override;

    // Not retained for the caller; never nil once made.
    TDesktopScript* script() const { return m_script; }
    // Releases the model held and keeps the given one (TObject retain).
    void setScript(TDesktopScript* script);
    // Full paths of a script template folder's entries, copied into the
    // folder at the next successful save. Retained; sets no flag.
    void setTemplateFiles(NSArray* templateFiles);
    NSArray* templateFiles() const { return m_templateFiles; }
    // The edited texts, as the editor reports them; each marks its file to
    // be written at the next save.
    void setScriptText(const NSString* text, NSStringEncoding encoding);
    void setTemplateText(const NSString* text, NSStringEncoding encoding);
    // The help editor's text storage (retained, not copied).
    void setAboutText(NSAttributedString* text);
    // Kept, never written; nothing sends it.
    void setBarIcon(NSImage* icon);

    NSString* scriptText() const { return m_scriptText; }
    NSString* templateText() const { return m_templateText; }
    NSAttributedString* aboutText() const { return m_aboutText; }
    NSStringEncoding scriptTextEncoding() const { return m_scriptTextEncoding; }
    NSStringEncoding templateTextEncoding() const { return m_templateTextEncoding; }
    // Whether an edited text has not been written yet.
    bool isScriptTextChanged() const { return m_scriptTextChanged; }
    bool isTemplateTextChanged() const { return m_templateTextChanged; }
    bool isAboutTextChanged() const { return m_aboutTextChanged; }

    // The folder to write: the bundle as it is, the template files, then
    // the changed settings and texts. The type is not used. nil, with the
    // error, when the bundle folder exists but cannot be read whole (writing
    // then would drop what could not be read).
    NSFileWrapper* fileWrapperOfType(const NSString* typeName, NSError** outError) override;
    // Refuses an edited HTML template without "%@" for a widget whose
    // template is in use (reason "InvalidTemplate"); otherwise the safe save
    // (a bundle saved into a new folder takes that folder's name),
    // then: for a save or save-as the document takes the URL, the flags of
    // what was written are cleared, and the window controller hears
    // documentSaved: (YES when the model had no bundle folder before).
    BOOL writeSafelyToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                          NSError** outError) override;
    // The inherited save; the document stays edited while something edited
    // could not be written.
    BOOL saveToURL(NSURL* url, const NSString* typeName, NSSaveOperationType saveOperation,
                   NSError** outError) override;
    using NSDocument::saveToURL;
    // Drops the edited texts and the template files, reads the model again
    // from the folder and has the window controller refill its window.
    BOOL revertToContentsOfURL(NSURL* url, const NSString* typeName, NSError** outError) override;

    // --- Edits kept aside at a quit without a user ("Unsaved Bundles")
    // The document, read from the kept copy at `copy`, now belongs at
    // `origin`: its file URL, where a save goes; the copy's contents are what
    // it writes there.
    void recoverFrom(NSString* copy, NSString* origin);
    // The kept copy the document still shows; nil once its edits were saved
    // elsewhere or let go of.
    NSString* recoveredCopy() const { return m_recoveredCopy; }
    // The edits are let go of (not saved, reverted): the copy goes.
    void discardRecoveredCopy();
    // A quit is under way: closing windows lets no kept copy go.
    static void setQuitting(bool flag);
    void close() override;

protected:
    ~TScriptDocument() override;

private:
    // What the folder built last holds, let go of once it is written.
    struct Pending {
        bool settings = false;
        bool script = false;
        bool templateText = false;
        bool about = false;
        bool templateFiles = false;
    };
    TDocumentWindowController* lastWindowController() const;
    bool hasUnwrittenEdits() const;

    TDesktopScript* m_script = nullptr;   // TObject-retained
    NSArray* m_templateFiles = nullptr;   // retained
    NSString* m_scriptText = nullptr;
    NSString* m_templateText = nullptr;
    NSAttributedString* m_aboutText = nullptr;   // retained
    NSImage* m_barIcon = nullptr;   // retained
    NSStringEncoding m_scriptTextEncoding = NSUTF8StringEncoding;
    NSStringEncoding m_templateTextEncoding = NSUTF8StringEncoding;
    bool m_scriptTextChanged = false;
    bool m_templateTextChanged = false;
    bool m_aboutTextChanged = false;
    bool m_barIconChanged = false;
    Pending m_pending;
    NSString* m_recoveredCopy = nullptr;
};

namespace ScriptDocumentUnit {

// The document type of pendrel bundles, "com.riruvezidoz.pendrel"
// (extension "pendrel").
NSString* DocumentType();
// Start-up: registers the type with the shared document controller, made
// as TScriptDocument.
void Initialize();

// The bundles kept aside: the folder's "Origins.plist" says where each
// copy's document belonged (copy name -> that bundle's path).
void RecordOrigin(NSString* copy, NSString* origin);
// nil when nothing was recorded.
NSString* OriginOf(NSString* copy);
// The copy and its record go.
void ForgetCopy(NSString* copy);

}   // namespace ScriptDocumentUnit
