/*
 * Wraps a QFontDialog in a shared floating panel and passes the user's picks to the font manager.
 * A pick arrives through the dialog's currentFontChanged signal, becomes an NSFont, is kept as the
 * panel's chosen font and is then handed on. Fonts set by the program take the opposite path into
 * the dialog, with a flag in Impl stopping them from coming back as picks. The font manager's
 * family list is built here too, from Qt's font database.
 */
#include "Platform/AppKit/NSFontPanel.h"

#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/Qt/NSFontQt.h"
#include "Platform/AppKit/Qt/PanelEmbedQt.h"
#include "Platform/AppKit/Qt/TextFormatQt.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QPointer>

NS_DEFINE_CLASS(NSFontPanel, NSPanel)

struct NSFontPanel::Impl {
    QPointer<QFontDialog> dialog;
    bool settingFont = false;
};

namespace {

NSFontPanel* g_shared = nullptr;

}   // namespace

NSFontPanel::NSFontPanel()
    : NSPanel(NSMakeRect(0, 0, 420, 360),
              NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskUtilityWindow,
              NSBackingStoreBuffered, NO),
      m_impl(std::make_unique<Impl>())
{
    setTitle("Fonts"_ns);
    setFloatingPanel(YES);
    setContentView(NSView::view());
    auto* dialog = new QFontDialog;
    dialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_impl->dialog = dialog;
    QObject::connect(dialog, &QFontDialog::currentFontChanged, dialog, [this](const QFont& picked) {
        // setCurrentFont emits this signal before it returns, so a font shown by setPanelFont
        // would otherwise be recorded as the user's choice.
        if (m_impl->settingFont)
            return;
        if (NSFont* font = TextFormatQt::fontOf(picked))
            userChoseFont(font);
    });
    AppKitDetail::embedDialog(this, dialog);
    AppKitDetail::placeWhereLast(this, "NSFontPanel"_ns);
}

NSFontPanel::~NSFontPanel()
{
    NSRelease(m_chosen);
}

NSFontPanel* NSFontPanel::sharedFontPanel()
{
    if (!g_shared)
        g_shared = new NSFontPanel;   // kept for the life of the process
    return g_shared;
}

BOOL NSFontPanel::sharedFontPanelExists()
{
    return g_shared != nullptr;
}

void NSFontPanel::setPanelFont(NSFont* font, BOOL)
{
    // The QPointer turns null once the dialog is destroyed, so a late call does nothing.
    if (!font || !m_impl->dialog)
        return;
    m_impl->settingFont = true;
    QFont shown = NSFontQt::qFont(font);
    shown.setPointSizeF(font->pointSize());
    m_impl->dialog->setCurrentFont(shown);
    m_impl->settingFont = false;
}

NSFont* NSFontPanel::panelConvertFont(NSFont* font) const
{
    // Until the user has picked something, the font passed in comes back unchanged.
    return m_chosen ? m_chosen : font;
}

void NSFontPanel::userChoseFont(NSFont* font)
{
    // Retain comes before release because the same font may be picked twice, and releasing first
    // could free it.
    NSRetain(font);
    NSRelease(m_chosen);
    m_chosen = font;
    NSFontManager::sharedFontManager()->userChoseFont(font);
}

// The font manager's list of families comes from Qt's font database, which
// lists what fontconfig has.
NSArray* NSFontManager::availableFontFamilies() const
{
    // Qt names a family that several foundries make "Family [Foundry]", once
    // per foundry: the family's name is the part before the bracket.
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        // "Courier [Adobe]" becomes "Courier"; a name without a closing bracket at its end is kept
        // whole.
        const qsizetype bracket = family.indexOf(QLatin1String(" ["));
        families << (bracket > 0 && family.endsWith(QLatin1Char(']')) ? family.left(bracket) : family);
    }
    // Cutting off the foundries leaves one equal name per foundry.
    families.removeDuplicates();
    families.sort(Qt::CaseInsensitive);
    NSMutableArray* names = NSMutableArray::array();
    for (const QString& family : families)
        names->addObject(NSString::stringWithQString(family));
    return names;
}
