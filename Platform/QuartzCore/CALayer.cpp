/*
 * Keeps a list of key, animation and player token, and leaves all timing to CAAnimationPlayer.
 * Nothing tells the list when an animation ends by itself, so an ended entry stays until a later
 * add, a removal or the destructor drops it; until then the readers ask the player whether its
 * token still plays. Entries leave through drop, which gives back the two references taken in
 * addAnimation.
 */
#include "Platform/QuartzCore/CALayer.h"

#include "Platform/QuartzCore/CAAnimationPlayer.h"

#include <cstdio>

NS_DEFINE_CLASS(CALayer, NSObject)

CALayer::CALayer() = default;

CALayer::~CALayer()
{
    removeAllAnimations();
}

CALayer* CALayer::layer()
{
    return NSAutorelease(new CALayer);
}

void CALayer::addAnimation(CAAnimation* animation, const NSString* key)
{
    if (!animation)
        return;
    static unsigned anonymous = 0;
    NSString* name = key ? key->copy() : NSString::stringWithFormat("animation-%u", ++anonymous)->copy();
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].key->isEqual(name) || !CAAnimationPlayer::isPlaying(m_entries[i].token))
            drop(i, true);
    // The layer must not keep itself alive through the callback; it checks
    // on the token that the entry is still its own.
    const CAAnimationPlayer::Token token =
        CAAnimationPlayer::play(animation, CAAnimation::kDefaultDuration, nullptr, nullptr);
    // The reference from copy() passes to the entry, so name is not released here.
    m_entries.push_back(Entry{name, NSRetain(animation), token});
}

CAAnimation* CALayer::animationForKey(const NSString* key) const
{
    for (const Entry& entry : m_entries)
        if (key && entry.key->isEqual(key) && CAAnimationPlayer::isPlaying(entry.token))
            return entry.animation;
    return nullptr;
}

void CALayer::removeAnimationForKey(const NSString* key)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (key && m_entries[i].key->isEqual(key)) {
            drop(i, true);
            return;
        }
}

void CALayer::removeAllAnimations()
{
    while (!m_entries.empty())
        drop(m_entries.size() - 1, true);
}

NSArray* CALayer::animationKeys() const
{
    NSMutableArray* keys = nullptr;
    for (const Entry& entry : m_entries)
        if (CAAnimationPlayer::isPlaying(entry.token)) {
            if (!keys)
                keys = NSMutableArray::array();
            keys->addObject(entry.key);
        }
    return keys;
}

void CALayer::drop(size_t index, bool stopPlaying)
{
    // The entry leaves the list before the player stops it, because stop notifies the animation at
    // once and code run from there must not find the entry. The local copy keeps both pointers for
    // the releases, which come last.
    Entry entry = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (stopPlaying)
        CAAnimationPlayer::stop(entry.token);
    NSRelease(entry.key);
    NSRelease(entry.animation);
}
