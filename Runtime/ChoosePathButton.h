// ChoosePathButton: the button beside a path field in interface files that
// opens the chooser. No code makes one; the interface file's button shows
// the shared search image below an empty title once it wakes.
#pragma once

#include "Platform/AppKit/NSButton.h"

class NSChoosePathButton : public NSButton {
    NS_DECLARE_CLASS(NSChoosePathButton, NSButton)
public:
    NSChoosePathButton() = default;
    explicit NSChoosePathButton(NSRect frame) : NSButton(frame) {}

    // The first button to wake loads "Search.png" from the resources as a
    // 16 by 16 point template image, shared by every button for the
    // program's life; without the file the buttons show no image.
    void awakeFromNib();

    // The shared image, nil before the first button woke.
    static NSImage* searchImage();
};
