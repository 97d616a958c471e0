// NSLayoutManager: lays its text storage out in its text containers (a
// QTextDocument per container run, Qt/TextDocumentLayout.h) and draws it.
//
// Glyph indexes are character indexes here: each character is one glyph
// (ligatures are drawn but not counted apart). Positions are in the
// container's coordinates: y grows down from the container's top, whatever
// the context's flipped flag (a point given to the drawing calls is where the
// container's top left corner goes; in an unflipped context the text still
// reads upright, growing downwards from that point).
// Layout is made when first asked for after an edit. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/CFBase.h"

#include <memory>
#include <vector>

class NSFont;
class NSTextContainer;
class NSTextStorage;

class NSLayoutManager : public NSObject {
    NS_DECLARE_CLASS(NSLayoutManager, NSObject)
public:
    NSLayoutManager();

    NSTextStorage* textStorage() const { return m_storage; }   // not retained
    // Called by the storage's addLayoutManager.
    void setTextStorage(NSTextStorage* storage);
    // Retains the container; text flows from one container into the next.
    void addTextContainer(NSTextContainer* container);
    void removeTextContainerAtIndex(NSUInteger index);
    const std::vector<NSTextContainer*>& textContainers() const { return m_containers; }

    NSUInteger numberOfGlyphs() const;
    // The glyphs laid into the container (empty for a container not ours).
    NSRange glyphRangeForTextContainer(NSTextContainer* container);
    NSRange glyphRangeForCharacterRange(NSRange charRange, NSRange* actualCharRange);
    NSRange characterRangeForGlyphRange(NSRange glyphRange, NSRange* actualGlyphRange);
    // Lays out the container now.
    void ensureLayoutForTextContainer(NSTextContainer* container);
    // Forgets the layout of the characters (and everything after them).
    void invalidateLayoutForCharacterRange(NSRange charRange, NSRange* actualCharRange);

    // The area the laid-out lines take in the container.
    NSRect usedRectForTextContainer(NSTextContainer* container);
    // The empty line after a text that ends with a line break (or of an
    // empty text), in its container; the zero rectangle when there is none.
    NSRect extraLineFragmentRect();
    // Kept, not used: Qt's typesetter is the one behaviour, and it never hyphenates.
    NSInteger typesetterBehavior() const { return m_typesetterBehavior; }
    void setTypesetterBehavior(NSInteger behavior) { m_typesetterBehavior = behavior; }
    float hyphenationFactor() const { return m_hyphenationFactor; }
    void setHyphenationFactor(float factor) { m_hyphenationFactor = factor; }
    // The box of the glyphs' line fragments inside the container.
    NSRect boundingRectForGlyphRange(NSRange glyphRange, NSTextContainer* container);
    // One rectangle per line the characters take in the container (for
    // selections); `selectedCharRange` is not used. The array lives until the
    // next call; `rectCount` (may be nil) gets its size.
    const NSRect* rectArrayForCharacterRange(NSRange charRange, NSRange selectedCharRange, NSTextContainer* container,
                                             NSUInteger* rectCount);
    // The line's rectangle (full container width) of the glyph; its glyphs at
    // `effectiveGlyphRange` (may be nil). The zero rectangle past the end.
    NSRect lineFragmentRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange);
    NSRect lineFragmentUsedRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange);
    // The glyph's position in its line fragment (x from the fragment's left,
    // y the baseline from its top).
    NSPoint locationForGlyphAtIndex(NSUInteger glyphIndex);
    NSUInteger glyphIndexForPoint(NSPoint point, NSTextContainer* container, CGFloat* fractionOfDistanceThroughGlyph);
    NSUInteger characterIndexForPoint(NSPoint point, NSTextContainer* container,
                                      CGFloat* fractionOfDistanceBetweenInsertionPoints);

    // Into the current graphics context, with the container's origin at the point.
    void drawBackgroundForGlyphRange(NSRange glyphRange, NSPoint origin);
    void drawGlyphsForGlyphRange(NSRange glyphRange, NSPoint origin);

    // The height of one line of the font as this manager lays it out.
    CGFloat defaultLineHeightForFont(const NSFont* font) const;

    struct Impl;   // Qt/TextDocumentLayout.h

protected:
    ~NSLayoutManager() override;

private:
    friend class NSTextStorage;
    void textStorageEdited(NSRange newRange, NSInteger changeInLength);
    Impl& layout();

    NSTextStorage* m_storage = nullptr;   // not retained: the storage owns its managers
    std::vector<NSTextContainer*> m_containers;   // retained
    std::unique_ptr<Impl> m_impl;
    std::vector<NSRect> m_rects;
    NSInteger m_typesetterBehavior = -1;
    float m_hyphenationFactor = 0;
};
