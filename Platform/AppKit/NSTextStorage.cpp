#include "Platform/AppKit/NSTextStorage.h"

#include "Platform/AppKit/NSLayoutManager.h"

#include <algorithm>

NS_DEFINE_CLASS(NSTextStorage, NSMutableAttributedString)

NSTextStorage::~NSTextStorage()
{
    for (NSLayoutManager* manager : m_managers) {
        manager->setTextStorage(nullptr);
        NSRelease(manager);
    }
}

void NSTextStorage::addLayoutManager(NSLayoutManager* manager)
{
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
    for (NSLayoutManager* manager : m_managers)
        manager->textStorageEdited(newRange, changeInLength);
}
