/*
 * Checks which alerts TUserNotification posts, what answers it returns and how long its objects
 * live. HeadlessPresenter takes the place of the dialog: it records what is shown and answers
 * through a responder set by the test, or later through answerPending. Keys are looked up in the
 * string table of a fixture bundle, chosen through an environment variable before the first test
 * runs. The constructors return autoreleased alerts, so the test class drains them after each test
 * and resets the shared presenter before and after. The last two tests withhold the answer to
 * compare an alert somebody waits for with one that nobody does.
 */
#include "Units/TUserNotificationUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using CFUserNotificationDetail::Alert;
using CFUserNotificationDetail::HeadlessPresenter;

std::string BundleFolder()
{
    return TestEnvironment::fixturePath("bundles/Alerts");
}

// The main bundle of this binary is the alert fixture, with a small string
// table and an icon. It must be chosen before anything finds the main bundle;
// the other tests of the binary read no entry of the table.
class AlertBundleEnvironment : public testing::Environment {
public:
    // The last argument replaces a value already set in the caller's environment.
    void SetUp() override { setenv("PENDRELS_BUNDLE", BundleFolder().c_str(), 1); }
};

// Initialised for its side effect: registering during static initialisation lets SetUp run before
// the first test. GoogleTest owns the object and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new AlertBundleEnvironment);

CFStringRef Text(const char* utf8)
{
    return NSString::stringWithUTF8String(utf8);
}

std::string Utf8(CFStringRef text)
{
    // A null result then shows up as a readable mismatch instead of a crash.
    return text ? text->UTF8String() : "(nil)";
}

class TUserNotificationTest : public testing::Test {
protected:
    void SetUp() override { HeadlessPresenter::shared().reset(); }
    void TearDown() override
    {
        // The presenter is shared by the whole process, and a responder may refer to locals of the
        // test that set it, so it must not outlive that test.
        HeadlessPresenter::shared().reset();
        ObjectModelTest::Drain();
    }

    static const Alert& LastShown()
    {
        // Static because the function returns a reference. With nothing shown the caller gets this
        // empty alert, whose fields then fail the comparison.
        static const Alert none;
        const auto& shown = HeadlessPresenter::shared().shown();
        return shown.empty() ? none : shown.back();
    }
};

TEST_F(TUserNotificationTest, MainBundleIsTheFixture)
{
    EXPECT_EQ(CFBundleGetMainBundle()->folder(), BundleFolder())
        << "PENDRELS_BUNDLE was set after the main bundle was first used";
}

