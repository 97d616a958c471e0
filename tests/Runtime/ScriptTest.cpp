/*
 * Checks how a script object reads its bundle's settings, resolves the files they name, launches
 * the script and reports the end. A test typically writes a bundle folder, holds the object
 * through Owned, and compares getters, printed lines or what the owner recorded. Runs end
 * asynchronously: owned.run() covers starting and waiting, while tests that act in the middle of a
 * run call Run and later waitForReport, and the owner's output and status are read only after
 * that. The current folder, the environment and the AppleScript runner belong to the whole
 * process, so a test that changes one resets it before it ends.
 */
#include "Runtime/Script.h"

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSTimeZone.h"
#include "Runtime/DesktopScript.h"
#include "RuntimeTestSupport.h"
#include "ScopedEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RuntimeTest;

namespace {

// What a bundle's settings say to run its "script.sh".
const char* const kScriptKey = "<key>script</key><string>script.sh</string>";
// Puts a bar after $0 and after each argument, so the borders between arguments show. The
// arguments "a b" and "c" print as "a b|c|", while a list split at its spaces would print
// "a|b|c|".
const char* const kPrintArguments = "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\"\n";

// The process's current folder for a scope.
class ScopedCurrentFolder {
public:
    // getcwd with a null buffer allocates one of the needed size, which this object then owns. The
    // initialiser runs before the chdir in the body, so it is the old folder that is remembered.
    explicit ScopedCurrentFolder(const std::string& folder) : m_previous(::getcwd(nullptr, 0))
    {
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~ScopedCurrentFolder()
    {
        // A null pointer means getcwd failed, and there is no folder to go back to; free accepts
        // null.
        if (m_previous) {
            EXPECT_EQ(::chdir(m_previous), 0);
        }
        std::free(m_previous);
    }
    // A copy would change the folder back a second time and free the same buffer twice.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    char* m_previous;
};

}   // namespace

TEST(ScriptTest, TypedGettersReadMalformedValuesAsTheirDefaults)
{
    Owned<TScript> bundle(copyFixtureBundle("Typed.pendrel"));
    TScript* script = bundle.script;
    // Has to stop the test: without a dictionary the getters answer their defaults, and the rows
    // that expect a default would pass for the wrong reason.
    ASSERT_NE(script->GetProperties(), nullptr);

    // One stored value is read through all three getters, which fixes the conversions between
    // types as well as the plain reads.
    struct Case {
        const char* key;
        bool flag;
        SInt32 integer;
        float real;
    };
    // The number 2.5 reads as 2 through the integer getter, so the fraction is cut off. The text
    // under "integerText" still gives 17, and -3 counts as true because it is not zero.
    // "flagString" is true as a flag yet 0 as a number, so the flag getter understands words that
    // the numeric ones do not.
    const Case cases[] = {
        {"flagTrue", true, 1, 1},   {"flagString", true, 0, 0},    {"flagArray", false, 0, 0},
        {"integer", true, 42, 42},  {"integerText", true, 17, 17}, {"real", true, 2, 2.5f},
        {"negative", true, -3, -3}, {"missing", false, 0, 0},      {"text", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(script->GetBooleanProperty(c.key), c.flag);
        EXPECT_EQ(script->GetIntegerProperty(c.key), c.integer);
        EXPECT_FLOAT_EQ(script->GetFloatProperty(c.key), c.real);
    }
    // Presence is separate from type. An array reads as false, 0 and 0 exactly like a missing key,
    // and this call is what tells the two apart.
    EXPECT_TRUE(script->IsPropertyDefined("flagArray"));
    EXPECT_FALSE(script->IsPropertyDefined("missing"));

    NSColor* red = script->GetColorProperty("colorGood");
    EXPECT_FLOAT_EQ(red->redComponent(), 1);
    EXPECT_FLOAT_EQ(red->alphaComponent(), 1);
    // The getter hands back a colour object even for a key that is not there; callers may call
    // through the result without a null check, as this loop does.
    for (const char* key : {"colorShort", "colorWords", "colorText", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(script->GetColorProperty(key)->isEqual(NSColor::clearColor()));
    }
    NSFont* system = NSFont::systemFontOfSize(12);
    // An unknown font name, a value of the wrong type and a missing key all end in the system font
    // at 12 points.
    for (const char* key : {"fontUnknown", "fontText", "missing"}) {
        SCOPED_TRACE(key);
        NSFont* font = script->GetFontProperty(key);
        EXPECT_STREQ(font->fontName()->UTF8String(), system->fontName()->UTF8String());
        EXPECT_EQ(font->pointSize(), 12);
    }
    EXPECT_DOUBLE_EQ(script->GetTimeoutDelay(), 0.25);
    // The owner's properties are the bundle's, so writes mark them modified.
    EXPECT_FALSE(script->IsModified());
    // The value comes first and the key second, the reverse of what the getters might suggest.
    script->SetProperty("x"_ns, "added");
    EXPECT_TRUE(script->IsModified());
    // Storing null removes the key instead of leaving an empty value behind.
    script->SetProperty(nullptr, "added");
    EXPECT_FALSE(script->IsPropertyDefined("added"));
}

TEST(ScriptTest, ABundleWithoutSettingsHasNoDictionaryAndNoScript)
{
    // The body merely selects the case: null leaves the folder without info.plist, anything else
    // has the malformed file below written. The cast gives both list elements one type, without
    // which the list's type could not be deduced.
    for (const char* body : {static_cast<const char*>(nullptr), "<key>x</key>"}) {
        SCOPED_TRACE(body ? "malformed" : "missing");
        const std::string folder = makeBundle("Empty", nullptr, {{"script.sh", "#!/bin/sh\n"}});
        // Well-formed XML whose root is an array, so parsing succeeds but yields no dictionary.
        if (body)
            TestEnvironment::writeFile(folder + "/info.plist", "<plist><array><string>a</string></array></plist>");
        Owned<TScript> bundle(folder);
        TScript* script = bundle.script;
        EXPECT_EQ(script->GetProperties(), nullptr);
        // The folder does hold a script.sh, yet without settings no default name is tried, unlike
        // in an object made without a bundle.
        EXPECT_EQ(script->GetScriptPath(true), nullptr);
        EXPECT_EQ(script->GetIntegerProperty("timeout"), 0);
        // There is no dictionary to write into, so the value is dropped and the caller gets no
        // sign of it.
        script->SetProperty("x"_ns, "lost");
        EXPECT_FALSE(script->IsPropertyDefined("lost"));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(script->Run());
        // Two spaces stand in the line because the path printed between them is empty.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script  is missing.\n");
        // A run that was never started sends no report; the false from Run is the caller's one
        // signal.
        EXPECT_EQ(bundle.owner->reports, 0);
    }
}

TEST(ScriptTest, ObjectsWithoutABundleStartFromTheDefaults)
{
    TScript* plain = TScript::Create();
    // False asks for the text as it is stored, true for the resolved path of an existing file or
    // null.
    EXPECT_STREQ(str(plain->GetScriptPath(false)).c_str(), "script.sh");
    EXPECT_STREQ(str(plain->GetTemplatePath(false)).c_str(), "template.html");
    EXPECT_DOUBLE_EQ(plain->GetTimeoutDelay(), 3600);
    EXPECT_STREQ(str(plain->GetName()).c_str(), "Untitled");
    // Without a folder the list is empty, not null.
    EXPECT_TRUE(plain->GetBundleContents(true)->count() == 0);
    plain->Release();

    NSDictionary* given = NSDictionary::dictionary({{"name"_ns, "Given"_ns}});
    // A given dictionary is taken as it is and not merged with the defaults: "script" stays
    // undefined here, although the object above answers "script.sh".
    TScript* fromDictionary = TScript::Create(given);
    EXPECT_STREQ(str(fromDictionary->GetName()).c_str(), "Given");
    EXPECT_FALSE(fromDictionary->IsPropertyDefined("script"));
    fromDictionary->Release();
}

TEST(ScriptTest, NamesComeFromTheSettingsOrTheFolder)
{
    struct Case {
        const char* body;
        const char* name;
    };
    // The last row has no name key, so the folder's name stands in for it.
    const Case cases[] = {
        {"<key>name</key><string>Weather</string>", "Weather"},
        {"<key>name</key><string>天気 Ωμέγα 🌦</string>", "天気 Ωμέγα 🌦"},
        {"", "Folder Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<TScript> bundle(makeBundle("Folder Name", c.body));
        // This first read fills the cache. SetName then changes the setting, and the second read
        // has to answer from the cache regardless.
        EXPECT_STREQ(str(bundle.script->GetName()).c_str(), c.name);
        // Cached for the object's life.
        bundle.script->SetName("Other"_ns);
        EXPECT_STREQ(str(bundle.script->GetName()).c_str(), c.name);
    }
}

TEST(ScriptTest, ScriptPathsResolveInsideTheBundleAfterTildeExpansion)
{
    const std::string home = TestEnvironment::makeRealTemporaryFolder("home");
    // A tilde expands through HOME, so pointing it at a temporary folder keeps the test away from
    // the user's real home.
    ScopedEnvironment homeVariable{{"HOME", home.c_str()}};
    TestEnvironment::writeFile(home + "/in-home.sh", "#!/bin/sh\n");
    const std::string outside = TestEnvironment::makeRealTemporaryFolder("outside") + "/absolute.sh";
    TestEnvironment::writeFile(outside, "#!/bin/sh\n");
    const std::string bundle = makeBundle("Paths", "", {{"script.sh", "#!/bin/sh\n"}});

    struct Case {
        std::string stored;
        std::string resolved;   // empty: nil
    };
    // The first three rows cover the three forms a name can take: relative to the bundle, under
    // the home folder, and absolute. The last two name files that do not exist and resolve to
    // null, whatever their form.
    const Case cases[] = {
        {"script.sh", bundle + "/script.sh"},
        {"~/in-home.sh", home + "/in-home.sh"},
        {outside, outside},
        {"nowhere.sh", ""},
        {"~/nowhere.sh", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Owned<TScript> owned(bundle);
        owned.script->SetScriptPath(ns(c.stored));
        // Resolving does not rewrite the setting: "~/in-home.sh" is still stored with its tilde
        // and is expanded on the way out.
        EXPECT_STREQ(str(owned.script->GetScriptPath(false)).c_str(), c.stored.c_str());
        NSString* resolved = owned.script->GetScriptPath(true);
        // The helper str turns a null string into "(nil)", which is how a path that must not
        // resolve is compared here.
        EXPECT_STREQ(str(resolved).c_str(), c.resolved.empty() ? "(nil)" : c.resolved.c_str());
    }
}

// Started from a folder that holds a script.sh of its own, a bundle's
// "script.sh" is still the bundle's file, or nothing.
TEST(ScriptTest, ARelativeScriptIsNeverLookedUpInTheCurrentFolder)
{
    const std::string current = TestEnvironment::makeRealTemporaryFolder("current");
    const std::string decoy = current + "/script.sh";
    const std::string decoyText = "#!/bin/sh\necho decoy\n";
    // Not executable on purpose. A run gives a bundle's own script the execute bit, so a decoy
    // taken by mistake would show in its mode as well as in the output; both its mode and its text
    // are compared at the end.
    TestEnvironment::writeFile(decoy, decoyText);
    ::chmod(decoy.c_str(), 0644);
    // Stays in force for the three blocks below, where a plain lookup of "script.sh" by the system
    // would find the decoy.
    ScopedCurrentFolder inCurrent(current);
    {
        SCOPED_TRACE("a bundle without the script");
        Owned<TScript> owned(makeBundle("Without", kScriptKey));
        // The name is joined to the bundle's folder, where no such file exists. Falling back to
        // the bare name would find the decoy.
        EXPECT_EQ(owned.script->GetScriptPath(true), nullptr);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(owned.script->Run());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script  is missing.\n");
        EXPECT_EQ(owned.owner->reports, 0);
    }
    {
        SCOPED_TRACE("a bundle with its own");
        const std::string bundle = makeBundle("With", kScriptKey, {{"script.sh", "#!/bin/sh\necho bundle\n"}});
        Owned<TScript> owned(bundle);
        EXPECT_EQ(str(owned.script->GetScriptPath(true)), bundle + "/script.sh");
        ASSERT_TRUE(owned.run());
        EXPECT_EQ(owned.owner->output, "bundle\n");
    }
    {
        SCOPED_TRACE("no bundle at all");
        // There is no folder to join the name to, so the result is null even though the current
        // folder holds a file of that name.
        TScript* plain = TScript::Create(NSDictionary::dictionary({{"script"_ns, "script.sh"_ns}}));
        EXPECT_EQ(plain->GetScriptPath(true), nullptr);
        plain->Release();
    }
    EXPECT_EQ(fileMode(decoy), 0644);
    EXPECT_EQ(TestEnvironment::readFile(decoy), decoyText);
}

// A name in a bundle's settings that leads out of the bundle names nothing:
// the program neither reads nor runs nor changes what lies beside it.
TEST(ScriptTest, FilesABundleNamesOutsideItselfAreRefused)
{
    // The file, the folder "elsewhere" and the bundle lie side by side, so "../outside.sh" seen
    // from the bundle is a real file. A refusal therefore cannot be mistaken for a file that was
    // simply not found.
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("beside");
    const std::string outside = folder + "/outside.sh";
    TestEnvironment::writeFile(outside, "#!/bin/sh\necho outside\n");
    ::chmod(outside.c_str(), 0644);
    ::mkdir((folder + "/elsewhere").c_str(), 0755);
    TestEnvironment::writeFile(folder + "/elsewhere/x.sh", "#!/bin/sh\n");
    const std::string bundle = folder + "/Crafted.pendrel";
    ::mkdir(bundle.c_str(), 0755);
    TestEnvironment::writeFile(bundle + "/info.plist", "<plist version=\"1.0\"><dict/></plist>\n");
    TestEnvironment::writeFile(bundle + "/inner.sh", "#!/bin/sh\necho inner\n");
    // Three links with three meanings: link.sh leads to a file outside, linked to a folder
    // outside, and alias.sh to a file within the bundle.
    ASSERT_EQ(::symlink(outside.c_str(), (bundle + "/link.sh").c_str()), 0);
    ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), (bundle + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink("inner.sh", (bundle + "/alias.sh").c_str()), 0);

    // Refused gives a null path and one printed line. Own gives a path and a run that works.
    // Followed gives a path too, but the launch fails, because the link's target lacks the execute
    // bit and does not receive it.
    enum Result { kRefused, kOwn, kFollowed };
    struct Case {
        const char* key;
        const char* name;
        Result result;
        const char* what;   // the refusal's word
    };
    // In "sub/../../outside.sh" the first ".." cancels "sub" and the second leaves the bundle, so
    // a name that merely starts inside is refused like the plain form. The same link.sh is
    // followed as a script but refused as a template, which is read and not launched.
    const Case cases[] = {
        {"script", "../outside.sh", kRefused, "script"},
        {"script", "sub/../../outside.sh", kRefused, "script"},
        {"script", "alias.sh", kOwn, nullptr},
        // A link may name a program elsewhere, as an absolute path may; the
        // run leaves that file as it is.
        {"script", "link.sh", kFollowed, nullptr},
        {"template", "../outside.sh", kRefused, "template"},
        {"template", "/etc/hostname", kRefused, "template"},
        {"template", "link.sh", kRefused, "template"},
        {"template", "linked/x.sh", kRefused, "template"},
        {"template", "inner.sh", kOwn, nullptr},
        {"about", "../../outside.sh", kRefused, "help file"},
        {"about", "linked/x.sh", kRefused, "help file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.name);
        Owned<TDesktopScript> owned(bundle);
        owned.script->SetProperty(ns(c.name), ShortString(c.key));
        testing::internal::CaptureStdout();
        const std::string key = c.key;
        // Passing true to the three getters asks for the resolved path, and a refusal line, if
        // there is one, is printed during this call.
        NSString* resolved = key == "script" ? owned.script->GetScriptPath(true)
            : key == "template"              ? owned.script->GetTemplatePath(true)
                                             : owned.script->GetAboutPath(true);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (c.result == kRefused) {
            EXPECT_EQ(resolved, nullptr);
            EXPECT_EQ(printed,
                      std::string("The ") + c.what + " " + c.name + " of the bundle " + bundle +
                          " lies outside the bundle and is not used.\n");
        } else {
            // The path keeps the name from the settings: for alias.sh it ends in alias.sh, not in
            // inner.sh, the file the link leads to.
            EXPECT_EQ(str(resolved), bundle + "/" + c.name);
            EXPECT_EQ(printed, "");
        }
        if (key != "script")
            continue;
        testing::internal::CaptureStdout();
        const bool ran = owned.script->Run();
        // The refusal again, and not a missing script as well; a followed
        // link names a file that is not executable, whose launch fails.
        const std::string runPrinted = testing::internal::GetCapturedStdout();
        if (c.result == kFollowed)
            EXPECT_NE(runPrinted.find("launch path not accessible"), std::string::npos) << runPrinted;
        else
            EXPECT_EQ(runPrinted, c.result == kRefused ? printed : "");
        // True means that a run was begun, not that the program started: the followed link also
        // returns true, and its failed launch arrives later as a report.
        EXPECT_EQ(ran, c.result != kRefused);
        if (ran) {
            // Waits in the followed case too. That report carries no output at all, which differs
            // from an empty text.
            ASSERT_TRUE(waitForReport(owned.script, owned.owner));
            // The outside file is not executable, and stays so.
            EXPECT_EQ(owned.owner->output, c.result == kOwn ? std::optional<std::string>("inner\n") : std::nullopt);
        }
    }
    EXPECT_EQ(fileMode(outside), 0644);
}

// An absolute script may be named, but it is not the bundle's file: it runs
// as it is, its mode untouched.
TEST(ScriptTest, AnAbsoluteScriptRunsWithoutItsModeChanged)
{
    const std::string outside = TestEnvironment::makeRealTemporaryFolder("absolute") + "/run.sh";
    TestEnvironment::writeFile(outside, "#!/bin/sh\necho absolute\n");
    // Both modes go through the same steps. With 0755 the script runs and ends with status 0; with
    // 0644 the launch fails, is reported as such, and the file keeps 0644 instead of gaining the
    // execute bit a bundle's own script would get.
    for (const int mode : {0755, 0644}) {
        SCOPED_TRACE(mode);
        ::chmod(outside.c_str(), mode_t(mode));
        Owned<TScript> owned(makeBundle("Absolute", ""));
        owned.script->SetScriptPath(ns(outside));
        ASSERT_TRUE(owned.run());
        EXPECT_EQ(owned.owner->status, mode == 0755 ? 0 : NSBackgroundTask::kLaunchFailedStatus);
        EXPECT_EQ(fileMode(outside), mode);
    }
}

TEST(ScriptTest, ANewBundleFolderForgetsWhatWasCachedFromTheOld)
{
    const std::string oldFolder =
        makeBundle("Old", "<key>script</key><string>run.sh</string>", {{"run.sh", "#!/bin/sh\necho old\n"}});
    const std::string newFolder =
        makeBundle("New", "<key>script</key><string>run.sh</string>", {{"run.sh", "#!/bin/sh\necho new\n"}});
    // The name, the folder's contents and the script's path are used once with the old folder
    // first, so that something is cached for SetBundle to forget.
    Owned<TScript> owned(oldFolder);
    TScript* script = owned.script;
    EXPECT_STREQ(str(script->GetName()).c_str(), "Old");
    EXPECT_EQ(script->GetBundleContents(false)->count(), 2u);
    ASSERT_TRUE(owned.run());
    EXPECT_EQ(owned.owner->output, "old\n");

    // A save-as: the folder moves, the next run is the new folder's script.
    script->SetBundle(ns(newFolder));
    EXPECT_STREQ(str(script->GetScriptPath(true)).c_str(), (newFolder + "/run.sh").c_str());
    EXPECT_STREQ(str(script->GetName()).c_str(), "New");
    // The path is put in quotation marks, which keeps a folder name with spaces one word when the
    // text is used as a shell command.
    EXPECT_STREQ(str(script->GetCommandString()).c_str(), ("\"" + newFolder + "/run.sh\"").c_str());
    ASSERT_TRUE(script->Run());
    // The owner counts reports over its whole life. The run in the old folder was the first, so
    // this one waits for the second; waiting for one report would return at once with the old
    // output.
    ASSERT_TRUE(waitForReport(script, owned.owner, 2));
    EXPECT_EQ(owned.owner->output, "new\n");
}

TEST(ScriptTest, TheEnvironmentIsExactlyTheSystemsOwnVariables)
{
    // The script is the env program itself, so no shell adds variables.
    const std::string folder = makeBundle("Env", "<key>script</key><string>env</string>");
    // Started without arguments, env prints the environment it was given, one variable to a line,
    // which makes the script's output the very thing to compare.
    ASSERT_EQ(::symlink("/usr/bin/env", (folder + "/env").c_str()), 0);
    // Set in the test's own process, where a child would normally inherit it. Its absence below
    // shows that the environment is built afresh.
    ScopedEnvironment leak{{"PENDRELS_NOT_PASSED", "1"}};
    Owned<TScript> owned(folder);
    owned.script->SetEnvironmentVariable("QV_EXTRA", "extra"_ns);
    ASSERT_TRUE(owned.run());
    ASSERT_TRUE(owned.owner->output.has_value());
    const auto variables = environmentOf(*owned.owner->output);
    // The whole map is compared, so one variable too many fails the test just as a missing one
    // does, including common ones such as PATH.
    const std::map<std::string, std::string> expected = {
        {"QV_TOOLS", PENDRELS_SOURCE_DIR "/Resources/SharedSupport/Tools"},
        {"QV_SCRIPTS", PENDRELS_SOURCE_DIR "/Resources/SharedSupport/Scripts"},
        {"QV_TEMP_DIR", str(NSTemporaryDirectory())},
        {"QV_TIME_ZONE", str(NSTimeZone::systemTimeZone()->name())},
        {"QV_EXTRA", "extra"},
    };
    EXPECT_EQ(variables, expected);
    EXPECT_EQ(owned.owner->status, 0);

    // A copy starts again from the four fixed variables.
    auto* copy = static_cast<TScript*>(owned.script->Copy());
    EXPECT_EQ(copy->GetEnvironmentVariables()->count(), 4u);
    EXPECT_EQ(copy->GetEnvironmentVariables()->objectForKey("QV_EXTRA"_ns), nullptr);
    copy->Release();
}

TEST(ScriptTest, ARunKeepsTheEnvironmentItWasLaunchedWith)
{
    // The sleep leaves time for the second value to be set before the shell expands the variable.
    const std::string folder =
        makeBundle("Later", kScriptKey, {{"script.sh", "#!/bin/sh\nsleep 0.3\necho \"$QV_LATER\"\n"}});
    Owned<TScript> owned(folder);
    owned.script->SetEnvironmentVariable("QV_LATER", "first"_ns);
    ASSERT_TRUE(owned.script->Run());
    // Changes what the next run would get. The process already started holds its own copy of the
    // environment and prints "first".
    owned.script->SetEnvironmentVariable("QV_LATER", "second"_ns);
    ASSERT_TRUE(waitForReport(owned.script, owned.owner));
    EXPECT_EQ(owned.owner->output, "first\n");
}

TEST(ScriptTest, TheLauncherIsTheShellOrTheScriptItself)
{
    struct Case {
        const char* name;
        const char* script;
        const char* shell;   // nullptr: none
        bool appleScriptRunner;
        const char* expected;   // %s is the script's path
    };
    // The first row starts the script itself, and "a b" arrives as one argument. In the second,
    // echo receives the script's path and the arguments and joins them with spaces. In the third,
    // false would print nothing if "shell" were used, so the expected text proves that the runner
    // was.
    const Case cases[] = {
        {"direct", "run.sh", nullptr, false, "%s|a b|c|"},
        {"interpreter", "run.sh", "/bin/echo", false, "%s a b c\n"},
        // An AppleScript goes to the AppleScript runner whatever "shell" says.
        {"applescript", "run.applescript", "/bin/false", true, "%s a b c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = std::string("<key>script</key><string>") + c.script +
            "</string><key>arguments</key><array><string>a b</string><string>c</string></array>";
        if (c.shell)
            body += std::string("<key>shell</key><string>") + c.shell + "</string>";
        const std::string folder = makeBundle("Launch", body.c_str(), {{c.script, kPrintArguments}});
        // The runner is set for the whole process, and echo stands in for it so that the test
        // needs no real one.
        ScriptAppleScripts::SetAppleScriptRunnerForTesting(c.appleScriptRunner ? "/bin/echo"_ns : nullptr);
        Owned<TScript> owned(folder);
        const bool ran = owned.run();
        ScriptAppleScripts::SetAppleScriptRunnerForTesting(nullptr);
        ASSERT_TRUE(ran);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.expected, (folder + "/" + c.script).c_str());
        EXPECT_EQ(owned.owner->output, std::string(expected));
    }
}

TEST(ScriptTest, AnAppleScriptReportsThatItCouldNotStart)
{
    // Where the real runner exists the launch would succeed, and the expectations below would not
    // hold.
    if (::access("/usr/bin/osascript", X_OK) == 0)
        GTEST_SKIP() << "this system has an AppleScript runner";
    const std::string folder = makeBundle("Apple", "<key>script</key><string>main.applescript</string>",
                                          {{"main.applescript", "return \"hello\"\n"}});
    Owned<TScript> owned(folder);
    // Succeeds although nothing could be started: a failed launch reaches the owner as an ordinary
    // report with its own status and without output.
    ASSERT_TRUE(owned.run());
    EXPECT_EQ(owned.owner->reports, 1);
    EXPECT_EQ(owned.owner->status, NSBackgroundTask::kLaunchFailedStatus);
    EXPECT_EQ(owned.owner->output, std::nullopt);
}

// The bundle's own text script gets the owner's execute bit whenever a run
// finds it without (an editor that saves a new file drops it), so a widget
// never stays unable to run; the group's and others' bits stay as they are.
TEST(ScriptTest, TextScriptsGainTheOwnersExecuteBitWheneverTheyLackIt)
{
    const std::string folder = makeBundle("Mode", kScriptKey, {{"script.sh", "#!/bin/sh\necho ran\n"}});
    const std::string path = folder + "/script.sh";
    ::chmod(path.c_str(), 0644);
    Owned<TScript> owned(folder);
    ASSERT_TRUE(owned.run());
    EXPECT_EQ(owned.owner->output, "ran\n");
    // 0644 becomes 0744: the owner's execute bit is added and the other digits are kept. The same
    // step takes 0640 to 0740 further down, so others gain no access.
    EXPECT_EQ(fileMode(path), 0744);

    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(owned.script->Run());
    ASSERT_TRUE(waitForReport(owned.script, owned.owner, 2));
    EXPECT_EQ(fileMode(path), 0740) << "set again by the same object";
    EXPECT_EQ(owned.owner->output, "ran\n");

    auto* copy = static_cast<TScript*>(owned.script->Copy());
    // The copy reports to the same owner as the original, which is why the wait below is for the
    // third report.
    copy->SetDelegate(owned.owner, false);
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(copy->Run());
    ASSERT_TRUE(waitForReport(copy, owned.owner, 3));
    EXPECT_EQ(fileMode(path), 0700) << "and by a copy";
    EXPECT_EQ(owned.owner->output, "ran\n");
    copy->RemoveDelegate();
    copy->Release();
}

TEST(ScriptTest, ARunLongerThanTheTimeOutIsTerminated)
{
    // The status is the exit code for a script that ended by itself, or the number of the signal
    // that ended it.
    struct Case {
        const char* timeout;   // nullptr: no key
        const char* script;
        SInt32 status;
    };
    // With exec the shell is replaced by sleep, so the signal reaches the sleeping process itself
    // and no child is left waiting out its 30 seconds. A zero or a missing time-out lets the
    // half-second scripts finish with status 0, so zero does not mean "stop at once".
    const Case cases[] = {
        {"0.3", "#!/bin/sh\nexec sleep 30\n", SIGTERM},
        {"0", "#!/bin/sh\nsleep 0.5\necho done\n", 0},
        {nullptr, "#!/bin/sh\nsleep 0.5\necho done\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout ? c.timeout : "missing");
        std::string body = std::string(kScriptKey) +
            (c.timeout ? std::string("<key>timeout</key><real>") + c.timeout + "</real>" : "");
        Owned<TScript> owned(makeBundle("Slow", body.c_str(), {{"script.sh", c.script}}));
        ASSERT_TRUE(owned.run());
        EXPECT_EQ(owned.owner->status, c.status);
    }
}

TEST(ScriptTest, ASecondRunWhileTheFirstGoesOnIsRefused)
{
    Owned<TScript> owned(makeBundle("Once", kScriptKey, {{"script.sh", "#!/bin/sh\nsleep 0.3\necho one\n"}}));
    ASSERT_TRUE(owned.script->Run());
    NSBackgroundTask* first = owned.script->GetTask();
    EXPECT_TRUE(owned.script->IsRunning());
    EXPECT_FALSE(owned.script->Run());
    // The refused call must not replace the task, or the end of the first run would no longer be
    // recognised as the current one.
    EXPECT_EQ(owned.script->GetTask(), first);
    ASSERT_TRUE(waitForReport(owned.script, owned.owner));
    // One report for two calls to Run, since the refused one adds none.
    EXPECT_EQ(owned.owner->reports, 1);
    EXPECT_TRUE(owned.owner->runningDuringReport) << "the task is forgotten after the owner was told";
    EXPECT_FALSE(owned.script->IsRunning());
    EXPECT_TRUE(owned.run()) << "idle again";
}

TEST(ScriptTest, AReportFromAnotherTaskIsIgnored)
{
    Owned<TScript> owned(makeBundle("Stale", kScriptKey, {{"script.sh", "#!/bin/sh\nsleep 0.3\necho current\n"}}));
    ASSERT_TRUE(owned.script->Run());
    // A task the script did not start. The script compares it with its current task and drops the
    // call, so the owner hears nothing and the real run goes on.
    auto* stale = new NSBackgroundTask;
    owned.script->HandleTaskTerminated(stale, 0, "stale"_ns);
    stale->release();
    EXPECT_EQ(owned.owner->reports, 0);
    EXPECT_TRUE(owned.script->IsRunning());
    ASSERT_TRUE(waitForReport(owned.script, owned.owner));
    EXPECT_EQ(owned.owner->output, "current\n");
    owned.script->HandleTaskTerminated(stale, 0, "late"_ns);
    EXPECT_EQ(owned.owner->reports, 1);
}

TEST(ScriptTest, TerminateEndsTheRunAndTheEndIsStillReported)
{
    Owned<TScript> owned(makeBundle("Stop", kScriptKey, {{"script.sh", "#!/bin/sh\nexec sleep 30\n"}}));
    ASSERT_TRUE(owned.script->Run());
    // Takes the same way out as a natural end: the owner is told through the usual report, with
    // the signal's number as the status.
    owned.script->Terminate();
    ASSERT_TRUE(waitForReport(owned.script, owned.owner));
    EXPECT_EQ(owned.owner->status, SIGTERM);
}

TEST(ScriptTest, SettingsSaveAndSerialiseWithTextInAnyScript)
{
    const std::string folder = makeBundle("Save", "<key>name</key><string>old</string>");
    {
        // The inner scope destroys this object before the folder is opened again, so the values
        // read afterwards can come from the disk alone.
        Owned<TScript> owned(folder);
        owned.script->SetName("Погода 天気 🌦"_ns);
        owned.script->SetTimeoutDelay(1.5);
        // Key and value both lie outside ASCII, so both sides of a settings entry are checked on
        // the way to the file and back.
        owned.script->SetProperty("déjà"_ns, "ключ");
        EXPECT_TRUE(owned.script->SaveProperties());
        // A successful save clears the mark that the setters left.
        EXPECT_FALSE(owned.script->IsModified());
        CFErrorRef error = nullptr;
        NSData* data = owned.script->SerializeData(&error);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(error, nullptr);
    }
    Owned<TScript> reloaded(folder);
    EXPECT_STREQ(str(reloaded.script->GetName()).c_str(), "Погода 天気 🌦");
    EXPECT_STREQ(str(static_cast<NSString*>(reloaded.script->GetProperty("ключ"))).c_str(), "déjà");
    EXPECT_DOUBLE_EQ(reloaded.script->GetTimeoutDelay(), 1.5);

    Owned<TScript> empty(makeBundle("NoSettings", nullptr));
    CFErrorRef error = nullptr;
    // Without settings there is nothing to serialise: the result is null and the error is filled
    // in, and a save answers false.
    EXPECT_EQ(empty.script->SerializeData(&error), nullptr);
    EXPECT_NE(error, nullptr);
    EXPECT_FALSE(empty.script->SaveProperties());
}

TEST(ScriptTest, TheDisplayFilterKeepsItsFirstGroup)
{
    struct Case {
        const char* filter;   // nullptr: none
        const char* text;
        const char* result;
    };
    // A match gives the text of the first group, "21" for "temp=21 C". A pattern that does not
    // match, one without a group and no filter at all leave the text as it was, so a wrong filter
    // cannot blank the display.
    const Case cases[] = {
        {"temp=(\\d+)", "temp=21 C", "21"},
        {"temp=(\\d+)", "no match", "no match"},
        {"temp=\\d+", "temp=21", "temp=21"},   // no group
        {nullptr, "as is", "as is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TScript* script = TScript::Create();
        if (c.filter)
            script->SetProperty(ns(c.filter), "displayFilter");
        EXPECT_STREQ(str(script->FilterString(ns(c.text))).c_str(), c.result);
        script->Release();
    }
}

TEST(ScriptTest, TheTemplateAndTheCommandText)
{
    const std::string folder = makeBundle("Template",
                                          "<key>template</key><string>page.html</string>"
                                          "<key>shell</key><string>/bin/bash</string>"
                                          "<key>script</key><string>run.sh</string>",
                                          {{"page.html", "<p>%@</p>"}, {"run.sh", "echo\n"}});
    Owned<TScript> owned(folder);
    EXPECT_STREQ(str(owned.script->GetTemplatePath(true)).c_str(), (folder + "/page.html").c_str());
    // The placeholder comes back untouched; this getter reads the file and fills nothing in.
    EXPECT_STREQ(str(owned.script->GetTemplateString()).c_str(), "<p>%@</p>");
    EXPECT_STREQ(str(owned.script->GetCommandString()).c_str(), ("/bin/bash \"" + folder + "/run.sh\"").c_str());
    // The template is read anew at each call, so emptying the file shows at once, and an empty
    // template counts as none.
    TestEnvironment::writeFile(folder + "/page.html", "");
    EXPECT_EQ(owned.script->GetTemplateString(), nullptr);

    // The named script does not exist, so the text under "command" takes the place of a quoted
    // path.
    Owned<TScript> command(makeBundle("Command",
                                      "<key>script</key><string>gone.sh</string>"
                                      "<key>command</key><string>uptime</string>"));
    EXPECT_STREQ(str(command.script->GetCommandString()).c_str(), "uptime");
}
