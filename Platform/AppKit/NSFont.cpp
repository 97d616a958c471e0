/*
 * Finds fonts through fontconfig and describes each as a face, a point size and two flags for
 * traits the face lacks. Named fonts are looked up directly, while the system and fixed-pitch
 * fonts start from the desktop's family and take its closest face. Changing size or traits makes a
 * new NSFont and leaves the old one as it was. The bold and italic flags mark what has to be
 * synthesised when drawing, and they count in traits and in equality just as the face does.
 */
#include "Platform/AppKit/NSFont.h"

#include "Platform/AppKit/Linux/FontConfig.h"
#include "Platform/AppKit/Qt/NSFontQt.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>
#include <functional>

NS_DEFINE_CLASS(NSFont, NSObject)

namespace {

// The platform takes 0 and negative sizes as the default size; a size read
// from a preference file may also be no number at all.
double effectiveSize(double size)
{
    // The finite test catches infinities, which would pass the comparison with 0; NaN fails both
    // tests.
    return std::isfinite(size) && size > 0 ? size : NSFont::kDefaultPointSize;
}

NSString* str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

NSFont::Face faceOf(const FontConfig::FaceInfo& info)
{
    NSFont::Face face;
    face.postScriptName = str(info.postScriptName);
    face.family = str(info.family);
    face.style = str(info.style);
    face.displayName = str(info.fullName);
    face.weight = info.weight;
    face.slant = info.slant;
    face.fixedPitch = info.fixedPitch;
    return face;
}

// The desktop's general family: the application's theme with a GUI, else
// what fontconfig makes of the generic name.
std::string generalFamily(const char* generic, QFontDatabase::SystemFont kind)
{
    if (NSFontQt::haveFonts()) {
        const QString family = QFontDatabase::systemFont(kind).family();
        // The theme's family is used only if fontconfig knows it too, since the face is looked up
        // there next. Otherwise the generic name goes on.
        if (!family.isEmpty() && FontConfig::faceNamed(family.toStdString()))
            return family.toStdString();
    }
    return generic;
}

std::optional<FontConfig::FaceInfo> faceOfWeight(const std::string& family, int weight, int slant)
{
    // The family's own faces first, so the match stays in the family.
    const std::vector<FontConfig::FaceInfo> faces = FontConfig::facesOfFamily(family);
    const FontConfig::FaceInfo* best = nullptr;
    // Lower is better. For weight 80 upright, a regular face of 80 costs 0, a condensed one 50, a
    // bold of 200 costs 120 and an italic of 80 costs 1000. The right slant therefore outweighs
    // ordinary weight differences.
    auto cost = [&](const FontConfig::FaceInfo& f) {
        return std::abs(f.weight - weight) + ((f.slant != 0) != (slant != 0) ? 1000 : 0) +
            (f.style.find("Condensed") != std::string::npos ? 50 : 0);
    };
    for (const FontConfig::FaceInfo& face : faces)
        if (!best || cost(face) < cost(*best))
            best = &face;
    if (best)
        return *best;
    // Reached only when the family has no faces listed; the match may then belong to another
    // family, which fontWithTraits checks for.
    return FontConfig::match(family, weight, slant);
}

}   // namespace

// The size is stored as given, so callers pass it through effectiveSize first or reuse one that
// already went through it.
NSFont::NSFont(const Face& face, double size, bool emboldened, bool slanted)
    : m_postScriptName(NSRetain(face.postScriptName)),
      m_family(NSRetain(face.family)),
      m_style(NSRetain(face.style)),
      m_displayName(NSRetain(face.displayName)),
      m_weight(face.weight),
      m_slant(face.slant),
      m_fixedPitch(face.fixedPitch),
      m_size(size),
      m_emboldened(emboldened),
      m_slanted(slanted)
{
}

NSFont::~NSFont()
{
    NSRelease(m_postScriptName);
    NSRelease(m_family);
    NSRelease(m_style);
    NSRelease(m_displayName);
}

NSFont* NSFont::fontWithName(const NSString* fontName, double fontSize)
{
    if (!fontName)
        return nullptr;
    const auto info = FontConfig::faceNamed(fontName->UTF8String());
    if (!info)
        return nullptr;
    return NSAutorelease(new NSFont(faceOf(*info), effectiveSize(fontSize), false, false));
}

