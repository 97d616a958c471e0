/*
 * Turns an image view into a well that can pick its own image file and report the change. A click
 * sends the action held by a custom cell; when that action is chooseImage, a modal open panel runs
 * and a loaded file goes through setImage. Setting an image from code takes the same route, so the
 * delegate hears of it too, but without a path.
 */
#include "Units/Cocoa/Controls/UEditableImageView.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSOpenPanel.h"
#include "Platform/AppKit/NSResponder.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreServices/UTType.h"

namespace {

// An image cell with a target and an action: the plain one keeps neither,
// and the well sends its action on a click.
class EditableImageCell : public NSImageCell {
public:
    NSCell* copy() const override
    {
        // Target and action live in this subclass, so they are copied by hand; without that a
        // copied cell would ignore clicks.
        auto* cell = new EditableImageCell;
        copySettingsTo(cell);
        cell->m_target = m_target;
        cell->m_action = m_action;
        return cell;
    }
    id target() const override { return m_target; }
    void setTarget(id target) override { m_target = target; }   // not retained
    SEL action() const override { return m_action; }
    void setAction(SEL action) override { m_action = action; }

private:
    id m_target = nullptr;
    SEL m_action = nullptr;
};

}   // namespace

NS_DEFINE_CLASS(NSEditableImageView, NSImageView, NS_METHOD(NSEditableImageView, "chooseImage:", chooseImage));

NS_NIB_CLASS(NSEditableImageView,
             {"NSEditableImageView",
              [](const NSDictionary* properties) -> id {
                  (void)properties;
                  return new NSEditableImageView;
              },
              {}});

NSEditableImageView::NSEditableImageView() : NSEditableImageView(NSZeroRect) {}

NSEditableImageView::NSEditableImageView(NSRect frame) : NSImageView(frame)
{
    // Needed before a target or action is set, since the plain cell would drop both.
    adoptCell(new EditableImageCell);
}

NSEditableImageView::~NSEditableImageView()
{
    NSRelease(m_delegate);
    NSRelease(m_directoryURL);
}

void NSEditableImageView::setDelegate(id delegate)
{
    // Retaining before releasing keeps the object alive when the same delegate is set again.
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void NSEditableImageView::setDirectoryURL(NSURL* url)
{
    NSRetain(url);
    NSRelease(m_directoryURL);
    m_directoryURL = url;
}

void NSEditableImageView::setChoosesImage(BOOL flag)
{
    // The cell does not retain its target, so a view that targets itself makes no retain cycle.
    setTarget(flag ? this : nullptr);
    setAction(flag ? sel_registerName("chooseImage:") : nullptr);
}

void NSEditableImageView::mouseDown(NSEvent* event)
{
    (void)event;
    if (target() && action())
        NSApplication::sharedApplication()->sendAction(action(), target(), this);
}

void NSEditableImageView::setImage(NSImage* image)
{
    // The image is stored first, so a delegate that reads it back in its handler sees the new one.
    NSImageView::setImage(image);
    auto* responder = dynamic_cast<NSResponder*>(m_delegate);
    const SEL changed = sel_registerName("imageViewChanged:");
    if (responder)
        responder->tryToPerform(changed, this);
    else if (m_delegate && m_delegate->respondsToSelector(changed))
        m_delegate->performSelector(changed, this);
}

void NSEditableImageView::chooseImage(id sender)
{
    (void)sender;
    NSOpenPanel* panel = NSOpenPanel::openPanel();
    panel->setCanChooseFiles(YES);
    panel->setCanChooseDirectories(NO);
    panel->setCanCreateDirectories(NO);
    panel->setAllowsMultipleSelection(NO);
    panel->setAllowedFileTypes(NSArray::arrayWithObject(kUTTypeImage));
    // Null unless setDirectoryURL was called, in which case the panel starts there.
    panel->setDirectoryURL(m_directoryURL);
    // The view may be let go of while the panel runs.
    NSRetain(this);
    if (panel->runModal() == NSModalResponseOK) {
        NSArray* urls = panel->URLs();
        // Multiple selection is off, so the last URL is the only one; an empty list ends with no
        // image set.
        auto* url = urls && urls->count() ? static_cast<NSURL*>(urls->lastObject()) : nullptr;
        NSString* path = url ? url->path() : nullptr;
        NSImage* image = path ? NSImage::imageWithContentsOfFile(path) : nullptr;
        // Only a file that loaded as an image is taken.
        if (image && image->isValid()) {
            // The delegate is offered imageViewChanged: from within this call, and the message
            // with the path follows it.
            setImage(image);
            const SEL chosen = sel_registerName("imageViewChanged:newPath:");
            if (m_delegate && m_delegate->respondsToSelector(chosen))
                m_delegate->performSelector(chosen, this, path);
        }
    }
    // Balances the retain above on every outcome, cancel included; the view may be freed here, so
    // nothing may touch it afterwards.
    NSRelease(this);
}
