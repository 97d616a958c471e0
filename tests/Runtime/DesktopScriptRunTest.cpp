/*
 * Checks what a desktop script gets and leaves behind when it runs: its arguments and environment
 * variables, the style sheet in the temporary folder, and the auxiliary command started beside it.
 * Some tests run fixture bundles and read what they print, while others call HandleWillRun
 * directly to look at the preparation alone. The temporary folder and the standard streams are
 * shared by the whole process, so tests compare the folder with an earlier state and capture
 * output around the steps that print. Anything that happens in another process is awaited by
 * turning the run loop until a condition holds or the deadline passes.
 */
#include "Runtime/DesktopScript.h"

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSParagraphStyle.h"
#include "Platform/AppKit/NSShadow.h"
#include "Platform/CoreFoundation/CFUUID.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"
#include "Units/Cocoa/NSColorUtilities.h"
#include "Units/UBackgroundTask.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>

using namespace RuntimeTest;

namespace {

// The "UUID.css" files now in the temporary folder.
std::set<std::string> sheetsInTemporaryFolder()
{
    std::set<std::string> sheets;
    const std::string folder = str(NSTemporaryDirectory());
    // A folder that cannot be opened gives an empty set. The name is appended without a slash, so
    // the folder's path has to end in one for the results to match the paths the models report.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // A UUID in text form has 36 characters and the ending 4, which makes 40. Only length
            // and ending are tested, so a sheet written by another process counts too.
            if (name.size() == 40 && name.compare(36, 4, ".css") == 0)
                sheets.insert(folder + name);
        }
        ::closedir(dir);
    }
    return sheets;
}

std::string environmentValue(TScript* script, const char* name)
{
    auto* value = dynamic_cast<NSString*>(script->GetEnvironmentVariables()->objectForKey(ns(name)));
    // The marker keeps a variable that was never set apart from one set to an empty string; the
    // tests below expect both outcomes.
    return value ? str(value) : "(absent)";
}

std::vector<std::string> strings(NSArray* array)
{
    std::vector<std::string> items;
    for (id item : *array)
        items.push_back(str(static_cast<NSString*>(item)));
    return items;
}

// The lines "@argument" a fixture script prints for its arguments.
std::vector<std::string> printedArguments(const std::string& output)
{
    std::vector<std::string> arguments;
    std::istringstream lines(output);
    std::string line;
    // Other printed lines, such as the environment, are skipped, and only the first character is
    // cut off: "@-city=New York" becomes "-city=New York".
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '@')
            arguments.push_back(line.substr(1));
    return arguments;
}

bool haveDejaVu()
{
    return NSFont::fontWithName("DejaVuSans"_ns, 10.5) != nullptr;
}

// Runs the loop until the owner has had `reports` reports of the script's own
// runs; the auxiliary command may still hold the model.
bool waitForRun(TScript* script, RecordingOwner* owner, int reports = 1)
{
    // Reports add up over the owner's life, so the second run of a script has to wait for 2.
    // Asking only whether the script has stopped could succeed before its report arrived.
    return CFRunLoopRunUntil([&] { return owner->reports >= reports && !script->IsRunning(); }, kDeadline);
}

// The helper processes the Auxiliary fixture noted in the log: (pid, folder).
std::vector<std::pair<pid_t, std::string>> helpersIn(const std::string& log)
{
    std::vector<std::pair<pid_t, std::string>> helpers;
    std::istringstream lines(TestEnvironment::readFile(log));
    pid_t pid = 0;
    std::string folder;
    // The stream operator stops at the space after the pid, std::ws skips it and getline takes the
    // rest, so a folder with spaces in its name arrives whole.
    while (lines >> pid && std::getline(lines >> std::ws, folder))
        helpers.emplace_back(pid, folder);
    return helpers;
}

bool processGone(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // still exists until it has been waited for, so "gone" here means reaped as well.
    return ::kill(pid, 0) != 0;
}

