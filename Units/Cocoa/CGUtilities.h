// CGUtilities: the system's layer of small routines over Core Graphics, one
// header for the whole unit: colour records and geometry, drawing contexts
// and gradients, shapes, filters and icons, image loading and saving, and
// the text forms of its values (CGUtilitiesGeometry.h, CGUtilitiesContexts.h,
// CGUtilitiesShapes.h, CGUtilitiesImages.h, CGUtilitiesStrings.h).
//
// Routines that share a platform function's name are the module's
// (CGUtilities::CGRectInset(rect, fraction)); the platform's keep theirs
// (::CGRectInset). The routines never raise: they report failures by their
// results (nil, false, -1). Drawing happens on the main thread.
#pragma once

#include "Units/Cocoa/CGUtilitiesContexts.h"
#include "Units/Cocoa/CGUtilitiesGeometry.h"
#include "Units/Cocoa/CGUtilitiesImages.h"
#include "Units/Cocoa/CGUtilitiesShapes.h"
#include "Units/Cocoa/CGUtilitiesStrings.h"
#include "Units/Cocoa/CGUtilitiesText.h"
