// FailureMarkView: the small mark a desktop window shows in its top right
// corner while the widget's last run failed (a red disc with a white "!").
// Its tool tip, and the window's, say why (TScriptInstance::GetFailure).
#pragma once

#include "Platform/AppKit/NSView.h"

class TFailureMarkView : public NSView {
    NS_DECLARE_CLASS(TFailureMarkView, NSView)
public:
    // The side of the mark and its distance from the window's edges.
    static constexpr CGFloat kSize = 16;
    static constexpr CGFloat kInset = 4;

    explicit TFailureMarkView(NSRect frame);
    // Its frame in a window content of those bounds.
    static NSRect frameInBounds(NSRect bounds);

    void drawRect(NSRect dirtyRect) override;
    BOOL isFlipped() const override { return NO; }

protected:
    ~TFailureMarkView() override = default;
};
