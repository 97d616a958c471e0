// The desktop picture through the desktops' own settings: the commands and
// scripts each back-end hands the desktop, checked through the seams, and
// what it reads back. The root-window back-end is driven under X in
// X11/DesktopPictureX11Test.cpp.
#include "Platform/AppKit/DesktopPictureBackend.h"

#include "FakeDesktopSettings.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSImageCell.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSError.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Arguments = std::vector<std::string>;

NSString* ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

// A null string becomes "(nil)", so a comparison with it fails with readable output instead of
// dereferencing null.
std::string str(const NSString* text)
{
    return text ? text->UTF8String() : "(nil)";
}

// A picture file whose name needs quoting everywhere: a quote, a double
// quote, a blank, a backslash and a letter outside ASCII.
std::string awkwardPicture()
{
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("pictures");
    const std::string path = folder + "/it's \"odd\" \\ café.jpg";
    // The file has to exist, since setting a missing one is refused as "not a readable file". Its
    // content is no image, yet the tests expect the set to succeed: the path is passed on without
    // the picture being decoded.
    TestEnvironment::writeFile(path, "not really a picture");
    return path;
}

// Builds the options a caller would pass to setDesktopImageURL. Without a fill the colour key is
// left out altogether rather than stored as null.
NSDictionary* options(NSImageScaling scaling, bool clipping, NSColor* fill = nullptr)
{
    auto* made = NSMutableDictionary::dictionary();
    made->setObject(NSNumber::numberWithUnsignedInteger(scaling), NSWorkspaceDesktopImageScalingKey);
    made->setObject(NSNumber::numberWithBool(clipping), NSWorkspaceDesktopImageAllowClippingKey);
    if (fill)
        made->setObject(fill, NSWorkspaceDesktopImageFillColorKey);
    return made;
}

// 99 stands for a missing dictionary, key or number. It equals none of the scalings the tests
// expect, so an absent value fails the comparison.
NSUInteger scalingOf(NSDictionary* options)
{
    auto* number =
        options ? dynamic_cast<NSNumber*>(options->objectForKey(NSWorkspaceDesktopImageScalingKey)) : nullptr;
    return number ? number->unsignedIntegerValue() : 99;
}

// A missing dictionary or key reads as false, the same as a stored false.
bool clippingOf(NSDictionary* options)
{
    auto* number =
        options ? dynamic_cast<NSNumber*>(options->objectForKey(NSWorkspaceDesktopImageAllowClippingKey)) : nullptr;
    return number && number->boolValue();
}

class DesktopPictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Setting a picture without a screen is refused, so on a machine without one the tests are
        // skipped; a skip in SetUp keeps the test body from running.
        screen = NSScreen::mainScreen();
        if (!screen)
            GTEST_SKIP() << "no screen";
    }
    NSWorkspace* workspace() const { return NSWorkspace::sharedWorkspace(); }

    NSScreen* screen = nullptr;
};

}   // namespace

