/*
 * Drives a script bar item from outside any bar, using bundles built for each test. A holder owns
 * the item, and the tests wait in two steps: first until the script is idle, then, where a result
 * reaches the item through the main loop, until that result can be seen. From there they check
 * what the item does with the output: title, picture, popup or alert. The tab geometry and drawing
 * are tested without an item, on plain rectangles and a bitmap. Preferences and the alert
 * presenter are shared by the process, so scoped objects set them up for a test.
 */
#include "Application/ScriptBarItem.h"

#include "Application/ScriptPopupWindow.h"
#include "ApplicationTestSupport.h"
#include "BrowserTestSupport.h"
#include "MainLoopTestSupport.h"
#include "PixelTestSupport.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSGraphicsContext.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Runtime/ScriptInstance.h"
#include "Runtime/ScriptOutputController.h"
#include "Runtime/ScriptParameters.h"
#include "TestEnvironment.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/Controls/UGradientScroller.h"

#include <gtest/gtest.h>

using namespace ApplicationTest;

namespace {

// An item of a model of the bundle, outside any bar; unloaded and let go
// with the holder.
struct Item {
    // The callback runs on the model before the item is made from it, so parameters added there
    // are in place when the item first works out its title. The reference from Create is dropped
    // once the item exists.
    explicit Item(const std::string& bundle, const std::function<void(TDesktopScript*)>& prepare = {})
    {
        NSAutoreleaseScope pool;
        TDesktopScript* model = TDesktopScript::Create(ns(bundle));
        if (prepare)
            prepare(model);
        item = new NSScriptBarItem(model);
        model->Release();
    }
    // The order matters: an open popup is closed while the item still has its instance, then the
    // item is unloaded, and the holder's reference goes last. The pool lets go of whatever these
    // steps autorelease before the destructor returns.
    ~Item()
    {
        NSAutoreleaseScope pool;
        if (item->popupWindow())
            item->popupWindow()->close();
        item->unload();
        item->release();
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Needs a loaded item: once the instance is unloaded, script() gives null and there is nothing
    // to wait for.
    bool waitIdle() const { return ApplicationTest::waitIdle({item->script()}); }
    TScriptOutputController* output() const { return item->instance()->GetOutputController(); }

    NSScriptBarItem* item = nullptr;
};

// A fragment for the bundle's info. In these tests 0 gives a plain item, 1 a popup and 2 a visual
// item.
std::string kind(int barKind)
{
    return "<key>barKind</key><integer>" + std::to_string(barKind) + "</integer>";
}

// Alerts go to nobody and are counted.
struct HeadlessAlerts {
    // The presenter is shared by the process, so alerts left from an earlier test are cleared
    // before counting starts.
    HeadlessAlerts()
    {
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(&CFUserNotificationDetail::HeadlessPresenter::shared());
    }
    ~HeadlessAlerts()
    {
        CFUserNotificationDetail::HeadlessPresenter::shared().reset();
        CFUserNotificationDetail::setPresenter(nullptr);
    }
    HeadlessAlerts(const HeadlessAlerts&) = delete;
    HeadlessAlerts& operator=(const HeadlessAlerts&) = delete;
    const std::vector<CFUserNotificationDetail::Alert>& shown() const
    {
        return CFUserNotificationDetail::HeadlessPresenter::shared().shown();
    }
};

}   // namespace

TEST(ScriptBarItemTest, EachKindRefreshesWhenItsBarKindAllows)
{
    ScopedShellDefaults defaults;
    struct Case {
        const char* name;
        int barKind;
        bool popupOpen;
        // The expected answer to the second refresh request; the first is granted for each kind.
        bool later;
        // Whether a refresh is still owed once the bar expands, asked after the two requests.
        bool deferred;
    };
    const Case cases[] = {
        {"a plain item refreshes once", 0, false, false, false},
        {"a popup item not while its popup is closed", 1, false, false, false},
        {"a popup item while its popup is open", 1, true, true, false},
        {"a visual item not while the bar is in, but later", 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item made(makeScriptBundle("Kind", "echo k", kind(c.barKind)));
        ASSERT_TRUE(made.waitIdle());
        EXPECT_EQ(made.item->isPopup(), c.barKind == 1);
        EXPECT_EQ(made.item->isVisual(), c.barKind == 2);
        if (c.popupOpen)
            made.item->openPopup();
        // The order of these three calls is part of the test. The first request uses up the one
        // that is granted regardless, so the second shows the rule of the kind: a closed popup
        // answers true, then false, while an open one answers true twice.
        EXPECT_TRUE(made.item->scriptInstanceShouldRefresh()) << "the first request always runs";
        EXPECT_EQ(bool(made.item->scriptInstanceShouldRefresh()), c.later);
        EXPECT_EQ(bool(made.item->refreshAfterBarExpands()), c.deferred);
        // Lets a run started by the requests end before the holder unloads the item.
        ASSERT_TRUE(made.waitIdle());
    }
}

TEST(ScriptBarItemTest, TitlesComeFromTheNameTheFileOrTheTrimmedOutput)
{
    ScopedShellDefaults defaults;
    {
        Item named(makeScriptBundle("Weather", "echo w"));
        EXPECT_EQ(str(named.item->text()), "Weather");
        EXPECT_EQ(named.item->displayMode(), kBarItemTextOnly);
        EXPECT_EQ(named.item->maximumTextWidth(), 192);
        ASSERT_TRUE(named.waitIdle());
    }
    {
        const std::string folder = TestEnvironment::makeRealTemporaryFolder("notes");
        TestEnvironment::writeFile(folder + "/Notes.txt", "a note");
        // The parameter has to go in through the callback, because the title is read straight
        // after construction with no wait. It is the file's name without folder or extension:
        // "Notes.txt" gives "Notes".
        Item file(makeScriptBundle("Reader", "true", "<key>output</key><integer>3</integer>"),
                  [&](TDesktopScript* model) {
                      model->AddParameter(TScriptTextParameter::Parameter("File", "file", ns(folder + "/Notes.txt")));
                  });
        EXPECT_EQ(str(file.item->text()), "Notes");
    }
    {
        Item counted(makeScriptBundle("Count", "printf '  42\\n'", "<key>defaultFont</key><true/>"));
        ASSERT_TRUE(counted.waitIdle());
        // An idle script does not mean the title has changed yet, so the loop is run until it has.
        // The output is two spaces, 42 and a line break; both ends are trimmed, which leaves "42".
        ASSERT_TRUE(MainLoopTest::runUntil([&] { return str(counted.item->text()) == "42"; }, kDeadline))
            << str(counted.item->text());
        EXPECT_EQ(counted.item->outputImage(), nullptr);
    }
}

TEST(ScriptBarItemTest, AVisualItemShowsAPictureOfItsOutput)
{
    ScopedShellDefaults defaults;
    Item visual(makeScriptBundle("Picture", "echo picture", kind(2)));
    // The height is set before the output arrives, and the measurement below uses the same 30, so
    // both widths are for the same height.
    visual.item->setFrameSize(NSMakeSize(10, 30));
    ASSERT_TRUE(visual.waitIdle());
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return visual.item->outputImage() != nullptr; }, kDeadline));
    // The width limit is so large that the text cannot wrap, which gives its natural width.
    const NSSize measured = TScriptOutputController::contentSize(visual.output()->view(), NSMakeSize(1e9f, 30));
    // The inset is 4 on each side, so output 40 wide would make an item 48 wide.
    EXPECT_EQ(visual.item->frame().size.width, measured.width + 8) << "the picture and the inset on both sides";
    EXPECT_FALSE(visual.item->isHidden());
    EXPECT_FALSE(visual.output()->allowUserInteraction());

    // Inactivity hides the picture. The reachability change then shows it again, although the
    // inactivity has not been taken back.
    visual.item->scriptInstanceInactivityChanged(NSNumber::numberWithBool(YES));
    EXPECT_TRUE(visual.item->isHidden());
    visual.item->scriptInstanceNetworkReachabilityChanged(NSNumber::numberWithBool(YES));
    EXPECT_FALSE(visual.item->isHidden());

    Item plain(makeScriptBundle("Plain", "echo plain"));
    ASSERT_TRUE(plain.waitIdle());
    plain.item->scriptInstanceInactivityChanged(NSNumber::numberWithBool(YES));
    EXPECT_FALSE(plain.item->isHidden()) << "only pictures hide";
}

