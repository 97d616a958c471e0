/*
 * Checks that the colour panel and the font manager pass a user's choice in Qt's dialogs on to a
 * target. The tests find the Qt dialog inside a panel's backing widget and change its current
 * colour or font, as a user would, then read what Target recorded. The colour panel sends its
 * action itself, while a font choice is sent by the font manager, which the receiver then asks to
 * convert a font. The panels and the manager are shared objects that outlive a test, so each test
 * clears the target it set before releasing it.
 */
#include "Platform/AppKit/NSColorPanel.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSFontManager.h"
#include "Platform/AppKit/NSFontPanel.h"

#include <QColorDialog>
#include <QFontDialog>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the actions it is sent, with the sender.
struct Target : NSObject {
    // Filled together with senders, so an entry here and the one at the same position there
    // describe the same action.
    std::vector<std::string> log;
    // Plain pointers without a retain, meant for comparing and not for calling.
    std::vector<NSObject*> senders;
    void colorChanged(id sender)
    {
        log.push_back("colorChanged:");
        senders.push_back(sender);
    }
    void changeFont(id sender)
    {
        log.push_back("changeFont:");
        senders.push_back(sender);
    }
    Class getClass() const override
    {
        // Static, so all instances return the address of one class object that stays valid. An
        // action finds its method through this table, so a new action method must be listed here
        // too.
        static const NSClass cls(
            "PanelTarget", NSObject::classObject(),
            {NS_METHOD(Target, "colorChanged:", colorChanged), NS_METHOD(Target, "changeFont:", changeFont)});
        return &cls;
    }
};

// Reads the red of the colour as it would be drawn, so the caller need not know which colour space
// the panel answers in.
double red(NSColor* color)
{
    CGFloat rgba[4];
    color->getDrawingRGBA(rgba);
    return rgba[0];
}

}   // namespace

TEST(NSColorPanelTest, TheUsersColourGoesToTheTargetAtOnceWhenContinuous)
{
    NSApplication::sharedApplication();
    NSColorPanel* panel = NSColorPanel::sharedColorPanel();
    EXPECT_TRUE(NSColorPanel::sharedColorPanelExists());
    EXPECT_EQ(NSColorPanel::sharedColorPanel(), panel) << "one shared panel";
    auto* target = new Target;
    panel->setTarget(target);
    panel->setAction(sel_registerName("colorChanged:"));
    panel->setContinuous(YES);
    panel->setShowsAlpha(YES);

    panel->setColor(NSColor::colorWithCalibratedRed(0.2, 0.4, 0.6, 1));
    EXPECT_TRUE(target->log.empty()) << "setting the colour in code sends nothing";
    // The dialog may sit at any depth below the backing widget; findChild searches the whole
    // subtree.
    auto* dialog = static_cast<QWidget*>(panel->backingWidget())->findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr) << "the panel holds Qt's colour dialog";
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_FALSE(dialog->testOption(QColorDialog::NoButtons)) << "its OK and Cancel are the panel's";
    EXPECT_NEAR(dialog->currentColor().redF(), 0.2, 0.01);

    // The user picks in the dialog.
    dialog->setCurrentColor(QColor::fromRgbF(0.9f, 0.1f, 0.1f, 0.5f));
    // The dialog may report the colour in steps (the colour, then its alpha).
    ASSERT_FALSE(target->log.empty());
    EXPECT_EQ(target->log.back(), "colorChanged:");
    EXPECT_EQ(target->senders.back(), panel);
    // A baseline instead of a fixed number, since one pick may have sent more than one action.
    const size_t sent = target->log.size();
    EXPECT_NEAR(red(panel->color()), 0.9, 0.01);
    EXPECT_NEAR(panel->color()->alphaComponent(), 0.5, 0.01);

    // Not continuous: once, when the panel closes after a change.
    panel->setContinuous(NO);
    // Two picks while not continuous: neither sends at once, and closing sends a single action for
    // both.
    panel->userChoseColor(NSColor::colorWithCalibratedRed(0, 1, 0, 1));
    panel->userChoseColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
    EXPECT_EQ(target->log.size(), sent);
    // The panel has to be on screen for the close below to be a real one.
    panel->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->close();
    EXPECT_EQ(target->log.size(), sent + 1);
    EXPECT_FALSE(panel->isVisible());
    // The first close used up the pending change, so a second one has nothing to report.
    panel->close();
    EXPECT_EQ(target->log.size(), sent + 1) << "no change since";

    // Cancel puts back the colour the panel was given while hidden, and the
    // target, which took the picks as they came, takes it back; OK keeps the pick.
    panel->setContinuous(YES);
    // Set while the panel is hidden, so blue becomes the colour that cancel returns to. Its red is
    // 0, which tells it apart from the red picked next.
    panel->setColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1));
    panel->makeKeyAndOrderFront(nullptr);
    dialog->setCurrentColor(QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_NEAR(red(panel->color()), 1, 0.01);
    // Counted after the pick, so the one further action can only come from cancel.
    const size_t picked = target->log.size();
    panel->cancel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_NEAR(red(panel->color()), 0, 0.01);
    EXPECT_EQ(target->log.size(), picked + 1) << "the target is told of the colour put back";
    // The panel opens on blue again, so a red of 1 at the end shows that confirm kept this second
    // pick.
    panel->makeKeyAndOrderFront(nullptr);
    dialog->setCurrentColor(QColor::fromRgbF(1, 0, 0, 1));
    panel->confirm();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_NEAR(red(panel->color()), 1, 0.01);

    // The shared panel stays alive after this test and must not be left pointing at the released
    // target.
    panel->setTarget(nullptr);
    panel->setAction(nullptr);
    target->release();
}

