/*
 * Implements colour spaces as small immutable objects: a model, an optional name and, for pattern
 * spaces, an optional base. The create functions differ only in which of these they fill in, and
 * each returns a new object, so spaces are to be compared by model and name, not by pointer. The
 * model alone fixes the number of components, from which CGColor works out how many values to
 * store.
 */
#include "Platform/CoreGraphics/CGColorSpace.h"

#include "Platform/CoreFoundation/CFString.h"

NS_DEFINE_CLASS(CGColorSpace, NSObject)

const CFStringRef kCGColorSpaceGenericRGB = "kCGColorSpaceGenericRGB"_cf;
const CFStringRef kCGColorSpaceSRGB = "kCGColorSpaceSRGB"_cf;
const CFStringRef kCGColorSpaceGenericGray = "kCGColorSpaceGenericGray"_cf;
const CFStringRef kCGColorSpaceGenericGrayGamma2_2 = "kCGColorSpaceGenericGrayGamma2_2"_cf;
const CFStringRef kCGColorSpaceLinearGray = "kCGColorSpaceLinearGray"_cf;
const CFStringRef kCGColorSpaceGenericCMYK = "kCGColorSpaceGenericCMYK"_cf;

// Takes its own retains on name and base, which the destructor gives back, so the caller's
// references remain the caller's to release.
CGColorSpace::CGColorSpace(CGColorSpaceModel model, CFStringRef name, const CGColorSpace* base)
    : m_model(model),
      m_name(NSRetain(name)),
      m_base(NSRetain(base))
{
}

CGColorSpace::~CGColorSpace()
{
    NSRelease(m_name);
    NSRelease(m_base);
}

size_t CGColorSpace::numberOfComponents() const
{
    // Alpha is not counted; colours add one for it. Pattern and unknown models answer 0, which
    // CGColorCreate uses to refuse them.
    switch (m_model) {
    case kCGColorSpaceModelMonochrome:
        return 1;
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelCMYK:
        return 4;
    default:
        return 0;
    }
}

CFTypeID CGColorSpace::cfTypeID() const
{
    return kCFTypeIDCGColorSpace;
}

CFTypeID CGColorSpaceGetTypeID()
{
    return kCFTypeIDCGColorSpace;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    // Device spaces carry no name, and that is what tells them apart from named spaces of the same
    // model.
    return new CGColorSpace(kCGColorSpaceModelRGB, nullptr, nullptr);
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    return new CGColorSpace(kCGColorSpaceModelMonochrome, nullptr, nullptr);
}

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK()
{
    return new CGColorSpace(kCGColorSpaceModelCMYK, nullptr, nullptr);
}

CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name)
{
    if (!name)
        return nullptr;
    // Names are compared by content, so an equal string built elsewhere works too. The space keeps
    // the string it was given, not the constant.
    if (CFEqual(name, kCGColorSpaceGenericRGB) || CFEqual(name, kCGColorSpaceSRGB))
        return new CGColorSpace(kCGColorSpaceModelRGB, name, nullptr);
    if (CFEqual(name, kCGColorSpaceGenericGray) || CFEqual(name, kCGColorSpaceGenericGrayGamma2_2) ||
        CFEqual(name, kCGColorSpaceLinearGray))
        return new CGColorSpace(kCGColorSpaceModelMonochrome, name, nullptr);
    if (CFEqual(name, kCGColorSpaceGenericCMYK))
        return new CGColorSpace(kCGColorSpaceModelCMYK, name, nullptr);
    return nullptr;
}

CGColorSpaceRef CGColorSpaceCreatePattern(CGColorSpaceRef base)
{
    // A nil base is accepted: colours in such a space then hold only an alpha.
    return new CGColorSpace(kCGColorSpaceModelPattern, nullptr, base);
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    return NSRetain(space);
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    NSRelease(space);
}

size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    return space ? space->numberOfComponents() : 0;
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    // Nil cannot answer 0 here, because 0 is the monochrome model.
    return space ? space->model() : kCGColorSpaceModelUnknown;
}

CFStringRef CGColorSpaceGetName(CGColorSpaceRef space)
{
    return space ? space->name() : nullptr;
}
