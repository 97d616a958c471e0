/*
 * Plays a user who clicks an image well and picks a file, with a responder answering the open
 * panel in the user's place. The chosen file is loaded into the view, and the delegate is then
 * told of the change and of the path, each by its own selector. The delegates write what they hear
 * into a log, so the tests can check which messages came and in what order.
 */
#include "Units/Cocoa/Controls/UEditableImageView.h"

#include "ControlsTestSupport.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/PanelPresenter.h"
#include "Platform/CoreServices/UTType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AppKitDetail::ScopedHeadlessPanels;

namespace {

// Its methods are reached by selector, through the table that NS_DEFINE_CLASS registers below. The
// names changed and chosen mean nothing to the view.
class WellDelegate : public NSResponder {
    NS_DECLARE_CLASS(WellDelegate, NSResponder)
public:
    void changed(id) { log.push_back("changed"); }
    void chosen(id, id path) { log.push_back(std::string("chosen ") + static_cast<NSString*>(path)->UTF8String()); }
    std::vector<std::string> log;
};

// A delegate without the methods: the change goes up its responder chain.
class Forwarding : public NSResponder {};

// Writes a real picture, since the view has to be able to decode it. The image is released by its
// holder, the context by hand.
std::string writePNG(const std::string& folder)
{
    const std::string path = folder + "/picture.png";
    CGContextRef context = PixelTest::makeContext(8, 8);
    CGContextSetRGBFillColor(context, 0, 0.5, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 8, 8));
    auto image = CFRef<CGImageRef>::adopt(CGBitmapContextCreateImage(context));
    PixelTest::savePNG(image, path);
    CGContextRelease(context);
    return path;
}

}   // namespace

NS_DEFINE_CLASS(WellDelegate, NSResponder, NS_METHOD(WellDelegate, "imageViewChanged:", changed),
                NS_METHOD(WellDelegate, "imageViewChanged:newPath:", chosen));

TEST(NSEditableImageViewTest, ChoosingAFileSetsTheImageAndTellsTheDelegate)
{
    ScopedHeadlessPanels panels;
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("well");
    const std::string png = writePNG(folder);
    // Runs while the panel is up and has to set the URLs before it answers OK, because the view
    // reads them after that. It captures the path by reference, so the path must outlive the
    // click.
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(PixelTest::fileURL(png)));
        return NSModalResponseOK;
    });
    auto* view = NSAutorelease(new NSEditableImageView(NSMakeRect(0, 0, 64, 64)));
    auto* delegate = NSAutorelease(new WellDelegate);
    view->setDelegate(delegate);
    view->setDirectoryURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String(folder.c_str())));
    view->setChoosesImage(YES);
    EXPECT_EQ(view->target(), view);
    // The panel is answered within this call, so the image and the log can be checked straight
    // after it.
    view->mouseDown(nullptr);
    ASSERT_EQ(panels->panels().size(), 1u);
    auto* panel = static_cast<NSOpenPanel*>(panels->panels()[0]);
    EXPECT_FALSE(panel->canChooseDirectories());
    EXPECT_FALSE(panel->canCreateDirectories());
    EXPECT_TRUE(panel->allowedFileTypes()->containsObject(kUTTypeImage));
    EXPECT_TRUE(panel->directoryURL()->isEqual(PixelTest::fileURL(folder)));
    ASSERT_NE(view->image(), nullptr);
    // The general message comes first, then the one with the path.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"changed", "chosen " + png}));

    // Turning this off takes away the target and action. The list of panels keeps growing over the
    // test, so a count that stays at 1 shows that no second one opened.
    view->setChoosesImage(NO);
    view->mouseDown(nullptr);
    EXPECT_EQ(panels->panels().size(), 1u) << "without target and action a click does nothing";
}

TEST(NSEditableImageViewTest, AFileThatIsNoImageIsNotReported)
{
    ScopedHeadlessPanels panels;
    const std::string folder = TestEnvironment::makeRealTemporaryFolder("well");
    const std::string fake = folder + "/fake.png";
    // The name ends in .png but the contents are text, so the file can be refused for its contents
    // and not for its extension.
    TestEnvironment::writeFile(fake, "not an image");
    panels->setPanelResponder([&](NSSavePanel* panel) -> std::optional<NSModalResponse> {
        panel->setChosenURLs(NSArray::arrayWithObject(PixelTest::fileURL(fake)));
        return NSModalResponseOK;
    });
    auto* view = NSAutorelease(new NSEditableImageView(NSMakeRect(0, 0, 64, 64)));
    auto* delegate = NSAutorelease(new WellDelegate);
    view->setDelegate(delegate);
    // Calls the action directly, so setChoosesImage() is not needed.
    view->chooseImage(nullptr);
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_TRUE(delegate->log.empty());
}

TEST(NSEditableImageViewTest, TheChangeGoesUpTheDelegatesResponderChain)
{
    auto* view = NSAutorelease(new NSEditableImageView(NSMakeRect(0, 0, 64, 64)));
    auto* delegate = NSAutorelease(new Forwarding);
    auto* next = NSAutorelease(new WellDelegate);
    delegate->setNextResponder(next);
    view->setDelegate(delegate);
    // Setting an image from code has no path to report, so "changed" arrives alone. The delegate
    // does not implement it, and the next responder gets it.
    view->setImage(NSAutorelease(new NSImage(NSMakeSize(4, 4))));
    EXPECT_EQ(next->log, std::vector<std::string>{"changed"});
}