NSFont* NSFont::systemFontOfSize(double fontSize)
{
    const auto info = faceOfWeight(generalFamily("sans-serif", QFontDatabase::GeneralFont), 80, 0);
    Face face;
    if (info)
        face = faceOf(*info);
    else
        face = Face{"Sans"_ns, "Sans"_ns, "Regular"_ns, "Sans"_ns};
    return NSAutorelease(new NSFont(face, effectiveSize(fontSize), false, false));
}

NSFont* NSFont::boldSystemFontOfSize(double fontSize)
{
    return systemFontOfSize(fontSize)->fontWithTraits(NSBoldFontMask);
}

NSFont* NSFont::userFixedPitchFontOfSize(double fontSize)
{
    const auto info = faceOfWeight(generalFamily("monospace", QFontDatabase::FixedFont), 80, 0);
    if (!info)
        return systemFontOfSize(fontSize);
    return NSAutorelease(new NSFont(faceOf(*info), effectiveSize(fontSize), false, false));
}

NSFont* NSFont::fontWithSize(double fontSize) const
{
    const Face face{m_postScriptName, m_family, m_style, m_displayName, m_weight, m_slant, m_fixedPitch};
    return NSAutorelease(new NSFont(face, effectiveSize(fontSize), m_emboldened, m_slanted));
}

NSFontTraitMask NSFont::traits() const
{
    NSFontTraitMask mask = 0;
    // A face counts as bold from weight 180, the same limit fontWithTraits uses to decide on
    // emboldening.
    if (m_emboldened || m_weight >= 180)
        mask |= NSBoldFontMask;
    if (m_slanted || m_slant != 0)
        mask |= NSItalicFontMask;
    if (m_fixedPitch)
        mask |= NSFixedPitchFontMask;
    return mask;
}

NSFont* NSFont::fontWithTraits(NSFontTraitMask wanted) const
{
    const NSFontTraitMask have = traits();
    bool bold = have & NSBoldFontMask, italic = have & NSItalicFontMask;
    // Traits not mentioned in the mask stay as they are. The removing masks are tested last, so
    // they win when both are given.
    if (wanted & NSBoldFontMask)
        bold = true;
    if (wanted & NSUnboldFontMask)
        bold = false;
    if (wanted & NSItalicFontMask)
        italic = true;
    if (wanted & NSUnitalicFontMask)
        italic = false;
    // Nothing changes, so the same object is returned, retained and autoreleased to last as long
    // as a new one would.
    if (bold == bool(have & NSBoldFontMask) && italic == bool(have & NSItalicFontMask))
        return NSAutorelease(NSRetain(const_cast<NSFont*>(this)));
    const int weight = bold ? 200 : 80;
    const auto info = faceOfWeight(m_family->UTF8String(), weight, italic ? 100 : 0);
    Face face{m_postScriptName, m_family, m_style, m_displayName, m_weight, m_slant, m_fixedPitch};
    // A substitute from another family is refused and the current face kept, so a trait change
    // never switches family.
    if (info && info->family == m_family->UTF8String())
        face = faceOf(*info);
    // What the family lacks is synthesised when drawn.
    const bool embolden = bold && face.weight < 180;
    const bool slant = italic && face.slant == 0;
    return NSAutorelease(new NSFont(face, m_size, embolden, slant));
}

BOOL NSFont::isEqual(const NSObject* other) const
{
    if (other == this)
        return YES;
    auto* font = dynamic_cast<const NSFont*>(other);
    // Sizes are compared exactly, and nil or an object of another class gives NO.
    return font && font->m_size == m_size && font->m_emboldened == m_emboldened && font->m_slanted == m_slanted &&
        font->m_postScriptName->isEqualToString(m_postScriptName);
}

NSUInteger NSFont::hash() const
{
    // Equal fonts share name and size, so they hash alike. Fonts differing only in the synthesised
    // flags collide here and are told apart by isEqual.
    return m_postScriptName->hash() ^ (std::hash<double>{}(m_size) << 1);
}

NSString* NSFont::copyDescription() const
{
    return new NSString(QStringLiteral("%1 %2pt").arg(m_postScriptName->qString()).arg(m_size));
}
