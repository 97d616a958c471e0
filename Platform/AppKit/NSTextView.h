// NSText and NSTextView: an editable view of an NSTextStorage, on a
// QTextEdit that fills the view's backing widget (Qt/NSTextViewQt.cpp).
// A view that is neither editable nor selectable has no editor: it lays
// its text out once per change of the text, its attributes or its width,
// and draws it in drawRect:.
//
// The text storage holds the text; the editor shows it and takes the user's
// edits. Whatever changes the storage (setString, the storage's own edits,
// RTF replacement) is shown in the editor; each edit of the user goes into
// the storage at once: rich views keep the editor's fonts, colours,
// underlines and paragraph alignment, plain views give typed and pasted
// text the typing attributes. Ranges count UTF-16 units of the storage.
//
// Delegate (not retained) messages with an NSNotification go by selector
// name when it answers them: textDidBeginEditing: (the first edit after the
// view took the focus), textDidChange: (each user edit and didChangeText),
// textDidEndEditing: (the view lost the focus after editing) and
// textViewDidChangeSelection:. The notifications of those names are posted
// too.
//
// Knowingly different from the platform:
// - Undo is the editor's own history of the user's edits (allowsUndo);
//   changes made in code clear it. There is no NSUndoManager.
// - The view grows to the height of its text when vertically resizable (the
//   default), never below its first height; the editor itself never
//   scrolls, the enclosing scroll view does.
// - Rulers are flags (usesRuler, isRulerVisible) that the enclosing scroll
//   view reads; the view draws none itself.
// - Spelling, grammar and substitution switches are kept as flags: the
//   editor checks no spelling.
// - The text of a selectable view reaches the screen through the editor
//   widget: images of the view's widget show it (copyRenderedImage),
//   drawing the view into a context (displayRectIgnoringOpacity) draws only
//   its background. A view that draws its text itself shows it either way.
// Main thread only.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreFoundation/NSData.h"

#include <memory>

class NSColor;
class NSFont;
class NSLayoutManager;
class NSTextContainer;
class NSTextStorage;

extern NSString* const NSTextDidBeginEditingNotification;
extern NSString* const NSTextDidChangeNotification;
extern NSString* const NSTextDidEndEditingNotification;
extern NSString* const NSTextViewDidChangeSelectionNotification;

class NSText : public NSView {
    NS_DECLARE_CLASS(NSText, NSView)
public:
    explicit NSText(NSRect frame);

    // --- Text
    NSString* string() const;   // the storage's string (not retained; changes with it)
    void setString(const NSString* string);   // with the typing attributes
    void replaceCharactersInRange(NSRange range, const NSString* string);
    // The RTF read in place of the range; nothing changes when it cannot be read.
    void replaceCharactersInRangeWithRTF(NSRange range, const NSData* rtfData);
    void replaceCharactersInRangeWithRTFD(NSRange range, const NSData* rtfdData);
    // Autoreleased; nil for a range outside the text.
    NSData* RTFFromRange(NSRange range) const;
    NSData* RTFDFromRange(NSRange range) const;
    // The whole text from an RTF (or RTFD) file / to one; NO when it cannot.
    BOOL readRTFDFromFile(const NSString* path);
    BOOL writeRTFDToFile(const NSString* path, BOOL atomically) const;

    // --- Attributes of the whole text (and of what is typed next)
    NSFont* font() const;   // of the first character, else the typing font
    void setFont(NSFont* font);
    void setFont(NSFont* font, NSRange range);
    NSColor* textColor() const;
    void setTextColor(NSColor* color);
    NSTextAlignment alignment() const;
    void setAlignment(NSTextAlignment alignment);

