/*
 * Creates a controller's view on first use and owns it along with the title, nib name and
 * represented object. view() calls loadView(), which either loads the named nib with the
 * controller as owner or makes an empty NSView; both must end in setView() for viewDidLoad() to
 * run.
 */
#include "Platform/AppKit/NSViewController.h"

#include "Platform/AppKit/NSNib.h"

#include "Platform/AppKit/NSView.h"

NS_DEFINE_CLASS(NSViewController, NSResponder, NS_METHOD(NSViewController, "setView:", setView))

NSViewController::NSViewController() = default;

NSViewController::NSViewController(const NSString* nibName, NSBundle* bundle)
    : m_nibName(nibName ? nibName->copy() : nullptr),
      m_nibBundle(bundle)
{
}

NSViewController::~NSViewController()
{
    NSRelease(m_view);
    NSRelease(m_representedObject);
    NSRelease(m_title);
    NSRelease(m_nibName);
    NSRelease(m_topLevelObjects);
}

void NSViewController::setNibName(const NSString* nibName, NSBundle* bundle)
{
    // Copied before the release, since the argument may be the stored name itself.
    NSString* copy = nibName ? nibName->copy() : nullptr;
    NSRelease(m_nibName);
    m_nibName = copy;
    m_nibBundle = bundle;
}

NSView* NSViewController::view()
{
    // A load that leaves no view is tried again on the next call, as is one after
    // setView(nullptr).
    if (!m_view) {
        loadView();
        if (m_view)
            viewDidLoad();
    }
    return m_view;
}

void NSViewController::setView(NSView* view)
{
    NSRetain(view);
    NSRelease(m_view);
    m_view = view;
}

void NSViewController::loadView()
{
    // With a nib name set, a failed load leaves the view null; there is no fallback to the plain
    // view.
    if (m_nibName) {
        NSArray* objects = nullptr;
        if (NSBundleNibLoading::loadNibNamed(m_nibBundle, m_nibName, this, &objects)) {
            NSRelease(m_topLevelObjects);
            m_topLevelObjects = NSRetain(objects);
        }
        return;
    }
    auto* view = new NSView;
    setView(view);
    // Gives up the reference from new, leaving the one setView() took.
    view->release();
}

void NSViewController::setRepresentedObject(id object)
{
    NSRetain(object);
    NSRelease(m_representedObject);
    m_representedObject = object;
}

void NSViewController::setTitle(const NSString* title)
{
    NSString* copy = title ? title->copy() : nullptr;
    NSRelease(m_title);
    m_title = copy;
}
