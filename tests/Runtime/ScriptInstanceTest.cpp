#include "Runtime/ScriptInstance.h"

#include "InstanceTestSupport.h"
#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSTextStorage.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/Foundation/NSDistributedNotificationCenter.h"
#include "Platform/SystemConfiguration/SCNetworkReachability.h"
#include "Runtime/Globals.h"
#include "Runtime/ScriptOutputController.h"
#include "Units/NetworkReachability.h"
#include "Units/TNSNotificationCenterUnit.h"
#include "Units/TTimerUnit.h"
#include "Units/UPathMonitor.h"
#include "VirtualClock.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace RuntimeTest;

namespace {

// The routing table the reachability checks read, for one test.
class ScopedNetwork {
public:
    explicit ScopedNetwork(bool up) : m_up(up)
    {
        SCNetworkReachabilityDetail::setOracleForTesting(
            [this](const SCNetworkReachabilityDetail::Query&) -> SCNetworkReachabilityFlags {
                return m_up ? kSCNetworkReachabilityFlagsReachable : 0;
            });
    }
    ~ScopedNetwork() { SCNetworkReachabilityDetail::setOracleForTesting(nullptr); }
    void set(bool up) { m_up = up; }

private:
    bool m_up;
};

std::string textShown(TScriptInstance* instance)
{
    return str(instance->GetOutputController()->textContent());
}

}   // namespace

// The decisions of one refresh, in the order a user meets them: a run in
// progress and a host's veto keep the script from running; a widget that
// needs the network says once that it is gone, runs nothing meanwhile, and
// says once that it is back before it runs again.
TEST(ScriptInstanceTest, RefreshDecisions)
{
    ScopedNetwork network(true);
    PlacedInstance placed(makeScriptBundle("Decide", "echo hello", "<key>requiresInternetConnection</key><true/>"));
    ASSERT_EQ(textShown(placed.instance), "hello\n");
    placed.host->take();

    struct Step {
        const char* what;
        bool up;
        bool allow;
        std::vector<std::string> events;
    };
    const Step steps[] = {
        {"vetoed by the host", true, false, {}},
        {"online, never down: no reachability message", true, true, {"willRun", "terminated"}},
        {"offline: one message, no run", false, true, {"unreachable"}},
        {"still offline: nothing", false, true, {}},
        {"back online: one message, then the run", true, true, {"reachable", "willRun", "terminated"}},
        {"online again: no message", true, true, {"willRun", "terminated"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        network.set(step.up);
        placed.host->allow = step.allow;
        placed.instance->Refresh();
        ASSERT_TRUE(placed.waitIdle());
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        EXPECT_EQ(placed.host->take(), step.events);
    }
}

TEST(ScriptInstanceTest, ARunInProgressIsNotStartedAgain)
{
    PlacedInstance placed(makeScriptBundle("Slow", "sleep 30"), false);
    ASSERT_TRUE(placed.script()->IsRunning());
    placed.host->take();
    placed.instance->Refresh();
    placed.instance->HandleRefreshTimer(nullptr);
    EXPECT_EQ(placed.host->asked, 0) << "the host is not even asked";
    EXPECT_TRUE(placed.host->take().empty());
}

// The reachability service's change notification refreshes only widgets that
// need the network, and the refresh applies the same decisions.
TEST(ScriptInstanceTest, NetworkChangeRefreshesWidgetsThatNeedIt)
{
    ScopedNetwork network(false);
    PlacedInstance needs(makeScriptBundle("Needs", "echo a", "<key>requiresInternetConnection</key><true/>"));
    PlacedInstance local(makeScriptBundle("Local", "echo b"));
    EXPECT_EQ(needs.host->take(), std::vector<std::string>{});
    local.host->take();
    network.set(true);
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NetworkReachability::SCNetworkReachabilityChangedNotification, NSNumber::numberWithInt(1));
    ASSERT_TRUE(needs.waitIdle());
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(needs.host->take(), (std::vector<std::string>{"reachable", "willRun", "output", "terminated"}));
    EXPECT_TRUE(local.host->take().empty());
}

// Each refresh arms the trigger "refreshKind" names and disarms the others;
// a path monitor follows the path's kind (folder or file).
TEST(ScriptInstanceTest, TriggersFollowRefreshKind)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("watched");
    const std::string file = folder + "/note.txt";
    TestEnvironment::writeFile(file, "x");
    PlacedInstance placed(makeScriptBundle("Triggers", "true"));
    TDesktopScript* model = placed.script();

    struct Row {
        const char* what;
        SInt32 kind;
        SInt32 refresh;
        std::string path;
        const char* notification;
        bool timer;
        const char* monitor;   // nullptr, "folder" or "file"
        bool observing;
    };
    const Row rows[] = {
        {"timer", 1, 60, "", nullptr, true, nullptr, false},
        {"timer without interval", 1, 0, "", nullptr, false, nullptr, false},
        {"folder", 2, 60, folder, nullptr, false, "folder", false},
        {"same kind, other path", 2, 60, folder + "/", nullptr, false, "folder", false},
        {"file: a monitor of the other kind", 2, 60, file, nullptr, false, "file", false},
        {"back to a folder", 2, 60, folder, nullptr, false, "folder", false},
        {"missing path: watched again once it exists", 2, 60, folder + "/gone", nullptr, false, nullptr, false},
        {"notification", 3, 60, folder, "org.pendrels.test.Refresh", false, nullptr, true},
        {"none", 0, 60, folder, "org.pendrels.test.Refresh", false, nullptr, false},
    };
    NSNotificationCenter* distributed = NSDistributedNotificationCenter::defaultCenter();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        model->SetRefreshKind(row.kind);
        model->SetRefreshRate(row.refresh);
        model->SetRefreshPath(row.path.empty() ? nullptr : ns(row.path));
        model->SetRefreshNotification(row.notification ? ns(row.notification) : nullptr);
        placed.instance->Refresh();
        ASSERT_TRUE(placed.waitIdle());
        EXPECT_EQ(placed.instance->GetRefreshTimer() != nullptr, row.timer);
        TDirectoryMonitor* monitor = placed.instance->GetPathMonitor();
        if (!row.monitor) {
            EXPECT_EQ(monitor, nullptr);
        } else {
            ASSERT_NE(monitor, nullptr);
            EXPECT_EQ(monitor->IsMember(TFileMonitor::Class()), std::string(row.monitor) == "file");
            EXPECT_TRUE(monitor->IsRunning());
        }
        EXPECT_EQ(TNSNotificationCenter::ObserverCount(distributed, "org.pendrels.test.Refresh"_ns),
                  row.observing ? 1u : 0u);
    }
}