// The GNOME family keeps the picture in gsettings: each value a GVariant
// literal in an argument of its own, read back exactly.
TEST_F(DesktopPictureTest, GSettingsDesktopsGetOneArgumentPerValue)
{
    const std::string picture = awkwardPicture();
    const std::string url = DesktopPicture::fileURLOf(picture);
    // The blank, both kinds of quote and the backslash of the awkward name all have to be
    // percent-encoded in the URL.
    EXPECT_EQ(url.find_first_of(" '\"\\"), std::string::npos) << url;
    // A URL may keep a quote, so the literal escapes it; a path keeps them all.
    const std::string urlLiteral = DesktopPicture::gvariantString(url);
    // MATE's key takes a plain path instead of a URL, so its literal is made from the unencoded
    // name, and the GVariant quoting alone has to carry the awkward characters.
    const std::string pathLiteral = DesktopPicture::gvariantString(picture);
    struct Case {
        const char* desktop;
        const char* schema;
        // A flat list of key, value, key, value, so its length must be even.
        Arguments pictureSet;   // the last commands, after the options
    };
    const Case cases[] = {
        {"ubuntu:GNOME", "org.gnome.desktop.background", {"picture-uri", urlLiteral, "picture-uri-dark", urlLiteral}},
        {"X-Cinnamon", "org.cinnamon.desktop.background", {"picture-uri", urlLiteral}},
        {"MATE", "org.mate.background", {"picture-filename", pathLiteral}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        // A new fake for each desktop, so the exact comparison of sets() below sees the commands
        // of this case only.
        FakeDesktopSettings desktop(c.desktop);
        NSError* error = nullptr;
        ASSERT_TRUE(workspace()->setDesktopImageURL(
            NSURL::fileURLWithPath(ns(picture)), screen,
            options(NSImageScaleProportionallyUpOrDown, false, NSColor::colorWithDeviceRed(1, 0, 0, 1)), &error))
            << (error ? str(error->localizedDescription()) : "");
        // The order counts, as whole lists are compared: the style and the colour come first, the
        // picture last. Proportional scaling without clipping is 'scaled', and red (1, 0, 0)
        // becomes '#ff0000'; the single quotes belong to the GVariant literal.
        std::vector<Arguments> expected = {
            {"gsettings", "set", c.schema, "picture-options", "'scaled'"},
            {"gsettings", "set", c.schema, "primary-color", "'#ff0000'"},
        };
        // Takes two entries at a time: the four of ubuntu:GNOME make two commands, one for the
        // light and one for the dark picture, while the other desktops get one.
        for (size_t i = 0; i < c.pictureSet.size(); i += 2)
            expected.push_back({"gsettings", "set", c.schema, c.pictureSet[i], c.pictureSet[i + 1]});
        EXPECT_EQ(desktop.sets(), expected);

        // Reads back what the set has just stored in the fake, so the literals written above also
        // have to decode to the original path, scaling and colour.
        NSURL* read = workspace()->desktopImageURLForScreen(screen);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(str(read->path()), picture);
        NSDictionary* readOptions = workspace()->desktopImageOptionsForScreen(screen);
        EXPECT_EQ(scalingOf(readOptions), NSUInteger(NSImageScaleProportionallyUpOrDown));
        EXPECT_FALSE(clippingOf(readOptions));
        auto* fill = dynamic_cast<NSColor*>(readOptions->objectForKey(NSWorkspaceDesktopImageFillColorKey));
        ASSERT_NE(fill, nullptr);
        EXPECT_FLOAT_EQ(float(fill->redComponent()), 1.0F);
        EXPECT_FLOAT_EQ(float(fill->greenComponent()), 0.0F);
    }
}

// Each way of covering the screen, through every back-end's own names.
TEST_F(DesktopPictureTest, EachScalingHasItsStyleEverywhere)
{
    const std::string picture = awkwardPicture();
    struct Case {
        NSImageScaling scaling;
        bool clipping;
        const char* gnome;
        int plasma;
        int xfce;
    };
    // The first two rows share a scaling and differ in clipping alone: filling the screen while
    // cutting off edges is "zoom", showing the whole picture is "scaled". The numbers are Plasma's
    // FillMode and XFCE's image-style for the same choice.
    const Case cases[] = {
        {NSImageScaleProportionallyUpOrDown, true, "zoom", 2, 5},
        {NSImageScaleProportionallyUpOrDown, false, "scaled", 1, 4},
        {NSImageScaleAxesIndependently, false, "stretched", 0, 3},
        {NSImageScaleNone, false, "centered", 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gnome);
        {
            // Each back-end has a block of its own, so its settings or environment end before the
            // next one begins. Without a desktop name the fake is read and written under the GNOME
            // schema.
            FakeDesktopSettings desktop;
            ASSERT_TRUE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen,
                                                        options(c.scaling, c.clipping), nullptr));
            // The stored value is the GVariant literal, so the expected text keeps its single
            // quotes, as in 'zoom'.
            EXPECT_EQ(desktop.values["org.gnome.desktop.background picture-options"], std::string("'") + c.gnome + "'");
            NSDictionary* read = workspace()->desktopImageOptionsForScreen(screen);
            EXPECT_EQ(scalingOf(read), NSUInteger(c.scaling));
            EXPECT_EQ(clippingOf(read), c.clipping);
        }
        {
            ScopedEnvironment kde({{"XDG_CURRENT_DESKTOP", "KDE"}});
            std::string script;
            // The runner stands in for the Plasma shell and keeps the script. An empty string
            // still counts as an answer; std::nullopt would mean that the shell did not reply and
            // would make the set fail.
            NSWorkspaceDetail::setPlasmaScriptRunnerForTesting([&](const std::string& given) {
                script = given;
                return std::optional<std::string>("");
            });
            // A failed EXPECT lets the test go on, so the runner is still removed below; an ASSERT
            // would return at once and leave it holding a reference to the dead `script`.
            EXPECT_TRUE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen,
                                                        options(c.scaling, c.clipping), nullptr));
            NSWorkspaceDetail::setPlasmaScriptRunnerForTesting({});
            EXPECT_NE(script.find("writeConfig(\"FillMode\", " + std::to_string(c.plasma) + ")"), std::string::npos)
                << script;
        }
        {
            ScopedEnvironment xfce({{"XDG_CURRENT_DESKTOP", "XFCE"}});
            std::vector<Arguments> commands;
            NSWorkspaceDetail::setDesktopCommandRunnerForTesting([&](const Arguments& arguments) {
                commands.push_back(arguments);
                // The back-end first lists the channel's properties to learn which monitors there
                // are. This answer offers one monitor, whose style property is then the same path
                // with last-image replaced by image-style.
                if (arguments.back() == "-l")
                    return NSWorkspaceDetail::DesktopCommandResult{
                        0, "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"};
                return NSWorkspaceDetail::DesktopCommandResult{0, ""};
            });
            EXPECT_TRUE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen,
                                                        options(c.scaling, c.clipping), nullptr));
            NSWorkspaceDetail::setDesktopCommandRunnerForTesting({});
            // The list, the style and the picture. It is an ASSERT because commands[1] is read
            // next.
            ASSERT_EQ(commands.size(), 3U);
            // The "zoom" row, for example, has to send the int 5 to image-style.
            EXPECT_EQ(commands[1],
                      (Arguments{"xfconf-query", "-c", "xfce4-desktop", "-p",
                                 "/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "-n", "-t", "int", "-s",
                                 std::to_string(c.xfce)}));
        }
    }
}

