// How alerts and file panels reach the user: the presenter seam.
//
// Not platform calls. NSAlert and NSSavePanel/NSOpenPanel hand themselves
// to the presenter in force, which shows them and answers later (or at
// once): the Qt presenter (QMessageBox, QFileDialog; Qt/PanelPresenterQt.cpp)
// whenever a QApplication exists, else the headless presenter. Tests set
// the headless one to answer as they program it.
//
// runModal waits for the answer in a nested loop, inside a modal session
// of the run loop (timers that come due wait for its end); a sheet's answer
// goes to its handler on the main loop.
#pragma once

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/CFBase.h"

#include <functional>
#include <optional>
#include <vector>

class NSAlert;
class NSSavePanel;

namespace AppKitDetail {

// Takes the answer of one alert or panel: the button's response, or
// NSModalResponseOK / NSModalResponseCancel for a panel. Main thread; calls
// after the first are ignored.
using PanelAnswer = std::function<void(NSModalResponse)>;

class PanelPresenter {
public:
    virtual ~PanelPresenter() = default;
    // Shows the alert, application-modal when `sheetOn` is nil, else as a
    // sheet on that window, and returns. The alert has at least one button.
    virtual void presentAlert(NSAlert* alert, NSWindow* sheetOn, PanelAnswer answer) = 0;
    // Shows the panel likewise. Before answering OK the presenter gives the
    // panel the chosen URLs (NSSavePanel::setChosenURLs).
    virtual void presentPanel(NSSavePanel* panel, NSWindow* sheetOn, PanelAnswer answer) = 0;
    // The panel's folder was changed while it is shown (by its delegate).
    virtual void panelDirectoryChanged(NSSavePanel* panel) {}
};

// The presenter in force.
PanelPresenter& panelPresenter();
// Not owned; nil goes back to the default. A presenter unsets itself
// before it goes away.
void setPanelPresenter(PanelPresenter* presenter);

// Shows alerts and panels to nobody, remembers each, and answers as told:
// alerts by their first button, panels by Cancel, unless a responder says
// otherwise.
class HeadlessPanelPresenter final : public PanelPresenter {
public:
    static HeadlessPanelPresenter& shared();

    // A response, or nullopt to leave it unanswered (see answerPending).
    using AlertResponder = std::function<std::optional<NSModalResponse>(NSAlert*)>;
    // May set the chosen URLs; answers as the alert responder does.
    using PanelResponder = std::function<std::optional<NSModalResponse>(NSSavePanel*)>;
    void setAlertResponder(AlertResponder responder) { m_alertResponder = std::move(responder); }
    void setPanelResponder(PanelResponder responder) { m_panelResponder = std::move(responder); }
    // Answers the oldest unanswered one; false when none waits.
    bool answerPending(NSModalResponse response);

    struct Shown {
        CFRef<NSObject*> object;   // the alert or panel, retained
        CFRef<NSWindow*> sheetOn;   // nil for a modal one
    };
    // Everything shown since the last reset, oldest first.
    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<NSAlert*> alerts() const;
    std::vector<NSSavePanel*> panels() const;
    // Forgets what was shown (unanswered ones stay so) and the responders.
    void reset();

    void presentAlert(NSAlert* alert, NSWindow* sheetOn, PanelAnswer answer) override;
    void presentPanel(NSSavePanel* panel, NSWindow* sheetOn, PanelAnswer answer) override;

private:
    AlertResponder m_alertResponder;
    PanelResponder m_panelResponder;
    std::vector<Shown> m_shown;
    std::vector<PanelAnswer> m_waiting;
};

// Installs the headless presenter for a scope and resets it at the end.
class ScopedHeadlessPanels {
public:
    ScopedHeadlessPanels();
    ~ScopedHeadlessPanels();
    ScopedHeadlessPanels(const ScopedHeadlessPanels&) = delete;
    ScopedHeadlessPanels& operator=(const ScopedHeadlessPanels&) = delete;
    HeadlessPanelPresenter* operator->() const { return &HeadlessPanelPresenter::shared(); }

private:
    PanelPresenter* m_previous;
};

// Shows through the presenter and waits for the answer (runModal's body).
NSModalResponse runModally(const std::function<void(PanelAnswer)>& present);

// The action of the colour panel or the font manager: through NSApp (the
// responder chain for a nil target); without an application, to the target
// alone.
void sendPanelAction(SEL action, id target, id sender);

// The presenter a QApplication gets (Qt/PanelPresenterQt.cpp); nil without one.
PanelPresenter* defaultPanelPresenter();

}   // namespace AppKitDetail
