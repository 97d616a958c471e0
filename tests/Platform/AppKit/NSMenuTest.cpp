/*
 * Builds menus in code and checks which menu an item belongs to, which items are enabled and where
 * a chosen item's action goes. No menu is shown: a presenter set by the test stands in for the
 * user and returns the chosen item, and popUpContextMenu then goes on with the delegate's calls
 * and the action. The receivers write to a log, which shows what arrived and in what order.
 */
#include "Platform/AppKit/NSMenu.h"

#include "AppKitTestSupport.h"
#include "Platform/AppKit/NSApplication.h"

#include <gtest/gtest.h>

namespace {

// Answers "copy:" and "paste:"; refuses paste through validateMenuItem:.
class Editor : public NSResponder {
    NS_DECLARE_CLASS(Editor, NSResponder)
public:
    std::vector<std::string> log;
    BOOL acceptsFirstResponder() const override { return YES; }
    void copy(id sender)
    {
        log.push_back("copy from " + std::string(static_cast<NSMenuItem*>(sender)->title()->UTF8String()));
    }
    void paste(id) { log.push_back("paste"); }
    // Compares selectors and not strings, which relies on a name registering to the same selector
    // each time.
    BOOL validateMenuItem(NSMenuItem* item) { return item->action() != sel_registerName("paste:"); }
};

// The menu finds these methods by selector name, not through virtual calls, so one that is missing
// from this list would count as unanswered.
NS_DEFINE_CLASS(Editor, NSResponder, NS_METHOD(Editor, "copy:", copy), NS_METHOD(Editor, "paste:", paste),
                NS_METHOD(Editor, "validateMenuItem:", validateMenuItem))

class EditorView : public NSView {
public:
    using NSView::NSView;
    BOOL acceptsFirstResponder() const override { return YES; }
};

}   // namespace

TEST(NSMenuTest, ItemsKeepTheirOrderAndBelongToOneMenu)
{
    auto* menu = new NSMenu("File"_ns);
    NSMenuItem* open = menu->addItemWithTitle("Open"_ns, sel_registerName("open:"), "o"_ns);
    menu->addItem(NSMenuItem::separatorItem());
    // Inserting at 1 pushes the separator to 2: Open, Close, separator. Index 3 is then one past
    // the end and gives null.
    NSMenuItem* close = menu->insertItemWithTitle("Close"_ns, sel_registerName("close:"), "w"_ns, 1);
    close->setTag(7);
    EXPECT_EQ(menu->numberOfItems(), 3);
    EXPECT_EQ(menu->indexOfItem(close), 1);
    EXPECT_EQ(menu->itemWithTag(7), close);
    EXPECT_EQ(menu->indexOfItemWithTitle("Open"_ns), 0);
    EXPECT_EQ(menu->itemAtIndex(3), nullptr);
    EXPECT_EQ(open->menu(), menu);
    auto* other = new NSMenu(nullptr);
    other->addItem(open);
    EXPECT_EQ(menu->numberOfItems(), 2) << "an item moves to its new menu";
    EXPECT_EQ(open->menu(), other);
    // Without this reference the item could be gone once the menu lets go of it, and the two
    // checks below would read freed memory.
    close->retain();
    menu->removeAllItems();
    EXPECT_EQ(close->menu(), nullptr);
    EXPECT_EQ(close->retainCount(), 1u) << "the menu let go of it";
    close->release();
    other->release();
    menu->release();
}

