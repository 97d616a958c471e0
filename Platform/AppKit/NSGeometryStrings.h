// The text forms of points, sizes and rectangles, as Foundation writes and
// reads them: "{x, y}", "{w, h}" and "{{x, y}, {w, h}}", each number in its
// shortest form. Reading takes the numbers in order wherever they stand, so
// any text with fewer of them fills the rest with 0 (an empty or nil text
// gives the zero rectangle).
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/CoreFoundation/NSString.h"

NSString* NSStringFromPoint(NSPoint point);   // autoreleased
NSString* NSStringFromSize(NSSize size);   // autoreleased
NSString* NSStringFromRect(NSRect rect);   // autoreleased
NSPoint NSPointFromString(const NSString* text);
NSSize NSSizeFromString(const NSString* text);
NSRect NSRectFromString(const NSString* text);
