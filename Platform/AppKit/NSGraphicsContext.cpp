/*
 * Wraps a Core Graphics context for AppKit drawing and keeps a current context for each thread.
 * The instance's save and restore go straight to the port. The class's save pushes the current
 * context on a stack of the thread and saves its port's state; the class's restore undoes both, so
 * the two must be paired on one thread.
 */
#include "Platform/AppKit/NSGraphicsContext.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/NSNull.h"

#include <vector>

NS_DEFINE_CLASS(NSGraphicsContext, NSObject)

namespace {

// The thread's current context and the contexts the class save remembered
// (NSNull for "none was current"); both hold retained objects.
struct ThreadContexts {
    NSGraphicsContext* current = nullptr;
    std::vector<NSObject*> saved;

    // Runs when the thread ends and gives up the current context and any saves never restored.
    ~ThreadContexts()
    {
        NSRelease(current);
        for (NSObject* entry : saved)
            NSRelease(entry);
    }
};

ThreadContexts& threadContexts()
{
    thread_local ThreadContexts contexts;
    return contexts;
}

}   // namespace

NSGraphicsContext::NSGraphicsContext(CGContextRef port, BOOL flipped)
    : m_port(CGContextRetain(port)),
      m_flipped(flipped)
{
}

NSGraphicsContext::~NSGraphicsContext()
{
    CGContextRelease(m_port);
}

NSGraphicsContext* NSGraphicsContext::graphicsContextWithGraphicsPort(CGContextRef port, BOOL flipped)
{
    return port ? NSAutorelease(new NSGraphicsContext(port, flipped)) : nullptr;
}

NSGraphicsContext* NSGraphicsContext::currentContext()
{
    return threadContexts().current;
}

void NSGraphicsContext::setCurrentContext(NSGraphicsContext* context)
{
    ThreadContexts& contexts = threadContexts();
    // Retained first, since the new context may be the one already current.
    NSRetain(context);
    NSRelease(contexts.current);
    contexts.current = context;
}

void NSGraphicsContext::saveGraphicsState()
{
    CGContextSaveGState(m_port);
}

void NSGraphicsContext::restoreGraphicsState()
{
    CGContextRestoreGState(m_port);
}

void NSGraphicsContext::flushGraphics()
{
    CGContextFlush(m_port);
}

BOOL NSGraphicsContext::currentContextDrawingToScreen()
{
    NSGraphicsContext* context = currentContext();
    return context && context->isDrawingToScreen();
}

void NSGraphicsContext::saveCurrentGraphicsState()
{
    ThreadContexts& contexts = threadContexts();
    NSGraphicsContext* current = contexts.current;
    // NSNull takes the place of a missing context, so that each restore still meets its own save.
    contexts.saved.push_back(current ? NSRetain(static_cast<NSObject*>(current)) : NSNull::null());
    if (current)
        current->saveGraphicsState();
}

void NSGraphicsContext::restoreCurrentGraphicsState()
{
    ThreadContexts& contexts = threadContexts();
    if (contexts.saved.empty())
        return;
    NSObject* entry = contexts.saved.back();
    contexts.saved.pop_back();
    // The cast gives null for an NSNull entry, and the thread is then left with no current
    // context.
    auto* context = dynamic_cast<NSGraphicsContext*>(entry);
    setCurrentContext(context);
    // A port state is popped only where the save pushed one.
    if (context)
        context->restoreGraphicsState();
    NSRelease(entry);
}

BOOL NSGraphicsContext::shouldAntialias() const
{
    return m_antialias;
}

void NSGraphicsContext::setShouldAntialias(BOOL antialias)
{
    m_antialias = antialias;
    CGContextSetShouldAntialias(m_port, antialias);
}

NSImageInterpolation NSGraphicsContext::imageInterpolation() const
{
    // Read from the port, so the answer follows a restored graphics state. The cast relies on both
    // enumerations using the same numbers (high is 3, medium 4).
    return static_cast<NSImageInterpolation>(CGContextGetInterpolationQuality(m_port));
}

void NSGraphicsContext::setImageInterpolation(NSImageInterpolation interpolation)
{
    CGContextSetInterpolationQuality(m_port, static_cast<CGInterpolationQuality>(interpolation));
}

void NSGraphicsContext::setCompositingOperation(NSUInteger operation)
{
    m_compositingOperation = operation;
    CGContextSetBlendMode(m_port, NSCompositingOperationBlendMode(static_cast<NSCompositingOperation>(operation)));
}