bool waitUntilGone(pid_t pid)
{
    return CFRunLoopRunUntil([&] { return processGone(pid); }, kDeadline);
}

}   // namespace

TEST(DesktopScriptRunTest, ArgumentsAreWhatAShellWouldHavePassed)
{
    // A quoted value arrives as a shell would have passed -city="New York":
    // one argument, the quotes gone; quotes and other characters of the
    // value itself arrive as they are.
    struct Case {
        const char* name;
        TScriptParameter* parameter;
        std::vector<std::string> arguments;
    };
    // The key "city" with the value New York gives the one item "-city=New York"; an empty key
    // drops the dash and the equals sign too. A null value, or one that has no text, gives no
    // argument at all rather than an empty one.
    const Case cases[] = {
        {"key, plain", TScriptTextParameter::Parameter("City", "city", "Paris"_ns), {"-city=Paris"}},
        {"key, quoted", TScriptTextParameter::Parameter("City", "city", "New York"_ns), {"-city=New York"}},
        {"no key, plain", TScriptTextParameter::Parameter("City", "", "Paris"_ns), {"Paris"}},
        {"no key, quoted", TScriptTextParameter::Parameter("City", "", "New York"_ns), {"New York"}},
        {"always quoted",
         TScriptPathParameter::Parameter("File", "file", "/tmp/notes.txt"_ns),
         {"-file=/tmp/notes.txt"}},
        {"quotes inside stay as they are",
         TScriptTextParameter::Parameter("Say", "say", "a \"b\" 'c'"_ns),
         {"-say=a \"b\" 'c'"}},
        {"a shell's characters are text",
         TScriptTextParameter::Parameter("Run", "run", "$(id) `id` $HOME *"_ns),
         {"-run=$(id) `id` $HOME *"}},
        {"nil value with a key", TScriptParameter::Parameter("Raw", "raw", nullptr), {}},
        {"a value without text", TScriptParameter::Parameter("Raw", "", NSArray::array()), {}},
    };
    // This model collects the parameters of all cases, to show that the arguments are joined in
    // list order and that the two cases without an argument leave no gap.
    TDesktopScript* all = TDesktopScript::Create();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDesktopScript* model = TDesktopScript::Create();
        model->AddParameter(c.parameter);
        EXPECT_EQ(strings(model->GetArguments()), c.arguments);
        model->Release();
        all->AddParameter(c.parameter);
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    }
    EXPECT_EQ(strings(all->GetArguments()), expected) << "one after the other in list order";
    all->Release();

    TDesktopScript* none = TDesktopScript::Create();
    // A script without parameters still answers with an array, so its count can be asked for
    // without a null check.
    ASSERT_NE(none->GetArguments(), nullptr);
    EXPECT_EQ(none->GetArguments()->count(), 0u);
    none->Release();
}

