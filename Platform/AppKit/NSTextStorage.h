// NSTextStorage: the attributed string behind laid-out text; it tells its
// layout managers about each edit, so their layout follows the text.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"

#include <vector>

class NSLayoutManager;

class NSTextStorage : public NSMutableAttributedString {
    NS_DECLARE_CLASS(NSTextStorage, NSMutableAttributedString)
public:
    using NSMutableAttributedString::NSMutableAttributedString;

    // Retains the manager and sets itself as the manager's storage.
    void addLayoutManager(NSLayoutManager* manager);
    void removeLayoutManager(NSLayoutManager* manager);
    const std::vector<NSLayoutManager*>& layoutManagers() const { return m_managers; }

protected:
    ~NSTextStorage() override;
    void edited(NSRange newRange, NSInteger changeInLength) override;

private:
    std::vector<NSLayoutManager*> m_managers;   // retained
};