TEST(ScriptBarItemTest, APopupShowsTheOutputAndScrollsOnlyWhenItIsTall)
{
    ScopedShellDefaults defaults;
    struct Case {
        const char* name;
        const char* script;
        bool scrolls;
    };
    const Case cases[] = {
        {"three lines", "printf 'a\\nb\\nc\\n'", false},
        {"a hundred lines", "seq 1 100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item popup(makeScriptBundle("Tall", c.script, kind(1)));
        ASSERT_TRUE(popup.waitIdle());
        popup.item->openPopup();
        ASSERT_TRUE(popup.item->isOpen());
        // Opening the popup runs the script again, so a second wait is needed before its output is
        // looked at.
        ASSERT_TRUE(popup.waitIdle());
        NSView* view = popup.output()->view();
        ASSERT_TRUE(
            MainLoopTest::runUntil([&] { return popup.item->popupWindow()->contentView() == view; }, kDeadline));
        EXPECT_EQ(bool(popup.output()->isScrollable()), c.scrolls);
        auto* scroller = popup.output()->scrollView()->verticalScroller();
        // There may be no vertical scroller at all. The null test turns that into false, so short
        // output passes with no scroller or with one of another class.
        EXPECT_EQ(scroller && scroller->isKindOfClass(TGradientScroller::classObject()), c.scrolls);
    }
}

TEST(ScriptBarItemTest, OutputWithoutSizeGetsANoteAndLateOutputIsLeftAlone)
{
    ScopedShellDefaults defaults;
    HeadlessAlerts alerts;
    Item popup(makeScriptBundle("Empty", "echo x", kind(1)));
    ASSERT_TRUE(popup.waitIdle());
    // The script printed "x"; emptying the text by hand gives a view without size.
    popup.output()->setText(NSString::string());

    // Closed: the output has nowhere to go and says nothing.
    popup.item->scriptInstanceOutputChanged(popup.output()->view());
    EXPECT_TRUE(alerts.shown().empty());

    popup.item->openPopup();
    ASSERT_TRUE(popup.waitIdle());
    // Opening ran the script and brought its "x" back, so the text has to be emptied once more.
    popup.output()->setText(NSString::string());
    popup.item->scriptInstanceOutputChanged(popup.output()->view());
    ASSERT_EQ(alerts.shown().size(), 1u);
    // The two lowest flag bits hold the alert level, where 0 is stop, 1 note, 2 caution and 3
    // plain.
    EXPECT_EQ(alerts.shown()[0].flags & 3, 1u) << "a note";
    EXPECT_NE(alerts.shown()[0].message.value_or("").find("Empty"), std::string::npos);

    // The popup goes while the script runs: the run is ended, and what
    // arrives after has no popup to fill and no note to give.
    popup.item->refresh(nullptr);
    EXPECT_TRUE(popup.item->script()->IsRunning());
    popup.item->popupWindow()->close();
    ASSERT_TRUE(MainLoopTest::runUntil([&] { return !popup.item->isOpen(); }, kDeadline));
    ASSERT_TRUE(popup.waitIdle());
    popup.output()->setText(NSString::string());
    popup.item->scriptInstanceOutputChanged(popup.output()->view());
    // Still the one note from the open popup; the late output added none.
    EXPECT_EQ(alerts.shown().size(), 1u);
}

TEST(ScriptBarItemTest, ReopeningAPopupShowsTheOutputAlreadyThere)
{
    ScopedShellDefaults defaults;
    Item popup(makeScriptBundle("Same", "echo same", kind(1)));
    ASSERT_TRUE(popup.waitIdle());
    // The second opening is the one that matters: its output equals the first, so the view must be
    // put into the popup without a change being reported.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        popup.item->openPopup();
        ASSERT_TRUE(popup.waitIdle());
        // The run prints what it printed before, which the instance does not hand on again.
        EXPECT_EQ(popup.item->popupWindow()->contentView(), popup.output()->view());
        popup.item->popupWindow()->close();
        ASSERT_TRUE(MainLoopTest::runUntil([&] { return !popup.item->isOpen(); }, kDeadline));
    }
}

