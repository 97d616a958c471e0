/*
 * Holds paragraph layout settings as plain value objects, compared and copied field by field. Both
 * kinds of copy and the mutable setter go through assign, so a new field has to be added there and
 * in isEqual. One shared default style is made on first use and also stands in when a null style
 * is assigned.
 */
#include "Platform/AppKit/NSParagraphStyle.h"

#include "Platform/CoreFoundation/NSString.h"

#include <QString>
#include <functional>

NS_DEFINE_CLASS(NSParagraphStyle, NSObject)
NS_DEFINE_CLASS(NSMutableParagraphStyle, NSParagraphStyle)

NSParagraphStyle* NSParagraphStyle::defaultParagraphStyle()
{
    static NSParagraphStyle* style = [] {
        auto* made = new NSParagraphStyle;
        // Callers share this one object, so it is made immortal instead of being left to their
        // retains and releases.
        made->makeImmortal();
        return made;
    }();
    return style;
}

NSParagraphStyle* NSParagraphStyle::copy() const
{
    auto* style = new NSParagraphStyle;
    style->assign(*this);
    return style;
}

NSMutableParagraphStyle* NSParagraphStyle::mutableCopy() const
{
    auto* style = new NSMutableParagraphStyle;
    style->setParagraphStyle(this);
    return style;
}

void NSParagraphStyle::assign(const NSParagraphStyle& other)
{
    m_alignment = other.m_alignment;
    m_lineBreakMode = other.m_lineBreakMode;
    m_lineSpacing = other.m_lineSpacing;
    m_paragraphSpacing = other.m_paragraphSpacing;
    m_paragraphSpacingBefore = other.m_paragraphSpacingBefore;
    m_headIndent = other.m_headIndent;
    m_firstLineHeadIndent = other.m_firstLineHeadIndent;
    m_tailIndent = other.m_tailIndent;
    m_minimumLineHeight = other.m_minimumLineHeight;
    m_maximumLineHeight = other.m_maximumLineHeight;
    m_lineHeightMultiple = other.m_lineHeightMultiple;
}

void NSMutableParagraphStyle::setParagraphStyle(const NSParagraphStyle* other)
{
    // Null resets each field to the shared default rather than leaving the old values.
    assign(other ? *other : *defaultParagraphStyle());
}

BOOL NSParagraphStyle::isEqual(const NSObject* other) const
{
    // The cast also accepts the mutable subclass, so a mutable style equals an immutable one with
    // the same fields; null or another class gives NO.
    auto* style = dynamic_cast<const NSParagraphStyle*>(other);
    return style && style->m_alignment == m_alignment && style->m_lineBreakMode == m_lineBreakMode &&
        style->m_lineSpacing == m_lineSpacing && style->m_paragraphSpacing == m_paragraphSpacing &&
        style->m_paragraphSpacingBefore == m_paragraphSpacingBefore && style->m_headIndent == m_headIndent &&
        style->m_firstLineHeadIndent == m_firstLineHeadIndent && style->m_tailIndent == m_tailIndent &&
        style->m_minimumLineHeight == m_minimumLineHeight && style->m_maximumLineHeight == m_maximumLineHeight &&
        style->m_lineHeightMultiple == m_lineHeightMultiple;
}

NSUInteger NSParagraphStyle::hash() const
{
    // Three fields are enough, since equal styles agree on them; styles differing elsewhere merely
    // collide. The default style gives 4 * 31 + 0 = 124 before the indent's hash is added.
    return m_alignment * 31 + m_lineBreakMode + std::hash<CGFloat>()(m_headIndent);
}

NSString* NSParagraphStyle::copyDescription() const
{
    return new NSString(QStringLiteral("Alignment %1, LineBreakMode %2, HeadIndent %3, FirstLineHeadIndent %4")
                            .arg(m_alignment)
                            .arg(m_lineBreakMode)
                            .arg(double(m_headIndent))
                            .arg(double(m_firstLineHeadIndent)));
}