TEST(NSMenuTest, ItemsWithoutATargetReachTheResponderChainAndAreValidated)
{
    NSWindow* window = AppKitTest::makeWindow(NSMakeRect(0, 0, 100, 100));
    auto* view = new EditorView(NSMakeRect(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    auto* editor = new Editor;
    // The chain becomes view, editor, content view, so the editor is reached although the view is
    // the first responder.
    view->setNextResponder(editor);   // the editor sits in the view's chain
    editor->setNextResponder(window->contentView());
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window->makeFirstResponder(view));

    auto* menu = new NSMenu("Edit"_ns);
    NSMenuItem* copy = menu->addItemWithTitle("Copy"_ns, sel_registerName("copy:"), "c"_ns);
    NSMenuItem* paste = menu->addItemWithTitle("Paste"_ns, sel_registerName("paste:"), "v"_ns);
    NSMenuItem* nothing = menu->addItemWithTitle("Nobody"_ns, sel_registerName("nobodyAnswers:"), nullptr);
    NSMenuItem* submenuItem = menu->addItemWithTitle("More"_ns, nullptr, nullptr);
    auto* submenu = new NSMenu("More"_ns);
    submenuItem->setSubmenu(submenu);
    // This sets the enabled states. "Nobody" finds no answering object in the chain and is off;
    // "More" has no action either but stays on because of its submenu.
    menu->update();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled()) << "refused by validateMenuItem:";
    EXPECT_FALSE(nothing->isEnabled());
    EXPECT_TRUE(submenuItem->isEnabled());

    // A context menu the view opens: the chosen item's action goes up the chain.
    NSMenu::setPresenterForTesting([copy](NSMenu*, NSPoint) { return copy; });
    NSMenu::popUpContextMenu(menu, AppKitTest::mouse(NSEventTypeRightMouseDown, window, NSMakePoint(5, 5)), view);
    EXPECT_EQ(editor->log, (std::vector<std::string>{"copy from Copy"}));
    NSMenu::setPresenterForTesting([paste](NSMenu*, NSPoint) { return paste; });
    NSMenu::popUpContextMenu(menu, nullptr, view);
    EXPECT_EQ(editor->log.size(), 1u) << "a disabled item sends nothing";
    // The presenter is set on the class, not on one menu, so it would stay in force for later
    // tests.
    NSMenu::setPresenterForTesting(nullptr);

    // Key equivalents of the main menu, Command being the Ctrl key.
    NSApplication* app = NSApplication::sharedApplication();
    app->setMainMenu(menu);
    NSEvent* commandC =
        NSEvent::keyEventWithType(NSEventTypeKeyDown, NSZeroPoint, NSEventModifierFlagCommand,
                                  NSEventCurrentTimestamp(), window->windowNumber(), nullptr, "c"_ns, "c"_ns, NO, 0x08);
    // This time the key goes in through the window and reaches the main menu set above; the second
    // log entry proves that the action was sent.
    window->sendEvent(commandC);
    EXPECT_EQ(editor->log.back(), "copy from Copy");
    EXPECT_EQ(editor->log.size(), 2u);
    NSEvent* shiftCommandC = NSEvent::keyEventWithType(
        NSEventTypeKeyDown, NSZeroPoint, NSEventModifierFlagCommand | NSEventModifierFlagShift,
        NSEventCurrentTimestamp(), window->windowNumber(), nullptr, "C"_ns, "C"_ns, NO, 0x08);
    EXPECT_FALSE(menu->performKeyEquivalent(shiftCommandC)) << "Shift asks for another key equivalent";
    app->setMainMenu(nullptr);

    submenu->release();
    menu->release();
    editor->release();
    view->release();
    window->orderOut(nullptr);
    window->release();
}

TEST(NSMenuTest, TheDelegateHearsTheMenuOpenAndCloseBeforeTheAction)
{
    std::vector<std::string> log;
    struct Delegate : NSObject {
        std::vector<std::string>* log;
        explicit Delegate(std::vector<std::string>* l) : log(l) {}
        void needs(NSMenu*) { log->push_back("needs update"); }
        void opens(NSMenu*) { log->push_back("will open"); }
        void closes(NSMenu*) { log->push_back("did close"); }
        void chosen(id) { log->push_back("action"); }
        // Publishes the methods by selector name; the table is static so that it is built once and
        // the returned pointer stays valid.
        Class getClass() const override
        {
            static const NSClass cls(
                "MenuDelegate", NSObject::classObject(),
                {NS_METHOD(Delegate, "menuNeedsUpdate:", needs), NS_METHOD(Delegate, "menuWillOpen:", opens),
                 NS_METHOD(Delegate, "menuDidClose:", closes), NS_METHOD(Delegate, "chosen:", chosen)});
            return &cls;
        }
    };
    auto* delegate = new Delegate(&log);
    auto* menu = new NSMenu(nullptr);
    menu->setDelegate(delegate);
    NSMenuItem* item = menu->addItemWithTitle("Go"_ns, sel_registerName("chosen:"), nullptr);
    // With a target of its own the item needs no responder chain, so the null event and null view
    // below are enough.
    item->setTarget(delegate);
    NSMenu::setPresenterForTesting([item](NSMenu*, NSPoint) { return item; });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    NSMenu::setPresenterForTesting(nullptr);
    // An exact comparison: the close comes before the action, and a menuNeedsUpdate: call on this
    // path would fail the test too.
    EXPECT_EQ(log, (std::vector<std::string>{"will open", "did close", "action"}));
    menu->release();
    delegate->release();
}