// The timer's first fire is on the next pass and is ignored while the first
// run still runs; later fires come "refresh" seconds after the last refresh,
// whatever triggered it.
TEST(ScriptInstanceTest, TimerFiresAfterTheLastRefresh)
{
    VirtualClock clock;
    // The first run lasts long enough to be met by the first fire.
    PlacedInstance placed(makeScriptBundle("Timed", "sleep 0.3",
                                           "<key>refreshKind</key><integer>1</integer>"
                                           "<key>refresh</key><integer>60</integer>"));
    ASSERT_NE(placed.instance->GetRefreshTimer(), nullptr);
    clock.advance(0);
    EXPECT_EQ(placed.host->count("willRun"), 0) << "the first fire met the first run";
    clock.advance(30);
    placed.instance->Refresh();   // by hand, half-way
    ASSERT_TRUE(placed.waitIdle());
    EXPECT_EQ(placed.host->count("willRun"), 1);
    clock.advance(59);
    EXPECT_EQ(placed.host->count("willRun"), 1) << "not 60 s after the first run, but after the last";
    clock.advance(1.5);
    ASSERT_TRUE(placed.waitIdle());
    EXPECT_EQ(placed.host->count("willRun"), 2);
}

// A widget with an inactivity delay hides after it, and the next refresh
// shows it again and restarts the delay.
TEST(ScriptInstanceTest, HidesAfterInactivity)
{
    VirtualClock clock;
    PlacedInstance placed(makeScriptBundle("Idle", "true", "<key>inactivityHideDelay</key><integer>10</integer>"));
    placed.host->take();
    clock.advance(9);
    EXPECT_FALSE(placed.instance->IsHiddenForInactivity());
    clock.advance(1.5);
    EXPECT_TRUE(placed.instance->IsHiddenForInactivity());
    EXPECT_EQ(placed.host->take(), std::vector<std::string>{"hide"});
    placed.instance->Refresh();
    ASSERT_TRUE(placed.waitIdle());
    EXPECT_EQ(placed.host->take(), (std::vector<std::string>{"willRun", "show", "terminated"}));
    EXPECT_NE(placed.instance->GetInactivityTimer(), nullptr);
}

