// DocumentWindowController: the bundle editor's window controller, one per
// bundle document (ScriptDocument.h), which makes and owns it. Its window
// and outlets come from the interface file "ScriptDocument".
//
// What is here so far: the three text editors hand their edits to the
// document, a brand-new document is filled from a script template folder
// (loadTemplate:) or a Darerod file (loadDarerod:), and after a save the
// model takes the document's folder as its bundle (documentSaved:).
// Main thread only.
#pragma once

#include "Platform/AppKit/NSWindowController.h"

class NSNotification;
class NSString;
class NSTextEditorView;
class NSTextField;
class TDesktopScript;
class TScriptDocument;

class TDocumentWindowController : public NSWindowController {
    NS_DECLARE_CLASS(TDocumentWindowController, NSWindowController)
public:
    // initWithWindowNibName: "ScriptDocument", the controller as its owner.
    TDocumentWindowController();

    // The controller's document as a bundle document; nil without one.
    TScriptDocument* scriptDocument() const;
    // The document's widget model (not retained for the caller).
    TDesktopScript* script() const;

    // The interface file is loaded: the editors report to the controller,
    // the help editor edits rich text.
    void awakeFromNib();
    // An editor's text changed: its text goes to the document.
    void textDidChange(NSNotification* notification);

    // Fills a new document from a script template folder: its entries become
    // the document's template files, its "info.plist" the model's settings,
    // and the files its "script" and "template" values name (compared without
    // regard to case) are loaded into the editors as edited texts. NO, with
    // "template has no info.plist!" on standard output, when it has no
    // readable "info.plist" (the file list stays recorded).
    BOOL loadTemplate(NSString* path);
    // Fills a new document from a Darerod file's settings: a "Command" makes
    // a script widget of it, a "FilePath" or an "ImageURL" a widget of the
    // built-in "Generic File" or "Generic Image" bundle showing it; the last
    // of them present decides. NO when the file does not read as a dictionary
    // or has none of the three.
    BOOL loadDarerod(NSString* path);
    // The document was saved; firstSave: the model had no bundle folder
    // before. The model's bundle becomes the document's folder.
    void documentSaved(BOOL firstSave);

    // Outlets of the interface file.
    NSTextEditorView* editorView() const { return m_editorView; }
    void setEditorView(NSTextEditorView* view) { m_editorView = view; }
    NSTextEditorView* outputView() const { return m_outputView; }
    void setOutputView(NSTextEditorView* view) { m_outputView = view; }
    NSTextEditorView* aboutView() const { return m_aboutView; }
    void setAboutView(NSTextEditorView* view) { m_aboutView = view; }
    NSTextField* scriptPathField() const { return m_scriptPathField; }
    void setScriptPathField(NSTextField* field) { m_scriptPathField = field; }
    NSTextField* templatePathField() const { return m_templatePathField; }
    void setTemplatePathField(NSTextField* field) { m_templatePathField = field; }

protected:
    ~TDocumentWindowController() override;

private:
    // The views are the window's; not retained.
    NSTextEditorView* m_editorView = nullptr;
    NSTextEditorView* m_outputView = nullptr;
    NSTextEditorView* m_aboutView = nullptr;
    NSTextField* m_scriptPathField = nullptr;
    NSTextField* m_templatePathField = nullptr;
};