// XFCE: every monitor's picture property is set, the path an argument of
// its own; the first one sorted is the one read.
TEST_F(DesktopPictureTest, XfceSetsEveryMonitorsPicture)
{
    ScopedEnvironment xfce({{"XDG_CURRENT_DESKTOP", "XFCE"}});
    const std::string picture = awkwardPicture();
    // A std::map lists its keys sorted, so monitorDP-1 comes before monitorVGA-1 although it is
    // written second here. Only DP-1 has a style at first.
    std::map<std::string, std::string> store = {
        {"/backdrop/screen0/monitorVGA-1/workspace0/last-image", "/old/b.png"},
        {"/backdrop/screen0/monitorDP-1/workspace0/last-image", "/old/a.png"},
        {"/backdrop/screen0/monitorDP-1/workspace0/image-style", "4"},
        {"/backdrop/screen0/monitorDP-1/workspace0/color-style", "0"},
    };
    std::vector<Arguments> commands;
    NSWorkspaceDetail::setDesktopCommandRunnerForTesting([&](const Arguments& arguments) {
        commands.push_back(arguments);
        NSWorkspaceDetail::DesktopCommandResult result{0, ""};
        // Tells the three kinds of command apart by their shape: a last argument of -l lists the
        // keys, exactly five arguments read the property named by the fifth, and anything longer
        // sets that property to its last argument. An unknown property answers status 1.
        if (arguments.back() == "-l") {
            for (const auto& [key, value] : store)
                result.output += key + "\n";
        } else if (arguments.size() == 5) {
            const auto found = store.find(arguments[4]);
            result = found == store.end() ? NSWorkspaceDetail::DesktopCommandResult{1, ""}
                                          : NSWorkspaceDetail::DesktopCommandResult{0, found->second + "\n"};
        } else {
            store[arguments[4]] = arguments.back();
        }
        return result;
    });

    // Both monitors have a picture; the one of DP-1 is expected because it sorts first.
    NSURL* before = workspace()->desktopImageURLForScreen(screen);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(str(before->path()), "/old/a.png");
    // Style 4 is the proportional one that shows the whole picture, matching the XFCE column of
    // the scaling test.
    EXPECT_EQ(scalingOf(workspace()->desktopImageOptionsForScreen(screen)),
              NSUInteger(NSImageScaleProportionallyUpOrDown));
    // Drops the commands of the two reads above, so that the list compared below holds the set
    // alone.
    commands.clear();
    // Without options the picture is to fill the screen with clipping, hence style 5 below, and no
    // colour is written.
    ASSERT_TRUE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen, nullptr, nullptr));
    const Arguments list = {"xfconf-query", "-c", "xfce4-desktop", "-l"};
    // One list, then for each monitor in sorted order its style before its picture. VGA-1 had no
    // image-style property, and its command is the same as for DP-1.
    const std::vector<Arguments> expected = {
        list,
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorDP-1/workspace0/image-style", "-n",
         "-t", "int", "-s", "5"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorDP-1/workspace0/last-image", "-n", "-t",
         "string", "-s", picture},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorVGA-1/workspace0/image-style", "-n",
         "-t", "int", "-s", "5"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorVGA-1/workspace0/last-image", "-n",
         "-t", "string", "-s", picture},
    };
    EXPECT_EQ(commands, expected);
    // The set commands went into `store`, so this read finds the new path there, with its quotes
    // and backslash unchanged.
    EXPECT_EQ(str(workspace()->desktopImageURLForScreen(screen)->path()), picture);
    NSWorkspaceDetail::setDesktopCommandRunnerForTesting({});
}

