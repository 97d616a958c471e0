// NSGraphicsContext: the AppKit drawing destination over a Core Graphics
// context (its graphics port, retained). The flipped flag says how AppKit
// lays out text and images in it (y growing down from the top); it leaves
// the port's CTM alone, as on the platform. Each thread has its own current
// context. The instance's save and restore push and pop the port's graphics
// state; the class's save and restore also remember which context was
// current and bring it back.
#pragma once

#include "Platform/CoreGraphics/CGContext.h"

enum NSImageInterpolation : NSUInteger {
    NSImageInterpolationDefault = 0,
    NSImageInterpolationNone = 1,
    NSImageInterpolationLow = 2,
    NSImageInterpolationHigh = 3,
    NSImageInterpolationMedium = 4,
};

class NSGraphicsContext : public NSObject {
    NS_DECLARE_CLASS(NSGraphicsContext, NSObject)
public:
    // Autoreleased; nil for a nil port. `flipped`: the port's user space is
    // y-down (the context only reports it; the CTM is the caller's).
    static NSGraphicsContext* graphicsContextWithGraphicsPort(CGContextRef port, BOOL flipped);
    static NSGraphicsContext* graphicsContextWithCGContext(CGContextRef port, BOOL flipped)
    {
        return graphicsContextWithGraphicsPort(port, flipped);
    }

    // The calling thread's current context, not retained; nil when none.
    static NSGraphicsContext* currentContext();
    // Retains the new context and releases the old one; nil makes none current.
    static void setCurrentContext(NSGraphicsContext* context);
    // The class methods +saveGraphicsState and +restoreGraphicsState (C++
    // cannot overload them with the instance methods): save remembers the
    // current context (or that none was current) and saves its graphics
    // state; restore makes the remembered one current again and restores its
    // state. A restore without a save does nothing.
    static void saveCurrentGraphicsState();
    static void restoreCurrentGraphicsState();
    static BOOL currentContextDrawingToScreen();

    void saveGraphicsState();
    void restoreGraphicsState();
    CGContextRef graphicsPort() const { return m_port; }
    CGContextRef CGContext() const { return m_port; }
    BOOL isFlipped() const { return m_flipped; }
    BOOL isDrawingToScreen() const { return NO; }
    void flushGraphics();

    // Set on the port; the context remembers the last value it set.
    BOOL shouldAntialias() const;
    void setShouldAntialias(BOOL antialias);
    NSImageInterpolation imageInterpolation() const;
    void setImageInterpolation(NSImageInterpolation interpolation);
    // NSCompositingOperation (NSImage.h) as the port's blend mode.
    NSUInteger compositingOperation() const { return m_compositingOperation; }
    void setCompositingOperation(NSUInteger operation);

protected:
    ~NSGraphicsContext() override;

private:
    NSGraphicsContext(CGContextRef port, BOOL flipped);

    CGContextRef m_port;   // retained
    BOOL m_flipped;
    BOOL m_antialias = YES;
    NSUInteger m_compositingOperation = 2;   // source-over
};