TEST(DesktopScriptRunTest, ARunSeesItsArgumentsTheHTMLFlagAndTheStandardStyles)
{
    // The expected sheet names the font family, so the comparison would fail on a machine that
    // lacks it.
    if (!haveDejaVu())
        GTEST_SKIP() << "DejaVu fonts are not installed";
    Owned<TDesktopScript> owned(copyFixtureBundle("Styled.pendrel"));
    TDesktopScript* model = owned.script;
    model->AddParameter(TScriptTextParameter::Parameter("City", "city", "New York"_ns));
    model->AddParameter(TScriptTextParameter::Parameter("Units", "", "metric"_ns));
    // Sheets of other tests or processes may already lie in the folder; the last check compares
    // against this set instead of expecting an empty folder.
    const std::set<std::string> before = sheetsInTemporaryFolder();

    ASSERT_TRUE(owned.run());
    ASSERT_TRUE(owned.owner->output.has_value());
    // The parameters first, then the AppleScripts' arguments: the one with a
    // key carries the text a missing result formats to.
    EXPECT_EQ(printedArguments(*owned.owner->output),
              (std::vector<std::string>{"-city=New York", "metric", "-weather=(null)"}));
    auto variables = environmentOf(*owned.owner->output);
    EXPECT_EQ(variables["QV_HTML_OUTPUT"], "0");
    const std::string first = variables["QV_STANDARD_STYLES"];
    // The script must be told the same path that the model reports, and the file has to be there
    // by the time the script has run.
    EXPECT_EQ(first, str(model->GetStyleSheetPath()));
    // The text is compared to the last character, including the six decimals and the doubled
    // semicolons, so any change in formatting shows up here.
    EXPECT_EQ(TestEnvironment::readFile(first),
              "body {margin: 0px;padding: 0px;}.text-style {color: rgba(255,0,0,1.000000);;"
              "font-family: DejaVu Sans;font-size: 10.500000px;"
              "text-shadow: 1px 2px 3px rgba(0,0,0,0.500000);;text-align: center;}");

    // The kind of output changes only the flag. The style text does not depend on it, so the sheet
    // of the first run has to be kept.
    model->SetOutput(TDesktopScript::kHTMLOutput);
    ASSERT_TRUE(owned.script->Run());
    // The owner's count goes on from the first run, hence 2 here and 3 after the next one.
    ASSERT_TRUE(waitForReport(owned.script, owned.owner, 2));
    variables = environmentOf(*owned.owner->output);
    EXPECT_EQ(variables["QV_HTML_OUTPUT"], "1");
    EXPECT_EQ(variables["QV_STANDARD_STYLES"], first) << "the same text: the same sheet";

    // Alignment 0 is written as left where the fixture had center, so the text differs and a new
    // file with a new name is due.
    model->SetProperty(NSNumber::numberWithInt(0), "textAlignment");
    ASSERT_TRUE(owned.script->Run());
    ASSERT_TRUE(waitForReport(owned.script, owned.owner, 3));
    const std::string third = environmentOf(*owned.owner->output)["QV_STANDARD_STYLES"];
    EXPECT_NE(third, first);
    EXPECT_NE(TestEnvironment::readFile(third).find("text-align: left;"), std::string::npos);
    // Comparing whole sets proves two things at once: the third sheet was added and the first one
    // was removed.
    std::set<std::string> expected = before;
    expected.insert(third);
    EXPECT_EQ(sheetsInTemporaryFolder(), expected) << "the new style's sheet replaced the first one";
}

TEST(DesktopScriptRunTest, TheSheetIsWrittenAgainOnlyWhenItIsNeeded)
{
    TDesktopScript* model = TDesktopScript::Create();
    // The first call writes the sheet that the cases below start from.
    model->HandleWillRun(NSMutableArray::array());
    const std::string first = str(model->GetStyleSheetPath());
    const std::string text = TestEnvironment::readFile(first);
    // The model is given this very array and a later case edits it in place, without another
    // SetProperty. The change must still be noticed, so the decision cannot rest on calls to the
    // setter.
    NSMutableArray* colour =
        NSMutableArray::arrayWithObjects({NSNumber::numberWithFloat(0), NSNumber::numberWithFloat(0),
                                          NSNumber::numberWithFloat(1), NSNumber::numberWithFloat(1)});

    struct Case {
        const char* name;
        std::function<void()> change;
        // True means a new path, not just new contents under the old one. This holds for the
        // deleted sheet as well: its text is unchanged, yet the next run writes it under another
        // name.
        bool newSheet;
    };
    // All cases share one model and build on each other, so their order matters. Setting alignment
    // 2 again, for instance, changes nothing only because an earlier case has already set it.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"a new alignment", [&] { model->SetProperty(NSNumber::numberWithInt(2), "textAlignment"); }, true},
        {"the sheet deleted behind its back", [&] { ::unlink(str(model->GetStyleSheetPath()).c_str()); }, true},
        {"the same alignment again", [&] { model->SetProperty(NSNumber::numberWithInt(2), "textAlignment"); }, false},
        {"a colour that can change in place", [&] { model->SetProperty(colour, "textColor"); }, true},
        {"the colour changed inside its array", [&] { colour->replaceObjectAtIndex(0, NSNumber::numberWithFloat(1)); },
         true},
        {"a shadow put straight into the properties",
         [&] { model->GetProperties()->setObject(NSNumber::numberWithInt(3), "textShadowBlur"_ns); }, true},
        {"nothing changed since", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = str(model->GetStyleSheetPath());
        // The times are read before the change is made, since one of the changes deletes the file.
        struct stat old {};
        ::stat(before.c_str(), &old);
        c.change();
        model->HandleWillRun(NSMutableArray::array());
        const std::string now = str(model->GetStyleSheetPath());
        EXPECT_EQ(environmentValue(model, "QV_STANDARD_STYLES"), now);
        EXPECT_EQ(now != before, c.newSheet);
        struct stat after {};
        ASSERT_EQ(::stat(now.c_str(), &after), 0);
        // An unchanged path would not prove that the file was left alone, because a rewrite keeps
        // the path too. The modification time, compared down to the nanosecond, gives it away.
        if (!c.newSheet)
            EXPECT_TRUE(after.st_mtim.tv_sec == old.st_mtim.tv_sec && after.st_mtim.tv_nsec == old.st_mtim.tv_nsec)
                << "not written again";
        else
            EXPECT_EQ(::access(before.c_str(), F_OK), -1) << "the old sheet is gone";
    }
    // Guards against new files that still carry the old style: by now alignment, colour and shadow
    // blur have all been changed.
    EXPECT_NE(TestEnvironment::readFile(str(model->GetStyleSheetPath())), text);
    model->Release();
}

