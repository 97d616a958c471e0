/*
 * Loads small interface files and checks the objects, connections and warnings that come out. A
 * view class and an owner class made for the test are registered by name; the loader creates the
 * view through its registered function, fills outlets through setters and then wakes both, and
 * each adds a line to a shared log that shows the order. The fixture clears that log before each
 * test and returns the captured output as separate lines. Further tests go through malformed
 * files, the class registry, and the view and window controllers that load a file of their own.
 */
#include "Platform/AppKit/NSNib.h"

#include "AppKitTestSupport.h"
#include "TestEnvironment.h"

#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A global because the objects that write to it are woken by the loader and know nothing of the
// fixture. Clear it before any load whose wake order is checked.
std::vector<std::string> g_log;

// A view of the test's own, with a property and an outlet of its own.
class NibPanel : public NSView {
    NS_DECLARE_CLASS(NibPanel, NSView)
public:
    // Called by the creation function registered below, with the frame already worked out.
    explicit NibPanel(NSRect frame) : NSView(frame) {}
    // The parameter hides the member of the same name, so this-> is needed for the assignment.
    void setOwner(NSObject* owner) { this->owner = owner; }
    void awakeFromNib()
    {
        // Records what was connected at the time of waking, not at the end of the load. If the
        // panel woke before its outlet was set or before it was put in the window, the line would
        // say "missing".
        g_log.push_back("panel awake, owner " + std::string(owner ? "set" : "missing") + ", window " +
                        (window() ? "set" : "missing"));
    }
    // Empty until the property is set, which lets a test tell a rejected value from an accepted
    // one.
    std::string caption;
    NSObject* owner = nullptr;
};

// Makes the methods reachable by selector name. The NS_NIB_CLASS entry that follows is separate:
// it tells the loader how to create the class and which properties it adds to those of NSView.
NS_DEFINE_CLASS(NibPanel, NSView, NS_METHOD(NibPanel, "setOwner:", setOwner),
                NS_METHOD(NibPanel, "awakeFromNib", awakeFromNib))

NS_NIB_CLASS(NibPanel,
             {
                 "NibPanel",
                 [](const NSDictionary* properties) -> id {
                     // The function gets the properties as they stand in the file, so it has to
                     // cope with a missing or malformed frame itself.
                     id frame = properties->objectForKey("frame"_ns);
                     NSRect rect{};
                     // The class is checked before the cast and the count before any element is
                     // read. If one of the tests fails, the rectangle stays all zeros; the
                     // WrongTypes file, whose frame is a string, ends up this way.
                     if (frame && frame->isKindOfClass(NSArray::classObject()) &&
                         static_cast<NSArray*>(frame)->count() == 4) {
                         auto* numbers = static_cast<NSArray*>(frame);
                         // Reads one entry as a double. For the Window file, entry 0 gives the x
                         // of 10 and entry 2 the width of 100 that its test expects.
                         auto at = [numbers](NSUInteger i) {
                             return CGFloat(static_cast<NSNumber*>(numbers->objectAtIndex(i))->doubleValue());
                         };
                         rect = NSMakeRect(at(0), at(1), at(2), at(3));
                     }
                     return new NibPanel(rect);
                 },
                 {
                     {"caption", NSNibValueKind::String,
                      [](id panel, id value) {
                          // Casts without a check because the kind declared beside the name is
                          // String: a number is turned down with a warning and never gets here.
                          // The characters are copied, so the panel doesn't depend on the value's
                          // lifetime.
                          static_cast<NibPanel*>(panel)->caption = static_cast<NSString*>(value)->UTF8String();
                      }},
                 },
             });

// The owner passed to each load. Its setters take no reference, and the tests depend on that: a
// retain here would break the checks that the window and the menu have a retain count of 1.
class NibOwner : public NSObject {
    NS_DECLARE_CLASS(NibOwner, NSObject)
public:
    void setWindow(NSWindow* value) { window = value; }
    // Typed as a plain view, so tests that need the caption or the owner must cast the outlet to
    // NibPanel.
    void setPanel(NSView* value) { panel = value; }
    void setMenu(NSMenu* value) { menu = value; }
    // Logs a fixed line, since only its place after the panel's line matters.
    void awakeFromNib() { g_log.push_back("owner awake"); }
    void open(id sender) { opened = sender; }
    NSWindow* window = nullptr;
    NSView* panel = nullptr;
    NSMenu* menu = nullptr;
    id opened = nullptr;
};

