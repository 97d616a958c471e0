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
    self->setStandardOutput(pipe);
    NSFileHandle* reading = pipe->fileHandleForReading();
    self->launch();
    NSData* data = reading->readDataToEndOfFile();
    self->waitUntilExit();
    reading->closeFile();
    if (!data || data->length() == 0)
        return nullptr;
    return NSAutorelease(NSString::createWithData(data, NSUTF8StringEncoding));
}

}   // namespace NSTaskUtilities
