// QuartzCore: the animation part of Core Animation, as the window and view
// layers use it.
//
// Covered: CAAnimation with its timing (duration, begin time, timing
// function) and its delegate, CABasicAnimation (key path, from, to and by
// values), CAMediaTimingFunction by name, CACurrentMediaTime, and a CALayer
// that holds animations by key and tells its delegate when they end.
//
// Knowingly different: a layer draws nothing and composites nothing. An
// animation changes nothing by itself: whoever plays it (AppKit's animator
// proxies, through CAAnimationPlayer.h) applies the values on each frame,
// on Qt's animation timer. An animation added to a layer with no one to
// apply it runs for its duration and only reports its end. Main thread only.
#pragma once

#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CALayer.h"
