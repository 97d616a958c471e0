/*
 * Shows a text field as a cell that stores the value and settings, with a Qt line editor over it
 * while the field is editable or selectable, or serves a combo box. Setters write to the cell and
 * then call updateEditor, which makes, configures or deletes the line editor. Typing goes the
 * other way through editorChanged, and an edit ends in editorEnded, reached by Return or by
 * resignFirstResponder. FieldLineEdit keeps Qt's keyboard focus and the window's first responder
 * in step. m_editingBegun, m_changedSinceBegin and m_valueBeforeEdit hold the state of one edit.
 */
#include "Platform/AppKit/NSTextField.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/AppKit/Qt/NSTextFieldQt.h"
#include "Platform/AppKit/Qt/NSViewQt.h"
#include "Platform/Foundation/NSFormatter.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <cmath>

NS_DEFINE_CLASS(NSTextField, NSControl, NS_METHOD(NSTextField, "selectText:", selectText),
                NS_METHOD(NSTextField, "setDelegate:", setDelegate))
NS_DEFINE_CLASS(NSSecureTextField, NSTextField)

void FieldLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    NSTextField* field = m_editor->field;
    NSWindow* window = field->window();
    // Carries Qt's focus over to the window. The check stops a round trip when the field is first
    // responder already.
    if (window && window->firstResponder() != field)
        window->makeFirstResponder(field);
}

void FieldLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Focus that moves to another window or a popup leaves the edit open.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    NSTextField* field = m_editor->field;
    NSWindow* window = field->window();
    // Giving up first responder status runs resignFirstResponder, which ends an edit in progress.
    if (window && window->firstResponder() == field)
        window->makeFirstResponder(nullptr);
}

void FieldLineEdit::keyPressEvent(QKeyEvent* event)
{
    const bool ends = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Asked first: ending the edit takes the editor out of the table.
    NSView* holder = ends && m_editor->field ? m_editor->field->superview() : nullptr;
    const bool cellEditor = holder && dynamic_cast<NSTableView*>(holder);
    // The base call emits returnPressed, which may end the edit and remove this editor, so the
    // lines after it use just the local flag and the event. Accepting the event keeps Qt from
    // passing Return on to the table.
    QLineEdit::keyPressEvent(event);
    if (cellEditor)
        event->accept();
}

// --- Construction

NSTextField::NSTextField() : NSTextField(NSZeroRect) {}

NSTextField::NSTextField(NSRect frame) : NSControl(frame), m_editor(std::make_unique<Editor>())
{
    // The signal handlers and focus events reach the field through this pointer, so it is set
    // before updateEditor makes the line editor.
    m_editor->field = this;
    auto* cell = new NSTextFieldCell;
    cell->setEditable(YES);
    cell->setBezeled(YES);
    cell->setDrawsBackground(YES);
    cell->setBackgroundColor(NSColor::textBackgroundColor());
    cell->setScrollable(YES);
    adoptCell(cell);
    updateEditor();
}

NSTextField::~NSTextField()
{
    // The line editor points into m_editor, so it is deleted here while m_editor still exists;
    // members are destroyed after this body.
    delete m_editor->line.data();
    NSRelease(m_valueBeforeEdit);
}

NSTextField* NSTextField::labelWithString(const NSString* string)
{
    auto* field = NSAutorelease(new NSTextField);
    // The constructor made an editable field with a line editor. Once the cell is neither editable
    // nor selectable, updateEditor deletes that editor and the cell draws the label.
    field->setEditable(NO);
    field->setSelectable(NO);
    field->setBezeled(NO);
    field->setDrawsBackground(NO);
    field->setStringValue(string);
    field->sizeToFit();
    return field;
}

NSTextField* NSTextField::textFieldWithString(const NSString* string)
{
    auto* field = NSAutorelease(new NSTextField);
    field->setStringValue(string);
    field->sizeToFit();
    return field;
}

NSSecureTextField::NSSecureTextField() : NSSecureTextField(NSZeroRect) {}

