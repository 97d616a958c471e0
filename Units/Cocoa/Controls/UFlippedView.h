// NSFlippedView: a view whose origin is at its top left; interface files use it.
#pragma once

#include "Platform/AppKit/NSView.h"

class NSFlippedView : public NSView {
    NS_DECLARE_CLASS(NSFlippedView, NSView)
public:
    NSFlippedView() = default;
    explicit NSFlippedView(NSRect frame) : NSView(frame) {}
    BOOL isFlipped() const override { return YES; }

protected:
    ~NSFlippedView() override = default;
};
