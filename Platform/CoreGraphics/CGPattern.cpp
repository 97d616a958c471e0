/*
 * Keeps a pattern's cell, matrix and steps unchanged from creation on. CGPatternCreate checks the
 * callbacks and settles the steps, and the constructor merely stores the results. The callbacks
 * are copied by value, so the caller's struct need not outlive the call.
 */
#include "Platform/CoreGraphics/CGPattern.h"

NS_DEFINE_CLASS(CGPattern, NSObject)

CGPattern::CGPattern(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep, bool isColored,
                     const CGPatternCallbacks& callbacks)
    : m_info(info),
      m_bounds(bounds),
      m_matrix(matrix),
      m_xStep(xStep),
      m_yStep(yStep),
      m_colored(isColored),
      m_callbacks(callbacks)
{
}

CGPattern::~CGPattern()
{
    // The callback is optional; without one, info is left as it is.
    if (m_callbacks.releaseInfo)
        m_callbacks.releaseInfo(m_info);
}

CFTypeID CGPattern::cfTypeID() const
{
    return kCFTypeIDCGPattern;
}

CFTypeID CGPatternGetTypeID()
{
    return kCFTypeIDCGPattern;
}

CGPatternRef CGPatternCreate(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling, bool isColored, const CGPatternCallbacks* callbacks)
{
    if (!callbacks || !callbacks->drawPattern)
        return nullptr;
    // Standardizing makes negative extents positive, so the fallback steps are too: a cell 10 wide
    // with an xStep of 0 or -4 repeats every 10 units.
    const CGRect cell = CGRectStandardize(bounds);
    return new CGPattern(info, cell, matrix, xStep > 0 ? xStep : cell.size.width, yStep > 0 ? yStep : cell.size.height,
                         isColored, *callbacks);
}

CGPatternRef CGPatternRetain(CGPatternRef pattern)
{
    return NSRetain(pattern);
}

void CGPatternRelease(CGPatternRef pattern)
{
    NSRelease(pattern);
}
