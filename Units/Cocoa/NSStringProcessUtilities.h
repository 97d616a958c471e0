// NSStringProcessUtilities and NSTaskUtilities: the output of a shell
// command line, and of a task.
//
// execute hands its receiver to the shell (/bin/sh -c) as it is, to run:
// never build that text from user, widget or file data, or anything from
// outside would become commands. Quote what must go in with
// UnixUtilities::QuoteArgument.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSTask.h"

#include <cstddef>

namespace NSStringProcessUtilities {

// Runs the command line through the shell, blocks until its standard output
// ends, and answers it whole (autoreleased): decoded once as UTF-8, bytes
// that are not UTF-8 read as ISO Latin 1 (UnixUtilities::ProcessCopy), so a
// character split between reads is never lost. Empty when the shell cannot
// be started; the exit status is not looked at.
NSMutableString* execute(const NSString* self);
// execute split at every newline character (LF, CR, ... each one): output
// that ends with a newline gives a last, empty element. Autoreleased.
NSArray* executeWithResults(const NSString* self);

}   // namespace NSStringProcessUtilities

namespace NSTaskUtilities {

// Launches the task with a new pipe as its standard output, reads the pipe
// to its end, waits for the task to exit, and answers the output decoded as
// UTF-8 (autoreleased), nil when it is empty. Output from outside may be
// anything: bytes that are not UTF-8 read as Latin-1 (LenientUTF8Decoder),
// and at most kStandardOutputLimit bytes are kept; past it the task is
// terminated, the rest dropped and one "Warning: " line written. Without a
// pipe, the line "no pipe available" and nil. A task that cannot launch
// raises, as NSTask's launch does.
inline constexpr size_t kStandardOutputLimit = 2 * 1024 * 1024;
NSString* readStandardOutput(NSTask* self);

}   // namespace NSTaskUtilities
