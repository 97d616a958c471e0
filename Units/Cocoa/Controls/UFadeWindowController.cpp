#include "Units/Cocoa/Controls/UFadeWindowController.h"

#include "Platform/AppKit/NSAnimationContext.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CAAnimation.h"

NS_DEFINE_CLASS(NSFadeWindowController, NSWindowController,
                NS_METHOD(NSFadeWindowController, "windowWillClose:", windowWillClose),
                NS_METHOD(NSFadeWindowController, "animationDidStop:finished:", animationDidStop))

NSFadeWindowController::NSFadeWindowController(NSWindow* window) : NSWindowController(window)
{
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("windowWillClose:"),
                                                       NSWindowWillCloseNotification, window);
    setFadeDuration(0.15f);
}

NSFadeWindowController::~NSFadeWindowController()
{
    NSRelease(m_delegate);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void NSFadeWindowController::setDelegate(id delegate)
{
    NSRetain(delegate);
    NSRelease(m_delegate);
    m_delegate = delegate;
}

void NSFadeWindowController::setFadeDuration(float seconds)
{
    m_fadeInDuration = seconds;
    m_fadeOutDuration = seconds;
}

void NSFadeWindowController::tellDelegate(const char* selector)
{
    if (!m_delegate)
        return;
    const SEL sel = sel_registerName(selector);
    if (auto* responder = dynamic_cast<NSResponder*>(m_delegate))
        responder->tryToPerform(sel, window());
    else if (m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, window());
}

void NSFadeWindowController::showWindow(id sender)
{
    NSWindow* shown = window();
    if (!shown)
        return;
    if (m_fadeInDuration == 0) {
        cancelFade();
        shown->setAlphaValue(1);
        windowDidFadeIn();
    } else {
        shown->setAlphaValue(0);
        fadeIn(YES);
    }
    NSWindowController::showWindow(sender);
}

void NSFadeWindowController::showWindowWithDuration(float seconds)
{
    const float saved = m_fadeInDuration;
    m_fadeInDuration = seconds;
    showWindow(nullptr);
    m_fadeInDuration = saved;
}

void NSFadeWindowController::closeWithDuration(float seconds)
{
    const float saved = m_fadeOutDuration;
    m_fadeOutDuration = seconds;
    close();
    m_fadeOutDuration = saved;
}

void NSFadeWindowController::close()
{
    // A close sent while this one closes the window (from the fade-out hook
    // with wantsClose set, or from the window giving up key status as it goes)
    // has nothing left to do; without this guard a zero-length close after a
    // faded one would call itself for ever.
    if (m_closingNow || !window())
        return;
    if (m_fadeOutDuration == 0) {
        cancelFade();
        m_closingNow = YES;
        windowDidFadeOut();
        m_closingNow = NO;
        closeNow();
        return;
    }
    m_wantsClose = YES;
    if (window()->alphaValue() == 1 && !m_fade) {
        fadeOut(NO);
        return;
    }
    // Faded out, or a fade is running: close at once. The running fade is
    // cancelled so that its end does not order the closed window front.
    cancelFade();
    closeNow();
}

void NSFadeWindowController::closeNow()
{
    NSRetain(this);
    m_closingNow = YES;
    NSWindowController::close();
    m_closingNow = NO;
    NSRelease(this);
}

void NSFadeWindowController::fadeIn(BOOL orderFront)
{
    windowWillFadeIn();
    tellDelegate("windowWillFadeIn:");
    m_wantsOrderFront = orderFront;
    startFade(m_fadeInDuration, 1);
}

void NSFadeWindowController::fadeOut(BOOL orderOut)
{
    windowWillFadeOut();
    tellDelegate("windowWillFadeOut:");
    m_wantsOrderOut = orderOut;
    startFade(m_fadeOutDuration, 0);
}

void NSFadeWindowController::startFade(float duration, CGFloat target)
{
    NSWindow* faded = window();
    if (!faded)
        return;
    CABasicAnimation* animation = CABasicAnimation::animation();
    animation->setDuration(duration);
    animation->setDelegate(this);
    animation->setBeginTime(0);
    // A new fade replaces the running one, whose end is then not ours to act on.
    m_fade = animation;
    faded->setAnimations(NSDictionary::dictionaryWithObject(animation, "alphaValue"_ns));
    faded->animator()->setAlphaValue(target);
}

void NSFadeWindowController::cancelFade()
{
    m_wantsOrderFront = NO;
    if (!m_fade)
        return;
    m_fade = nullptr;
    NSWindow* faded = window();
    if (!faded)
        return;
    // A change made with no duration stops the running animation of the key.
    faded->setAnimations(nullptr);
    NSAnimationContext::beginGrouping();
    NSAnimationContext::currentContext()->setDuration(0);
    faded->animator()->setAlphaValue(faded->alphaValue());
    NSAnimationContext::endGrouping();
}

void NSFadeWindowController::animationDidStop(CAAnimation* animation, NSNumber*)
{
    if (animation != m_fade)
        return;
    m_fade = nullptr;
    NSRetain(this);
    NSWindow* faded = window();
    // The window's animations retain the fade and so its delegate: let the
    // controller go once the fade is over.
    if (faded && faded->animationForKey("alphaValue"_ns) == animation)
        faded->setAnimations(nullptr);
    if (faded && faded->alphaValue() == 0)
        windowDidFadeOut();
    else
        windowDidFadeIn();
    NSRelease(this);
}

void NSFadeWindowController::windowDidFadeOut()
{
    if (m_wantsOrderOut) {
        window()->orderOut(nullptr);
        m_wantsOrderOut = NO;
    }
    tellDelegate("windowDidFadeOut:");
    if (m_wantsClose)
        close();
}

void NSFadeWindowController::windowDidFadeIn()
{
    if (m_wantsOrderFront) {
        window()->makeKeyAndOrderFront(nullptr);
        m_wantsOrderFront = NO;
    }
    tellDelegate("windowDidFadeIn:");
}

BOOL NSFadeWindowController::isAnimating()
{
    NSWindow* faded = window();
    return faded && faded->alphaValue() > 0 && faded->alphaValue() < 1;
}

BOOL NSFadeWindowController::isFadedIn()
{
    NSWindow* faded = window();
    return faded && faded->alphaValue() == 1;
}

BOOL NSFadeWindowController::isFadedOut()
{
    NSWindow* faded = window();
    return faded && faded->alphaValue() == 0;
}

void NSFadeWindowController::windowWillClose(NSNotification*)
{
    // The window may be closed straight, not through this controller: a fade
    // still running would order it front again when it ends.
    cancelFade();
    if (!m_releasedWhenClosed || m_didReleaseAfterClosing)
        return;
    if (NSWindow* closing = window())
        closing->setAnimations(nullptr);
    m_didReleaseAfterClosing = YES;
    autorelease();
}
