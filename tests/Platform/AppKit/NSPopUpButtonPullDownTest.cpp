// A pull-down of commands: its face shows the first item's image, the
// commands are validated by their own targets, and the face is no choice.
#include "Platform/AppKit/NSPopUpButton.h"

#include "PixelTestSupport.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The target of two of the menu's commands. It answers for them through validateMenuItem: and logs
// each action it receives in sent, so one object shows both what was offered and what was carried
// out.
class Commands : public NSObject {
    NS_DECLARE_CLASS(Commands, NSObject)
public:
    void duplicate(id) { sent.push_back("duplicate"); }
    void reveal(id) { sent.push_back("reveal"); }
    BOOL validateMenuItem(NSMenuItem* item)
    {
        // Only duplicate: is accepted, and its title is rewritten during validation; another
        // action, here reveal:, falls through to NO and its item is offered disabled.
        if (item->action() == sel_registerName("duplicate:")) {
            item->setTitle("Duplicate \"Clock\"..."_ns);
            return YES;
        }
        return NO;
    }
    std::vector<std::string> sent;
};
// Methods are found by selector name, so these strings have to match the ones given to
// sel_registerName below, colon included.
NS_DEFINE_CLASS(Commands, NSObject, NS_METHOD(Commands, "duplicate:", duplicate),
                NS_METHOD(Commands, "reveal:", reveal), NS_METHOD(Commands, "validateMenuItem:", validateMenuItem))

struct Offered {
    std::string title;
    bool enabled;
};

}   // namespace

TEST(NSPopUpButtonPullDownTest, TheFaceShowsItsImageAndTheCommandsAreValidatedByTheirTargets)
{
    NSWindow* window = WindowTest::makeWindow(NSMakeRect(0, 0, 200, 100));
    auto* button = new NSPopUpButton(NSMakeRect(10, 10, 60, 26), YES);
    window->contentView()->addSubview(button);
    auto* commands = new Commands;
    auto* menu = new NSMenu(""_ns);
    auto* gear = new NSImage(NSMakeSize(12, 12));
    gear->lockFocus();
    CGContextSetRGBFillColor(NSGraphicsContext::currentContext()->CGContext(), 1, 0, 0, 1);
    CGContextFillRect(NSGraphicsContext::currentContext()->CGContext(), CGRectMake(0, 0, 12, 12));
    gear->unlockFocus();
    auto* face = NSAutorelease(new NSMenuItem(""_ns, nullptr, ""_ns));
    face->setImage(gear);
    gear->release();
    menu->addItem(face);
    NSMenuItem* duplicate = NSAutorelease(new NSMenuItem("Duplicate..."_ns, sel_registerName("duplicate:"), ""_ns));
    NSMenuItem* reveal = NSAutorelease(new NSMenuItem("Show"_ns, sel_registerName("reveal:"), ""_ns));
    NSMenuItem* plain = NSAutorelease(new NSMenuItem("Plain"_ns, nullptr, ""_ns));
    for (NSMenuItem* item : {duplicate, reveal})
        item->setTarget(commands);
    for (NSMenuItem* item : {duplicate, reveal, plain})
        menu->addItem(item);
    button->setMenu(menu);
    // The button holds the menu from here on. The test still reads the menu after the click, so
    // the button must outlive those checks.
    menu->release();

    // The face: the first item's image, left in the button.
    auto image = CFRef<CGImageRef>::adopt(const_cast<CGImageRef>(button->copyImageOfRect(button->bounds())));
    ASSERT_TRUE(image);
    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(60, 26));
    CGContextDrawImage(context, CGRectMake(0, 0, 60, 26), image);
    // Drawn at its own size the image covers 12 x 12 = 144 pixels of the 60 x 26 face. Asking for
    // more than 100 leaves room for blended edges and still fails when the image is missing.
    int red = 0;
    for (size_t x = 0; x < 60; ++x)
        for (size_t y = 0; y < 26; ++y)
            if (const PixelTest::RGBA p = PixelTest::pixel(context, x, y); p.r > 200 && p.g < 60 && p.b < 60)
                ++red;
    EXPECT_GT(red, 100) << "the image is drawn";

    std::vector<Offered> offered;
    // Takes the place of the menu on screen: it notes the items that are not hidden, with title
    // and state as validation left them, and returns the one the user is taken to have picked. It
    // captures locals by reference, so it is removed right after the click.
    NSMenu::setPresenterForTesting([&](NSMenu* shown, NSPoint) {
        for (NSInteger i = 0; i < shown->numberOfItems(); ++i)
            if (NSMenuItem* item = shown->itemAtIndex(i); !item->isHidden())
                offered.push_back({item->title()->UTF8String(), bool(item->isEnabled())});
        return duplicate;
    });
    button->performClick(nullptr);
    NSMenu::setPresenterForTesting(nullptr);
    // The menu has four items and the face is hidden while it is open, which leaves three. A wrong
    // count has to stop the test here, as the next lines index into the vector.
    ASSERT_EQ(offered.size(), 3u) << "the face is no choice";
    EXPECT_EQ(offered[0].title, "Duplicate \"Clock\"...") << "validated by its own target";
    EXPECT_TRUE(offered[0].enabled);
    EXPECT_FALSE(offered[1].enabled) << "its target refuses it";
    EXPECT_TRUE(offered[2].enabled) << "an item without an action keeps its state";
    EXPECT_EQ(commands->sent, (std::vector<std::string>{"duplicate"}));
    EXPECT_FALSE(face->isHidden()) << "put back after the menu";
    EXPECT_TRUE(menu->autoenablesItems());
    EXPECT_EQ(duplicate->target(), commands);
    EXPECT_EQ(duplicate->action(), sel_registerName("duplicate:"));

    button->removeFromSuperview();
    button->release();
    commands->release();
    window->close();
    window->release();
}
