/*
 * Carries each edit of the attributed string to those who depend on it: first the delegate and the
 * notification observers, then each layout manager and the text views of its containers. A listed
 * manager is retained once and points back to this storage; leaving the list, or the storage's
 * end, clears that pointer before the release.
 */
#include "Platform/AppKit/NSTextStorage.h"

#include "Platform/AppKit/NSLayoutManager.h"
#include "Platform/AppKit/NSTextContainer.h"
#include "Platform/AppKit/NSTextView.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

NS_DEFINE_CLASS(NSTextStorage, NSMutableAttributedString)

NSString* const NSTextStorageWillProcessEditingNotification = "NSTextStorageWillProcessEditingNotification"_ns;
NSString* const NSTextStorageDidProcessEditingNotification = "NSTextStorageDidProcessEditingNotification"_ns;

namespace {

// The delegate hears before the centre's observers, both with the same notification.
void tell(NSTextStorage* storage, const char* selector, NSString* name)
{
    NSNotification* notification = NSNotification::notificationWithName(name, storage);
    const SEL sel = sel_registerName(selector);
    if (id delegate = storage->delegate(); delegate && delegate->respondsToSelector(sel))
        delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

}   // namespace

NSTextStorage::~NSTextStorage()
{
    for (NSLayoutManager* manager : m_managers) {
        manager->setTextStorage(nullptr);
        NSRelease(manager);
    }
}

void NSTextStorage::addLayoutManager(NSLayoutManager* manager)
{
    // A manager already in the list is left alone, so one removal balances its one retain.
    if (!manager || std::find(m_managers.begin(), m_managers.end(), manager) != m_managers.end())
        return;
    m_managers.push_back(NSRetain(manager));
    manager->setTextStorage(this);
}

void NSTextStorage::removeLayoutManager(NSLayoutManager* manager)
{
    auto found = std::find(m_managers.begin(), m_managers.end(), manager);
    if (found == m_managers.end())
        return;
    m_managers.erase(found);
    manager->setTextStorage(nullptr);
    NSRelease(manager);
}

void NSTextStorage::edited(NSRange newRange, NSInteger changeInLength)
{
    // Held to the end, since a delegate or observer may drop the last reference to the storage
    // while it is told.
    CFRef<NSTextStorage*> self = CFRef<NSTextStorage*>::retain(this);
    // Set before anyone is told, for the delegate to read: 3 characters put over 1 at index 5 are
    // {5, 3} and 2.
    m_editedRange = newRange;
    m_changeInLength = changeInLength;
    tell(this, "textStorageWillProcessEditing:", NSTextStorageWillProcessEditingNotification);
    tell(this, "textStorageDidProcessEditing:", NSTextStorageDidProcessEditingNotification);
    // A copy: a view told of the edit may change the managers.
    const std::vector<NSLayoutManager*> managers = m_managers;
    for (NSLayoutManager* manager : managers) {
        manager->textStorageEdited(newRange, changeInLength);
        for (NSTextContainer* container : manager->textContainers()) {
            if (NSTextView* view = container->textView())
                view->textStorageEdited(newRange, changeInLength);
        }
    }
}
