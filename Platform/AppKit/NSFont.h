// NSFont: a font as a value: a family name and a point size. Nothing is
// rendered here; drawing code turns the pair into a QFont of its own.
//
// Knowingly different from the platform: fonts are named by family, so
// fontName answers the family name (the platform answers a PostScript name),
// and a family is looked up in Qt's font database, which needs a
// QGuiApplication. Without one (command-line tools, core tests) every
// non-empty name is taken as installed, and the system font is "Sans".
// Main thread only.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

class NSFont : public NSObject {
    NS_DECLARE_CLASS(NSFont, NSObject)
public:
    // The size a size of 0 (or below, or not a number) stands for.
    static constexpr double kDefaultPointSize = 12.0;

    // Autoreleased; nil when no installed family has this name (compared
    // without regard to case; the font keeps the installed spelling).
    static NSFont* fontWithName(const NSString* fontName, double fontSize);
    // Autoreleased: the desktop's general font family at this size.
    static NSFont* systemFontOfSize(double fontSize);
    static double systemFontSize() { return kDefaultPointSize; }

    NSString* fontName() const { return m_family; }
    NSString* familyName() const { return m_family; }
    double pointSize() const { return m_size; }

    // Same family (exact spelling) and size.
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    // "<family> <size>pt"
    NSString* copyDescription() const override;

protected:
    ~NSFont() override;

private:
    NSFont(NSString* family, double size);

    NSString* m_family;   // retained
    double m_size;
};
