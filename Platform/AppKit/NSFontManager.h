// NSFontManager: the shared font manager, which owns the font panel's
// selection and sends its action (changeFont: unless set) to its target
// when the user picks a font, through NSApp's sendAction (a nil target means
// the responder chain). Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSObject.h"

class NSFont;
class NSFontPanel;

class NSFontManager : public NSObject {
    NS_DECLARE_CLASS(NSFontManager, NSObject)
public:
    static NSFontManager* sharedFontManager();

    id target() const { return m_target; }   // not retained
    void setTarget(id target) { m_target = target; }
    SEL action() const { return m_action; }
    void setAction(SEL action) { m_action = action; }
    id delegate() const { return m_delegate; }   // not retained
    void setDelegate(id delegate) { m_delegate = delegate; }

    // The shared panel; nil when it does not exist and `create` is NO.
    NSFontPanel* fontPanel(BOOL create) const;
    void orderFrontFontPanel(id sender);
    // The selection the panel shows; sends nothing.
    void setSelectedFont(NSFont* font, BOOL isMultiple);
    NSFont* selectedFont() const { return m_selected; }   // not retained
    BOOL isMultiple() const { return m_multiple; }
    // The font changed as the user's last choice in the panel asks: its face
    // and size (autoreleased); the font itself before any choice.
    NSFont* convertFont(NSFont* font) const;
    // The installed families' names, sorted (autoreleased).
    NSArray* availableFontFamilies() const;

    // Not a platform call: the panel's user picked a font.
    void userChoseFont(NSFont* font);

private:
    NSFontManager();
    ~NSFontManager() override;

    id m_target = nullptr;
    id m_delegate = nullptr;
    SEL m_action;
    NSFont* m_selected = nullptr;   // retained
    BOOL m_multiple = NO;
};