NSSecureTextField::NSSecureTextField(NSRect frame) : NSTextField(frame)
{
    // The base constructor has already set up a line editor for a plain cell, so updateEditor runs
    // again to bring that editor in line with the secure cell.
    auto* cell = new NSSecureTextFieldCell;
    cell->setEditable(YES);
    cell->setBezeled(YES);
    cell->setDrawsBackground(YES);
    cell->setBackgroundColor(NSColor::textBackgroundColor());
    adoptCell(cell);
    updateEditor();
}

// --- The editor

void NSTextField::updateEditor()
{
    // A combo box keeps its editor: its list is chosen from in it.
    const bool wanted = cell()->isEditable() || cell()->isSelectable() || m_editor->frame;
    if (!wanted) {
        // The null tests on m_editor->line elsewhere rely on that pointer clearing itself when the
        // widget is deleted.
        delete m_editor->line.data();
        setNeedsDisplay(YES);
        return;
    }
    FieldLineEdit* line = m_editor->line;
    if (!line) {
        line = new FieldLineEdit(m_editor.get(), impl()->widget);
        m_editor->line = line;
        QObject::connect(line, &QLineEdit::textEdited, line, [editor = m_editor.get()] {
            if (!editor->updating)
                editor->field->editorChanged();
        });
        QObject::connect(line, &QLineEdit::returnPressed, line,
                         [editor = m_editor.get()] { editor->field->editorEnded(true); });
        line->show();
    }
    // While this is set, the textEdited handler ignores changes, so filling the editor is not
    // taken for typing.
    m_editor->updating = true;
    line->setEchoMode(isSecure() ? QLineEdit::Password : QLineEdit::Normal);
    line->setReadOnly(!cell()->isEditable());
    line->setEnabled(cell()->isEnabled());
    line->setFrame(!m_editor->frame && (cell()->isBezeled() || cell()->isBordered()));   // a combo box draws its own
    // Text at one pixel per point, as the views draw theirs.
    QFont font = NSFontQt::qFont(cell()->font());
    // Rounded, and at least 1 because Qt rejects a pixel size of zero: 12.6 points give 13, and
    // 0.3 gives 1.
    font.setPixelSize(std::max(1, int(std::lround(cell()->font()->pointSize()))));
    line->setFont(font);
    QPalette palette = line->palette();
    NSTextFieldCell* textCell = textFieldCell();
    if (!textCell->drawsBackground())
        palette.setColor(QPalette::Base, Qt::transparent);
    else if (textCell->backgroundColor())
        palette.setColor(QPalette::Base, NSColorQt::qColor(textCell->backgroundColor()));
    if (textCell->textColor())
        palette.setColor(QPalette::Text, NSColorQt::qColor(textCell->textColor()));
    line->setPalette(palette);
    line->setAlignment(cell()->alignment() == NSCenterTextAlignment      ? Qt::AlignCenter
                           : cell()->alignment() == NSRightTextAlignment ? Qt::AlignRight | Qt::AlignVCenter
                                                                         : Qt::AlignLeft | Qt::AlignVCenter);
    line->setPlaceholderText(textCell->placeholderString() ? textCell->placeholderString()->qString() : QString());
    const QString text = editorTextForValue()->qString();
    // setText moves the cursor to the end and drops the selection, so equal text is left alone.
    // Otherwise a setter called while the user types would disturb the cursor.
    if (line->text() != text)
        line->setText(text);
    m_editor->place(bounds().size);
    m_editor->updating = false;
}

NSString* NSTextField::editorTextForValue() const
{
    return cell()->stringValue();
}

void NSTextField::takeValueFromEditorText(const NSString* text)
{
    // With a formatter, text it refuses (a number half typed, out of range)
    // leaves the value as it was.
    if (NSFormatter* formatter = cell()->formatter()) {
        id value = nullptr;
        if (formatter->getObjectValue(&value, text, nullptr))
            cell()->setObjectValue(value);
        return;
    }
    cell()->setStringValue(text);
}