// The outlets "window", "panel" and "menu" are matched by these setter names. An outlet with no
// setter here, such as "gaugeView", gives the warning that the owner has no such outlet.
NS_DEFINE_CLASS(NibOwner, NSObject, NS_METHOD(NibOwner, "setWindow:", setWindow),
                NS_METHOD(NibOwner, "setPanel:", setPanel), NS_METHOD(NibOwner, "setMenu:", setMenu),
                NS_METHOD(NibOwner, "awakeFromNib", awakeFromNib), NS_METHOD(NibOwner, "open:", open))

NSBundle* fixtureBundle()
{
    return NSBundle::bundleWithPath(
        NSString::stringWithUTF8String(TestEnvironment::fixturePath("bundles/Nibs").c_str()));
}

// Gives each test a fresh owner and an empty log. Only the owner is released at the end, so a test
// has to deal with the windows and menus it loads.
class NSNibTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        owner = new NibOwner;
    }
    void TearDown() override { owner->release(); }
    // What the load wrote to standard output, line by line.
    std::vector<std::string> load(const char* name, BOOL* result, NSArray** top = nullptr)
    {
        // Covers just the loader call, so output from the checks themselves can't get into the
        // lines.
        testing::internal::CaptureStdout();
        *result = NSBundleNibLoading::loadNibNamed(fixtureBundle(), NSString::stringWithUTF8String(name), owner, top);
        const std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        size_t start = 0;
        // Cuts the output at each line break and drops the break itself. For "a\nb\n", start goes
        // from 0 to 2 to 4, giving "a" and "b". Text after the last break isn't returned, so a
        // warning must end its line to be seen.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }
    NibOwner* owner = nullptr;
};

}   // namespace

// Checks a complete file: a window with nested views, a menu, outlets in both directions, and the
// order of waking.
TEST_F(NSNibTest, AWindowWithOutletsActionsAndAwakeFromNib)
{
    BOOL loaded = NO;
    NSArray* top = nullptr;
    EXPECT_EQ(load("Window", &loaded, &top), std::vector<std::string>{});
    ASSERT_TRUE(loaded);
    // Only objects outside any other count as top-level: the window and the menu. The panel and
    // the plain view belong to the window.
    ASSERT_EQ(top->count(), 2u);

    NSWindow* window = owner->window;
    ASSERT_TRUE(window);
    EXPECT_EQ(top->objectAtIndex(0), window);
    EXPECT_EQ(std::string(window->title()->UTF8String()), "Loaded");
    EXPECT_EQ(window->contentView()->frame().size.width, 300);
    EXPECT_EQ(window->contentView()->frame().size.height, 200);
    EXPECT_EQ(window->styleMask(), NSWindowStyleMask(NSWindowStyleMaskTitled));

    auto* panel = static_cast<NibPanel*>(owner->panel);
    ASSERT_TRUE(panel);
    // The outlet's type only promises a view. This confirms that the registered creation function
    // made it.
    EXPECT_TRUE(panel->isKindOfClass(NibPanel::classObject()));
    EXPECT_EQ(panel->superview(), window->contentView());
    EXPECT_EQ(panel->frame().origin.x, 10);
    EXPECT_EQ(panel->frame().size.width, 100);
    EXPECT_EQ(panel->caption, "Hello");
    EXPECT_EQ(panel->tag(), 7);   // an NSView property, inherited
    // The outlet also works in the other direction, from an object in the file back to the owner.
    EXPECT_EQ(panel->owner, owner);
    // Views nest: the panel has a child of its own besides being one of the content view's two
    // children.
    ASSERT_EQ(panel->subviews()->count(), 1u);
    NSArray* contents = window->contentView()->subviews();
    ASSERT_EQ(contents->count(), 2u);
    auto* plain = static_cast<NSView*>(contents->objectAtIndex(1));
    EXPECT_TRUE(plain->isHidden());
    EXPECT_EQ(std::string(plain->toolTip()->UTF8String()), "A plain view");

    NSMenu* menu = owner->menu;
    ASSERT_TRUE(menu);
    // The separator counts as an item, which puts the last command at index 2.
    ASSERT_EQ(menu->numberOfItems(), 3);
    NSMenuItem* open = menu->itemAtIndex(0);
    EXPECT_EQ(std::string(open->title()->UTF8String()), "Open");
    EXPECT_EQ(std::string(open->keyEquivalent()->UTF8String()), "o");
    EXPECT_EQ(open->tag(), 3);
    EXPECT_EQ(open->target(), owner);
    EXPECT_EQ(open->action(), sel_registerName("open:"));
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    NSMenuItem* quit = menu->itemAtIndex(2);
    EXPECT_EQ(quit->target(), nullptr);   // the responder chain's
    EXPECT_EQ(quit->action(), sel_registerName("terminate:"));

    // awakeFromNib once everything is connected: the objects in file order, the owner last.
    EXPECT_EQ(g_log, (std::vector<std::string>{"panel awake, owner set, window set", "owner awake"}));

    // The array alone keeps the top-level objects: the views live in the window.
    EXPECT_EQ(window->retainCount(), 1u);
    // TearDown only releases the owner, so the window has to be closed here.
    window->close();
}