TEST(NSFontPanelTest, TheFontManagerSendsTheUsersFontAndConvertsToIt)
{
    NSApplication::sharedApplication();
    NSFontManager* manager = NSFontManager::sharedFontManager();
    EXPECT_EQ(manager->action(), sel_registerName("changeFont:")) << "the default action";
    auto* target = new Target;
    manager->setTarget(target);
    NSFont* start = NSFont::fontWithName("DejaVuSans"_ns, 12);
    ASSERT_NE(start, nullptr);
    // The same pointer comes back, not an equal copy, while nobody has chosen a font.
    EXPECT_EQ(manager->convertFont(start), start) << "no choice yet";
    manager->setSelectedFont(start, NO);
    manager->orderFrontFontPanel(nullptr);
    // Asks for the panel without having one created, so it must follow the call that brings the
    // panel to the front.
    NSFontPanel* panel = manager->fontPanel(NO);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    auto* dialog = static_cast<QWidget*>(panel->backingWidget())->findChild<QFontDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentFont().family(), "DejaVu Sans");
    EXPECT_TRUE(target->log.empty()) << "showing the selection sends nothing";

    // Differs from the starting font in both weight and size, 18 against 12, so the conversion
    // below has to carry both over.
    QFont bold("DejaVu Sans");
    bold.setBold(true);
    bold.setPointSizeF(18);
    dialog->setCurrentFont(bold);
    ASSERT_EQ(target->log, (std::vector<std::string>{"changeFont:"}));
    // The sender is the manager and not the panel, so a receiver can call convertFont on whatever
    // sent the action.
    EXPECT_EQ(target->senders.back(), manager);
    NSFont* converted = manager->convertFont(start);
    ASSERT_NE(converted, nullptr);
    EXPECT_STREQ(converted->familyName()->UTF8String(), "DejaVu Sans");
    EXPECT_TRUE(converted->traits() & NSBoldFontMask);
    EXPECT_DOUBLE_EQ(converted->pointSize(), 18);

    NSArray* families = manager->availableFontFamilies();
    ASSERT_GT(families->count(), 0u);
    bool found = false;
    for (NSUInteger i = 0; i < families->count(); ++i) {
        NSString* family = static_cast<NSString*>(families->objectAtIndex(i));
        found = found || family->isEqualToString("DejaVu Sans"_ns);
        if (i > 0) {
            // Compares each family with the one before it. That is enough to prove the whole list
            // sorted without regard to case, and equal neighbours are allowed.
            EXPECT_NE(static_cast<NSString*>(families->objectAtIndex(i - 1))->compare(family, NSCaseInsensitiveSearch),
                      NSOrderedDescending);
        }
    }
    EXPECT_TRUE(found);

    // Closed and detached because both the panel and the manager are still there for later tests.
    panel->close();
    manager->setTarget(nullptr);
    target->release();
}