void NSTextField::editorBegan()
{
    // An edit begins at the first change, not on focus. Later keystrokes return here, so the saved
    // value stays the one from before the first of them.
    if (m_editingBegun)
        return;
    m_editingBegun = YES;
    m_changedSinceBegin = NO;
    NSRelease(m_valueBeforeEdit);
    m_valueBeforeEdit = NSRetain(cell()->objectValue());
    tellDelegate("controlTextDidBeginEditing:", NSControlTextDidBeginEditingNotification);
}

void NSTextField::editorChanged()
{
    // Must come before the value is taken, because editorBegan saves the cell's old value for
    // editorEnded to restore.
    editorBegan();
    m_changedSinceBegin = YES;
    takeValueFromEditorText(NSString::stringWithQString(m_editor->line->text()));
    tellDelegate("controlTextDidChange:", NSControlTextDidChangeNotification);
}

void NSTextField::editorEnded(bool returnPressed)
{
    if (m_editor->line) {
        NSString* text = NSString::stringWithQString(m_editor->line->text());
        if (NSFormatter* formatter = cell()->formatter()) {
            // An unchanged text is not read again: reading the shown text
            // back would round the value to what the formatter shows.
            if (m_changedSinceBegin) {
                id value = nullptr;
                if (formatter->getObjectValue(&value, text, nullptr)) {
                    cell()->setObjectValue(value);
                } else {
                    // Goes back to the value before the edit, not to the last accepted one. When
                    // 12x is typed over 5, the cell holds 12 after two keys; if the formatter
                    // refuses 12x, the field returns to 5.
                    cell()->setObjectValue(m_valueBeforeEdit);
                    NSBeep();
                }
            }
            // The editor shows the value as the formatter writes it.
            updateEditor();
        } else {
            takeValueFromEditorText(text);
        }
    }
    NSRelease(m_valueBeforeEdit);
    m_valueBeforeEdit = nullptr;
    // The flags are copied and cleared before outside code runs. A handler that moves the focus
    // then finds m_editingBegun clear in resignFirstResponder, and the edit is not ended twice.
    const BOOL changed = m_changedSinceBegin;
    const BOOL begun = m_editingBegun;
    m_editingBegun = NO;
    m_changedSinceBegin = NO;
    // A delegate or action may drop the last reference to the field, so it is held until both have
    // run.
    NSRetain(this);
    if (begun || returnPressed)
        tellDelegate("controlTextDidEndEditing:", NSControlTextDidEndEditingNotification);
    // Return sends the action even for unchanged text. Leaving the field sends it when the text
    // changed and m_sendsActionOnEndEditing is set.
    if (returnPressed || (changed && m_sendsActionOnEndEditing))
        sendAction(action(), target());
    NSRelease(this);
}

void NSTextField::tellDelegate(const char* selector, NSString* notificationName)
{
    NSNotification* notification = NSNotification::notificationWithName(notificationName, this);
    SEL sel = sel_registerName(selector);
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotificationName(notificationName, this);
}

// --- Settings

void NSTextField::setEditable(BOOL flag)
{
    cell()->setEditable(flag);
    updateEditor();
}

void NSTextField::setSelectable(BOOL flag)
{
    cell()->setSelectable(flag);
    updateEditor();
}

void NSTextField::setBezeled(BOOL flag)
{
    cell()->setBezeled(flag);
    updateEditor();
    // The repaint serves fields without a line editor, whose cell draws these settings itself.
    setNeedsDisplay(YES);
}

void NSTextField::setBordered(BOOL flag)
{
    cell()->setBordered(flag);
    updateEditor();
    setNeedsDisplay(YES);
}

void NSTextField::setDrawsBackground(BOOL flag)
{
    textFieldCell()->setDrawsBackground(flag);
    updateEditor();
    setNeedsDisplay(YES);
}

void NSTextField::setBackgroundColor(NSColor* color)
{
    textFieldCell()->setBackgroundColor(color);
    updateEditor();
    setNeedsDisplay(YES);
}

void NSTextField::setTextColor(NSColor* color)
{
    textFieldCell()->setTextColor(color);
    updateEditor();
    setNeedsDisplay(YES);
}

