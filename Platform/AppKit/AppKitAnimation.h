// The animator proxies' engine: animates numbers of one object's property
// from where they are to where they are asked to go, in the current
// NSAnimationContext, with the object's animation for the key. Starting a
// second animation of the same object and key stops the first (its delegate
// hears finished NO). Platform/AppKit only.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/QuartzCore/CAAnimation.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace AppKitAnimation {

using Values = std::vector<double>;
using Apply = std::function<void(const Values& values)>;

// With no duration to run for (the animation has none and the context's is
// 0) the values are applied at once. `animation` may be nil (a default one
// is used).
void animate(const NSObject* target, const char* key, CAAnimation* animation, const Values& from, const Values& to,
             Apply apply);
// Stops the object's animation of the key where it stands.
void stop(const NSObject* target, const char* key);
bool isAnimating(const NSObject* target, const char* key);
// Every animation of the object; for its dealloc.
void stopAll(const NSObject* target);

// The animator proxies' dictionaries (key -> CAAnimation): a copy of
// `animations` into the slot (retained), and the entry for a key, else a
// basic animation for the keys listed (nil for others).
void setAnimations(NSDictionary*& slot, const NSDictionary* animations);
CAAnimation* animationForKey(const NSDictionary* animations, const NSString* key,
                             std::initializer_list<const char*> animatableKeys);

}   // namespace AppKitAnimation
