/*
 * Forwards questions about a view to callbacks kept in one process-wide slot, which setViewQueries
 * replaces as a whole. A nil view or an empty callback gives paramErr for the bounds and false for
 * the active state.
 */
#include "Platform/Carbon/HIView.h"

namespace {

HIViewDetail::ViewQueries& queries()
{
    static HIViewDetail::ViewQueries installed;
    return installed;
}

}   // namespace

OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect)
{
    // The callback fills a local, so a failed query leaves outRect untouched.
    CGRect bounds = CGRectZero;
    if (!view || !outRect || !queries().bounds || !queries().bounds(view, bounds))
        return paramErr;
    *outRect = bounds;
    return noErr;
}

Boolean HIViewIsActive(HIViewRef view, Boolean* outLatentActive)
{
    const bool active = view && queries().isActive && queries().isActive(view);
    if (outLatentActive)
        *outLatentActive = active;
    return active;
}

Boolean IsControlActive(ControlRef control)
{
    return HIViewIsActive(control, nullptr);
}

namespace HIViewDetail {

void setViewQueries(ViewQueries replacement)
{
    queries() = std::move(replacement);
}

}   // namespace HIViewDetail
