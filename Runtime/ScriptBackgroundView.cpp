/*
 * Paints the backdrop of a widget and works out where its output goes inside it. All measures and
 * colours are read from the model at the moment of the call, so a changed property shows at the
 * next redraw without being pushed here. The layout methods build on contentInset, while drawRect
 * derives its own, smaller inset from the same border, blur and offset keys; the two have to
 * change together or the output slides over the border. The model is retained from setScript until
 * it is replaced or the view goes.
 */
#include "Runtime/ScriptBackgroundView.h"

#include "Platform/AppKit/NSBezierPath.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Runtime/CountedText.h"
#include "Runtime/DesktopScript.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"
#include "Units/Cocoa/CGUtilitiesText.h"
#include "Units/Cocoa/NSDrawingThemes.h"
#include "Units/Cocoa/NSViewUtilities.h"

#include <cstdlib>

NS_DEFINE_CLASS(TScriptBackgroundView, NSView)

namespace {

// The corner arc of the rounded rectangles the background is drawn with.
constexpr CGFloat kCornerArcRadius = 1.5f;

}   // namespace

TScriptBackgroundView::TScriptBackgroundView(NSRect frame) : NSView(frame) {}

TScriptBackgroundView::~TScriptBackgroundView()
{
    if (m_script)
        m_script->Release();
}

void TScriptBackgroundView::setScript(TDesktopScript* script)
{
    // Setting the same model again has to stop here: the release below could drop its last
    // reference, and the retain after it would then touch a dead object.
    if (script == m_script)
        return;
    if (m_script)
        m_script->Release();
    m_script = script;
    if (m_script)
        m_script->Retain();
}

void TScriptBackgroundView::setLoading(BOOL flag)
{
    m_loading = flag;
    NSViewUtilities::setNeedsDisplay(this);
}

CGSize TScriptBackgroundView::contentInset() const
{
    if (!m_script)
        return CGSizeMake(0, 0);
    // With border 2, blur 4, padding 10 and offsets 3 and -5, the common part is 2 * 2 + 4 + 10 =
    // 18 and the inset comes to (21, 23).
    const SInt32 border = m_script->GetIntegerProperty("borderWidth");
    const SInt32 padding = m_script->GetIntegerProperty("padding");
    const SInt32 blur = m_script->GetIntegerProperty("backgroundShadowBlur");
    const SInt32 common = 2 * border + blur + padding;
    // An offset counts by its size, whichever way the shadow falls, and the inset is used on both
    // sides, so the content stays centred.
    return CGSizeMake(CGFloat(common + std::abs(m_script->GetIntegerProperty("backgroundShadowOffsetX"))),
                      CGFloat(common + std::abs(m_script->GetIntegerProperty("backgroundShadowOffsetY"))));
}

CGRect TScriptBackgroundView::contentFrame() const
{
    const CGSize inset = contentInset();
    return CGRectInset(backgroundFrame(), inset.width, inset.height);
}

CGRect TScriptBackgroundView::frameForContentSize(CGSize size) const
{
    const CGSize inset = contentInset();
    // This undoes contentFrame except for the 3 extra points: with an inset of (21, 23), a content
    // of 100 by 50 gives a frame of 142 by 99, from which contentFrame answers 100 by 53.
    return CGRectMake(0, 0, size.width + 2 * inset.width, size.height + 2 * inset.height + 3.0f);
}

