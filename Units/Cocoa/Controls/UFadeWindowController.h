// NSFadeWindowController: a window controller that fades its window in when
// shown and out when closed, by animating the window's alpha value, and
// tells subclasses (the hooks) and a delegate when a fade starts and ends.
//
// The delegate (retained) is offered windowWillFadeIn:, windowWillFadeOut:,
// windowDidFadeIn: and windowDidFadeOut: with the window, as responder
// actions: the delegate or the first object up its responder chain that
// answers the message handles it; a delegate that is no responder is sent
// the message when it answers it. Main thread only.
#pragma once

#include "Platform/AppKit/NSGeometry.h"
#include "Platform/AppKit/NSWindowController.h"

class CAAnimation;
class NSNotification;
class NSNumber;
class NSWindow;

class NSFadeWindowController : public NSWindowController {
    NS_DECLARE_CLASS(NSFadeWindowController, NSWindowController)
public:
    // initWithWindow: observes the window's will-close notification and
    // sets both fade durations to 0.15 seconds.
    explicit NSFadeWindowController(NSWindow* window);

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);
    void setFadeDuration(float seconds);
    float fadeInDuration() const { return m_fadeInDuration; }
    void setFadeInDuration(float seconds) { m_fadeInDuration = seconds; }
    float fadeOutDuration() const { return m_fadeOutDuration; }
    void setFadeOutDuration(float seconds) { m_fadeOutDuration = seconds; }
    BOOL releasedWhenClosed() const { return m_releasedWhenClosed; }
    // The controller autoreleases itself once, when its window first closes.
    void setReleasedWhenClosed(BOOL flag) { m_releasedWhenClosed = flag; }

    // Fades in from alpha 0 (or shows at alpha 1 at once with no fade-in).
    void showWindow(id sender) override;
    void showWindowWithDuration(float seconds);
    // Fades out from alpha 1 and closes when the fade ends; with no
    // fade-out, or while a fade runs, closes at once (a running fade is
    // cancelled, so the window does not come back when it would have ended).
    void close() override;
    void closeWithDuration(float seconds);
    void fadeIn(BOOL orderFront);
    void fadeOut(BOOL orderOut);
    // The fade's animation delegate message.
    void animationDidStop(CAAnimation* animation, NSNumber* finished);

    // Hooks. A subclass's override runs the inherited one first.
    virtual void windowWillFadeIn() {}
    virtual void windowWillFadeOut() {}
    virtual void windowDidFadeOut();
    virtual void windowDidFadeIn();

    // Alpha strictly between 0 and 1.
    BOOL isAnimating();
    BOOL isClosing() const { return m_wantsClose; }
    BOOL isFadedIn();
    BOOL isFadedOut();

    // Observed, and also sent as a window delegate message to a controller
    // that is its window's delegate: the release happens once.
    virtual void windowWillClose(NSNotification* notification);

protected:
    ~NSFadeWindowController() override;
    // Offers the fade message to the delegate with the window.
    void tellDelegate(const char* selector);
    // Stops a running fade where it stands and forgets a pending order-front.
    void cancelFade();

private:
    void closeNow();
    void startFade(float duration, CGFloat target);

    id m_delegate = nullptr;   // retained
    CAAnimation* m_fade = nullptr;   // the running fade; the window's animations hold it
    float m_fadeInDuration = 0.15f;
    float m_fadeOutDuration = 0.15f;
    BOOL m_wantsOrderOut = NO;
    BOOL m_wantsOrderFront = NO;
    BOOL m_wantsClose = NO;
    BOOL m_releasedWhenClosed = NO;
    BOOL m_didReleaseAfterClosing = NO;
    BOOL m_closingNow = NO;
};