// KDE Plasma: one script for the shell, every value in it a JavaScript
// string literal with anything but plain characters escaped; what the shell
// prints is read back.
TEST_F(DesktopPictureTest, PlasmaGetsTheValuesAsEscapedLiterals)
{
    ScopedEnvironment kde({{"XDG_CURRENT_DESKTOP", "KDE"}});
    const std::string picture = awkwardPicture();
    std::vector<std::string> scripts;
    // The three lines the shell prints when asked: the picture's URL, the fill mode and the colour
    // as decimal red, green and blue.
    std::optional<std::string> answer = "file:///home/u/Pictures/a%20b.png\n6\n10,20,30\n";
    // Captures `answer` by reference, so assigning to it later changes what the shell replies
    // without installing another runner.
    NSWorkspaceDetail::setPlasmaScriptRunnerForTesting([&](const std::string& script) {
        scripts.push_back(script);
        return answer;
    });

    ASSERT_TRUE(workspace()->setDesktopImageURL(
        NSURL::fileURLWithPath(ns(picture)), screen,
        options(NSImageScaleProportionallyUpOrDown, true, NSColor::colorWithDeviceRed(0, 0, 1, 1)), nullptr));
    // One script has to carry picture, mode and colour together.
    ASSERT_EQ(scripts.size(), 1U);
    // This reference holds only until the next script is pushed, since a growing vector may move
    // its elements; the checks that use it therefore come before the reads below.
    const std::string& script = scripts[0];
    const std::string literal = DesktopPicture::javascriptString(DesktopPicture::fileURLOf(picture));
    EXPECT_NE(script.find("d.writeConfig(\"Image\", " + literal + ");"), std::string::npos) << script;
    // 2 is Plasma's mode for proportional scaling with clipping, and blue (0, 0, 1) is written as
    // "#0000ff" in the next check.
    EXPECT_NE(script.find("d.writeConfig(\"FillMode\", 2);"), std::string::npos) << script;
    EXPECT_NE(script.find("d.writeConfig(\"Color\", \"#0000ff\");"), std::string::npos) << script;
    EXPECT_NE(script.find("d.wallpaperPlugin = \"org.kde.image\";"), std::string::npos) << script;
    // Nothing of the value can end the literal or start a statement.
    EXPECT_EQ(DesktopPicture::javascriptString("a\"b'c\\d\ne</script>\u2028"),
              "\"a\\u0022b\\u0027c\\u005cd\\u000ae\\u003c/script\\u003e\\u2028\"");

    // Reading uses the canned answer, not the values just set, so a different picture comes back:
    // %20 in the URL turns into a blank in the path.
    NSURL* read = workspace()->desktopImageURLForScreen(screen);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(str(read->path()), "/home/u/Pictures/a b.png");
    NSDictionary* readOptions = workspace()->desktopImageOptionsForScreen(screen);
    // Mode 6 is the centred picture, which maps back to no scaling.
    EXPECT_EQ(scalingOf(readOptions), NSUInteger(NSImageScaleNone));
    auto* fill = dynamic_cast<NSColor*>(readOptions->objectForKey(NSWorkspaceDesktopImageFillColorKey));
    ASSERT_NE(fill, nullptr);
    // Blue is the third number of "10,20,30", scaled from 0-255 to 0-1: 30 / 255 is about 0.118.
    EXPECT_NEAR(fill->blueComponent(), 30 / 255.0, 1e-6);

    // A shell that does not answer: no picture, and a set that fails.
    answer = std::nullopt;
    EXPECT_EQ(workspace()->desktopImageURLForScreen(screen), nullptr);
    NSError* error = nullptr;
    // The missing reply has to surface as a false result with an error that names Plasma, not as a
    // set that seems to have worked.
    EXPECT_FALSE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen, nullptr, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(str(error->localizedDescription()).find("Plasma"), std::string::npos);
    NSWorkspaceDetail::setPlasmaScriptRunnerForTesting({});
}