void NSTextField::setPlaceholderString(const NSString* placeholder)
{
    textFieldCell()->setPlaceholderString(placeholder);
    updateEditor();
    setNeedsDisplay(YES);
}

void NSTextField::setEnabled(BOOL flag)
{
    NSControl::setEnabled(flag);
    updateEditor();
}

// --- Value

id NSTextField::objectValue() const
{
    // The cell is kept up to date during an edit, since editorChanged stores accepted text at each
    // keystroke, so the editor need not be read here.
    return NSControl::objectValue();
}

NSString* NSTextField::stringValue() const
{
    return NSControl::stringValue();
}

void NSTextField::setObjectValue(id value)
{
    NSControl::setObjectValue(value);
    updateEditor();
}

void NSTextField::setStringValue(const NSString* string)
{
    NSControl::setStringValue(string);
    updateEditor();
}

NSInteger NSTextField::integerValue() const
{
    return NSControl::integerValue();
}

double NSTextField::doubleValue() const
{
    return NSControl::doubleValue();
}

void NSTextField::setIntegerValue(NSInteger value)
{
    NSControl::setIntegerValue(value);
    updateEditor();
}

void NSTextField::setDoubleValue(double value)
{
    NSControl::setDoubleValue(value);
    updateEditor();
}

// --- Editing

void NSTextField::selectText(id sender)
{
    (void)sender;
    if (!m_editor->line)
        return;
    if (window() && window()->firstResponder() != this)
        window()->makeFirstResponder(this);
    m_editor->line->selectAll();
}

BOOL NSTextField::isEditing() const
{
    // True as soon as the field is first responder, even before a key is typed, unlike
    // m_editingBegun.
    return m_editor->line && window() && window()->firstResponder() == this;
}

void NSTextField::endEditing()
{
    if (isEditing())
        window()->makeFirstResponder(nullptr);
}

NSRange NSTextField::selectedRange() const
{
    if (!isEditing())
        return NSMakeRange(0, 0);
    FieldLineEdit* line = m_editor->line;
    // A cursor after the third character gives {3, 0}, and "ell" selected in "hello" gives {1, 3}.
    // Qt and NSString both count UTF-16 units.
    if (!line->hasSelectedText())
        return NSMakeRange(NSUInteger(line->cursorPosition()), 0);
    return NSMakeRange(NSUInteger(line->selectionStart()), NSUInteger(line->selectedText().size()));
}

void NSTextField::setSelectedRange(NSRange range)
{
    if (m_editor->line)
        m_editor->line->setSelection(int(range.location), int(range.length));
}

BOOL NSTextField::acceptsFirstResponder() const
{
    return m_editor->line && cell()->isEnabled();
}

BOOL NSTextField::becomeFirstResponder()
{
    if (!m_editor->line)
        return NO;
    if (!m_editor->line->hasFocus())
        m_editor->line->setFocus(Qt::OtherFocusReason);
    return YES;
}

BOOL NSTextField::resignFirstResponder()
{
    // After Return the flag is clear, so leaving the field does not end the edit again. Text the
    // formatter refuses does not hold the focus either, since the result is YES in both cases.
    if (m_editingBegun)
        editorEnded(false);
    return YES;
}

void NSTextField::setFrame(NSRect frame)
{
    NSControl::setFrame(frame);
    if (m_editor && m_editor->line)
        m_editor->place(frame.size);
}

void NSTextField::setFont(NSFont* font)
{
    NSControl::setFont(font);
    updateEditor();
}

void NSTextField::setAlignment(NSTextAlignment alignment)
{
    NSControl::setAlignment(alignment);
    updateEditor();
}

void NSTextField::setFormatter(NSFormatter* formatter)
{
    NSControl::setFormatter(formatter);
    updateEditor();
}

void NSTextField::drawRect(NSRect dirtyRect)
{
    // The line editor draws an editable or selectable field itself.
    if (m_editor->line)
        return;
    // Drawing the cell under a line editor as well would show its text through a transparent
    // background.
    NSControl::drawRect(dirtyRect);
}
