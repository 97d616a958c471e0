// The three instance popovers together: their interface files, how the
// desktop window opens them, and how they look.
#include "InstanceTestSupport.h"
#include "MainLoopTestSupport.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "PopoverTestSupport.h"
#include "Runtime/DesktopWindowController.h"
#include "Runtime/ScriptHelpController.h"
#include "Runtime/ScriptInstanceParametersController.h"
#include "Runtime/ScriptParameters.h"
#include "Runtime/ScriptStyle.h"
#include "Units/Cocoa/Controls/NSPopover.h"
#include "Units/Cocoa/Controls/TextEditorView.h"
#include "Units/Cocoa/Controls/UPopoverController.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace RuntimeTest;

namespace {

// Notes each popover shown, with its content.
class PopoverWatcher : public NSObject {
    NS_DECLARE_CLASS(PopoverWatcher, NSObject)
public:
    // Passing nullptr as the observed object means a popover shown by any sender is noted, so a
    // test needn't hold the popover before it opens.
    PopoverWatcher()
    {
        NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("shown:"),
                                                           NSPopoverDidShowNotification, nullptr);
    }
    void shown(id notification)
    {
        // The notification's object is the popover itself. Both pointers are stored without a
        // retain, so they are good only while that popover lives. They are written together, so a
        // non-null last means content belongs to the same popover.
        auto* popover = static_cast<NSPopover*>(static_cast<NSNotification*>(notification)->object());
        last = popover;
        content = popover->contentViewController();
    }
    NSPopover* last = nullptr;
    NSViewController* content = nullptr;

protected:
    // Removing the observer here keeps the centre from messaging a destroyed watcher. The
    // destructor is protected because the object is reference counted: it goes with its last
    // release, which the tests leave to CFRef.
    ~PopoverWatcher() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }
};

// A widget of help, style and arguments, as a user would meet it.
std::string showcaseBundle()
{
    // Each call makes a new bundle in its own temporary folder. The about key names help.txt, but
    // only info.plist and script.sh are written, so a test that wants help text must add that file
    // itself.
    return makeScriptBundle("Weather", "echo 'Sunny, 21°'", R"(<key>about</key><string>help.txt</string>
        <key>textColor</key><array><real>0.1</real><real>0.2</real><real>0.6</real><real>1</real></array>
        <key>backgroundColor</key><array><real>1</real><real>1</real><real>0.9</real><real>0.8</real></array>
        <key>padding</key><integer>6</integer>
        <key>transparency</key><real>0.9</real>)");
}

// Adds one parameter of each kind the showcase needs, under two section headers, so the arguments
// popover has a row of every sort to draw.
void addShowcaseParameters(TDesktopScript* model)
{
    model->AddParameter(TScriptSectionHeaderParameter::Parameter("Place"));
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", "Lisbon"_ns))->SetHelp("Where to look"_ns);
    model->AddParameter(TScriptCheckBoxParameter::Parameter("Celsius", "celsius", nullptr));
    // The static_cast relies on AddParameter handing back the parameter it was given, which was
    // created as a popup on the next line. The slider below is handled the same way.
    auto* units = static_cast<TScriptPopupParameter*>(
        model->AddParameter(TScriptPopupParameter::Parameter("Wind", "wind", nullptr)));
    units->AddItem("km/h"_ns, "kmh"_ns);
    units->AddItem("knots"_ns, "kn"_ns);
    auto* days = static_cast<TScriptSliderParameter*>(
        model->AddParameter(TScriptSliderParameter::Parameter("Days", "days", NSNumber::numberWithInt(3))));
    // The range 1 to 7 with 7 tick marks puts one tick on each whole day, since (7 - 1) / (7 - 1)
    // = 1. The initial value 3 lies inside the range.
    days->SetMinimumValue(1);
    days->SetMaximumValue(7);
    days->SetTickMarks(7);
    model->AddParameter(TScriptSectionHeaderParameter::Parameter("Look"));
    model->AddParameter(TScriptColorParameter::Parameter("Accent", "accent", nullptr));
    model->AddParameter(TScriptFontParameter::Parameter("Font", "font", nullptr));
}

}   // namespace

// Ties the selector "shown:" to the method. The constructor registers the observer by that
// selector name, so the two strings must stay the same.
NS_DEFINE_CLASS(PopoverWatcher, NSObject, NS_METHOD(PopoverWatcher, "shown:", shown))

