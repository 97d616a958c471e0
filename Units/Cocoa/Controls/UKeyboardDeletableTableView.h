// NSKeyboardDeletableTableView: a table that turns the Delete key into its
// delete action and Return or Enter into its add action, both sent to the
// table's own target with the table as argument. Delete with no selected row
// beeps; while a text field or view edits (its field editor has the
// keyboard) the keys edit the text. Every other key, and a key without
// characters (a dead key), is the table's own. Main thread only.
#pragma once

#include "Platform/AppKit/NSTableView.h"

class NSKeyboardDeletableTableView : public NSTableView {
    NS_DECLARE_CLASS(NSKeyboardDeletableTableView, NSTableView)
public:
    NSKeyboardDeletableTableView();
    explicit NSKeyboardDeletableTableView(NSRect frame);

    SEL deleteAction() const { return m_deleteAction; }
    void setDeleteAction(SEL action) { m_deleteAction = action; }
    SEL addAction() const { return m_addAction; }
    void setAddAction(SEL action) { m_addAction = action; }

    void keyDown(NSEvent* event) override;

private:
    // Whether a text object has the keyboard: the window's first responder
    // is one, or the table edits a cell.
    bool textIsBeingEdited() const;

    SEL m_deleteAction = nullptr;
    SEL m_addAction = nullptr;
};
