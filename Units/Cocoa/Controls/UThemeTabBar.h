// UThemeTabBar: a tab bar drawn from seven images, the bar's background
// tiled behind it and each tab from a left cap, a tiled middle and a right
// cap, with an embossed title. The images come in an NSThemeTabBarImages
// record; the bar retains each image it is given for as long as it keeps it
// (whoever filled the record may release or reload its own at any time: a
// bar of a window still on screen draws from the images it retained).
#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Units/Cocoa/Controls/UTabBar.h"

// The seven tab images, in this order.
struct NSThemeTabBarImages {
    CGImageRef background = nullptr;
    CGImageRef unselectedLeft = nullptr;
    CGImageRef unselectedMiddle = nullptr;
    CGImageRef unselectedRight = nullptr;
    CGImageRef selectedLeft = nullptr;
    CGImageRef selectedMiddle = nullptr;
    CGImageRef selectedRight = nullptr;
};

class NSThemeTabBar : public NSTabBar {
    NS_DECLARE_CLASS(NSThemeTabBar, NSTabBar)
public:
    NSThemeTabBar() : NSThemeTabBar(NSRect{}) {}
    explicit NSThemeTabBar(NSRect frame) : NSTabBar(frame) {}
    NSThemeTabBar(NSRect frame, bool fromInterfaceFile) : NSTabBar(frame, fromInterfaceFile) {}
    ~NSThemeTabBar() override;

    const NSThemeTabBarImages& images() const { return m_images; }
    // Retains the record's images and releases those it had.
    void setImages(const NSThemeTabBarImages& images);
    // Tiles the background image over the bounds; no dark fill.
    void drawRect(NSRect dirtyRect) override;

private:
    NSThemeTabBarImages m_images;
};

class NSThemeTabBarItem : public NSTabBarItem {
    NS_DECLARE_CLASS(NSThemeTabBarItem, NSTabBarItem)
public:
    NSThemeTabBarItem(const NSString* title, const NSString* identifier);

    // A copy of the bar's record; all nil outside a theme tab bar.
    NSThemeTabBarImages images() const;
    NSFont* textFont() override;
    void drawRect(NSRect dirtyRect) override;
    // An emboss one point below (selected) or a shadow one point above.
    void drawTitle(const NSString* title) override;
};
