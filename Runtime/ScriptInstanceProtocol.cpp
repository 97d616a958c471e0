/*
 * Carries an instance's questions and messages to its host, through the C++ interface for the veto
 * and by selector name for the optional ones.
 */
#include "Runtime/ScriptInstanceProtocol.h"

#include "Platform/AppKit/NSResponder.h"

namespace ScriptInstanceDelegate {

BOOL ShouldRefresh(id delegate)
{
    auto* host = dynamic_cast<TScriptInstanceDelegate*>(delegate);
    return host ? host->scriptInstanceShouldRefresh() : NO;
}

BOOL Send(id delegate, const char* message, id argument)
{
    if (!delegate)
        return NO;
    const SEL selector = sel_registerName(message);
    if (auto* responder = dynamic_cast<NSResponder*>(delegate))
        return responder->tryToPerform(selector, argument);
    // Tested first, because performing a selector the object does not answer raises an exception.
    if (!delegate->respondsToSelector(selector))
        return NO;
    delegate->performSelector(selector, argument);
    return YES;
}

}   // namespace ScriptInstanceDelegate
