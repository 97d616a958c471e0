/*
 * Keeps one shared colour panel and the Qt colour dialog embedded in it in step. A pick in the
 * dialog passes through userChoseColor to setColor; the action follows at once in a continuous
 * panel, otherwise when the panel closes. OK ends in close, which sends an action still due, while
 * Cancel puts back the colour given while the panel was hidden. Both colours are retained by hand.
 */
#include "Platform/AppKit/NSColorPanel.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/AppKit/Qt/NSColorQt.h"
#include "Platform/AppKit/Qt/PanelEmbedQt.h"

#include <QColorDialog>
#include <QPointer>
#include <algorithm>

NS_DEFINE_CLASS(NSColorPanel, NSPanel)

struct NSColorPanel::Impl {
    // Turns null if Qt deletes the dialog first, hence the checks before each later use.
    QPointer<QColorDialog> dialog;
    bool settingColor = false;
};

namespace {

NSColorPanel* g_shared = nullptr;

// The dialog inside the panel: its OK and Cancel are the panel's, and it
// never hides itself (the panel closes instead).
class PanelColorDialog final : public QColorDialog {
public:
    explicit PanelColorDialog(NSColorPanel* panel) : m_panel(panel) {}
    void done(int result) override
    {
        if (result == QDialog::Accepted)
            m_panel->confirm();
        else
            m_panel->cancel();
    }

private:
    NSColorPanel* m_panel;
};

}   // namespace

NSColorPanel::NSColorPanel()
    : NSPanel(NSMakeRect(0, 0, 300, 400),
              NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskUtilityWindow,
              NSBackingStoreBuffered, NO),
      m_color(NSRetain(NSColor::whiteColor())),
      m_impl(std::make_unique<Impl>())
{
    setTitle("Colors"_ns);
    setFloatingPanel(YES);
    setContentView(NSView::view());
    auto* dialog = new PanelColorDialog(this);
    // Measured with its alpha row, which the cells ask for: the panel is
    // sized once, and a later row would push the buttons out of it.
    dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::ShowAlphaChannel);
    dialog->setCurrentColor(NSColorQt::qColor(m_color));
    m_impl->dialog = dialog;
    QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [this](const QColor& picked) {
        // Qt emits this signal for setCurrentColor as well. The flag drops that echo and the
        // comparison drops a pick equal to the current colour; otherwise setColor would come back
        // here as a user's choice and send the action.
        if (m_impl->settingColor || picked == NSColorQt::qColor(m_color))
            return;
        userChoseColor(NSColor::colorWithCalibratedRed(CGFloat(picked.redF()), CGFloat(picked.greenF()),
                                                       CGFloat(picked.blueF()), CGFloat(picked.alphaF())));
    });
    AppKitDetail::embedDialog(this, dialog);
    dialog->setOption(QColorDialog::ShowAlphaChannel, m_showsAlpha);
    AppKitDetail::placeWhereLast(this, "NSColorPanel"_ns);
}

NSColorPanel::~NSColorPanel()
{
    NSRelease(m_color);
    NSRelease(m_colorAtOpen);
}

void NSColorPanel::confirm()
{
    close();
}

void NSColorPanel::cancel()
{
    // Restoring sends the action too, so a target that followed the picks of a continuous panel
    // gets the starting colour back.
    if (m_colorAtOpen && !m_colorAtOpen->isEqual(m_color)) {
        setColor(m_colorAtOpen);
        sendAction();
    }
    // The flag is cleared and the base class closes the panel, so no action goes out for picks
    // that were just undone.
    m_changedSinceAction = false;
    NSPanel::close();
}

NSColorPanel* NSColorPanel::sharedColorPanel()
{
    if (!g_shared)
        g_shared = new NSColorPanel;   // kept for the life of the process
    return g_shared;
}

BOOL NSColorPanel::sharedColorPanelExists()
{
    return g_shared != nullptr;
}

void NSColorPanel::setColor(NSColor* color)
{
    if (!color)
        return;
    // Given while hidden: what the user starts from, and Cancel goes back to.
    if (!isVisible()) {
        // Retained before the release, because the argument may be the very object held here.
        NSRetain(color);
        NSRelease(m_colorAtOpen);
        m_colorAtOpen = color;
    }
    NSRetain(color);
    NSRelease(m_color);
    m_color = color;
    if (m_impl->dialog) {
        m_impl->settingColor = true;
        m_impl->dialog->setCurrentColor(NSColorQt::qColor(color));
        m_impl->settingColor = false;
    }
}

void NSColorPanel::setShowsAlpha(BOOL flag)
{
    m_showsAlpha = flag;
    if (m_impl->dialog)
        m_impl->dialog->setOption(QColorDialog::ShowAlphaChannel, flag);
}

void NSColorPanel::userChoseColor(NSColor* color)
{
    setColor(color);
    m_changedSinceAction = true;
    if (m_continuous)
        sendAction();
}

void NSColorPanel::sendAction()
{
    // Cleared before the call, so a target that closes the panel from its action does not cause a
    // second one.
    m_changedSinceAction = false;
    AppKitDetail::sendPanelAction(m_action, m_target, this);
}

void NSColorPanel::close()
{
    // Three picks in a non-continuous panel give one action here, with the last colour.
    if (!m_continuous && m_changedSinceAction)
        sendAction();
    NSPanel::close();
}
