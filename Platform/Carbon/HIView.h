// The few HIView queries theme drawing makes of a view. No Carbon views
// exist here: the layer that owns the real views (the AppKit views a
// ControlRef names) installs the answers; until it does, every view is
// unknown (paramErr, not active).
#pragma once

#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/Carbon/MacErrors.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <functional>

using HIRect = CGRect;

// The view's bounds in its own coordinates; paramErr for nil or an unknown view.
OSStatus HIViewGetBounds(HIViewRef view, HIRect* outRect);
// Whether the view is active; outLatentActive (may be nil) gets the same.
Boolean HIViewIsActive(HIViewRef view, Boolean* outLatentActive);
Boolean IsControlActive(ControlRef control);

namespace HIViewDetail {

// Not platform calls: how the owning layer answers. `bounds` answers false
// for a view it does not know.
struct ViewQueries {
    std::function<bool(HIViewRef, CGRect&)> bounds;
    std::function<bool(HIViewRef)> isActive;
};
// Replaces the queries; empty functions put back "unknown".
void setViewQueries(ViewQueries queries);

}   // namespace HIViewDetail
