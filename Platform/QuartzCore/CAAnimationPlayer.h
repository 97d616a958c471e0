// For the other platform frameworks (AppKit) only: plays an animation by
// calling back on each frame of Qt's animation timer. The system's own
// layers never include this header.
// Included only from: Platform
#pragma once

#include "Platform/QuartzCore/CAAnimation.h"

#include <cstdint>
#include <functional>

namespace CAAnimationPlayer {

// Eased progress in [0, 1].
using Step = std::function<void(double progress)>;
// After the last step (finished YES) or on stop (finished NO); the
// animation's delegate is told after this.
using Done = std::function<void(bool finished)>;

using Token = uint64_t;

// Plays the animation (retained while it plays): waits for its begin time,
// tells the delegate it started, calls step on every frame for its duration
// (the animation's own, or `duration` when its own is 0), ends with
// step(1) and done(YES), then the delegate's stop. A duration of 0 or less
// runs the whole of it on the next loop pass. Never calls back within play.
Token play(CAAnimation* animation, double duration, Step step, Done done);
// Ends a playing animation without its last step: done(NO) and the
// delegate's stop with NO. Nothing for a token that has ended.
void stop(Token token);
bool isPlaying(Token token);

}   // namespace CAAnimationPlayer
