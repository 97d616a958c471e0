/*
 * Runs a shell command line or a prepared task and answers what it wrote to standard output.
 * execute leaves the work to UnixUtilities::ProcessCopy, while readStandardOutput drives the task
 * itself: pipe, launch, read, wait. Both block the calling thread.
 */
#include "Units/Cocoa/NSStringProcessUtilities.h"

#include "Platform/CoreFoundation/NSCharacterSet.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/Foundation/NSPipe.h"
#include "Units/Utilities/UnixUtilities.h"

#include <cstdio>

namespace NSStringProcessUtilities {

NSMutableString* execute(const NSString* self)
{
    CFMutableStringRef output = self ? UnixUtilities::ProcessCopy(self) : nullptr;
    return output ? NSAutorelease(output) : NSMutableString::string();
}

NSArray* executeWithResults(const NSString* self)
{
    // "a\nb\n" gives "a", "b" and ""; a CR LF pair gives an extra empty element between its lines.
    return execute(self)->componentsSeparatedByCharactersInSet(NSCharacterSet::newlineCharacterSet());
}

}   // namespace NSStringProcessUtilities

namespace NSTaskUtilities {

NSString* readStandardOutput(NSTask* self)
{
    NSPipe* pipe = NSPipe::pipe();
    if (!pipe) {
        std::printf("no pipe available\n");
        std::fflush(stdout);
        return nullptr;
    }
    // The pipe must be in place before launch, as the task takes its output at that point.
    self->setStandardOutput(pipe);
    NSFileHandle* reading = pipe->fileHandleForReading();
    self->launch();
    bool cut = false;
    // Reading comes before waitUntilExit: a task that fills the pipe blocks until someone reads,
    // and would never exit.
    NSString* text = reading->createTextToEndOfFile(kStandardOutputLimit, &cut);
    if (cut) {
        // Nothing more is read: the task must not block on a full pipe, nor
        // go on without a reader.
        std::printf("Warning: the output of %s passed %zu bytes; the task was ended and the rest dropped.\n",
                    self->launchPath() ? self->launchPath()->UTF8String() : "the task", kStandardOutputLimit);
        std::fflush(stdout);
        reading->closeFile();
        self->terminate();
    }
    self->waitUntilExit();
    reading->closeFile();
    return NSAutorelease(text);
}

}   // namespace NSTaskUtilities
