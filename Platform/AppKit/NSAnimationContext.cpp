/*
 * Keeps a stack of open animation groupings and runs a grouping's completion handler when it has
 * been closed and its count of running animations is zero. beginGrouping pushes a context,
 * currentContext answers the innermost one, and endGrouping pops it. endGrouping and
 * animationEnded both go through closed(), so whichever comes last fires the handler.
 */
#include "Platform/AppKit/NSAnimationContext.h"

#include "Platform/QuartzCore/CAAnimation.h"

#include <vector>

NS_DEFINE_CLASS(NSAnimationContext, NSObject)

namespace {

// The groupings open now, innermost last; the implicit one outside them all.
std::vector<NSAnimationContext*>& openGroupings()
{
    static auto* stack = new std::vector<NSAnimationContext*>;
    return *stack;
}

}   // namespace

NSAnimationContext::NSAnimationContext() = default;

NSAnimationContext::~NSAnimationContext()
{
    NSRelease(m_timingFunction);
}

NSAnimationContext* NSAnimationContext::currentContext()
{
    auto& stack = openGroupings();
    if (!stack.empty())
        return stack.back();
    // The implicit context never closes; its completion handler is not used.
    static NSAnimationContext* const kImplicit = new NSAnimationContext;
    return kImplicit;
}

void NSAnimationContext::beginGrouping()
{
    auto* context = new NSAnimationContext;
    // A nested grouping inherits only the duration; its timing function, handler and implicit flag
    // start at their defaults.
    if (!openGroupings().empty())
        context->m_duration = openGroupings().back()->m_duration;
    openGroupings().push_back(context);
}

void NSAnimationContext::endGrouping()
{
    auto& stack = openGroupings();
    if (stack.empty())
        return;
    NSAnimationContext* context = stack.back();
    stack.pop_back();
    context->m_open = false;
    context->closed();
    context->release();
}

void NSAnimationContext::runAnimationGroup(const std::function<void(NSAnimationContext*)>& changes,
                                           std::function<void()> completionHandler)
{
    beginGrouping();
    NSAnimationContext* context = currentContext();
    if (changes)
        changes(context);
    // Set after the changes have run, so this handler replaces one that the changes set on the
    // context.
    if (completionHandler)
        context->setCompletionHandler(std::move(completionHandler));
    endGrouping();
}

void NSAnimationContext::setTimingFunction(CAMediaTimingFunction* function)
{
    // Retaining first keeps the function alive when the same one is set again.
    NSRetain(function);
    NSRelease(m_timingFunction);
    m_timingFunction = function;
}

void NSAnimationContext::animationStarted()
{
    ++m_running;
}

void NSAnimationContext::animationEnded()
{
    if (m_running > 0)
        --m_running;
    closed();
}

void NSAnimationContext::closed()
{
    if (m_open || m_running > 0 || !m_completion)
        return;
    // Moved out and cleared before the call, so a handler that leads back here cannot run twice.
    std::function<void()> handler = std::move(m_completion);
    m_completion = nullptr;
    handler();
}