// Uses the loader overload without an array. With nothing else to hold them, the top-level objects
// each come with one reference that the caller must give back.
TEST_F(NSNibTest, TheOwnerKeepsTheTopLevelObjectsOfThePlainLoader)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(NSBundleNibLoading::loadNibNamed(fixtureBundle(), "Window"_ns, owner));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Both pointers are read through below, so a missing outlet has to stop the test here.
    ASSERT_TRUE(owner->window && owner->menu);
    EXPECT_EQ(owner->window->retainCount(), 1u);
    EXPECT_EQ(owner->menu->retainCount(), 1u);
    // Gives back the single reference checked above. Both pointers in the owner are unusable from
    // here on.
    owner->window->release();
    owner->menu->release();
}

// One row of the table below: the file to load, whether the load succeeds, its complete output in
// order, and whether the owner's panel outlet is filled afterwards.
struct MalformedCase {
    const char* file;
    bool loads;
    std::vector<std::string> warnings;
    bool panelConnected;
};

// Draws the line between errors that stop a load and errors that only warn. An unknown class, an
// unreadable file or one that is no dictionary fails; a bad outlet, action or property is reported
// and the rest still loads.
TEST_F(NSNibTest, MalformedFilesGiveTheirWarningLines)
{
    const MalformedCase cases[] = {
        {"UnknownClass",
         false,
         {"Warning: the interface file \"UnknownClass\": object \"gauge\" has the unknown class \"NSNoSuchGauge\"."},
         false},
        {"MissingOutlet",
         true,
         {"Warning: the interface file \"MissingOutlet\": object \"owner\" (NibOwner) has no outlet \"gaugeView\".",
          "Warning: the interface file \"MissingOutlet\": the outlet \"panel\" of object \"owner\" names no object "
          "\"nowhere\".",
          "Warning: the interface file \"MissingOutlet\": object \"panel\" (NibPanel) takes no action."},
         true},
        {"WrongTypes",
         true,
         {"Warning: the interface file \"WrongTypes\": object \"panel\" (NibPanel): the property \"frame\" takes a "
          "rectangle (4 numbers), not a string.",
          "Warning: the interface file \"WrongTypes\": object \"panel\" (NibPanel): the property \"hidden\" takes a "
          "boolean, not a string.",
          "Warning: the interface file \"WrongTypes\": object \"panel\" (NibPanel): the property \"caption\" takes a "
          "string, not a number.",
          "Warning: the interface file \"WrongTypes\": object \"panel\" (NibPanel) has no property \"colour\"."},
         true},
        {"NotADictionary",
         false,
         {"Warning: the interface file \"NotADictionary\" is malformed: it is no property-list dictionary."},
         false},
        {"Garbage",
         false,
         {"Warning: the interface file \"Garbage\" is malformed: it is no property-list dictionary."},
         false},
        {"Absent", false, {"Warning: the interface file \"Absent\" could not be read."}, false},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.file);
        // The owner and the log are shared by all rows. WrongTypes connects a panel, so without
        // this reset the next row, NotADictionary, would see the old pointer and fail its check.
        owner->panel = nullptr;
        g_log.clear();
        BOOL loaded = NO;
        NSArray* top = nullptr;
        EXPECT_EQ(load(c.file, &loaded, &top), c.warnings);
        // BOOL needn't be the C++ bool type, so it is converted before the comparison.
        EXPECT_EQ(bool(loaded), c.loads);
        EXPECT_EQ(owner->panel != nullptr, c.panelConnected);
        // A failed load must have no visible effect: no array is handed out and no object is
        // woken.
        if (!c.loads) {
            EXPECT_EQ(top, nullptr);
            EXPECT_TRUE(g_log.empty());   // nothing woke
        }
    }
}

