// NSKeyboardDeletableCollectionView: a collection view that sends actions to
// a target of its own: Delete sends the delete action, Return or Enter the
// add action, a double click the double-click action (each with the view as
// argument), and a right click the right-mouse action (with the event). It
// never shows a contextual menu of its own.
//
// The target is retained (released when replaced and when the view goes),
// so its owner clears it when its window or popover closes. Main thread only.
#pragma once

#include "Platform/AppKit/NSCollectionView.h"

class NSKeyboardDeletableCollectionView : public NSCollectionView {
    NS_DECLARE_CLASS(NSKeyboardDeletableCollectionView, NSCollectionView)
public:
    NSKeyboardDeletableCollectionView();
    explicit NSKeyboardDeletableCollectionView(NSRect frame);

    id target() const { return m_target; }
    void setTarget(id target);
    SEL deleteAction() const { return m_deleteAction; }
    void setDeleteAction(SEL action) { m_deleteAction = action; }
    SEL addAction() const { return m_addAction; }
    void setAddAction(SEL action) { m_addAction = action; }
    SEL doubleAction() const { return m_doubleAction; }
    void setDoubleAction(SEL action) { m_doubleAction = action; }
    SEL rightMouseAction() const { return m_rightMouseAction; }
    void setRightMouseAction(SEL action) { m_rightMouseAction = action; }

    // No menu, so a right click never shows a default one.
    NSMenu* menuForEvent(NSEvent* event) override;
    // The collection's own handling (selection), then the double-click
    // action for a click count of exactly 2.
    void mouseDown(NSEvent* event) override;
    // The event on standard error, the right-mouse action, then the
    // inherited handling.
    void rightMouseDown(NSEvent* event) override;
    // Delete with an empty selection beeps; Delete, Return and Enter while a
    // text object has the keyboard, and every other key, go on to the
    // inherited handling.
    void keyDown(NSEvent* event) override;

protected:
    ~NSKeyboardDeletableCollectionView() override;

private:
    // The window's first responder is a text object (a field being edited).
    bool textIsBeingEdited() const;
    // Sends the action to the target, keeping the view alive meanwhile.
    void send(SEL action, id argument);

    id m_target = nullptr;   // retained
    SEL m_deleteAction = nullptr;
    SEL m_addAction = nullptr;
    SEL m_doubleAction = nullptr;
    SEL m_rightMouseAction = nullptr;
};