TEST(DesktopScriptRunTest, SheetsOfProcessesThatEndedAreDeleted)
{
    // This process lists its own sheet and holds its list.
    TDesktopScript* model = TDesktopScript::Create();
    model->HandleWillRun(NSMutableArray::array());
    const std::string own = str(model->GetStyleSheetPath());
    const std::string temporary = str(NSTemporaryDirectory());
    // Each process keeps a list named after its pid, with one sheet path per line; the newline in
    // the search makes sure that the whole path was written.
    const std::string ownList = temporary + ".sheets-" + std::to_string(::getpid());
    EXPECT_NE(TestEnvironment::readFile(ownList).find(own + "\n"), std::string::npos);

    // The invented lists go into a folder of their own, so that the first sweep cannot touch
    // sheets that are in use.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("sheets");
    auto sheet = [&folder](const char* uuid) {
        const std::string path = folder + "/" + uuid + ".css";
        TestEnvironment::writeFile(path, "body {}");
        return path;
    };
    const std::string ended = sheet("0F3C9A52-6B1D-4E7A-9C2B-55A1D3E4F601");
    const std::string living = sheet("7D2E4B10-93AF-4C8E-B1D5-0A6F2C3E9B72");
    // No list names this sheet, so nothing tells whether its owner still runs, and it has to stay.
    const std::string unlisted = sheet("A4B6C8D0-1E2F-4A3B-8C5D-6E7F8091A2B3");
    const std::string notASheet = folder + "/notes.txt";
    TestEnvironment::writeFile(notASheet, "notes");
    const std::string endedList = folder + "/.sheets-101";
    const std::string livingList = folder + "/.sheets-102";
    // Besides a real sheet the list names a text file and a path that does not exist. The first
    // must survive although it is listed, and the second must not keep the list itself from being
    // deleted.
    TestEnvironment::writeFile(endedList, ended + "\n" + notASheet + "\n" + folder + "/gone.css\n");
    TestEnvironment::writeFile(livingList, living + "\n");
    // The lock marks the owner of list 102 as living. A flock belongs to the open file, not to the
    // process, so the sweep meets it as if another process held it. Closing the descriptor would
    // drop it, which is why that waits until after the checks.
    const int held = ::open(livingList.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    DesktopScriptDetail::DeleteSheetsOfEndedProcesses(folder);
    // The second sweep runs over the real temporary folder, where this process's own list and
    // sheet have to survive.
    DesktopScriptDetail::DeleteSheetsOfEndedProcesses(temporary);
    const struct {
        const std::string& path;
        bool kept;
    } expected[] = {{ended, false},   {endedList, false}, {living, true}, {livingList, true},
                    {unlisted, true}, {notASheet, true},  {own, true},    {ownList, true}};
    for (const auto& file : expected)
        EXPECT_EQ(::access(file.path.c_str(), F_OK) == 0, file.kept) << file.path;
    ::close(held);
    model->Release();
}

TEST(DesktopScriptRunTest, TheSheetFollowsTheTextStyle)
{
    if (!haveDejaVu())
        GTEST_SKIP() << "DejaVu fonts are not installed";
    struct Case {
        const char* name;
        SInt32 blur, alignment;
        const char* shadowAndAlignment;
    };
    // Blur 0 leaves out the shadow. Alignments 0, 1 and 3 are written as left, right and justify,
    // while 5 and -1 are out of range and write no alignment at all.
    const Case cases[] = {
        {"no shadow, alignment 5", 0, 5, ""},
        {"shadow, left", 3, 0, "text-shadow: 1px 2px 3px rgba(0,0,0,0.500000);;text-align: left;"},
        {"no shadow, right", 0, 1, "text-align: right;"},
        {"no shadow, justified", 0, 3, "text-align: justify;"},
        {"shadow, alignment -1", 4, -1, "text-shadow: 1px 2px 4px rgba(0,0,0,0.500000);;"},
    };
    Owned<TDesktopScript> owned(copyFixtureBundle("Styled.pendrel"));
    TDesktopScript* model = owned.script;
    // One model goes through all rows, so each row also shows that the shadow or alignment of the
    // row before has left the sheet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetProperty(NSNumber::numberWithInt(c.blur), "textShadowBlur");
        model->SetProperty(NSNumber::numberWithInt(c.alignment), "textAlignment");
        model->HandleWillRun(NSMutableArray::array());
        const std::string path = environmentValue(model, "QV_STANDARD_STYLES");
        EXPECT_EQ(path, str(model->GetStyleSheetPath()));
        EXPECT_EQ(TestEnvironment::readFile(path),
                  std::string("body {margin: 0px;padding: 0px;}.text-style {color: rgba(255,0,0,1.000000);;"
                              "font-family: DejaVu Sans;font-size: 10.500000px;") +
                      c.shadowAndAlignment + "}");
    }
}