// Loads the WrongTypes file again, this time to see what the objects look like once the bad values
// have been turned down.
TEST_F(NSNibTest, WrongValuesLeaveTheDefaults)
{
    BOOL loaded = NO;
    NSArray* top = nullptr;
    // The returned lines are ignored, as the table in the test above already compares them.
    load("WrongTypes", &loaded, &top);
    ASSERT_TRUE(loaded);
    auto* panel = static_cast<NibPanel*>(owner->panel);
    ASSERT_TRUE(panel);
    // The frame was a string, so the creation function fell back to its zero rectangle.
    EXPECT_EQ(panel->frame().size.width, 0);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->caption, "");
    // The tag in the same file is well formed and still gets through, so one bad property doesn't
    // stop the others.
    EXPECT_EQ(panel->tag(), 4);
}

// Works on the registry directly, without loading a file.
TEST_F(NSNibTest, TheRegistryFindsInheritedSettersAndLaterRegistrationsWin)
{
    ASSERT_TRUE(NSNibClassRegistry::lookup("NSView"));
    ASSERT_TRUE(NSNibClassRegistry::lookup("NibPanel"));
    EXPECT_EQ(NSNibClassRegistry::lookup("NSNoSuchGauge"), nullptr);
    // A null name is a valid question with the answer "not found", not an error.
    EXPECT_EQ(NSNibClassRegistry::lookup(nullptr), nullptr);
    // The first entry has no creation function so that it can be told from the second, which has
    // one. Both use a name that nothing else in these tests looks up, because registrations
    // outlast the test.
    NSNibClassRegistry::registerClass(NSNibClassDescription{"NibReplaced", nullptr, {}});
    EXPECT_EQ(NSNibClassRegistry::lookup("NibReplaced")->create, nullptr);
    NSNibClassRegistry::registerClass(
        NSNibClassDescription{"NibReplaced", [](const NSDictionary*) -> id { return new NSView; }, {}});
    EXPECT_NE(NSNibClassRegistry::lookup("NibReplaced")->create, nullptr);
}

// Here the controllers act as the file's owner and load on demand. The loads happen in view() and
// window(), not in the constructors, which is why each capture starts after the controller is
// made.
TEST_F(NSNibTest, ControllersTakeTheirViewAndWindowFromTheirFiles)
{
    auto* viewController = new NSViewController("View"_ns, fixtureBundle());
    NSView* view = viewController->view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame().size.width, 300);
    EXPECT_EQ(viewController->view(), view);   // loaded once
    viewController->release();

    // A file that connects no view leaves the controller without one.
    auto* empty = new NSViewController("Controlled"_ns, fixtureBundle());
    testing::internal::CaptureStdout();
    EXPECT_EQ(empty->view(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: the interface file \"Controlled\": object \"owner\" (NSViewController) has no outlet "
              "\"window\".\n");
    empty->release();

    // The window controller's files come from the main bundle.
    auto* windowController = new NSWindowController("Controlled"_ns);
    testing::internal::CaptureStdout();
    // Kept in a variable so that the capture can be ended before the pointer is checked.
    NSWindow* missing = windowController->window();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: the interface file \"Controlled\" could not be read.\n");
    EXPECT_EQ(missing, nullptr);
    windowController->release();

    NSString* path =
        NSString::stringWithUTF8String(TestEnvironment::fixturePath("bundles/Nibs/Interface/Controlled.plist").c_str());
    NSWindowController* byPath = NSWindowController::initWithWindowNibPath(path, nullptr);
    // The name is taken from the path without its folder and extension:
    // ".../Interface/Controlled.plist" becomes "Controlled".
    EXPECT_EQ(std::string(byPath->windowNibName()->UTF8String()), "Controlled");
    NSWindow* window = byPath->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(std::string(window->title()->UTF8String()), "Controlled");
    // Loading also sets the link back from the window to its controller.
    EXPECT_EQ(window->windowController(), byPath);
    byPath->release();
}