// Checks the refusals made before any command is run, then a refusal by the desktop itself, and
// last a desktop that shows no picture.
TEST_F(DesktopPictureTest, WhatCannotBeSetSaysWhy)
{
    FakeDesktopSettings desktop;
    const std::string picture = awkwardPicture();
    struct Case {
        const char* name;
        NSURL* url;
        NSScreen* screen;
        const char* reason;
    };
    // Each row has one thing wrong. The folder exists, so existence alone does not pass for a
    // picture, and the row without a screen uses a valid file so that only the screen can be the
    // reason.
    const Case cases[] = {
        {"no URL", nullptr, screen, "not a local file"},
        {"a web address", NSURL::URLWithString("https://example.com/a.jpg"_ns), screen, "not a local file"},
        {"a missing file", NSURL::fileURLWithPath("/no/such/picture.jpg"_ns), screen, "not a readable file"},
        {"a folder", NSURL::fileURLWithPath(ns(TestEnvironment::makeTemporaryFolder())), screen, "not a readable file"},
        {"no screen", NSURL::fileURLWithPath(ns(picture)), nullptr, "no screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSError* error = nullptr;
        EXPECT_FALSE(workspace()->setDesktopImageURL(c.url, c.screen, nullptr, &error));
        ASSERT_NE(error, nullptr);
        EXPECT_NE(str(error->localizedDescription()).find(c.reason), std::string::npos)
            << str(error->localizedDescription());
    }
    // None of the five refusals may have reached the desktop, not even with a command that only
    // reads.
    EXPECT_TRUE(desktop.commands.empty());

    // Now the input is valid and the desktop declines. The error quotes the command that failed,
    // which is the one for picture-options because it is the first to be set.
    desktop.refuseSets = true;
    NSError* error = nullptr;
    EXPECT_FALSE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen, nullptr, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(str(error->localizedDescription()).find("gsettings set org.gnome.desktop.background picture-options"),
              std::string::npos)
        << str(error->localizedDescription());
    // A style of no picture at all is no picture.
    desktop.setPicture("/pics/a.jpg", "none");
    // The style decides here: a path is stored, yet with "none" both the URL and the options read
    // as null.
    EXPECT_EQ(workspace()->desktopImageURLForScreen(screen), nullptr);
    EXPECT_EQ(workspace()->desktopImageOptionsForScreen(screen), nullptr);
}

// Writing and parsing have to be exact inverses, for GVariant literals as well as for file URLs.
// The empty string is included: it must come back as an empty string, not as std::nullopt.
TEST(DesktopPictureTextTest, LiteralsAndURLsRoundTrip)
{
    for (const std::string text : {"", "plain", "it's", "back\\slash", "'both' \\'", "café ☕"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DesktopPicture::parseGVariantString(DesktopPicture::gvariantString(text)), text);
    }
    EXPECT_EQ(DesktopPicture::parseGVariantString("'caf\\u00e9'\n"), "café");
    EXPECT_EQ(DesktopPicture::parseGVariantString("\"double\"\n"), "double");
    // Text that is not a complete string literal, such as an empty array or a missing end quote,
    // gives std::nullopt, which callers can tell from an empty value.
    EXPECT_EQ(DesktopPicture::parseGVariantString("@as []"), std::nullopt);
    EXPECT_EQ(DesktopPicture::parseGVariantString("'unterminated"), std::nullopt);

    // The characters that would change a URL's meaning are covered: a bare % would start an
    // escape, ? a query and # a fragment.
    for (const std::string path : {"/a.png", "/with space/and%percent.jpg", "/it's/\"q\"/café.png", "/a?b#c.png"}) {
        SCOPED_TRACE(path);
        const std::string url = DesktopPicture::fileURLOf(path);
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        EXPECT_EQ(url.rfind("file:///", 0), 0U);
        EXPECT_EQ(DesktopPicture::pathOfFileURL(url), path);
    }
    // A host of localhost means this machine and is dropped from the path; any scheme other than
    // file is refused.
    EXPECT_EQ(DesktopPicture::pathOfFileURL("file://localhost/x/y.png"), "/x/y.png");
    EXPECT_EQ(DesktopPicture::pathOfFileURL("https://example.com/x.png"), std::nullopt);
    // %00 would decode to a NUL, at which a C string ends, so /x%00y could be opened as /x. The
    // URL is refused instead.
    EXPECT_EQ(DesktopPicture::pathOfFileURL("file:///x%00y"), std::nullopt);
}

// LXDE and LXQt: the picture their file manager's desktop shows is read
// from its settings file (the user's, else the system's defaults) and set
// through the program itself, which shows and stores it.
TEST_F(DesktopPictureTest, PcmanfmDesktopsAreReadFromTheirSettingsAndSetThroughTheirProgram)
{
    struct Case {
        const char* desktop;
        const char* file;   // below the configuration folder
        // Holds one %s where the picture's path goes.
        const char* settings;
        const char* program;
        const char* zoomed;   // its name of the mode that fills the screen, clipping
    };
    // The LXQt text has a Wallpaper key under [Behavior] too, ahead of the real one, so a reader
    // that ignores sections would return /not/this.png. The two programs also name the clipping
    // mode differently, "zoom" and "crop".
    const Case cases[] = {
        {"LXQt", "pcmanfm-qt/lxqt/settings.conf",
         "[Behavior]\nWallpaper=/not/this.png\n[Desktop]\nWallpaperMode=fit\nWallpaper=%s\nBgColor=#102030\n",
         "pcmanfm-qt", "zoom"},
        {"LXDE", "pcmanfm/LXDE/desktop-items-0.conf", "[*]\nwallpaper_mode=fit\nwallpaper_common=1\nwallpaper=%s\n",
         "pcmanfm", "crop"},
    };
    const std::string picture = awkwardPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        // New folders for each desktop, given through the XDG variables below, keep the settings
        // of whoever runs the test out of the result.
        const std::string user = TestEnvironment::makeRealTemporaryFolder("config");
        const std::string system = TestEnvironment::makeRealTemporaryFolder("xdg");
        ScopedEnvironment lx({{"XDG_CURRENT_DESKTOP", c.desktop},
                              {"XDG_CONFIG_HOME", user.c_str()},
                              {"XDG_CONFIG_DIRS", system.c_str()}});
        std::vector<Arguments> commands;
        NSWorkspaceDetail::setDesktopCommandRunnerForTesting([&](const Arguments& arguments) {
            commands.push_back(arguments);
            return NSWorkspaceDetail::DesktopCommandResult{0, ""};
        });
        std::string text = c.settings;
        // Replaces the two characters of %s with the path as it is, so the quotes and the
        // backslash stand unescaped in the file.
        text.replace(text.find("%s"), 2, picture);
        // Everything before the last slash: "pcmanfm-qt/lxqt/settings.conf" gives
        // "pcmanfm-qt/lxqt".
        const std::string folder = std::string(c.file).substr(0, std::string(c.file).rfind('/'));
        std::filesystem::create_directories(system + "/" + folder);
        // The user's folder exists from the start but holds no settings file yet, so the first
        // read must fall back on the missing file, not merely on a missing folder.
        std::filesystem::create_directories(user + "/" + folder);
        // The system's defaults until the user has settings of their own.
        TestEnvironment::writeFile(system + "/" + c.file, text);
        NSURL* shown = workspace()->desktopImageURLForScreen(screen);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(str(shown->path()), picture);
        NSDictionary* shownOptions = workspace()->desktopImageOptionsForScreen(screen);
        // The mode in both files is "fit", which reads as proportional scaling without clipping.
        EXPECT_EQ(scalingOf(shownOptions), NSUInteger(NSImageScaleProportionallyUpOrDown));
        EXPECT_FALSE(clippingOf(shownOptions)) << "fit shows all of the picture";
        std::string own = c.settings;
        own.replace(own.find("%s"), 2, "/a.png");
        // From here both files exist with different pictures, so the path returned shows which one
        // was preferred.
        TestEnvironment::writeFile(user + "/" + c.file, own);
        EXPECT_EQ(str(workspace()->desktopImageURLForScreen(screen)->path()), "/a.png") << "the user's own come first";

        ASSERT_TRUE(workspace()->setDesktopImageURL(NSURL::fileURLWithPath(ns(picture)), screen,
                                                    options(NSImageScaleProportionallyUpOrDown, true), nullptr));
        // A single command carries picture and mode. The path is part of the --set-wallpaper=
        // argument and stays unquoted, as no shell takes the arguments apart.
        const std::vector<Arguments> expected = {
            {c.program, "--set-wallpaper=" + picture, std::string("--wallpaper-mode=") + c.zoomed}};
        EXPECT_EQ(commands, expected);
        NSWorkspaceDetail::setDesktopCommandRunnerForTesting({});
    }
}

