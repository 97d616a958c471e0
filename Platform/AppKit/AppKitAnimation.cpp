/*
 * Runs number animations and keeps, in one process-wide table keyed by object and key string, a
 * player token for each one under way. Starting adds the entry, the player's finish callback
 * removes it, and the stop and query calls look it up there. The last two functions serve the
 * dictionaries that choose an animation for a key.
 */
#include "Platform/AppKit/AppKitAnimation.h"

#include "Platform/AppKit/NSAnimationContext.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/QuartzCore/CAAnimationPlayer.h"

#include <map>
#include <string>
#include <utility>

namespace AppKitAnimation {

namespace {

using Key = std::pair<const NSObject*, std::string>;

std::map<Key, CAAnimationPlayer::Token>& running()
{
    static auto* table = new std::map<Key, CAAnimationPlayer::Token>;
    return *table;
}

}   // namespace

void animate(const NSObject* target, const char* key, CAAnimation* animation, const Values& from, const Values& to,
             Apply apply)
{
    // Comes before the early return below, so an older animation cannot overwrite values that are
    // applied at once.
    stop(target, key);
    NSAnimationContext* context = NSAnimationContext::currentContext();
    const double duration = animation && animation->duration() > 0 ? animation->duration() : context->duration();
    if (duration <= 0 || from.size() != to.size()) {
        apply(to);
        return;
    }
    if (!animation)
        animation = CAAnimation::animation();
    context->animationStarted();
    NSRetain(context);
    const Key slot{target, key};
    // Holds copies, since it may run after this call has returned. From 10 to 20, progress 0.25
    // gives 12.5; at 1 the exact target is applied, free of rounding.
    auto step = [from, to, apply](double progress) {
        Values now(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            now[i] = from[i] + (to[i] - from[i]) * progress;
        apply(progress >= 1.0 ? to : now);
    };
    auto done = [slot, context](bool) {
        running().erase(slot);
        context->animationEnded();
        NSRelease(context);
    };
    running()[slot] = CAAnimationPlayer::play(animation, duration, step, done);
}

void stop(const NSObject* target, const char* key)
{
    auto it = running().find(Key{target, key});
    if (it != running().end())
        CAAnimationPlayer::stop(it->second);
}

bool isAnimating(const NSObject* target, const char* key)
{
    return running().count(Key{target, key}) != 0;
}

void stopAll(const NSObject* target)
{
    // The finish callback erases the entry, which invalidates its iterator, so each round searches
    // afresh. An empty string sorts first, so lower_bound lands on the target's first key.
    for (;;) {
        auto it = running().lower_bound(Key{target, std::string()});
        if (it == running().end() || it->first.first != target)
            return;
        CAAnimationPlayer::stop(it->second);
    }
}

void setAnimations(NSDictionary*& slot, const NSDictionary* animations)
{
    assignRetained(slot, animations ? NSDictionary::dictionaryWithDictionary(animations) : nullptr);
}

CAAnimation* animationForKey(const NSDictionary* animations, const NSString* key,
                             std::initializer_list<const char*> animatableKeys)
{
    if (animations && key)
        if (auto* animation = dynamic_cast<CAAnimation*>(animations->objectForKey(key)))
            return animation;
    for (const char* known : animatableKeys)
        if (key && key->isEqual(NSString::stringWithUTF8String(known)))
            return CABasicAnimation::animationWithKeyPath(key);
    return nullptr;
}

}   // namespace AppKitAnimation
