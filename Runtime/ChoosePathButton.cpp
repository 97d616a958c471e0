/*
 * Registers a button class with the runtime and with the nib loader, which builds it at the frame
 * in the nib's properties. On waking, each button sets its own looks but takes its picture from
 * one file-level pointer.
 */
#include "Runtime/ChoosePathButton.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSNib.h"
#include "Units/Cocoa/Controls/ControlsNib.h"
#include "Units/Cocoa/NSImageUtilities.h"

namespace {

NSImage* g_searchImage = nullptr;   // owned for the program's life

}   // namespace

NS_DEFINE_CLASS(NSChoosePathButton, NSButton, NS_METHOD(NSChoosePathButton, "awakeFromNib", awakeFromNib));

NS_NIB_CLASS(NSChoosePathButton,
             {"NSChoosePathButton",
              [](const NSDictionary* properties) -> id {
                  return new NSChoosePathButton(ControlsNib::frameOf(properties));
              },
              {}});

void NSChoosePathButton::awakeFromNib()
{
    if (!g_searchImage) {
        // Retained because the pointer outlives this call. A failed load leaves it null, so the
        // next button to wake tries again.
        g_searchImage = NSRetain(NSImageUtilities::imageWithResource(ShortString("Search.png")));
        if (g_searchImage) {
            g_searchImage->setTemplate(YES);
            g_searchImage->setSize(NSMakeSize(16, 16));
        }
    }
    setImagePosition(NSImageBelow);
    setTitle(NSString::string());
    setImage(g_searchImage);
}

NSImage* NSChoosePathButton::searchImage()
{
    return g_searchImage;
}
