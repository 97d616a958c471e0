/*
 * Runs the sheet that picks the kind of a new parameter and hands the choice to the editor. open
 * creates a controller that holds its own reference and begins the sheet; closeSheet,
 * addStandardStyles and cancel all go through finish, which ends the sheet and gives that
 * reference back. So finish has to run once for each open: a second run would give back a
 * reference the controller no longer owns.
 */
#include "Application/ParameterWindowController.h"

#include "Application/DocumentWindowController.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSWindow.h"

NS_DEFINE_CLASS(TParameterWindowController, NSWindowController,
                NS_METHOD(TParameterWindowController, "closeSheet:", closeSheet),
                NS_METHOD(TParameterWindowController, "addStandardStyles:", addStandardStyles),
                NS_METHOD(TParameterWindowController, "cancel:", cancel),
                NS_METHOD(TParameterWindowController, "kindChosen:", kindChosen),
                NS_METHOD(TParameterWindowController, "setRadio1:", setRadio1),
                NS_METHOD(TParameterWindowController, "setRadio2:", setRadio2),
                NS_METHOD(TParameterWindowController, "setRadio3:", setRadio3),
                NS_METHOD(TParameterWindowController, "setRadio4:", setRadio4),
                NS_METHOD(TParameterWindowController, "setRadio5:", setRadio5),
                NS_METHOD(TParameterWindowController, "setRadio6:", setRadio6),
                NS_METHOD(TParameterWindowController, "setRadio7:", setRadio7),
                NS_METHOD(TParameterWindowController, "setRadio8:", setRadio8))

TParameterWindowController* TParameterWindowController::open(TDocumentWindowController* delegate)
{
    if (!delegate || !delegate->window())
        return nullptr;
    // The reference of creation is the sheet's; finish gives it back.
    auto* controller = new TParameterWindowController(delegate);
    if (NSWindow* sheet = controller->window())
        delegate->window()->beginSheet(sheet, nullptr);
    return controller;
}

TParameterWindowController::TParameterWindowController(TDocumentWindowController* delegate)
    : NSWindowController("CustomParameterWindow"_ns),
      m_delegate(delegate)
{
}

NSInteger TParameterWindowController::selectedTag() const
{
    for (NSButton* radio : m_radio)
        if (radio && radio->state() == NSControlStateValueOn)
            return radio->tag();
    // Also reached after selectTag was given a tag that no button has, since that turns all of
    // them off.
    return 1;
}

void TParameterWindowController::selectTag(NSInteger tag)
{
    // Loads the interface file if need be; until then the outlets are null and the loop would
    // change nothing.
    window();
    for (NSButton* radio : m_radio)
        if (radio)
            radio->setState(radio->tag() == tag ? NSControlStateValueOn : NSControlStateValueOff);
}

void TParameterWindowController::kindChosen(id sender)
{
    if (auto* radio = dynamic_cast<NSButton*>(static_cast<NSObject*>(sender)))
        selectTag(radio->tag());
}

void TParameterWindowController::finish()
{
    NSWindow* sheet = window();
    if (m_delegate && m_delegate->window() && sheet)
        m_delegate->window()->endSheet(sheet);
    if (sheet)
        sheet->orderOut(nullptr);
    // Not release: the button's action is still running on this controller, which must outlive the
    // call.
    autorelease();
}

void TParameterWindowController::closeSheet(id)
{
    // Tag and delegate are read first, so nothing after finish depends on the controller, and the
    // sheet has ended before the editor adds the parameter.
    const NSInteger tag = selectedTag();
    TDocumentWindowController* delegate = m_delegate;
    finish();
    if (delegate)
        delegate->addParameter(tag);
}

void TParameterWindowController::addStandardStyles(id)
{
    TDocumentWindowController* delegate = m_delegate;
    finish();
    if (delegate)
        delegate->addStandardStyles();
}

void TParameterWindowController::cancel(id)
{
    finish();
}