TEST(DesktopScriptRunTest, OnlyStyleEditableWidgetsWriteASheet)
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("picture");
    const std::string picture = folder + "/photo.png";
    // The contents are plain text, so the picture is recognised by its name and not by what is
    // inside the file.
    TestEnvironment::writeFile(picture, "not really a picture");
    const std::string notes = folder + "/notes.txt";
    TestEnvironment::writeFile(notes, "notes");

    // A fresh copy showing a picture: nothing written, no variable.
    TDesktopScript* model = TDesktopScript::Create();
    model->SetOutput(TDesktopScript::kFileOutput);
    model->AddParameter(TScriptPathParameter::Parameter("File", "", ns(picture)));
    const std::set<std::string> before = sheetsInTemporaryFolder();
    model->HandleWillRun(NSMutableArray::array());
    // The variable must be missing here, not empty; empty is what a failed write leaves behind.
    EXPECT_EQ(environmentValue(model, "QV_STANDARD_STYLES"), "(absent)");
    EXPECT_EQ(environmentValue(model, "QV_HTML_OUTPUT"), "0");
    EXPECT_EQ(model->GetStyleSheetPath(), nullptr);
    EXPECT_EQ(sheetsInTemporaryFolder(), before);

    // A text file is styled; switched to the picture, the sheet and the
    // variable stay as the last styled run left them.
    model->GetParameter(SInt32(0))->SetValue(ns(notes));
    model->HandleWillRun(NSMutableArray::array());
    const std::string sheet = environmentValue(model, "QV_STANDARD_STYLES");
    EXPECT_EQ(sheet, str(model->GetStyleSheetPath()));
    model->GetParameter(SInt32(0))->SetValue(ns(picture));
    // This run writes nothing, but it must not clean up either: the old sheet stays on disk
    // because the variable still points to it.
    model->HandleWillRun(NSMutableArray::array());
    EXPECT_EQ(environmentValue(model, "QV_STANDARD_STYLES"), sheet);
    EXPECT_EQ(sheetsInTemporaryFolder().count(sheet), 1u);

    // A model takes its sheet with it.
    model->Release();
    EXPECT_EQ(sheetsInTemporaryFolder(), before);
}