TEST(ScriptBarItemTest, AnInstanceUnloadedElsewhereLeavesTheItemSafe)
{
    ScopedShellDefaults defaults;
    // Declared before the holder and therefore drained after it, so what the unloading
    // autoreleases lasts until the item is gone.
    NSAutoreleaseScope pool;
    Item made(makeScriptBundle("Shared", "echo s"));
    ASSERT_TRUE(made.waitIdle());
    TScriptInstance* instance = made.item->instance();
    // Unloads the instance directly, without the item being told.
    instance->Unload();
    EXPECT_EQ(made.item->instance(), instance) << "the item's own reference keeps it";
    EXPECT_EQ(made.item->script(), nullptr);
    EXPECT_EQ(made.item->details(), nullptr);
    // The holder calls unload() once more at the end, so the item also meets that call with no
    // instance left.
    made.item->unload();
    EXPECT_EQ(made.item->instance(), nullptr);
}

TEST(ScriptBarItemTest, InsetAndTitleFollowTheTabStyle)
{
    ScopedShellDefaults defaults;
    Item made(makeScriptBundle("Inset", "echo i"));
    ASSERT_TRUE(made.waitIdle());
    EXPECT_EQ(made.item->contentInset().width, 4);
    EXPECT_EQ(made.item->imageSize().width, 16);
    made.item->adjustWidth();
    const CGFloat plainWidth = made.item->frame().size.width;
    // Style 3 turns the tabs on. The width is recomputed by the explicit adjustWidth() below, not
    // relied on to follow the preference.
    TApplication::Prefs()->SetIntegerValue("scriptBarStyle", 3);
    EXPECT_TRUE(NSScriptBarItem::isTab());
    EXPECT_EQ(made.item->contentInset().width, 12);
    EXPECT_EQ(made.item->contentInset().height, 2);
    made.item->adjustWidth();
    // The inset grows from 4 to 12 on both sides, so the same title takes 16 more.
    EXPECT_EQ(made.item->frame().size.width, plainWidth + 2 * (12 - 4));
}

