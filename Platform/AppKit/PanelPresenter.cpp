/*
 * Decides who shows an alert or panel, and supplies the presenter that shows them to nobody.
 * Callers go through panelPresenter(), which reads the one pointer that setPanelPresenter and
 * ScopedHeadlessPanels change. The headless presenter records each request, then answers at once
 * or queues the callback until answerPending.
 */
#include "Platform/AppKit/PanelPresenter.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSSavePanel.h"

namespace AppKitDetail {

namespace {

PanelPresenter* g_presenter = nullptr;

}   // namespace

PanelPresenter& panelPresenter()
{
    if (g_presenter)
        return *g_presenter;
    // Asked anew on each call, so a QApplication made later is noticed.
    if (PanelPresenter* presenter = defaultPanelPresenter())
        return *presenter;
    return HeadlessPanelPresenter::shared();
}

void setPanelPresenter(PanelPresenter* presenter)
{
    g_presenter = presenter;
}

HeadlessPanelPresenter& HeadlessPanelPresenter::shared()
{
    static HeadlessPanelPresenter presenter;
    return presenter;
}

void HeadlessPanelPresenter::presentAlert(NSAlert* alert, NSWindow* sheetOn, PanelAnswer answer)
{
    // Recorded before the responder runs, so the responder already finds this alert in shown().
    m_shown.push_back({CFRef<NSObject*>::retain(alert), CFRef<NSWindow*>::retain(sheetOn)});
    std::optional<NSModalResponse> response = NSAlertFirstButtonReturn;
    if (m_alertResponder)
        response = m_alertResponder(alert);
    if (response)
        answer(*response);
    else
        m_waiting.push_back(std::move(answer));
}

void HeadlessPanelPresenter::presentPanel(NSSavePanel* panel, NSWindow* sheetOn, PanelAnswer answer)
{
    m_shown.push_back({CFRef<NSObject*>::retain(panel), CFRef<NSWindow*>::retain(sheetOn)});
    std::optional<NSModalResponse> response = NSModalResponseCancel;
    if (m_panelResponder)
        response = m_panelResponder(panel);
    if (response)
        answer(*response);
    else
        m_waiting.push_back(std::move(answer));
}

// Alerts and panels share one queue, so the response goes to whichever was shown first.
bool HeadlessPanelPresenter::answerPending(NSModalResponse response)
{
    if (m_waiting.empty())
        return false;
    PanelAnswer answer = std::move(m_waiting.front());
    // Taken out before the call, because the answer may show another panel or answer the next one.
    m_waiting.erase(m_waiting.begin());
    answer(response);
    return true;
}

// The pointers are not retained for the caller; the presenter's own hold on them ends with
// reset().
std::vector<NSAlert*> HeadlessPanelPresenter::alerts() const
{
    std::vector<NSAlert*> found;
    for (const Shown& shown : m_shown) {
        if (auto* alert = dynamic_cast<NSAlert*>(shown.object.get()))
            found.push_back(alert);
    }
    return found;
}

std::vector<NSSavePanel*> HeadlessPanelPresenter::panels() const
{
    std::vector<NSSavePanel*> found;
    for (const Shown& shown : m_shown) {
        if (auto* panel = dynamic_cast<NSSavePanel*>(shown.object.get()))
            found.push_back(panel);
    }
    return found;
}

void HeadlessPanelPresenter::reset()
{
    m_shown.clear();
    m_waiting.clear();
    m_alertResponder = nullptr;
    m_panelResponder = nullptr;
}

void sendPanelAction(SEL action, id target, id sender)
{
    if (!action)
        return;
    if (NSApp) {
        NSApp->sendAction(action, target, sender);
        return;
    }
    // Without an application there is no responder chain, so an action with a nil target is
    // dropped.
    if (target && target->respondsToSelector(action))
        target->performSelector(action, sender);
}

// Keeps the pointer as set, possibly nil, and not the presenter in force, so the default choice
// returns afterwards.
ScopedHeadlessPanels::ScopedHeadlessPanels() : m_previous(g_presenter)
{
    HeadlessPanelPresenter::shared().reset();
    setPanelPresenter(&HeadlessPanelPresenter::shared());
}

ScopedHeadlessPanels::~ScopedHeadlessPanels()
{
    // Scopes share one headless presenter: the end of an inner scope also clears the outer one's
    // records and responders.
    HeadlessPanelPresenter::shared().reset();
    setPanelPresenter(m_previous);
}

}   // namespace AppKitDetail