TEST(DesktopScriptRunTest, ASheetThatCannotBeWrittenLeavesTheVariableEmpty)
{
    TDesktopScript* model = TDesktopScript::Create();
    // A sheet has to exist first, so that the failing call below has one to replace.
    model->HandleWillRun(NSMutableArray::array());
    const std::string written = str(model->GetStyleSheetPath());
    ASSERT_EQ(sheetsInTemporaryFolder().count(written), 1u);
    {
        // A temporary folder that cannot be made.
        const std::string missing = TestEnvironment::makeRealTemporaryFolder("gone") + "/missing";
        // The override lasts until the end of this block. The checks on the folder come after it,
        // because they need the usual temporary folder again.
        ScopedEnvironment unmade{{"TMPDIR", missing.c_str()}};
        testing::internal::CaptureStderr();
        // Standard output is captured only to keep it out of the test's own output; the error is
        // looked for on standard error.
        testing::internal::CaptureStdout();
        model->HandleWillRun(NSMutableArray::array());
        testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("NSCocoaErrorDomain Code=4"), std::string::npos) << errors;
    }
    // The variable is set but empty, so the script does not get the path of a sheet that has been
    // deleted.
    EXPECT_EQ(environmentValue(model, "QV_STANDARD_STYLES"), "");
    EXPECT_EQ(model->GetStyleSheetPath(), nullptr);
    EXPECT_EQ(sheetsInTemporaryFolder().count(written), 0u) << "the previous sheet is gone all the same";
    model->Release();
}

TEST(DesktopScriptRunTest, TextAttributesCarryTheShadowOnlyWithABlur)
{
    TDesktopScript* model = TDesktopScript::Create();
    NSMutableDictionary* plain = model->GetTextAttributes();
    // Colour, font and paragraph style are there from the start, with black, 12 points and left as
    // their values. The shadow would be a fourth entry.
    EXPECT_EQ(plain->count(), 3u);
    EXPECT_EQ(plain->objectForKey(NSShadowAttributeName), nullptr);
    EXPECT_TRUE(static_cast<NSColor*>(plain->objectForKey(NSForegroundColorAttributeName))
                    ->isEqual(ColorUtilities::colorWithRed(0, 0, 0, 1)));
    EXPECT_EQ(static_cast<NSFont*>(plain->objectForKey(NSFontAttributeName))->pointSize(), 12);
    EXPECT_EQ(static_cast<NSParagraphStyle*>(plain->objectForKey(NSParagraphStyleAttributeName))->alignment(),
              NSLeftTextAlignment);

    // Colour properties hold component arrays, so the colour is taken apart before it is stored.
    model->SetProperty(ColorUtilities::components(ColorUtilities::colorWithRed(0, 0, 1, 0.5)), "textShadowColor");
    // A blur above 0 is what brings the shadow in; colour and offsets alone would not.
    model->SetProperty(NSNumber::numberWithInt(3), "textShadowBlur");
    model->SetProperty(NSNumber::numberWithInt(1), "textShadowOffsetX");
    model->SetProperty(NSNumber::numberWithInt(2), "textShadowOffsetY");
    model->SetProperty(NSNumber::numberWithInt(3), "textAlignment");
    NSMutableDictionary* shadowed = model->GetTextAttributes();
    auto* shadow = dynamic_cast<NSShadow*>(shadowed->objectForKey(NSShadowAttributeName));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->shadowBlurRadius(), 3);
    // Y offset 2 falls down, as in the sheet: an NSShadow height of -2.
    EXPECT_TRUE(CGSizeEqualToSize(shadow->shadowOffset(), CGSizeMake(1, -2)));
    EXPECT_TRUE(shadow->shadowColor()->isEqual(ColorUtilities::colorWithRed(0, 0, 1, 0.5)));
    EXPECT_EQ(static_cast<NSParagraphStyle*>(shadowed->objectForKey(NSParagraphStyleAttributeName))->alignment(),
              NSJustifiedTextAlignment);

    // An alignment out of range reads as the natural one.
    model->SetProperty(NSNumber::numberWithInt(5), "textAlignment");
    // For the same value the style sheet leaves its alignment line out, whereas the paragraph
    // style is still present here and falls back to natural.
    EXPECT_EQ(static_cast<NSParagraphStyle*>(model->GetTextAttributes()->objectForKey(NSParagraphStyleAttributeName))
                  ->alignment(),
              NSNaturalTextAlignment);
    model->Release();
}