TEST(ScriptBarItemTest, TheTabIsRoundedAtTheBottomAndFilledInside)
{
    NSAutoreleaseScope pool;
    const NSRect rect = NSMakeRect(0, 0, 100, 32);
    const NSRect tab = ScriptBarItem::TabRect(rect);
    // The tab leaves 4.5 free on the left and on the right, since 4.5 + 91 = 95.5 of 100. It
    // starts 6.5 above the bottom and ends at 32.5, half a point over the top of the rectangle.
    EXPECT_EQ(tab.origin.x, 4.5f);
    EXPECT_EQ(tab.origin.y, 6.5f);
    EXPECT_EQ(tab.size.width, 91);
    EXPECT_EQ(tab.size.height, 26);

    auto context = CFRef<CGContextRef>::adopt(PixelTest::makeContext(100, 32));
    // Makes the bitmap the context that AppKit drawing goes to; the matching close after DrawTab
    // must follow before the pixels are read.
    CGUtilities::NSGraphicsContextOpenCGContext(false, context);
    ScriptBarItem::DrawTab(rect, NSColor::colorWithCalibratedRed(0.166f, 0.166f, 0.166f, 0.773f),
                           NSColor::colorWithCalibratedRed(0, 0, 0, 0.832f),
                           NSColor::colorWithCalibratedRed(0, 0, 0, 0.843f));
    CGUtilities::NSGraphicsContextCloseCGContext(context);
    using PixelTest::pixel;
    // The lowest alpha passed in is 0.773, about 197 of 255, so a covered pixel clears 180 with
    // room for rounding.
    EXPECT_GT(pixel(context, 50, 20).a, 180) << "filled inside";
    // Both points lie just inside the left edge at 4.5, one just above the bottom edge at 6.5 and
    // one near the top, so the difference comes from the corner.
    EXPECT_LT(pixel(context, 5, 7).a, pixel(context, 5, 28).a) << "the bottom corner is rounded, the top one square";
    EXPECT_LT(pixel(context, 50, 1).a, pixel(context, 50, 8).a) << "the outer shadow fades below the tab";
}

TEST(ScriptBarItemTest, OpenBundleOpensItInTheBundleEditor)
{
    BrowserTest::BrowserEnvironment environment;
    const std::string bundle = makeScriptBundle("Words", "echo words");
    Item bar(bundle);
    bar.item->openBundle(nullptr);
    // This application's own handling of opened files, as the browser's Edit: the bundle editor.
    EXPECT_TRUE(MainLoopTest::runUntil([&] { return !environment.delegate->openedFiles.empty(); }, 5));
    // The whole list is compared, so opening the bundle twice would fail as well.
    EXPECT_EQ(environment.delegate->openedFiles, std::vector<std::string>{bundle});
}
