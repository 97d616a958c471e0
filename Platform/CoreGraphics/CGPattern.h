// Patterns: a cell drawn by a callback and repeated by xStep and yStep in
// pattern space, which the pattern matrix maps onto the context's default
// user space. The cell is rendered once per fill at the matrix's scale.
// Only coloured patterns draw; an uncoloured one fills with its tint colour.
#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"

class CGContext;

enum CGPatternTiling : int32_t {
    kCGPatternTilingNoDistortion,
    kCGPatternTilingConstantSpacingMinimalDistortion,
    kCGPatternTilingConstantSpacing,
};

using CGPatternDrawPatternCallback = void (*)(void* info, CGContext* context);
using CGPatternReleaseInfoCallback = void (*)(void* info);

struct CGPatternCallbacks {
    unsigned int version;
    CGPatternDrawPatternCallback drawPattern;
    CGPatternReleaseInfoCallback releaseInfo;
};

class CGPattern : public NSObject {
    NS_DECLARE_CLASS(CGPattern, NSObject)
public:
    CGPattern(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep, bool isColored,
              const CGPatternCallbacks& callbacks);

    void* info() const { return m_info; }
    CGRect bounds() const { return m_bounds; }
    CGAffineTransform matrix() const { return m_matrix; }
    CGFloat xStep() const { return m_xStep; }
    CGFloat yStep() const { return m_yStep; }
    bool isColored() const { return m_colored; }
    const CGPatternCallbacks& callbacks() const { return m_callbacks; }
    CFTypeID cfTypeID() const override;

protected:
    ~CGPattern() override;

private:
    void* m_info;
    CGRect m_bounds;
    CGAffineTransform m_matrix;
    CGFloat m_xStep;
    CGFloat m_yStep;
    bool m_colored;
    CGPatternCallbacks m_callbacks;
};
using CGPatternRef = const CGPattern*;

CFTypeID CGPatternGetTypeID();
// +1; nil without a draw callback. A step of 0 is the bounds' extent.
CGPatternRef CGPatternCreate(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling tiling, bool isColored, const CGPatternCallbacks* callbacks);
CGPatternRef CGPatternRetain(CGPatternRef pattern);   // nil is ignored
void CGPatternRelease(CGPatternRef pattern);   // nil is ignored
