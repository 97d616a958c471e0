// NSFontPanel: the shared font picker, a floating panel made on first use
// and kept for the life of the process (Qt's font dialog inside it,
// Qt/NSFontPanelQt.cpp). What its user picks goes to the shared font
// manager (NSFontManager.h), which sends its action. Main thread only.
#pragma once

#include "Platform/AppKit/NSPanel.h"

#include <memory>

class NSFont;

class NSFontPanel : public NSPanel {
    NS_DECLARE_CLASS(NSFontPanel, NSPanel)
public:
    static NSFontPanel* sharedFontPanel();
    static BOOL sharedFontPanelExists();

    // Shows the font as the selection (isMultiple: the selection holds
    // several fonts; the panel shows the first). Sends nothing.
    void setPanelFont(NSFont* font, BOOL isMultiple);
    // The font with the face and size chosen in the panel (autoreleased);
    // the font itself before the user chose one.
    NSFont* panelConvertFont(NSFont* font) const;

    // Not a platform call: what the panel does when its user picks a font.
    void userChoseFont(NSFont* font);
    NSFont* chosenFont() const { return m_chosen; }   // not retained; nil before a choice

    struct Impl;

protected:
    ~NSFontPanel() override;

private:
    NSFontPanel();

    NSFont* m_chosen = nullptr;   // retained
    std::unique_ptr<Impl> m_impl;
};