// Each interface file of the popovers opens with its outlets connected and
// without a warning.
TEST(InstancePopoversTest, EachInterfaceFileOpens)
{
    // Declared first and so destroyed last: the autoreleased controllers outlive the explicit
    // cleanup at the end and the destructor of the placed instance.
    NSAutoreleaseScope pool;
    TDesktopScript* model = TDesktopScript::Create(ns(showcaseBundle()));
    // The first run isn't awaited, because only the interface files matter here and not the
    // script's output.
    PlacedInstance placed(showcaseBundle(), false);
    // The capture has to start before the first controller is made, so that a warning printed
    // while one is set up lands in the text searched below.
    testing::internal::CaptureStdout();
    auto* help = NSAutorelease(new TScriptHelpViewController(model));
    auto* style = NSAutorelease(new TScriptStyleController(model));
    auto* arguments = NSAutorelease(new TScriptInstanceParametersController(placed.instance));
    TScriptHelpWindowController* window = TScriptHelpWindowController::openWithScript(model);
    // A view controller loads its interface file when its view is first asked for. Asking here
    // keeps that load inside the capture and fills the outlets that the table below reads.
    NSView* styleView = style->view();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Warning"), std::string::npos) << printed;

    struct Case {
        const char* file;
        bool opened;
    };
    // In each condition the view or window comes before the outlets. The && evaluates left to
    // right, so the load has happened, and a null stops the check, before an outlet is read.
    const Case cases[] = {
        {"ScriptHelpView", help->view() && help->textEditor()},
        {"ScriptHelpWindow", window && window->window() && window->textEditor()},
        {"ScriptStyle", styleView && style->tableView() && style->restoreDefaultsButton()},
        {"EditParameters", arguments->view() && arguments->tableView()},
    };
    // EXPECT rather than ASSERT lets every file be reported in one go, and lets the test reach the
    // close and the release after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(c.opened);
    }
    if (window)
        window->window()->close();
    model->Release();
}

