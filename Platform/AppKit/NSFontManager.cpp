/*
 * Keeps the font selection and passes the panel's choice on to the action's receiver. A selection
 * set before the panel exists is only stored, and is handed over when the panel is brought to the
 * front. After a choice, the receiver of the action can call convertFont to have its own font
 * changed to match.
 */
#include "Platform/AppKit/NSFontManager.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontPanel.h"
#include "Platform/AppKit/PanelPresenter.h"

NS_DEFINE_CLASS(NSFontManager, NSObject)

NSFontManager::NSFontManager() : m_action(sel_registerName("changeFont:")) {}

NSFontManager::~NSFontManager()
{
    NSRelease(m_selected);
}

NSFontManager* NSFontManager::sharedFontManager()
{
    static NSFontManager* shared = new NSFontManager;   // kept for the life of the process
    return shared;
}

NSFontPanel* NSFontManager::fontPanel(BOOL create) const
{
    if (!create && !NSFontPanel::sharedFontPanelExists())
        return nullptr;
    return NSFontPanel::sharedFontPanel();
}

void NSFontManager::orderFrontFontPanel(id)
{
    NSFontPanel* panel = fontPanel(YES);
    if (m_selected)
        panel->setPanelFont(m_selected, m_multiple);
    panel->makeKeyAndOrderFront(nullptr);
}

void NSFontManager::setSelectedFont(NSFont* font, BOOL isMultiple)
{
    // Retained before the old font is released, since both may be the same object.
    NSRetain(font);
    NSRelease(m_selected);
    m_selected = font;
    m_multiple = isMultiple;
    if (NSFontPanel* panel = fontPanel(NO))
        panel->setPanelFont(font, isMultiple);
}

NSFont* NSFontManager::convertFont(NSFont* font) const
{
    NSFontPanel* panel = fontPanel(NO);
    return panel ? panel->panelConvertFont(font) : font;
}

void NSFontManager::userChoseFont(NSFont*)
{
    AppKitDetail::sendPanelAction(m_action, m_target, this);
}
