// Animations on QVariantAnimation, which Qt drives from its animation timer
// (about 60 frames a second) on the main loop.
#include "Platform/QuartzCore/CAAnimationPlayer.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

struct Playing {
    CAAnimation* animation;   // retained
    CAAnimationPlayer::Step step;
    CAAnimationPlayer::Done done;
    QPointer<QVariantAnimation> driver;
    QTimer* delay = nullptr;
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
    if (entry.delay)
        entry.delay->deleteLater();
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
    auto* delay = new QTimer;
    delay->setSingleShot(true);
    playing()[token].delay = delay;
    QObject::connect(delay, &QTimer::timeout, [token, length] {
        auto it = playing().find(token);
        if (it == playing().end())
            return;
        it->second.delay->deleteLater();
        it->second.delay = nullptr;
        start(token, length);
    });
    delay->start(std::max(0, int(std::lround(wait * 1000))));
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
