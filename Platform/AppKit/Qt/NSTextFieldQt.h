// The line editor of a text field, for the fields built on it (the combo
// box puts it into a QComboBox). Nothing outside Platform/AppKit includes this.
#pragma once

#include "Platform/AppKit/NSTextField.h"

#include <QLineEdit>
#include <QPointer>

#include <cmath>

// Tells the field when the user begins, changes and ends an edit.
class FieldLineEdit : public QLineEdit {
public:
    explicit FieldLineEdit(NSTextField::Editor* editor, QWidget* parent) : QLineEdit(parent), m_editor(editor) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Return in a table's cell editor ends the edit and goes no further: the
    // table would take it as its own (a new row).
    void keyPressEvent(QKeyEvent* event) override;

private:
    NSTextField::Editor* m_editor;
};

struct NSTextField::Editor {
    NSTextField* field = nullptr;
    QPointer<FieldLineEdit> line;
    // The widget that holds the line and takes the field's bounds (a combo
    // box); nil when the line takes them itself.
    QPointer<QWidget> frame;
    bool updating = false;   // the field sets the text; no change to report

    void place(NSSize size) const
    {
        QWidget* placed = frame ? frame.data() : static_cast<QWidget*>(line.data());
        if (placed)
            placed->setGeometry(0, 0, int(std::lround(size.width)), int(std::lround(size.height)));
    }
};
