// ParameterWindowController: the sheet of the bundle editor's Parameters
// page that chooses the kind of a new parameter (interface file
// "CustomParameterWindow"). Its radio buttons are tagged with the kinds
// (1 text, 2 check box, 3 slider, 4 pop-up, 5 path, 6 section header,
// 7 colour, 8 font); Add sends addParameter: with the chosen tag to the
// editor, the style button addStandardStyles. The controller lives from
// open until one of its buttons ends the sheet. Main thread only.
#pragma once

#include "Platform/AppKit/NSWindowController.h"

class NSButton;
class TDocumentWindowController;

class TParameterWindowController : public NSWindowController {
    NS_DECLARE_CLASS(TParameterWindowController, NSWindowController)
public:
    // +open: begins the sheet on the editor's window; answers the controller
    // (it keeps itself until the sheet ends).
    static TParameterWindowController* open(TDocumentWindowController* delegate);
    explicit TParameterWindowController(TDocumentWindowController* delegate);

    // The tag of the chosen radio button (1 when none is on).
    NSInteger selectedTag() const;
    void selectTag(NSInteger tag);

    void closeSheet(id sender);
    void addStandardStyles(id sender);
    void cancel(id sender);
    // A radio button was clicked: the others go off.
    void kindChosen(id sender);

    void setRadio1(NSButton* button) { m_radio[0] = button; }
    void setRadio2(NSButton* button) { m_radio[1] = button; }
    void setRadio3(NSButton* button) { m_radio[2] = button; }
    void setRadio4(NSButton* button) { m_radio[3] = button; }
    void setRadio5(NSButton* button) { m_radio[4] = button; }
    void setRadio6(NSButton* button) { m_radio[5] = button; }
    void setRadio7(NSButton* button) { m_radio[6] = button; }
    void setRadio8(NSButton* button) { m_radio[7] = button; }

private:
    // Ends the sheet and lets the controller go.
    void finish();

    TDocumentWindowController* m_delegate = nullptr;   // not retained
    NSButton* m_radio[8] = {};
};