TEST(DesktopScriptRunTest, TheAuxiliaryCommandStartsOnceWhileItRuns)
{
    const std::string log = TestEnvironment::makeRealTemporaryFolder("helper") + "/helpers.log";
    // The fixture's command finds the log through this variable, which has to be set before the
    // first run because the command inherits it at its start.
    ScopedEnvironment inherited{{"PENDRELS_HELPER_LOG", log.c_str()}};
    const std::string bundle = copyFixtureBundle("Auxiliary.pendrel");
    Owned<TDesktopScript> owned(bundle);
    TDesktopScript* model = owned.script;

    testing::internal::CaptureStdout();
    ASSERT_TRUE(model->Run());
    ASSERT_TRUE(waitForRun(model, owned.owner));
    // The command writes its line some time after it was started. Waiting for it makes sure that
    // it is up before the second run has to find it running.
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return helpersIn(log).size() == 1; }, kDeadline));
    ASSERT_TRUE(model->Run());
    ASSERT_TRUE(waitForRun(model, owned.owner, 2));
    EXPECT_EQ(owned.owner->output, "shown\n");
    NSBackgroundTask* helper = model->GetAuxiliaryTask();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isRunning());

    // It inherits the application's environment and works in the bundle.
    const auto helpers = helpersIn(log);
    ASSERT_EQ(helpers.size(), 1u) << "the second run found it running";
    EXPECT_EQ(helpers[0].second, bundle);

    // Terminating the script ends it without a word.
    model->Terminate();
    EXPECT_EQ(model->GetAuxiliaryTask(), nullptr);
    EXPECT_TRUE(waitUntilGone(helpers[0].first));
    // The running command holds the model too, so a count of 1 means that it has let go. Waiting
    // for this before the capture ends lets any late message still be caught.
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return model->GetRetainCount() == 1; }, kDeadline));
    const std::string printed = testing::internal::GetCapturedStdout();
    // One launch line for two runs, and no line about the end, since the command was ended on
    // purpose.
    EXPECT_EQ(printed, "* launch aux task for script Auxiliary\n");
    EXPECT_EQ(owned.owner->reports, 2) << "the owner hears of its script only";
}

