// StandardAlert over NSAlert, so that it goes through the panel presenter
// (PanelPresenter.h) like every other alert: Qt's message box in the
// application, an answer programmed by tests elsewhere. Main thread only.
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"

using AlertType = SInt16;
constexpr AlertType kAlertStopAlert = 0;   // critical style
constexpr AlertType kAlertNoteAlert = 1;   // informational style
constexpr AlertType kAlertCautionAlert = 2;   // warning style
constexpr AlertType kAlertPlainAlert = 3;   // informational style

constexpr SInt16 kAlertStdAlertOKButton = 1;
constexpr SInt16 kAlertStdAlertCancelButton = 2;
constexpr SInt16 kAlertStdAlertOtherButton = 3;

// Button texts: nil leaves the button out, kAlertDefaultOKText (-1) and
// friends give the standard "OK", "Cancel" and "Don't Save".
using ConstStringPtr = const unsigned char*;
inline const ConstStringPtr kAlertDefaultOKText = reinterpret_cast<ConstStringPtr>(-1);
inline const ConstStringPtr kAlertDefaultCancelText = reinterpret_cast<ConstStringPtr>(-1);
inline const ConstStringPtr kAlertDefaultOtherText = reinterpret_cast<ConstStringPtr>(-1);

struct AlertStdAlertParamRec {
    Boolean movable = true;
    Boolean helpButton = false;
    void* filterProc = nullptr;
    ConstStringPtr defaultText = kAlertDefaultOKText;
    ConstStringPtr cancelText = nullptr;
    ConstStringPtr otherText = nullptr;
    SInt16 defaultButton = kAlertStdAlertOKButton;
    SInt16 cancelButton = 0;
    UInt16 position = 0;
};

// Shows the alert (counted strings in Mac Roman; a nil explanation leaves it
// out; nil parameters: one "OK" button) and waits for the answer, which
// goes to outItemHit (may be nil) as kAlertStdAlertOKButton and so on.
// paramErr for another alert type or a nil error text.
OSErr StandardAlert(AlertType inAlertType, const unsigned char* inError, const unsigned char* inExplanation,
                    const AlertStdAlertParamRec* inAlertParam, SInt16* outItemHit);
