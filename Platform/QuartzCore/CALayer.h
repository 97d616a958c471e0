// A layer as the views use one: a holder of animations by key. It draws and
// composites nothing (views paint through their backing widgets). An
// animation added to it plays for its duration and tells its delegate when
// it stops; a second animation under the same key replaces the first, which
// stops unfinished. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/QuartzCore/CAAnimation.h"

#include <cstdint>
#include <vector>

class CALayer : public NSObject {
    NS_DECLARE_CLASS(CALayer, NSObject)
public:
    CALayer();
    static CALayer* layer();   // autoreleased

    // The animation is retained while it plays; a nil key gets a key of its own.
    void addAnimation(CAAnimation* animation, const NSString* key);
    CAAnimation* animationForKey(const NSString* key) const;   // nil when none plays
    void removeAnimationForKey(const NSString* key);
    void removeAllAnimations();
    NSArray* animationKeys() const;   // autoreleased; nil when none plays

    // Not retained, as the platform's layer delegate.
    id delegate() const { return m_delegate; }
    void setDelegate(id delegate) { m_delegate = delegate; }

protected:
    ~CALayer() override;

private:
    struct Entry {
        NSString* key;   // retained
        CAAnimation* animation;   // retained
        uint64_t token;   // the player's
    };
    void drop(size_t index, bool stopPlaying);

    std::vector<Entry> m_entries;
    id m_delegate = nullptr;
};