// What the end of a run shows: nothing new for empty or unchanged output,
// and the text again when its kind or its attributes changed.
TEST(ScriptInstanceTest, EndOfRun)
{
    PlacedInstance placed(makeScriptBundle("Ends", "true"));
    TScriptInstance* instance = placed.instance;
    TDesktopScript* model = placed.script();
    placed.host->take();
    auto rgba = [](float r, float g, float b, float a) {
        return NSMutableArray::arrayWithObjects({NSNumber::numberWithFloat(r), NSNumber::numberWithFloat(g),
                                                 NSNumber::numberWithFloat(b), NSNumber::numberWithFloat(a)});
    };
    NSMutableArray* blue = rgba(0, 0, 1, 1);

    struct Row {
        const char* what;
        std::function<void()> change;
        const char* output;
        SInt32 status;
        bool shown;
        const char* text;   // what the view shows afterwards
    };
    const Row rows[] = {
        {"first text", [] {}, "one", 0, true, "one"},
        {"same text: untouched", [] {}, "one", 0, false, "one"},
        {"empty output keeps the view", [] {}, "", 3, false, "one"},
        {"no output keeps the view", [] {}, nullptr, 1, false, "one"},
        {"changed text", [] {}, "two", 0, true, "two"},
        {"same text, new colour",
         [&] {
             model->SetProperty(NSArray::arrayWithObjects({NSNumber::numberWithFloat(1), NSNumber::numberWithFloat(0),
                                                           NSNumber::numberWithFloat(0), NSNumber::numberWithFloat(1)}),
                                "textColor");
         },
         "two", 0, true, "two"},
        {"same text, a colour that can change in place", [&] { model->SetProperty(blue, "textColor"); }, "two", 0, true,
         "two"},
        {"same text, the colour changed inside its array",
         [&] { blue->replaceObjectAtIndex(1, NSNumber::numberWithFloat(1)); }, "two", 0, true, "two"},
        {"same text, a colour put straight into the properties",
         [&] { model->GetProperties()->setObject(rgba(0, 0, 0, 1), "textColor"_ns); }, "two", 0, true, "two"},
        {"same text, same colour: untouched", [] {}, "two", 0, false, "two"},
        // Only the runner's reason tells a failed launch; a script may exit 127 itself.
        {"status 127 of the script's own", [] {}, nullptr, NSBackgroundTask::kLaunchFailedStatus, false, "two"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        testing::internal::CaptureStdout();
        instance->HandleScriptTerminated(model, row.output ? ns(row.output) : nullptr, row.status);
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::vector<std::string> events = placed.host->take();
        const std::vector<std::string> expected =
            row.shown ? std::vector<std::string>{"output", "terminated"} : std::vector<std::string>{"terminated"};
        EXPECT_EQ(events, expected);
        EXPECT_EQ(textShown(instance), row.text);
        // The text is drawn in the colour the style says now.
        NSTextStorage* storage = instance->GetOutputController()->textView()->textStorage();
        auto* shownColour = dynamic_cast<NSColor*>(
            storage->attributesAtIndex(0, nullptr)->objectForKey(NSForegroundColorAttributeName));
        EXPECT_TRUE(shownColour && shownColour->isEqual(model->GetColorProperty("textColor")));
        const bool empty = !row.output || !*row.output;
        EXPECT_EQ(printed, empty ? "error: " + std::to_string(row.status) + "\n" : "");
    }
}

// The font and colour variables of a run follow the style, however the
// style was changed: through a setter, inside a stored value, or straight in
// the property dictionary.
TEST(ScriptInstanceTest, TheStyleVariablesFollowTheStyle)
{
    PlacedInstance placed(makeScriptBundle("Styled", "true"));
    TDesktopScript* model = placed.script();
    auto variable = [model](const char* name) {
        auto* value = dynamic_cast<NSString*>(model->GetEnvironmentVariables()->objectForKey(ns(name)));
        return value ? str(value) : std::string("(absent)");
    };
    NSMutableDictionary* font = NSMutableDictionary::dictionary(
        {{"name"_ns, NSFont::systemFontOfSize(12)->fontName()}, {"size"_ns, NSNumber::numberWithFloat(10)}});
    NSMutableArray* colour =
        NSMutableArray::arrayWithObjects({NSNumber::numberWithFloat(1), NSNumber::numberWithFloat(0),
                                          NSNumber::numberWithFloat(0), NSNumber::numberWithFloat(1)});
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* size;
        const char* colour;
    };
    const Step steps[] = {
        {"a font and a colour set",
         [&] {
             model->SetProperty(font, "textFont");
             model->SetProperty(colour, "textColor");
         },
         "10pt", "rgba(255,0,0,1.000000);"},
        {"nothing changed", [] {}, "10pt", "rgba(255,0,0,1.000000);"},
        {"the size changed inside the font's dictionary",
         [&] { font->setObject(NSNumber::numberWithFloat(14.5), "size"_ns); }, "14.5pt", "rgba(255,0,0,1.000000);"},
        {"the colour changed inside its array", [&] { colour->replaceObjectAtIndex(2, NSNumber::numberWithFloat(1)); },
         "14.5pt", "rgba(255,0,255,1.000000);"},
        {"a font put straight into the properties",
         [&] {
             model->GetProperties()->setObject(
                 NSDictionary::dictionary({{"name"_ns, NSFont::systemFontOfSize(12)->fontName()},
                                           {"size"_ns, NSNumber::numberWithFloat(9)}}),
                 "textFont"_ns);
         },
         "9pt", "rgba(255,0,255,1.000000);"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        placed.instance->Refresh();
        ASSERT_TRUE(placed.waitIdle());
        EXPECT_EQ(variable("QV_FONT_SIZE"), step.size);
        EXPECT_EQ(variable("QV_TEXT_COLOR"), step.colour);
    }
}

namespace {

std::string failureOf(TScriptInstance* instance)
{
    return instance->GetFailure() ? str(instance->GetFailure()) : std::string();
}

void writeScript(const std::string& bundle, const std::string& text)
{
    // As an editor saves: a new file in its place, without the execute bit.
    const std::string path = bundle + "/script.sh";
    const std::string fresh = path + ".new";
    std::ofstream(fresh) << text;
    ::chmod(fresh.c_str(), 0644);
    ::rename(fresh.c_str(), path.c_str());
}

}   // namespace

// A run that fails says why (what ended it, then the last lines of its
// standard error), and a later refresh runs again once the script is fixed,
// even when the fixed file lost its execute bit; a good run clears it.
TEST(ScriptInstanceTest, FailedRunsSayWhyAndTheWidgetRecovers)
{
    const std::string bundle = makeScriptBundle("Fails", "echo partial; echo 'no such disk' >&2; exit 3",
                                                "<key>timeout</key><real>0.5</real>");
    PlacedInstance placed(bundle);
    TScriptInstance* instance = placed.instance;
    EXPECT_EQ(textShown(instance), "partial\n") << "what it printed is still shown";
    EXPECT_EQ(failureOf(instance), "The script ended with status 3.\nno such disk");

    struct Step {
        const char* what;
        const char* script;
        const char* text;   // what the view shows afterwards
        const char* failure;   // the failure begins with this; "" none
    };
    const Step steps[] = {
        {"fixed", "#!/bin/sh\necho fine\n", "fine\n", ""},
        {"a #! line naming nothing", "#!/nonexistent/sh\necho never\n", TScriptInstance::kLaunchFailedText,
         "The script could not be started: its #! line names /nonexistent/sh, which does not exist."},
        {"ended at its time-out", "#!/bin/sh\necho started\nexec sleep 30\n", "started\n",
         "The script was ended after its time-out of 0.5 seconds."},
        {"killed", "#!/bin/sh\necho 'out of memory' >&2\nkill -KILL $$\n", "started\n",
         "The script was ended by signal 9"},
        {"fixed again", "#!/bin/sh\necho fine\n", "fine\n", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        writeScript(bundle, step.script);
        testing::internal::CaptureStdout();
        instance->Refresh();
        ASSERT_TRUE(placed.waitIdle());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(textShown(instance), step.text);
        const std::string failure = failureOf(instance);
        EXPECT_EQ(failure.substr(0, std::strlen(step.failure)), step.failure) << failure;
        if (!*step.failure) {
            EXPECT_EQ(failure, "");
        }
    }
    EXPECT_EQ(failureOf(instance).find("out of memory"), std::string::npos);
}

// What the mark says of a run, by what its report holds: the output limit
// before the signal that ended the run, a run that printed nothing.
TEST(ScriptInstanceTest, DescribeRunSaysWhatEndedTheRun)
{
    struct Case {
        const char* what;
        TScript::RunReport report;
        bool printedNothing;
        const char* said;   // "" nothing
    };
    const Case cases[] = {
        {"a good run", {}, false, ""},
        {"past the output limit, ended by our signal",
         {.status = 15, .endedBySignal = true, .outputCut = true},
         false,
         "The script printed more than 2 MB: the widget shows the first 2 MB, the rest was dropped and the script "
         "was ended."},
        {"nothing printed", {}, true, "The script printed nothing."},
        {"nothing printed, status 127", {.status = 127}, true, "The script printed nothing and ended with status 127."},
        {"a status of its own", {.status = 2}, false, "The script ended with status 2."},
        {"a signal", {.status = 9, .endedBySignal = true}, false, "The script was ended by signal 9 (Killed)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NSString* said = TScriptInstance::DescribeRun(c.report, nullptr, 10, c.printedNothing);
        EXPECT_EQ(said ? str(said) : std::string(), c.said);
    }
    TScript::RunReport withErrors{.status = 127, .errors = ns("script.sh: 2: no-such-command: not found")};
    EXPECT_EQ(str(TScriptInstance::DescribeRun(withErrors, nullptr, 10, true)),
              "The script printed nothing and ended with status 127.\nscript.sh: 2: no-such-command: not found");
}

// A bundle whose info.plist cannot be read says so, and where.
TEST(ScriptInstanceTest, UnreadableInfoPlistIsNamed)
{
    const std::string bundle = makeScriptBundle("Broken", "echo hello");
    std::ofstream(bundle + "/info.plist") << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                             "<key>name</key><string>Broken</strin>\n</dict></plist>\n";
    testing::internal::CaptureStdout();
    PlacedInstance placed(bundle);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string failure = failureOf(placed.instance);
    EXPECT_EQ(failure.rfind("The bundle's info.plist cannot be read: ", 0), 0u) << failure;
    EXPECT_NE(failure.find("line 4"), std::string::npos) << failure;
    EXPECT_NE(printed.find("Warning: the info.plist of " + bundle + " cannot be read"), std::string::npos) << printed;
}

// HTML output: unchanged pages are not loaded again, the template wraps the
// output, and a change of the output kind shows even the same text again.
TEST(ScriptInstanceTest, EndOfRunHTML)
{
    PlacedInstance placed(makeScriptBundle("Page", "true",
                                           "<key>output</key><integer>1</integer>"
                                           "<key>template</key><string>template.html</string>"),
                          true);
    TScriptInstance* instance = placed.instance;
    TDesktopScript* model = placed.script();
    TestEnvironment::writeFile(str(model->GetBundle()) + "/template.html", "<b>%@</b>");
    placed.host->take();

    struct Row {
        const char* what;
        std::function<void()> change;
        const char* output;
        bool shown;
    };
    const Row rows[] = {
        {"first page", [] {}, "<p>x</p>", true},
        {"same page: untouched", [] {}, "<p>x</p>", false},
        {"template on", [&] { model->SetTemplateEnabled(true); }, "<p>x</p>", true},
        {"same page in the template: untouched", [] {}, "<p>x</p>", false},
        {"kind changed to text", [&] { model->SetOutput(TDesktopScript::kTextOutput); }, "<p>x</p>", true},
        {"and back to HTML", [&] { model->SetOutput(TDesktopScript::kHTMLOutput); }, "<p>x</p>", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        instance->HandleScriptTerminated(model, ns(row.output), 0);
        const std::vector<std::string> expected =
            row.shown ? std::vector<std::string>{"output", "terminated"} : std::vector<std::string>{"terminated"};
        EXPECT_EQ(placed.host->take(), expected);
    }
    model->SetTemplateEnabled(true);
    instance->HandleScriptTerminated(model, "<i>y</i>"_ns, 0);
    EXPECT_TRUE(CFRunLoopRunUntil([&] { return textShown(instance) == "<b><i>y</i></b>"; }, kDeadline))
        << textShown(instance);
}

// A file widget shows its file's text, or loads its address when no file
// has that name; with no path at all it shows nothing and does not fail.
TEST(ScriptInstanceTest, FileOutput)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("shown");
    TestEnvironment::writeFile(folder + "/note.txt", "from the file");
    const std::string keys = "<key>output</key><integer>3</integer>";
    PlacedInstance placed(makeScriptBundle("File", "true", keys));
    EXPECT_EQ(placed.host->count("output"), 0) << "no parameter: nothing to show";
    EXPECT_EQ(placed.host->count("willRun"), 0) << "a file widget runs nothing";

    placed.script()->AddParameter(TScriptTextParameter::Parameter("File", "file", ns(folder + "/note.txt")));
    placed.instance->Refresh();
    EXPECT_EQ(placed.host->take(), std::vector<std::string>{"output"});
    EXPECT_EQ(textShown(placed.instance), "from the file");
}

TEST(ScriptInstanceTest, LoadUnloadAndDetails)
{
    PlacedInstance placed(makeScriptBundle("Life", "echo hi"));
    TScriptInstance* instance = placed.instance;
    EXPECT_TRUE(instance->IsLoaded());

    NSMutableDictionary* first = instance->GetDetails(nullptr);
    NSMutableDictionary* second = instance->GetDetails(nullptr);
    EXPECT_FALSE(str(static_cast<NSString*>(first->objectForKey("id"_ns))) ==
                 str(static_cast<NSString*>(second->objectForKey("id"_ns))));
    EXPECT_EQ(first->objectForKey("preview"_ns), nullptr);
    EXPECT_NE(first->objectForKey("properties"_ns), instance->GetScript()->GetProperties())
        << "a copy, not the live dictionary";

    // Properties handed in are copied: changing them afterwards, or a second
    // instance taking the same dictionary, leaves this one alone.
    NSMutableDictionary* properties = instance->GetScript()->GetProperties()->mutableCopy();
    instance->SetProperties(properties);
    properties->setObject("Other"_ns, "name"_ns);
    EXPECT_EQ(str(instance->GetScript()->GetName()), "Life");
    properties->release();

    testing::internal::CaptureStdout();
    instance->Unload();
    instance->Unload();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "- unload: Life\n") << "the second does nothing";
    EXPECT_FALSE(instance->IsLoaded());
    EXPECT_EQ(instance->GetRefreshTimer(), nullptr);

    try {
        TScript* plain = TScript::Create(ns(makeScriptBundle("Plain", "true")));
        TScriptInstance* other = TScriptInstance::Create();
        EXPECT_THROW(other->Load(plain), NSException);
        other->Release();
        plain->Release();
    } catch (...) {
        ADD_FAILURE() << "escaped";
    }
}

// Save has the host write the window's frame first, so the archive holds the
// frame of this save, not of the one before.
TEST(ScriptInstanceTest, SaveStoresTheFrameOfThisSave)
{
    PlacedInstance placed(makeScriptBundle("Saved", "true"));
    TDesktopScript* model = placed.script();
    const NSRect moved = NSMakeRect(120, 80, 200, 100);
    placed.host->onSave = [&] { model->SetWindowFrame(moved); };
    placed.instance->Save();
    EXPECT_NE(placed.instance->GetUUID(), nullptr);

    NSAutoreleaseScope pool;
    NSMutableDictionary* stored = placed.instance->GetDetails(nullptr);
    TQuorvaneApplication::addInstalledScript(NSApp, model->GetBundle());
    TDesktopScript* restored = TDesktopScript::ScriptWithDetails(stored);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(NSEqualRects(restored->GetWindowFrame(nullptr), moved));
}

// Export writes the details without "bundle"; an unwritable path says so.
TEST(ScriptInstanceTest, Export)
{
    PlacedInstance placed(makeScriptBundle("Exported", "true"));
    const std::string path = TestEnvironment::makeRealTemporaryFolder("export") + "/Exported.pendrelconfig";
    placed.instance->Export(ns(path));
    NSAutoreleaseScope pool;
    auto* written = dynamic_cast<NSDictionary*>(NSPropertyListReadFromFile(ns(path), 0));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->objectForKey("bundle"_ns), nullptr);
    EXPECT_NE(written->objectForKey("properties"_ns), nullptr);

    testing::internal::CaptureStdout();
    placed.instance->Export("/nonexistent/folder/x.pendrelconfig"_ns);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to export: /nonexistent/folder/x.pendrelconfig\n");
}
