// NSFont: one installed face at a point size. Faces are found through
// fontconfig by PostScript name ("DejaVuSans-Bold"); fontName answers that
// name, familyName the family ("DejaVu Sans"), displayName the full name
// ("DejaVu Sans Bold"). A point is one unit of user space, as on the
// platform, whatever the screen's resolution.
//
// Lookups work without a GUI application (fontconfig alone); metrics need
// one (Qt's font engines): without it they are estimated from the size.
//
// Knowingly different from the platform: fontWithName also accepts a face's
// full name or a family name (its regular face), and compares names without
// regard to case when no exact match exists; the system font is the
// desktop's general font (fontconfig's "sans-serif" without a GUI).
// Main thread only for metrics; lookups are thread-safe.
#pragma once

#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

using NSFontTraitMask = NSUInteger;
constexpr NSFontTraitMask NSItalicFontMask = 0x00000001;
constexpr NSFontTraitMask NSBoldFontMask = 0x00000002;
constexpr NSFontTraitMask NSUnboldFontMask = 0x00000004;
constexpr NSFontTraitMask NSFixedPitchFontMask = 0x00000400;
constexpr NSFontTraitMask NSUnitalicFontMask = 0x01000000;

class NSFont : public NSObject {
    NS_DECLARE_CLASS(NSFont, NSObject)
public:
    // The size a size of 0 (or below, or not a number) stands for.
    static constexpr double kDefaultPointSize = 12.0;

    // Autoreleased; nil when no installed face has this name.
    static NSFont* fontWithName(const NSString* fontName, double fontSize);
    // Autoreleased: the desktop's general font, its regular and bold faces
    // (a family without a bold face is emboldened when drawn).
    static NSFont* systemFontOfSize(double fontSize);
    static NSFont* boldSystemFontOfSize(double fontSize);
    static NSFont* userFontOfSize(double fontSize) { return systemFontOfSize(fontSize); }
    static NSFont* labelFontOfSize(double fontSize) { return systemFontOfSize(fontSize); }
    static NSFont* userFixedPitchFontOfSize(double fontSize);   // fontconfig's "monospace"
    static double systemFontSize() { return kDefaultPointSize; }
    static double smallSystemFontSize() { return 10.0; }
    static double labelFontSize() { return 10.0; }

    // The same face at another size (autoreleased).
    NSFont* fontWithSize(double fontSize) const;
    // The face of this family closest to the traits (bold, italic and their
    // opposites); the receiver when the family has no better face, marked to
    // be emboldened or slanted when drawn. Autoreleased.
    NSFont* fontWithTraits(NSFontTraitMask traits) const;
    NSFontTraitMask traits() const;   // bold, italic, fixed pitch

    NSString* fontName() const { return m_postScriptName; }
    NSString* familyName() const { return m_family; }
    NSString* displayName() const { return m_displayName; }
    NSString* styleName() const { return m_style; }
    double pointSize() const { return m_size; }
    bool isFixedPitch() const { return m_fixedPitch; }

    // Metrics in points (descender negative, as on the platform).
    CGFloat ascender() const;
    CGFloat descender() const;
    CGFloat leading() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    // The height of one line of this font as the text system lays it out.
    CGFloat defaultLineHeightForFont() const;
    // The width of the text in this font on one line.
    CGFloat widthOfString(const NSString* text) const;

    // Same face (PostScript name), size and synthesised traits.
    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    // "<PostScript name> <size>pt"
    NSString* copyDescription() const override;

    // The backend's font (Qt/NSFontQt.h); made on first use.
    struct Impl;
    Impl& impl() const;

    // The fields of a face as fontconfig describes it (for the backend).
    struct Face {
        NSString* postScriptName = nullptr;
        NSString* family = nullptr;
        NSString* style = nullptr;
        NSString* displayName = nullptr;
        int weight = 80;   // fontconfig's scale: 80 regular, 200 bold
        int slant = 0;   // 0 roman, 100 italic, 110 oblique
        bool fixedPitch = false;
    };

protected:
    ~NSFont() override;

private:
    NSFont(const Face& face, double size, bool emboldened, bool slanted);

    NSString* m_postScriptName;   // all retained
    NSString* m_family;
    NSString* m_style;
    NSString* m_displayName;
    int m_weight;
    int m_slant;
    bool m_fixedPitch;
    double m_size;
    bool m_emboldened;   // drawn bolder than the face
    bool m_slanted;   // drawn slanted
    mutable std::unique_ptr<Impl> m_impl;
};