TEST_F(TUserNotificationTest, MarkersAreReplacedInOnePass)
{
    struct Case {
        const char* text;
        std::vector<const char*> parameters;   // nullptr: a nil parameter
        const char* result;
    };
    // A marker without a matching parameter stays as written, as ^2 does when there is only one. A
    // nil parameter does count as present and gives the word nil. Numbers start at 1 without
    // leading zeros, so ^0 and ^01 stay. The eleven-digit marker does not fit in 32 bits and must
    // not wrap round to a valid number. In "^10 ^1" with one parameter, reading ^1 and then a 0
    // would wrongly give "a0 a".
    const Case kCases[] = {
        {"^1 and ^2", {"A", nullptr}, "A and nil"},
        {"^1^1 ^1", {"x"}, "xx x"},
        {"^1 of ^2", {"a"}, "a of ^2"},
        {"^2 then ^1", {"one", "two"}, "two then one"},
        // An inserted text is never searched again.
        {"Copy ^1 to ^2", {"a^2b", "dest"}, "Copy a^2b to dest"},
        {"^1 ^2", {"^2", "^1"}, "^2 ^1"},
        // A marker takes every digit after the caret.
        {"^10 ^1", {"a"}, "^10 a"},
        {"^10|^1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
        {"^0 ^01 ^ ^x ^-1 end^", {"a"}, "^0 ^01 ^ ^x ^-1 end^"},
        {"^99999999999", {"a"}, "^99999999999"},
        {"no markers", {"a"}, "no markers"},
        {"", {"a"}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<CFStringRef> parameters;
        for (const char* p : c.parameters)
            parameters.push_back(p ? Text(p) : nullptr);
        CFMutableStringRef result = nullptr;
        // The length of a braced list is fixed in the source, so each parameter count used in the
        // table needs a call of its own.
        switch (parameters.size()) {
        case 1:
            result = TUserNotificationUnit::CreateStringWithParameters(Text(c.text), {parameters[0]});
            break;
        case 2:
            result = TUserNotificationUnit::CreateStringWithParameters(Text(c.text), {parameters[0], parameters[1]});
            break;
        default:
            // Stops a new row with some other count before the call below indexes past the end of
            // the vector.
            ASSERT_EQ(parameters.size(), 10u);
            result = TUserNotificationUnit::CreateStringWithParameters(
                Text(c.text),
                {parameters[0], parameters[1], parameters[2], parameters[3], parameters[4], parameters[5],
                 parameters[6], parameters[7], parameters[8], parameters[9]});
        }
        EXPECT_EQ(Utf8(result), c.result);
        EXPECT_EQ(CFGetRetainCount(result), 1) << "the caller's";
        CFRelease(result);
    }
}

// What one constructor posts: texts, buttons and level; nullopt for an absent key.
struct Expected {
    std::optional<std::string> header;
    std::optional<std::string> message;
    std::optional<std::string> defaultButton;
    std::optional<std::string> alternateButton;
    std::optional<std::string> otherButton;
    // Compared as a whole word, so an extra bit set by a constructor fails the row.
    CFOptionFlags flags;
};

TEST_F(TUserNotificationTest, ConstructorsPostTheirTexts)
{
    using std::nullopt;
    struct Case {
        const char* name;
        // A function and not a finished alert: constructors post at once, so alerts built in the
        // table would all be shown before the first row is checked.
        std::function<TUserNotification*()> make;
        Expected expected;
    };
    const Case kCases[] = {
        {"question by key with parameters",
         [] {
             // One list serves both texts: Clock appears in the header and the message, the folder
             // only in the message. No titles are given, so a question falls back to Yes and No,
             // with level 2.
             return TUserNotification::CreateWithQuestion("InstallScript", {Text("Clock"), Text("~/Pendrels")});
         },
         {"Install “Clock”?", "Clock will be copied to ~/Pendrels. Any older Clock is replaced.", "Yes", "No", nullopt,
          2}},
        {"question looks up key + Header and key + Message",
         [] {
             // The nil second parameter appears in the message as the word nil, and the header,
             // which shows neither parameter, is unaffected.
             return TUserNotification::CreateWithQuestion("ChangeDesktopPicture", {Text("Sky"), nullptr});
         },
         {"Change the desktop picture?", "The pendspace Sky wants to show nil as the desktop picture.", "Yes", "No",
          nullopt, 2}},
        {"question of keys without entries shows the keys",
         [] { return TUserNotification::CreateWithQuestion("Remove it?", "This action is undoable."); },
         {"Remove it?", "This action is undoable.", "Yes", "No", nullopt, 2}},
        {"question of keys with parameters",
         [] { return TUserNotification::CreateWithQuestion("DeleteWorkspaceHeader", "Keep ^1?", {Text("Home")}); },
         {"Delete the workspace “Home”?", "Keep Home?", "Yes", "No", nullopt, 2}},
        {"question of texts, titles given",
         [] {
             // CFStringRef arguments are finished texts, unlike the C strings, which are keys.
             // They are not searched for markers, so ^1 stays in the header.
             return TUserNotification::CreateWithQuestion(Text("Close ^1?"), Text("Unsaved"), Text("Close"),
                                                          Text("Cancel"));
         },
         {"Close ^1?", "Unsaved", "Close", "Cancel", nullopt, 2}},
        {"question of texts, nil message",
         [] { return TUserNotification::CreateWithQuestion(Text("Saved"), nullptr); },
         {"Saved", nullopt, "Yes", "No", nullopt, 2}},
        {"header key only: no message key at all",
         [] { return TUserNotification::CreateWithLocalized(1, "Saved"); },
         {"Your changes are saved.", nullopt, nullopt, nullopt, nullopt, 1}},
        {"empty header key sets nothing",
         [] { return TUserNotification::CreateWithLocalized(0, "", "Saved"); },
         {nullopt, "Your changes are saved.", nullopt, nullopt, nullopt, 0}},
        {"header and message keys, markers left unreplaced",
         [] { return TUserNotification::CreateWithLocalized(0, "ScriptFailedHeader", "ScriptFailedMessage"); },
         {"The script ^1 failed", "It stopped with status ^2 (^3).", nullopt, nullopt, nullopt, 0}},
        {"key with parameters: fewer than the markers",
         [] {
             // Two parameters for three markers: ^1 becomes backup, ^2 becomes nil because its
             // parameter is there but null, and ^3 stays because it has none.
             return TUserNotification::CreateWithLocalized(0, "ScriptFailed", {Text("backup"), nullptr});
         },
         {"The script backup failed", "It stopped with status nil (^3).", nullopt, nullopt, nullopt, 0}},
        {"header and message keys with parameters",
         [] {
             // The same two parameters fill the texts of two separate keys. ^10 and ^11 stay whole
             // in the result; taken as ^1 and a digit they would have become a0 and a1.
             return TUserNotification::CreateWithLocalized(1, "ScriptFailedHeader", "ManyMarkers",
                                                           {Text("a"), Text("b")});
         },
         {"The script a failed", "a|b|^10|^11|a", nullopt, nullopt, nullopt, 1}},
        {"key with three titles",
         [] {
             // Titles go by position: default, alternate, other. The parameter list comes after
             // them and fills the texts found for the key.
             return TUserNotification::CreateWithLocalized(2, "DeleteWorkspace", Text("Remove"), Text("Cancel"),
                                                           Text("Delete"), {Text("Home")});
         },
         {"Delete the workspace “Home”?", "Its pendrels are removed with it.", "Remove", "Cancel", "Delete", 2}},
        {"key with two titles",
         [] {
             return TUserNotification::CreateWithLocalized(2, "DeleteWorkspace", Text("Remove"), Text("Cancel"),
                                                           {Text("Home")});
         },
         {"Delete the workspace “Home”?", "Its pendrels are removed with it.", "Remove", "Cancel", nullopt, 2}},
        {"header and message keys, nil titles left out",
         [] {
             // A nil title leaves its button out without moving the others up: Undo is still the
             // alternate button and Later the other one.
             return TUserNotification::CreateWithLocalized(1, "Saved", "Gone ^1", nullptr, Text("Undo"), Text("Later"),
                                                           {Text("x")});
         },
         {"Your changes are saved.", "Gone x", nullopt, "Undo", "Later", 1}},
        {"header and message keys, two titles",
         [] { return TUserNotification::CreateWithLocalized(1, "Saved", "Gone ^1", Text("OK"), nullptr, {Text("x")}); },
         {"Your changes are saved.", "Gone x", "OK", nullopt, nullopt, 1}},
        {"texts as given",
         [] { return TUserNotification::Create(3, Text("Saved"), Text("^1 stays")); },
         {"Saved", "^1 stays", nullopt, nullopt, nullopt, 3}},
        {"texts with a default title",
         [] { return TUserNotification::Create(0, Text("H"), nullptr, Text("OK")); },
         {"H", nullopt, "OK", nullopt, nullopt, 0}},
        {"texts with two titles, level word unchanged",
         [] { return TUserNotification::Create(0x21, Text("H"), Text("M"), Text("OK"), Text("Not now")); },
         {"H", "M", "OK", "Not now", nullopt, 0x21}},
    };
    // No constructor is given an icon, so the expected one can only come from the main bundle. It
    // is the same for every row.
    const std::string icon = "file://" + BundleFolder() + "/app.icns";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The presenter keeps the alerts of earlier rows, so it is the difference that shows that
        // this row posted exactly one.
        const size_t before = HeadlessPresenter::shared().shown().size();
        TUserNotification* alert = c.make();
        ASSERT_TRUE(alert);
        ASSERT_EQ(HeadlessPresenter::shared().shown().size(), before + 1) << "posted at once";
        EXPECT_TRUE(alert->IsAutoreleasing());
        // The one reference belongs to the pending autorelease. The test must not release the
        // alert; the drain in TearDown does.
        EXPECT_EQ(alert->GetRetainCount(), 1);
        EXPECT_TRUE(alert->GetNotification());
        const Alert& shown = LastShown();
        EXPECT_EQ(shown.header, c.expected.header);
        EXPECT_EQ(shown.message, c.expected.message);
        EXPECT_EQ(shown.defaultButton, c.expected.defaultButton);
        EXPECT_EQ(shown.alternateButton, c.expected.alternateButton);
        EXPECT_EQ(shown.otherButton, c.expected.otherButton);
        EXPECT_EQ(shown.flags, c.expected.flags);
        EXPECT_EQ(shown.iconURL, icon);
    }
}

TEST_F(TUserNotificationTest, ProgrammedAnswers)
{
    struct Case {
        CFOptionFlags response;
        // Only the default button means yes; the alternate, the other and a cancelled alert all
        // read as no.
        bool yes;
    };
    const Case kCases[] = {
        {kCFUserNotificationDefaultResponse, true},
        {kCFUserNotificationAlternateResponse, false},
        {kCFUserNotificationOtherResponse, false},
        {kCFUserNotificationCancelResponse, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.response);
        std::vector<std::string> asked;
        // Refers to asked and c of this round, so every round sets a new responder before it makes
        // an alert. A returned value answers the alert at once, while an empty optional, as in the
        // next tests, leaves it pending.
        HeadlessPresenter::shared().setResponder([&](const Alert& alert) -> std::optional<CFOptionFlags> {
            asked.push_back(alert.header.value_or("(none)"));
            return c.response;
        });
        EXPECT_EQ(TUserNotification::CreateWithQuestion("InstallScript", {Text("Clock"), Text("here")})
                      ->GetQuestionResponse(),
                  c.yes);
        // GetResponse returns the button itself, where GetQuestionResponse above reduces it to yes
        // or no.
        EXPECT_EQ(TUserNotification::CreateWithLocalized(2, "DeleteWorkspace", Text("Remove"), Text("Cancel"),
                                                         Text("Delete"), {Text("Home")})
                      ->GetResponse(),
                  c.response);
        // Exactly two entries, in order: each alert asks the responder once, and fetching the
        // answer does not ask again.
        EXPECT_EQ(asked, (std::vector<std::string>{"Install “Clock”?", "Delete the workspace “Home”?"}));
    }
}

TEST_F(TUserNotificationTest, WaitingAlertOutlivesTheDrain)
{
    // Nobody answers at once: the click comes while the alert waits.
    HeadlessPresenter::shared().setResponder([](const Alert&) { return std::optional<CFOptionFlags>(); });
    TUserNotification* alert = TUserNotification::CreateWithQuestion("ChangeDesktopPicture", {Text("Sky")});
    // An unrelated object due in the same drain. It shows that the wait holds back the whole drain
    // and does not merely spare the alert.
    TProbe* bystander = TProbe::Make("bystander");
    bystander->Autorelease();
    ObjectModelTest::Log().clear();
    // The handle can still be looked up once the alert is freed, when its pointer may no longer be
    // used.
    const UInt64 handle = alert->GetObjectHandle();
    // Without a drain already due, the alert would survive the wait anyway and the checks below
    // would prove nothing.
    ASSERT_TRUE(TObjectUnit::AutoreleaseDrainPending()) << "the drain is due on the next pass";

    bool checked = false;
    bool answered = false;
    // Runs inside the loop that GetQuestionResponse spins below, as nothing else here runs the
    // loop before the answer. It must therefore be scheduled before that call.
    QTimer::singleShot(50, [&] {
        checked = true;
        // The loop has run passes by now; a drain would have freed both.
        EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), alert);
        EXPECT_TRUE(alert->IsAutoreleasing());
        EXPECT_TRUE(TObjectUnit::AutoreleaseDrainPending());
        EXPECT_FALSE(ObjectModelTest::Contains(ObjectModelTest::Log(), "dealloc:bystander"));
        // Ends the wait. The result tells whether an alert was still pending to take the answer.
        answered = HeadlessPresenter::shared().answerPending(kCFUserNotificationAlternateResponse);
    });
    // A stuck wait would hang the test; a late click ends it as cancelled.
    QTimer::singleShot(5000, [] { HeadlessPresenter::shared().answerPending(kCFUserNotificationCancelResponse); });
    // Both the alternate button and the late cancel read as false, so this check alone cannot tell
    // them apart; answered, checked next, shows that the click got through.
    EXPECT_FALSE(alert->GetQuestionResponse()) << "the alternate button";
    EXPECT_TRUE(checked);
    EXPECT_TRUE(answered);
    EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), alert) << "still waiting for its drain";

    // With the wait over nothing holds the drain back, and it frees the alert and the bystander
    // together.
    ASSERT_TRUE(ObjectModelTest::Drain());
    EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), nullptr) << "freed by the drain after the answer";
    EXPECT_TRUE(ObjectModelTest::Contains(ObjectModelTest::Log(), "dealloc:bystander"));
}

TEST_F(TUserNotificationTest, DroppedAlertStaysUp)
{
    HeadlessPresenter::shared().setResponder([](const Alert&) { return std::optional<CFOptionFlags>(); });
    TUserNotification* alert = TUserNotification::CreateWithLocalized(0, "ScriptFailed", {Text("backup")});
    const UInt64 handle = alert->GetObjectHandle();
    // Unlike in the test before, nobody is inside GetResponse, so the drain may free the alert
    // although it is unanswered.
    ASSERT_TRUE(ObjectModelTest::Drain());
    EXPECT_EQ(TObjectUnit::FindObjectByHandle(handle), nullptr) << "nobody waited: the drain freed it";
    // True means the presenter still had the alert pending after its object was gone: freeing the
    // object does not take the dialog down, and an answer may arrive with no object left to
    // receive it.
    EXPECT_TRUE(HeadlessPresenter::shared().answerPending(kCFUserNotificationDefaultResponse))
        << "the dialog itself was never withdrawn";
}

}   // namespace
