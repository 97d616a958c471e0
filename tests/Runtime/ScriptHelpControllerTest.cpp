/*
 * Checks how a widget's help text reaches the screen, in a read-only popover and in a window of
 * its own. Each case builds a small bundle with helpfulModel, gives the model to a controller and
 * reads back what its text editor holds. The tests hold their own reference to a model and release
 * it by hand, while controllers are left to autorelease pools, so where a pool ends decides when a
 * controller can go. The window case also passes state through the user defaults, where the second
 * window finds the frame that the first one left.
 */
#include "Runtime/ScriptHelpController.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSObjectHandles.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/DesktopScript.h"
#include "RuntimeTestSupport.h"
#include "Units/Cocoa/Controls/TextEditorView.h"
#include "Units/TObjectUnit.h"

#include <gtest/gtest.h>

using namespace RuntimeTest;

namespace {

// A widget named NAME whose help file says `help` ("about" names it).
TDesktopScript* helpfulModel(const std::string& name, const char* about, const std::string& help)
{
    std::string body = "<key>name</key><string>" + name + "</string>";
    // A null about leaves the key out of the plist, which is not the same case as a key naming a
    // file that is not there. help.txt is written either way.
    if (about)
        body += std::string("<key>about</key><string>") + about + "</string>";
    return TDesktopScript::Create(ns(makeBundle(name, body.c_str(), {{"help.txt", help}})));
}

}   // namespace

TEST(ScriptHelpControllerTest, ThePopoverShowsTheBundlesHelpReadOnly)
{
    NSAutoreleaseScope pool;
    TDesktopScript* model = helpfulModel("Helpful", "help.txt", "Press the button twice.\n");
    auto* controller = NSAutorelease(new TScriptHelpViewController(model));
    EXPECT_EQ(controller->script(), model);
    EXPECT_EQ(controller->popover()->contentSize().width, 300);
    EXPECT_EQ(controller->popover()->contentSize().height, 200);
    NSTextEditorView* editor = controller->textEditor();
    ASSERT_NE(editor, nullptr) << "the interface file connects the text editor";
    EXPECT_EQ(str(editor->filePath()), str(model->GetBundle()) + "/help.txt");
    EXPECT_EQ(str(editor->string()), "Press the button twice.\n");
    EXPECT_FALSE(editor->isEditable());
    // The test gives up its reference while the controller is still in the pool, which drains at
    // the closing brace.
    model->Release();
}

TEST(ScriptHelpControllerTest, HelpThatIsMissingOrNamedNowhereShowsNothing)
{
    struct Case {
        const char* what;
        const char* about;
    };
    // Each of these bundles does hold a help.txt reading "unused", so an empty editor also shows
    // that the controller does not fall back on it. "../x" leads out of the bundle's folder.
    const Case cases[] = {{"a missing file", "gone.txt"}, {"no help named", nullptr}, {"a file outside", "../x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NSAutoreleaseScope pool;
        TDesktopScript* model = helpfulModel("Unhelpful", c.about, "unused");
        auto* controller = NSAutorelease(new TScriptHelpViewController(model));
        ASSERT_NE(controller->textEditor(), nullptr);
        EXPECT_EQ(str(controller->textEditor()->string()), "");
        EXPECT_FALSE(controller->textEditor()->isEditable());
        model->Release();
    }
}

TEST(ScriptHelpControllerTest, TheWindowTitlesItselfAndWidgetsOfOneNameShareItsFrame)
{
    // One name with two texts: the name must lead both widgets to the same saved frame, while the
    // text tells whose help a window shows.
    TDesktopScript* first = helpfulModel("Twin", "help.txt", "First help.\n");
    TDesktopScript* second = helpfulModel("Twin", "help.txt", "Second help.\n");
    // A handle can be looked up after the controller is gone, where a kept pointer would dangle.
    uint64_t handle = 0;
    const NSRect moved = NSMakeRect(150, 120, 420, 300);
    {
        // This pool must drain before the handle is looked up, or a pending autorelease could
        // still keep the controller alive.
        NSAutoreleaseScope pool;
        TScriptHelpWindowController* controller = TScriptHelpWindowController::openWithScript(first);
        ASSERT_NE(controller, nullptr);
        handle = NSObjectDetail::handleForObject(controller);
        NSWindow* window = controller->window();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(str(window->title()), "Twin Help");
        EXPECT_EQ(str(window->frameAutosaveName()), "helpWindow.Twin");
        EXPECT_EQ(window->delegate(), controller);
        ASSERT_NE(controller->textEditor(), nullptr);
        EXPECT_EQ(str(controller->textEditor()->string()), "First help.\n");
        EXPECT_FALSE(controller->textEditor()->isEditable());
        window->setFrame(moved, NO);
        // The frame is in the defaults as soon as the window has moved, before it closes. The key
        // is "NSWindow Frame " followed by the autosave name.
        EXPECT_NE(NSUserDefaults::standardUserDefaults()->stringForKey("NSWindow Frame helpWindow.Twin"_ns), nullptr);
        window->close();
    }
    EXPECT_EQ(NSObjectDetail::objectForHandle(handle), nullptr) << "the controller went with its window";
    {
        NSAutoreleaseScope pool;
        TScriptHelpWindowController* controller = TScriptHelpWindowController::openWithScript(second);
        ASSERT_NE(controller, nullptr);
        const NSRect frame = controller->window()->frame();
        EXPECT_EQ(frame.origin.x, moved.origin.x);
        EXPECT_EQ(frame.origin.y, moved.origin.y);
        EXPECT_EQ(frame.size.width, moved.size.width);
        EXPECT_EQ(frame.size.height, moved.size.height);
        EXPECT_EQ(str(controller->textEditor()->string()), "Second help.\n");
        controller->window()->close();
    }
    EXPECT_EQ(TScriptHelpWindowController::openWithScript(nullptr), nullptr);
    first->Release();
    second->Release();
}