void TScriptBackgroundView::drawRect(NSRect)
{
    if (!m_script)
        return;
    CGContextRef context = NSViewUtilities::CGContext(this);
    if (!context)
        return;
    // The placeholder replaces the whole background, so the style properties are not read while
    // loading.
    if (m_loading) {
        CGContextSetRGBFillColor(context, 0, 0, 0, 0.5f);
        CGUtilities::CGContextFillRoundedRect(context, bounds(), 8, 8);
        NSString* text = NSString::stringWithUTF8String(
            CountedText::cut("Loading " + std::string(m_script->GetName()->UTF8String()) + "...").c_str());
        CGUtilities::CGContextDrawText(context, bounds(), text, NSFont::boldSystemFontOfSize(14), NSColor::whiteColor(),
                                       CGUtilities::kCGTextOptionCenterHorizontally |
                                           CGUtilities::kCGTextOptionCenterVertically |
                                           CGUtilities::kCGTextOptionFlipVertically);
        return;
    }

    const SInt32 bw = m_script->GetIntegerProperty("borderWidth");
    const SInt32 sb = m_script->GetIntegerProperty("backgroundShadowBlur");
    const SInt32 ib = m_script->GetIntegerProperty("backgroundInnerShadowBlur");
    const SInt32 r = m_script->GetIntegerProperty("backgroundRadius");
    // Positive Y offsets point down on screen.
    const CGSize outerOffset = CGSizeMake(CGFloat(m_script->GetIntegerProperty("backgroundShadowOffsetX")),
                                          CGFloat(-m_script->GetIntegerProperty("backgroundShadowOffsetY")));
    const CGSize innerOffset = CGSizeMake(CGFloat(m_script->GetIntegerProperty("backgroundInnerShadowOffsetX")),
                                          CGFloat(-m_script->GetIntegerProperty("backgroundInnerShadowOffsetY")));
    // The shape is drawn smaller than the view to leave room for the shadow. With border 2, blur 4
    // and offsets 3 and -5 it is inset by (9, 11); contentInset adds one more border and the
    // padding to that.
    const CGRect rect = CGRectInset(backgroundFrame(), CGFloat(bw + sb) + std::abs(outerOffset.width),
                                    CGFloat(bw + sb) + std::abs(outerOffset.height));

    CGUtilities::CGContextSetRGBFillColor(context, m_script->GetColorProperty("backgroundColor"));
    CGUtilities::CGContextSetRGBStrokeColor(context, m_script->GetColorProperty("borderColor"));
    CGContextSetLineWidth(context, CGFloat(2 * bw));
    // Despite its key the value is an opacity, 1 being opaque. It stays set for all the drawing
    // below, shadows included.
    CGContextSetAlpha(context, m_script->GetFloatProperty("transparency"));

    if (sb > 0) {
        NSColor* shadowColor = m_script->GetColorProperty("backgroundShadowColor");
        // Twice, for a denser shadow.
        for (int pass = 0; pass < 2; ++pass) {
            // Saving and restoring the state confines the shadow to this fill; otherwise the fill
            // and stroke further down would cast one as well.
            CGContextSaveGState(context);
            CGContextSetShadowWithColor(context, outerOffset, CGFloat(2 * sb), shadowColor->CGColor());
            CGUtilities::CGContextAddRoundedRect(context, rect, CGFloat(r), CGFloat(r), kCornerArcRadius);
            // Filling uses up the current path, as clipping does, which is why the shape is added
            // anew before each step.
            CGContextFillPath(context);
            CGContextRestoreGState(context);
        }
    }

    // Inside the shape only what follows remains.
    CGUtilities::CGContextAddRoundedRect(context, rect, CGFloat(r), CGFloat(r), kCornerArcRadius);
    CGContextClip(context);
    // Clearing removes the two fills that cast the shadow, so a translucent background colour is
    // not laid over earlier coats of itself.
    CGContextClearRect(context, rect);
    // The clip keeps the inner half of the 2 bw line: a border bw wide.
    // A line width of 0 would still stroke a hairline: no border, no stroke.
    CGUtilities::CGContextAddRoundedRect(context, rect, CGFloat(r), CGFloat(r), kCornerArcRadius);
    CGContextDrawPath(context, bw > 0 ? kCGPathFillStroke : kCGPathFill);

    if (ib > 0) {
        // The inner shadow starts at the inside edge of the border, and the clip set above still
        // holds it within the shape.
        CGRect inner = CGRectInset(rect, CGFloat(bw), CGFloat(bw));
        inner.origin.y += 0.5f;
        NSBezierPath* path = NSBezierPath::bezierPathWithRoundedRect(inner, CGFloat(r), CGFloat(r));
        NSDrawingThemes::NSDrawInnerShadow(path, NSColor::clearColor(), 1, CGFloat(ib), innerOffset,
                                           m_script->GetColorProperty("backgroundInnerShadowColor"));
    }
}
