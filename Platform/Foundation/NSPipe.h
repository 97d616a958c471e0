// NSPipe: the two ends of a pipe(2) as file handles. Both descriptors are
// close-on-exec; NSTask places an end on a child's 0, 1 or 2 and, once the
// child runs, closes the parent's copy of the child's end (so reading the
// other end to its end of file works).
#pragma once

#include "Platform/Foundation/NSFileHandle.h"

class NSPipe : public NSObject {
    NS_DECLARE_CLASS(NSPipe, NSObject)
public:
    // Autoreleased; nil when the pipe cannot be made (out of descriptors).
    static NSPipe* pipe();

    NSFileHandle* fileHandleForReading() const { return m_reading; }
    NSFileHandle* fileHandleForWriting() const { return m_writing; }

protected:
    void dealloc() override;

private:
    NSPipe(int readFd, int writeFd);

    NSFileHandle* m_reading;
    NSFileHandle* m_writing;
};
