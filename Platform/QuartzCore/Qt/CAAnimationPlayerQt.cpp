// Animations on QVariantAnimation, which Qt drives from its animation timer
// (about 60 frames a second) on the main loop. The wait for a begin time is a
// run-loop timer, so it goes by the same clock as the loop's other timers
// (virtual time in tests, which also install their own animation driver).
#include "Platform/QuartzCore/CAAnimationPlayer.h"

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

struct Playing {
    CAAnimation* animation;   // retained
    CAAnimationPlayer::Step step;
    CAAnimationPlayer::Done done;
    QPointer<QVariantAnimation> driver;
    CFRunLoopTimerRef delay = nullptr;   // +1, until the begin time
};

std::unordered_map<CAAnimationPlayer::Token, Playing>& playing()
{
    static auto* table = new std::unordered_map<CAAnimationPlayer::Token, Playing>;
    return *table;
}

// Takes the entry out before any callback, so a callback that starts or
// stops animations sees a consistent table.
void finish(CAAnimationPlayer::Token token, bool finished)
{
    auto& table = playing();
    auto it = table.find(token);
    if (it == table.end())
        return;
    Playing entry = std::move(it->second);
    table.erase(it);
    if (entry.delay) {
        CFRunLoopTimerInvalidate(entry.delay);
        CFRelease(entry.delay);
    }
    if (entry.driver) {
        QObject::disconnect(entry.driver, nullptr, nullptr, nullptr);
        entry.driver->stop();
        entry.driver->deleteLater();
    }
    if (finished && entry.step)
        entry.step(1.0);
    if (entry.done)
        entry.done(finished);
    entry.animation->notifyDidStop(finished ? YES : NO);
    NSRelease(entry.animation);
}

void start(CAAnimationPlayer::Token token, double duration)
{
    auto it = playing().find(token);
    if (it == playing().end())
        return;
    it->second.animation->notifyDidStart();
    it = playing().find(token);   // the delegate may have stopped it
    if (it == playing().end())
        return;
    if (duration <= 0) {
        finish(token, true);
        return;
    }
    auto* driver = new QVariantAnimation;
    driver->setStartValue(0.0);
    driver->setEndValue(1.0);
    driver->setDuration(std::max(1, int(std::lround(duration * 1000))));
    it->second.driver = driver;
    QObject::connect(driver, &QVariantAnimation::valueChanged, [token](const QVariant& value) {
        auto found = playing().find(token);
        if (found == playing().end() || !found->second.step)
            return;
        const double t = value.toDouble();
        if (t < 1.0)
            found->second.step(found->second.animation->easedProgress(t));
    });
    QObject::connect(driver, &QVariantAnimation::finished, [token] { finish(token, true); });
    driver->start();
}

}   // namespace

namespace CAAnimationPlayer {

Token play(CAAnimation* animation, double duration, Step step, Done done)
{
    static Token next = 0;
    const Token token = ++next;
    const double length = animation->duration() > 0 ? animation->duration() : duration;
    playing().emplace(token, Playing{NSRetain(animation), std::move(step), std::move(done), nullptr, nullptr});
    const double wait = animation->beginTime() > 0 ? animation->beginTime() - CACurrentMediaTime() : 0;
    CFRunLoopTimerRef delay = CFRunLoopTimerCreateWithHandler(
        nullptr, CFAbsoluteTimeGetCurrent() + std::max(0.0, wait), 0, 0, 0, [token, length](CFRunLoopTimerRef) {
            auto it = playing().find(token);
            if (it == playing().end())
                return;
            CFRunLoopTimerRef fired = std::exchange(it->second.delay, nullptr);
            start(token, length);
            CFRelease(fired);   // the loop holds it until this fire returns
        });
    playing()[token].delay = delay;
    CFRunLoopAddTimer(CFRunLoopGetMain(), delay, kCFRunLoopCommonModes);
    return token;
}

void stop(Token token)
{
    finish(token, false);
}

bool isPlaying(Token token)
{
    return playing().count(token) != 0;
}

}   // namespace CAAnimationPlayer