// The desktop window's buttons open the three popovers; closing the style
// popover refreshes the instance and announces it.
TEST(InstancePopoversTest, TheDesktopWindowOpensThemAndTheStylePopoverRefreshesOnClose)
{
    auto watcher = CFRef<PopoverWatcher*>::adopt(new PopoverWatcher);
    auto counter = CFRef<PopoverTest::InstancesChangedCounter*>::adopt(new PopoverTest::InstancesChangedCounter);
    // Each run adds a line to "runs" in the bundle.
    const std::string bundle = makeScriptBundle("Counted", "echo run >> \"$(dirname \"$0\")/runs\"; echo counted",
                                                "<key>about</key><string>help.txt</string>");
    // Counts line ends: "run\n" gives 1 after the first run, and "run\nrun\n" gives 2 after a
    // refresh.
    const auto runs = [&] {
        const std::string text = TestEnvironment::readFile(bundle + "/runs");
        return std::count(text.begin(), text.end(), '\n');
    };
    DesktopInstance placed(bundle);
    // The first run must be over before the count is taken, or its line could be missing here and
    // be mistaken for a refresh later.
    ASSERT_TRUE(placed.waitIdle());
    ASSERT_EQ(runs(), 1);
    NSView* anchor = placed.window()->contentView();
    struct Case {
        const char* what;
        std::function<void()> open;
        Class content;
    };
    const Case cases[] = {
        {"help:", [&] { placed.controller->help(anchor); }, TScriptHelpViewController::classObject()},
        {"style:", [&] { placed.controller->style(anchor); }, TScriptStyleController::classObject()},
        {"edit:", [&] { placed.controller->edit(anchor); }, TScriptInstanceParametersController::classObject()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each opening, so the popover of the previous case can't satisfy the check
        // below.
        watcher->last = nullptr;
        {
            // The pool drains before the popover is examined, so the popover has to be kept alive
            // by something other than this scope.
            NSAutoreleaseScope pool;
            c.open();
        }
        ASSERT_NE(watcher->last, nullptr) << "a popover is shown";
        EXPECT_TRUE(watcher->content->isKindOfClass(c.content));
        if (c.content == TScriptStyleController::classObject()) {
            // The announcement is measured as a difference, so those made earlier, for instance
            // while loading, don't disturb it.
            const int before = counter->count;
            {
                NSAutoreleaseScope pool;
                watcher->last->close();
            }
            TObjectUnit::DumpAutoreleaseTable();
            EXPECT_EQ(counter->count, before + 1) << "the pendspace is told";
            // The refresh runs the script as a separate process. Without this wait the file could
            // be read before the second line is in it.
            ASSERT_TRUE(placed.waitIdle());
            EXPECT_EQ(runs(), 2) << "the instance refreshed once";
        } else {
            NSAutoreleaseScope pool;
            watcher->last->close();
        }
        TObjectUnit::DumpAutoreleaseTable();
    }
    EXPECT_TRUE(placed.waitIdle());
}

// Pictures of the three popovers and the help window, for a look
// (PENDRELS_KEEP_TEST_IMAGES keeps them).
TEST(InstancePopoversTest, HowThePopoversLook)
{
    auto watcher = CFRef<PopoverWatcher*>::adopt(new PopoverWatcher);
    NSApplication::sharedApplication()->setActive(true);
    NSWindow* host = WindowTest::makeWindow(NSMakeRect(300, 200, 420, 120));
    host->makeKeyAndOrderFront(nullptr);
    TDesktopScript* model = TDesktopScript::Create(ns(showcaseBundle()));
    TestEnvironment::writeFile(str(model->GetBundle()) + "/help.txt",
                               "Weather shows the sky over your city.\n\n"
                               "Set the city and the units in the arguments; the style changes "
                               "its colours and font.\n");
    // Every style key set, as a bundle the editor saved has them.
    model->RestoreDefaults();
    // The values from here on are set after RestoreDefaults, so the defaults can't overwrite them.
    model->SetAboutPath("help.txt"_ns);
    model->SetProperty(NSArray::arrayWithObjects({NSNumber::numberWithDouble(0.1), NSNumber::numberWithDouble(0.2),
                                                  NSNumber::numberWithDouble(0.6), NSNumber::numberWithDouble(1)}),
                       "textColor");
    model->SetProperty(NSNumber::numberWithInt(2), "textShadowBlur");
    model->SetProperty(NSNumber::numberWithInt(1), "textShadowOffsetY");
    model->SetProperty(NSNumber::numberWithInt(8), "backgroundRadius");
    addShowcaseParameters(model);
    TScriptInstance* instance = TScriptInstance::Create();
    instance->Load(model);
    // Centred across the 420 wide window: 190 + 40 / 2 = 210.
    auto* anchor = NSAutorelease(new NSView(NSMakeRect(190, 20, 40, 40)));
    host->contentView()->addSubview(anchor);

    // An ASSERT inside this lambda leaves only the lambda, so a popover that fails to show doesn't
    // keep the following ones from being tried.
    const auto show = [&](NSViewController* content, const char* name) {
        NSAutoreleaseScope pool;
        // A content controller that is itself a popover controller shows itself; any other kind is
        // wrapped in one first. Both paths end in the same notification, so the rest works through
        // the watcher.
        if (auto* own = dynamic_cast<NSPopoverViewController*>(content)) {
            own->showRelativeToRect(anchor->bounds(), anchor, NSMaxYEdge);
        } else {
            auto* wrapper = NSAutorelease(new NSPopoverController(content));
            wrapper->showRelativeToRect(anchor->bounds(), anchor, NSMaxYEdge);
        }
        ASSERT_NE(watcher->last, nullptr);
        // Shown offscreen, no window keeps key status: the picture is taken
        // of a popover that stays.
        watcher->last->setBehavior(NSPopoverBehaviorApplicationDefined);
        MainLoopTest::runFor(0.4);   // the fade-in
        ASSERT_TRUE(watcher->last->isShown());
        EXPECT_TRUE(PopoverTest::keepWindowImage(watcher->last->window(), name));
        watcher->last->close();
        // Forgotten after closing, so the null check in the next call speaks for the next popover
        // alone.
        watcher->last = nullptr;
    };
    show(NSAutorelease(new TScriptHelpViewController(model)), "popover-help");
    show(NSAutorelease(new TScriptStyleController(instance->GetScript())), "popover-style");
    show(NSAutorelease(new TScriptInstanceParametersController(instance)), "popover-arguments");
    if (TScriptHelpWindowController* window = TScriptHelpWindowController::openWithScript(model)) {
        EXPECT_TRUE(PopoverTest::keepWindowImage(window->window(), "window-help"));
        window->window()->close();
    }
    TObjectUnit::DumpAutoreleaseTable();
    {
        NSAutoreleaseScope pool;
        // Unload comes before the Release that balances Create; the model's own Create is balanced
        // last.
        instance->Unload();
        instance->Release();
        model->Release();
    }
    host->orderOut(nullptr);
    host->release();
}
