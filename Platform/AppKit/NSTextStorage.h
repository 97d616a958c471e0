// NSTextStorage: the attributed string behind laid-out text; it tells its
// layout managers about each edit, so their layout follows the text, and
// the text views of their containers, so what they show follows it too.
//
// Each edit (or the outermost endEditing) is processed once: the delegate
// (not retained) is sent textStorageWillProcessEditing: and then
// textStorageDidProcessEditing: with the notification of that name, by
// selector name when it answers them, and the notifications are posted to
// the default centre. The attributes are not fixed in between.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"

#include <vector>

class NSLayoutManager;

extern NSString* const NSTextStorageWillProcessEditingNotification;
extern NSString* const NSTextStorageDidProcessEditingNotification;

using NSTextStorageEditActions = NSUInteger;
constexpr NSTextStorageEditActions NSTextStorageEditedAttributes = 1;
constexpr NSTextStorageEditActions NSTextStorageEditedCharacters = 2;

class NSTextStorage : public NSMutableAttributedString {
    NS_DECLARE_CLASS(NSTextStorage, NSMutableAttributedString)
public:
    using NSMutableAttributedString::NSMutableAttributedString;

    // Retains the manager and sets itself as the manager's storage.
    void addLayoutManager(NSLayoutManager* manager);
    void removeLayoutManager(NSLayoutManager* manager);
    const std::vector<NSLayoutManager*>& layoutManagers() const { return m_managers; }

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }
    // The edit being processed: the range of the new text and the change in
    // length (meaningful while the delegate is told).
    NSRange editedRange() const { return m_editedRange; }
    NSInteger changeInLength() const { return m_changeInLength; }

protected:
    ~NSTextStorage() override;
    void edited(NSRange newRange, NSInteger changeInLength) override;

private:
    std::vector<NSLayoutManager*> m_managers;   // retained
    id m_delegate = nullptr;
    NSRange m_editedRange{0, 0};
    NSInteger m_changeInLength = 0;
};