    // --- Behaviour
    BOOL isEditable() const { return m_editable; }
    void setEditable(BOOL flag);   // an editable view is selectable
    BOOL isSelectable() const { return m_selectable; }
    void setSelectable(BOOL flag);   // a view that is not selectable is not editable
    BOOL isRichText() const { return m_richText; }
    // NO gives the whole text the attributes of its first character.
    void setRichText(BOOL flag);
    BOOL importsGraphics() const { return m_importsGraphics; }
    void setImportsGraphics(BOOL flag) { m_importsGraphics = flag; }
    BOOL isFieldEditor() const { return m_fieldEditor; }
    void setFieldEditor(BOOL flag) { m_fieldEditor = flag; }
    BOOL drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(BOOL flag);
    NSColor* backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColor* color);   // retained
    BOOL usesRuler() const { return m_usesRuler; }
    void setUsesRuler(BOOL flag) { m_usesRuler = flag; }
    BOOL isRulerVisible() const { return m_rulerVisible; }
    void setRulerVisible(BOOL flag) { m_rulerVisible = flag; }
    void toggleRuler(id sender) { setRulerVisible(!m_rulerVisible); }
    BOOL isVerticallyResizable() const { return m_verticallyResizable; }
    void setVerticallyResizable(BOOL flag);
    BOOL isHorizontallyResizable() const { return m_horizontallyResizable; }
    void setHorizontallyResizable(BOOL flag) { m_horizontallyResizable = flag; }
    NSSize minSize() const { return m_minSize; }
    void setMinSize(NSSize size) { m_minSize = size; }
    NSSize maxSize() const { return m_maxSize; }
    void setMaxSize(NSSize size) { m_maxSize = size; }
    // Grows or shrinks the height to the text's (within the sizes) when
    // vertically resizable.
    void sizeToFit();

    // --- Selection
    NSRange selectedRange() const;
    void setSelectedRange(NSRange range);   // clamped to the text
    void selectAll(id sender);
    void scrollRangeToVisible(NSRange range) {}

    // --- Delegate (not retained)
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }

    // --- Actions (also by selector: "undo:", "redo:", "copy:", "cut:",
    // "paste:", "selectAll:", "delete:")
    void undo(id sender);
    void redo(id sender);
    void copy(id sender);
    void cut(id sender);
    void paste(id sender);
    void deleteSelection(id sender);   // delete:

    BOOL isFlipped() const override { return YES; }
    BOOL acceptsFirstResponder() const override { return m_selectable; }
    BOOL becomeFirstResponder() override;
    // The window dispatches the pointer (the views' widgets are transparent
    // to it): a press, drag and release go on to the editor at their point,
    // so a click puts the caret there and a drag selects.
    void mouseDown(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void setFrame(NSRect frame) override;
    void drawRect(NSRect dirtyRect) override;
    BOOL drawsNothing() const override;

    // Not platform calls.
    struct Impl;
    Impl* textImpl() const { return m_text.get(); }
    // The storage's edit (NSTextStorage calls it for the views of its containers).
    void textStorageEdited(NSRange newRange, NSInteger changeInLength);
    // Where the editor shows the line holding the character: its rectangle
    // in the view's coordinates (the screen's metrics, which a line-number
    // ruler must follow).
    NSRect displayedLineRectForCharacter(NSUInteger index) const;
    // Whether the editor has undoable edits.
    bool canUndo() const;
    bool canRedo() const;

protected:
    ~NSText() override;
    void dealloc() override;

    NSTextStorage* m_storage;   // retained
    NSLayoutManager* m_layoutManager;   // retained
    NSTextContainer* m_container;   // retained
    NSDictionary* m_typingAttributes;   // retained
    NSColor* m_backgroundColor;   // retained
    NSSize m_inset{0, 0};
    BOOL m_allowsUndo = NO;

    void applyBehaviour();
    void applyGeometry();
    void postNotification(const char* selector, NSString* name);

private:
    friend struct Impl;
    void userEdited(NSUInteger location, NSUInteger removed, NSUInteger added);

    id m_delegate = nullptr;
    NSSize m_minSize{0, 0};
    NSSize m_maxSize{CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE};
    BOOL m_editable = YES;
    BOOL m_selectable = YES;
    BOOL m_richText = YES;
    BOOL m_importsGraphics = NO;
    BOOL m_fieldEditor = NO;
    BOOL m_drawsBackground = YES;
    BOOL m_usesRuler = NO;
    BOOL m_rulerVisible = NO;
    BOOL m_verticallyResizable = YES;
    BOOL m_horizontallyResizable = NO;
    std::unique_ptr<Impl> m_text;
};

class NSTextView : public NSText {
    NS_DECLARE_CLASS(NSTextView, NSText)
public:
    NSTextView();   // init: the zero frame
    explicit NSTextView(NSRect frame);   // initWithFrame:

    NSTextStorage* textStorage() const { return m_storage; }
    NSLayoutManager* layoutManager() const { return m_layoutManager; }
    NSTextContainer* textContainer() const { return m_container; }
    NSSize textContainerInset() const { return m_inset; }
    void setTextContainerInset(NSSize inset);
    NSDictionary* typingAttributes() const { return m_typingAttributes; }
    void setTypingAttributes(const NSDictionary* attributes);
    // The range over the whole text.
    NSRange entireRange() const;

    BOOL allowsUndo() const { return m_allowsUndo; }
    void setAllowsUndo(BOOL flag);
    // Posts the text-change notification and tells the delegate.
    void didChangeText();

    BOOL isContinuousSpellCheckingEnabled() const { return m_continuousSpelling; }
    void setContinuousSpellCheckingEnabled(BOOL flag) { m_continuousSpelling = flag; }
    BOOL isGrammarCheckingEnabled() const { return m_grammar; }
    void setGrammarCheckingEnabled(BOOL flag) { m_grammar = flag; }
    BOOL isAutomaticSpellingCorrectionEnabled() const { return m_spellingCorrection; }
    void setAutomaticSpellingCorrectionEnabled(BOOL flag) { m_spellingCorrection = flag; }
    BOOL isAutomaticQuoteSubstitutionEnabled() const { return m_quoteSubstitution; }
    void setAutomaticQuoteSubstitutionEnabled(BOOL flag) { m_quoteSubstitution = flag; }
    BOOL usesFontPanel() const { return m_usesFontPanel; }
    void setUsesFontPanel(BOOL flag) { m_usesFontPanel = flag; }
    BOOL usesFindBar() const { return m_usesFindBar; }
    void setUsesFindBar(BOOL flag) { m_usesFindBar = flag; }

protected:
    ~NSTextView() override;

private:
    BOOL m_continuousSpelling = NO;
    BOOL m_grammar = NO;
    BOOL m_spellingCorrection = NO;
    BOOL m_quoteSubstitution = NO;
    BOOL m_usesFontPanel = YES;
    BOOL m_usesFindBar = NO;
};

namespace NSTextDetail {

// Not a platform call: how many times the text a view draws itself (one
// neither editable nor selectable) was laid out; 0 while it has an editor.
int drawnLayoutPasses(const NSText* view);

}   // namespace NSTextDetail
