#include "Application/DocumentWindowController.h"

#include "Application/ScriptDocument.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotification.h"
#include "Runtime/DesktopScript.h"
#include "Units/Cocoa/Controls/TextEditorView.h"
#include "Units/Cocoa/NSBundleUtilities.h"
#include "Units/Cocoa/NSFileManagerUtilities.h"

#include <cstdio>

NS_DEFINE_CLASS(TDocumentWindowController, NSWindowController,
                NS_METHOD(TDocumentWindowController, "awakeFromNib", awakeFromNib),
                NS_METHOD(TDocumentWindowController, "textDidChange:", textDidChange),
                NS_METHOD(TDocumentWindowController, "setEditorView:", setEditorView),
                NS_METHOD(TDocumentWindowController, "setOutputView:", setOutputView),
                NS_METHOD(TDocumentWindowController, "setAboutView:", setAboutView),
                NS_METHOD(TDocumentWindowController, "setScriptPathField:", setScriptPathField),
                NS_METHOD(TDocumentWindowController, "setTemplatePathField:", setTemplatePathField))

namespace {

// Shows the file in the editor as an edited text of the document: the
// editor does not follow the file (it is a template's, not the bundle's).
void loadAsEdited(NSTextEditorView* editor, NSTextField* field, NSString* path)
{
    if (field) {
        field->setStringValue(path->lastPathComponent());
        field->setEditable(NO);
    }
    if (!editor)
        return;
    editor->setFilePath(path);
    editor->setTrackExternalChanges(NO);
    editor->didChangeText();
}

NSDictionary* dictionaryInFile(NSString* path)
{
    return dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(path, kCFPropertyListImmutable));
}

// A model of a built-in bundle showing what the Darerod names (+1).
TDesktopScript* builtInShowing(const char* bundle, NSString* shown)
{
    NSString* path = NSBundleUtilities::pathForResource(NSBundle::mainBundle(), NSString::stringWithUTF8String(bundle));
    TDesktopScript* model = TDesktopScript::Create(path);
    model->SetArguments(NSArray::arrayWithObject(shown));
    return model;
}

}   // namespace

TDocumentWindowController::TDocumentWindowController() : NSWindowController("ScriptDocument"_ns) {}

TDocumentWindowController::~TDocumentWindowController() = default;

TScriptDocument* TDocumentWindowController::scriptDocument() const
{
    return dynamic_cast<TScriptDocument*>(document());
}

TDesktopScript* TDocumentWindowController::script() const
{
    TScriptDocument* owner = scriptDocument();
    return owner ? owner->script() : nullptr;
}

void TDocumentWindowController::awakeFromNib()
{
    for (NSTextEditorView* editor : {m_editorView, m_outputView, m_aboutView})
        if (editor)
            editor->setDelegate(this);
    if (m_aboutView)
        m_aboutView->setRichText(YES);
}

void TDocumentWindowController::textDidChange(NSNotification* notification)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !notification)
        return;
    id editor = notification->object();
    if (editor == m_editorView && m_editorView)
        owner->setScriptText(m_editorView->string(), m_editorView->textEncoding());
    else if (editor == m_outputView && m_outputView)
        owner->setTemplateText(m_outputView->string(), m_outputView->textEncoding());
    else if (editor == m_aboutView && m_aboutView)
        owner->setAboutText(m_aboutView->textStorage());
}

BOOL TDocumentWindowController::loadTemplate(NSString* path)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !path)
        return NO;
    window();
    NSArray* entries = NSFileManagerUtilities::directoryContents(NSFileManager::defaultManager(), path);
    owner->setTemplateFiles(entries);
    NSDictionary* settings = dictionaryInFile(path->stringByAppendingPathComponent("info.plist"_ns));
    if (!settings) {
        std::printf("template has no info.plist!\n");
        std::fflush(stdout);
        return NO;
    }
    TDesktopScript* model = script();
    model->AddProperties(settings);
    auto* scriptName = dynamic_cast<NSString*>(settings->objectForKey("script"_ns));
    auto* templateName = dynamic_cast<NSString*>(settings->objectForKey("template"_ns));
    for (id entry : *entries) {
        auto* file = static_cast<NSString*>(entry);
        NSString* name = file->lastPathComponent();
        if (scriptName && name->compare(scriptName, NSCaseInsensitiveSearch) == NSOrderedSame)
            loadAsEdited(m_editorView, m_scriptPathField, file);
        if (templateName && name->compare(templateName, NSCaseInsensitiveSearch) == NSOrderedSame)
            loadAsEdited(m_outputView, m_templatePathField, file);
    }
    return YES;
}

BOOL TDocumentWindowController::loadDarerod(NSString* path)
{
    TScriptDocument* owner = scriptDocument();
    NSDictionary* settings = path ? dictionaryInFile(path) : nullptr;
    if (!owner || !settings)
        return NO;
    window();
    TDesktopScript* model = nullptr;
    auto decide = [&model](TDesktopScript* made) {
        if (model)
            model->Release();
        model = made;
    };
    if (auto* command = dynamic_cast<NSString*>(settings->objectForKey("Command"_ns))) {
        decide(TDesktopScript::Create());
        model->ImportDarerodProperties(settings);
        NSString* text = command->hasPrefix("#!"_ns) ? command : NSString::stringWithFormat("#!/bin/bash\n%@", command);
        if (m_editorView) {
            m_editorView->setString(text);
            m_editorView->didChangeText();
        }
    }
    if (auto* file = dynamic_cast<NSString*>(settings->objectForKey("FilePath"_ns))) {
        decide(builtInShowing("Generic File", file));
        model->ImportDarerodProperties(settings);
    }
    if (auto* image = dynamic_cast<NSString*>(settings->objectForKey("ImageURL"_ns))) {
        decide(builtInShowing("Generic Image", image));
        model->ImportDarerodProperties(settings);
    }
    if (!model)
        return NO;
    owner->setScript(model);
    model->Release();
    return YES;
}

void TDocumentWindowController::documentSaved(BOOL)
{
    TScriptDocument* owner = scriptDocument();
    if (!owner || !owner->fileURL())
        return;
    script()->SetBundle(owner->fileURL()->path());
}