TEST(DesktopScriptRunTest, AnEndedAuxiliaryCommandIsStartedAgainByTheNextRun)
{
    const std::string log = TestEnvironment::makeRealTemporaryFolder("helper") + "/helpers.log";
    ScopedEnvironment inherited{{"PENDRELS_HELPER_LOG", log.c_str()}};
    Owned<TDesktopScript> owned(copyFixtureBundle("Auxiliary.pendrel"));
    TDesktopScript* model = owned.script;
    // These arguments replace the long-running command with one that ends at once. It logs its pid
    // and folder in the form helpersIn reads, then exits with status 3.
    model->SetProperty(NSArray::arrayWithObjects({"-c"_ns, "echo \"$$ $PWD\" >> \"$PENDRELS_HELPER_LOG\"; exit 3"_ns}),
                       "auxiliaryCommandArguments");

    testing::internal::CaptureStdout();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(model->Run());
        ASSERT_TRUE(waitForRun(model, owned.owner, run));
        // The task is cleared once the command has ended, and only then may the next run start
        // another. Running again earlier could still find the old one.
        ASSERT_TRUE(CFRunLoopRunUntil([&] { return model->GetAuxiliaryTask() == nullptr; }, kDeadline));
        EXPECT_EQ(helpersIn(log).size(), size_t(run));
    }
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return model->GetRetainCount() == 1; }, kDeadline));
    // Here the command ended by itself, so its exit status is printed after each launch line,
    // unlike after Terminate.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "* launch aux task for script Auxiliary\n* auxiliary task terminated: 3\n"
              "* launch aux task for script Auxiliary\n* auxiliary task terminated: 3\n");
    EXPECT_EQ(owned.owner->reports, 2);
}

TEST(DesktopScriptRunTest, TheQuitRoutineEndsEveryAuxiliaryCommand)
{
    const std::string log = TestEnvironment::makeRealTemporaryFolder("helper") + "/helpers.log";
    ScopedEnvironment inherited{{"PENDRELS_HELPER_LOG", log.c_str()}};
    const std::string bundle = copyFixtureBundle("Auxiliary.pendrel");
    TDesktopScript* first = TDesktopScript::Create(ns(bundle));
    // The copy uses the same bundle but starts a command of its own, so two log lines are
    // expected.
    TDesktopScript* second = static_cast<TDesktopScript*>(first->Copy());
    testing::internal::CaptureStdout();
    // HandleWillRun is enough to start the auxiliary command; the scripts themselves need not run.
    for (TDesktopScript* model : {first, second})
        model->HandleWillRun(NSMutableArray::array());
    ASSERT_TRUE(CFRunLoopRunUntil([&] { return helpersIn(log).size() == 2; }, kDeadline));
    // Their owners have let them go: only the commands hold them now.
    first->Release();
    second->Release();

    // From here on neither model pointer may be used: once the commands end, nothing is left that
    // holds the models. The pids are therefore taken from the log.
    DesktopScriptUnit::TerminateAuxiliaryTasks();
    for (const auto& [pid, folder] : helpersIn(log)) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(waitUntilGone(pid));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    // Ending the commands at quit has to be as silent as Terminate.
    EXPECT_EQ(printed.find("terminated"), std::string::npos) << printed;
    DesktopScriptUnit::TerminateAuxiliaryTasks();   // nothing left to end
}

TEST(DesktopScriptRunTest, DeletingTheSheetsAtQuitSparesAnotherCopysSheets)
{
    // A sheet another running copy of the application wrote.
    auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
    auto name = CFRef<CFStringRef>::adopt(CFUUIDCreateString(nullptr, uuid));
    const std::string theirs = str(NSTemporaryDirectory()) + str(name) + ".css";
    TestEnvironment::writeFile(theirs, "body {}");

    TDesktopScript* kept = TDesktopScript::Create();
    TDesktopScript* dropped = TDesktopScript::Create();
    kept->HandleWillRun(NSMutableArray::array());
    dropped->HandleWillRun(NSMutableArray::array());
    const std::string ours = str(kept->GetStyleSheetPath());
    ASSERT_EQ(sheetsInTemporaryFolder().count(ours), 1u);
    // One model is gone before the sheets are deleted, so the routine also has to cope with a
    // sheet whose model no longer exists.
    dropped->Release();

    DesktopScriptUnit::DeleteStyleSheets();
    EXPECT_EQ(sheetsInTemporaryFolder().count(ours), 0u);
    EXPECT_EQ(sheetsInTemporaryFolder().count(theirs), 1u);
    // The sheet has already been deleted by now, so this release also covers a model whose file is
    // no longer there.
    kept->Release();
    ::unlink(theirs.c_str());
}