// Asks the back-end chosen for each desktop name for its current picture and identifies it by the
// first command it runs. The name is passed in directly, so the environment plays no part in the
// choice.
TEST(DesktopPictureBackendTest, TheDesktopChoosesTheBackEnd)
{
    // Each back-end's first command names it.
    struct Case {
        const char* desktop;
        const char* firstCommand;
    };
    // A name may be a list separated by colons, as in "Budgie:GNOME". An empty command means that
    // none was run: LXQt and LXDE read settings files, and an empty name must not end up with
    // gsettings or xfconf-query.
    const Case cases[] = {
        {"GNOME", "gsettings get org.gnome.desktop.background picture-uri"},
        {"ubuntu:GNOME", "gsettings get org.gnome.desktop.background picture-uri"},
        {"Budgie:GNOME", "gsettings get org.gnome.desktop.background picture-uri"},
        {"X-Cinnamon", "gsettings get org.cinnamon.desktop.background picture-uri"},
        {"MATE", "gsettings get org.mate.background picture-filename"},
        {"XFCE", "xfconf-query -c xfce4-desktop -l"},
        {"LXQt", ""},
        {"LXDE", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        std::string first;
        NSWorkspaceDetail::setDesktopCommandRunnerForTesting([&](const Arguments& arguments) {
            std::string line;
            for (const std::string& argument : arguments)
                line += (line.empty() ? "" : " ") + argument;
            // Only the first command counts; a back-end may go on to others after the failure this
            // runner reports with status 1.
            if (first.empty())
                first = line;
            return NSWorkspaceDetail::DesktopCommandResult{1, ""};
        });
        DesktopPicture::backendFor(c.desktop)->current();
        // The runner refers to `first`, a local of this iteration, so it is removed before that
        // goes away.
        NSWorkspaceDetail::setDesktopCommandRunnerForTesting({});
        EXPECT_EQ(first, c.firstCommand);
    }
}

// Without the seam, commands really run: with an argument list, so what a
// shell would take as syntax reaches the program as it is.
TEST(DesktopPictureBackendTest, CommandsRunWithoutAShell)
{
    // A shell would expand the $(touch ...) below and create this file, so its absence afterwards
    // shows that no shell was involved.
    const std::string marker = TestEnvironment::makeRealTemporaryFolder("shell") + "/ran";
    const DesktopPicture::CommandResult echoed =
        DesktopPicture::runCommand({"echo", "$(touch " + marker + ")", ";", "|"});
    EXPECT_EQ(echoed.status, 0);
    // echo joins its arguments with blanks and adds a newline; the semicolon and the bar come out
    // as plain text.
    EXPECT_EQ(echoed.output, "$(touch " + marker + ") ; |\n");
    // access() returns 0 when the file exists, so a nonzero result means that the marker was not
    // created.
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
    // The program's own exit status is passed through. A program that cannot be found gives -1,
    // which no exit status can be, so the two failures stay distinct.
    EXPECT_EQ(DesktopPicture::runCommand({"false"}).status, 1);
    EXPECT_EQ(DesktopPicture::runCommand({"no-such-program-here"}).status, -1);
}
