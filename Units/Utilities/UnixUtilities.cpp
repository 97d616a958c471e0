#include "Units/Utilities/UnixUtilities.h"

#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSFileHandle.h"
#include "Platform/Foundation/NSPipe.h"
#include "Platform/Foundation/NSTask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace UnixUtilities {

namespace {

constexpr size_t kBlockSize = 255;
constexpr size_t kReadAhead = 64 * 1024;   // the default pipe buffer: one read empties it
// Room before the read-ahead, so the tail of a piece cut at a character can
// always be put back in front of what is left.
constexpr size_t kPutBackRoom = 4;

}   // namespace

// The shell running one command line, its standard output on a pipe that we
// read through a read-ahead buffer. Freeing it closes the pipe and lets the
// command go: the platform reaps it whenever it ends.
struct ProcessPipe {
    ProcessPipe() = default;
    ProcessPipe(const ProcessPipe&) = delete;
    ProcessPipe& operator=(const ProcessPipe&) = delete;
    ~ProcessPipe()
    {
        closeOutput();
        NSRelease(reading);
        NSRelease(task);
    }

    // nil when the command cannot be started.
    static std::unique_ptr<ProcessPipe> start(const char* command, size_t length);

    // Reads more into the read-ahead; false at the end of the output.
    bool fill();
    // Up to `capacity` bytes, through the first line feed; a piece cut by the
    // capacity ends at a character. 0 at the end of the output.
    size_t readLine(char* out, size_t capacity);
    // `count` bytes, fewer only at the end of the output.
    size_t read(char* out, size_t count);
    // What the read-ahead has, or one read's worth; 0 at the end of the output.
    size_t readSome(char* out, size_t capacity);

    // Writers get EPIPE from now on; reads see the end.
    void closeOutput()
    {
        if (reading)
            reading->closeFile();
        ended = true;
    }
    void waitUntilExit() { task->waitUntilExit(); }

    NSTask* task = nullptr;
    NSFileHandle* reading = nullptr;
    bool ended = false;
    size_t begin = kPutBackRoom;
    size_t end = kPutBackRoom;
    char ahead[kPutBackRoom + kReadAhead];
};

std::unique_ptr<ProcessPipe> ProcessPipe::start(const char* command, size_t length)
{
    if (!command || length == 0)
        return nullptr;
    try {
        NSAutoreleaseScope pool;
        NSPipe* output = NSPipe::pipe();
        // A command in a process group of its own that read a terminal would be stopped.
        NSFileHandle* input = NSFileHandle::fileHandleWithNullDevice();
        if (!output || !input)
            return nullptr;
        auto pipe = std::make_unique<ProcessPipe>();
        pipe->task = new NSTask;
        pipe->task->setLaunchPath("/bin/sh"_ns);
        // The bytes as they are: a command line need not be UTF-8.
        pipe->task->setArguments(NSArray::arrayWithObjects({"-c"_ns, NSData::dataWithBytes(command, length)}));
        pipe->task->setStandardInput(input);
        pipe->task->setStandardOutput(output);
        pipe->reading = NSRetain(output->fileHandleForReading());
        // The end of the output is the shell's end, not that of a background
        // job it left holding the pipe.
        pipe->task->cancelReadsOnExit(pipe->reading);
        pipe->task->launch();
        input->closeFile();
        return pipe;
    } catch (const std::exception&) {
        return nullptr;   // not started: the pool and the pipe's destructor free what was made
    }
}

bool ProcessPipe::fill()
{
    if (ended)
        return false;
    if (begin == end)
        begin = end = kPutBackRoom;
    else if (end == sizeof ahead) {
        std::memmove(ahead + kPutBackRoom, ahead + begin, end - begin);
        end = kPutBackRoom + (end - begin);
        begin = kPutBackRoom;
    }
    const size_t got = reading->readBytes(ahead + end, sizeof ahead - end);
    if (got == 0) {
        ended = true;
        return false;
    }
    end += got;
    return true;
}

size_t ProcessPipe::readLine(char* out, size_t capacity)
{
    size_t length = 0;
    while (length < capacity) {
        if (begin == end && !fill())
            return length;
        const size_t n = std::min(end - begin, capacity - length);
        const char* at = ahead + begin;
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', n));
        const size_t take = feed ? size_t(feed - at) + 1 : n;
        std::memcpy(out + length, at, take);
        begin += take;
        length += take;
        if (feed)
            return length;
    }
    // Cut by the capacity: a character begun at the end goes back for the next piece.
    const size_t tail = LenientUTF8Decoder::incompleteTail(out, length);
    if (tail > 0 && tail < length) {
        begin -= tail;   // kPutBackRoom keeps room for it in front
        std::memcpy(ahead + begin, out + length - tail, tail);
        length -= tail;
    }
    return length;
}

size_t ProcessPipe::read(char* out, size_t count)
{
    size_t length = 0;
    while (length < count) {
        if (begin == end && !fill())
            break;
        const size_t n = std::min(end - begin, count - length);
        std::memcpy(out + length, ahead + begin, n);
        begin += n;
        length += n;
    }
    return length;
}

size_t ProcessPipe::readSome(char* out, size_t capacity)
{
    if (begin == end && !fill())
        return 0;
    const size_t n = std::min(end - begin, capacity);
    std::memcpy(out, ahead + begin, n);
    begin += n;
    return n;
}

namespace {

// The command line as the shell gets it: UTF-8. false for nil, the empty
// string, or text that does not convert whole (a lone surrogate).
bool commandBytes(CFStringRef command, std::string& bytes)
{
    const CFIndex length = command ? CFStringGetLength(command) : 0;
    if (length == 0)
        return false;
    const CFRange all = CFRangeMake(0, length);
    CFIndex needed = 0;
    if (CFStringGetBytes(command, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed) != length)
        return false;
    bytes.resize(static_cast<size_t>(needed));
    CFStringGetBytes(command, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(bytes.data()), needed,
                     nullptr);
    return true;
}

std::unique_ptr<ProcessPipe> startCommand(const std::string& command)
{
    return ProcessPipe::start(command.data(), command.size());
}

std::unique_ptr<ProcessPipe> startCommand(const char* command)
{
    return ProcessPipe::start(command, command ? std::strlen(command) : 0);
}

size_t withoutLineFeed(const char* line, size_t length)
{
    return length > 0 && line[length - 1] == '\n' ? length - 1 : length;
}

void warnOutputLimit(const char* command)
{
    std::printf("Warning: the output of the shell command \"%s\" passed %zu bytes; the rest was dropped.\n", command,
                kMaxOutputBytes);
}

void run(const char* command)
{
    std::unique_ptr<ProcessPipe> pipe = startCommand(command);
    if (!pipe)
        return;
    try {
        char scratch[kReadAhead];
        size_t dropped = 0;
        size_t got;
        while ((got = pipe->readSome(scratch, sizeof scratch)) > 0) {
            dropped += got;
            if (dropped > kMaxOutputBytes) {
                warnOutputLimit(command);
                break;
            }
        }
    } catch (const std::exception&) {
        // A failed read ends the reading; the command is still waited for.
    }
    pipe->closeOutput();
    pipe->waitUntilExit();
}

ShortString firstLine(std::unique_ptr<ProcessPipe> pipe)
{
    if (!pipe)
        return ShortString();
    char line[ShortString::kMaxLength];
    try {
        const size_t got = pipe->readLine(line, sizeof line);
        return ShortString(line, withoutLineFeed(line, got));
    } catch (const std::exception&) {
        return ShortString();
    }
}

void setText(ProcessStream& stream, CFStringRef text)
{
    if (stream.text)
        CFRelease(stream.text);
    stream.text = text;
}

}   // namespace

void ProcessOpen(const ShortString& command)
{
    run(command.str().c_str());
}

void ProcessOpen(const char* command)
{
    run(command);
}

void ProcessOpen(CFStringRef command)
{
    std::string bytes;
    if (commandBytes(command, bytes))
        run(bytes.c_str());
}

ShortString ProcessRead(const ShortString& command)
{
    // The bytes as they are; not through a constant string, which would keep
    // every command line for the life of the process and read it as Mac Roman.
    return firstLine(startCommand(command.str().c_str()));
}

ShortString ProcessRead(CFStringRef command)
{
    std::string bytes;
    return commandBytes(command, bytes) ? firstLine(startCommand(bytes)) : ShortString();
}

void ProcessRead(CFStringRef command, ProcessReadCallback callback, void* userData)
{
    std::string bytes;
    if (!callback || !commandBytes(command, bytes))
        return;
    std::unique_ptr<ProcessPipe> pipe = startCommand(bytes);
    if (!pipe)
        return;
    std::unique_ptr<char[]> line(new (std::nothrow) char[kStreamBufferSize]);
    if (!line)
        return;
    bool stop = false;
    while (!stop) {
        size_t got;
        try {
            got = pipe->readLine(line.get(), kStreamBufferSize - 1);
        } catch (const std::exception&) {
            return;
        }
        if (got == 0)
            return;
        got = withoutLineFeed(line.get(), got);
        line[got] = '\0';
        callback(line.get(), got, stop, userData);
    }
}

CFMutableStringRef ProcessCopy(CFStringRef command)
{
    try {
        std::string bytes;
        if (!commandBytes(command, bytes))
            return nullptr;
        auto result = CFRef<CFMutableStringRef>::adopt(CFStringCreateMutable(nullptr, 0));
        std::unique_ptr<ProcessPipe> pipe = startCommand(bytes);
        if (!pipe)
            return result.release();
        // Decoded as it comes, so no character is split between reads and
        // the raw bytes are never all kept.
        QString text;
        LenientUTF8Decoder decoder;
        size_t kept = 0;
        bool cut = false;
        char buffer[kReadAhead];
        size_t got;
        while ((got = pipe->readSome(buffer, sizeof buffer)) > 0) {
            if (got > kMaxOutputBytes - kept) {
                decoder.decode(buffer, kMaxOutputBytes - kept, text);
                cut = true;
                break;
            }
            decoder.decode(buffer, got, text);
            kept += got;
        }
        pipe.reset();
        decoder.finish(text, cut);
        if (cut)
            warnOutputLimit(bytes.c_str());
        result->setQString(text);
        return result.release();
    } catch (const std::exception&) {
        return nullptr;   // out of memory: nothing is kept, the command is let go
    }
}

CFArrayRef ProcessCopyLines(CFStringRef command)
{
    auto text = CFRef<CFMutableStringRef>::adopt(ProcessCopy(command));
    if (!text)
        return nullptr;
    try {
        return CFStringCreateArrayBySeparatingStrings(nullptr, text, "\n"_cf);
    } catch (const std::exception&) {
        return nullptr;
    }
}

ProcessStream ProcessOpenStream(CFStringRef command)
{
    ProcessStream stream;
    std::string bytes;
    try {
        if (!commandBytes(command, bytes))
            return stream;
    } catch (const std::exception&) {
        return stream;
    }
    std::unique_ptr<ProcessPipe> pipe = startCommand(bytes);
    if (!pipe)
        return stream;
    stream.buffer = static_cast<char*>(std::malloc(kStreamBufferSize));
    if (!stream.buffer)
        return stream;
    stream.bufferSize = kStreamBufferSize;
    stream.pipe = pipe.release();
    return stream;
}

bool IsProcessStreamOpen(const ProcessStream& stream)
{
    return stream.pipe != nullptr;
}

CFStringRef ProcessReadStreamByLine(ProcessStream& stream)
{
    if (!stream.pipe)
        return nullptr;
    try {
        const size_t got = stream.pipe->readLine(stream.buffer, stream.bufferSize - 1);
        if (got == 0)
            return nullptr;
        CFStringRef line = LenientUTF8Decoder::createString(stream.buffer, withoutLineFeed(stream.buffer, got));
        setText(stream, line);
        return line;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ProcessReadStreamByLine(ProcessStream& stream, CFStringRef& line)
{
    line = ProcessReadStreamByLine(stream);
    return line != nullptr;
}

CFStringRef ProcessReadStream(ProcessStream& stream)
{
    if (!stream.pipe)
        return nullptr;
    size_t got = 0;
    try {
        // What has arrived, up to a block: a command that wrote a little and
        // went quiet is not waited for until it writes the rest.
        got = stream.pipe->readSome(stream.buffer, kBlockSize);
        size_t missing = 0;
        if (got && LenientUTF8Decoder::incompleteTail(stream.buffer, got, &missing) > 0)
            got += stream.pipe->read(stream.buffer + got, missing);
    } catch (const std::exception&) {
        // What was read before the failure is the block.
    }
    std::printf("got %zu bytes\n", got);
    if (got == 0)
        return nullptr;
    try {
        CFStringRef text = LenientUTF8Decoder::createString(stream.buffer, got);
        setText(stream, text);
        return text;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ProcessReadStream(ProcessStream& stream, CFStringRef& text)
{
    text = ProcessReadStream(stream);
    return text != nullptr;
}

void ProcessCloseStream(ProcessStream& stream)
{
    if (!stream.pipe)
        return;
    setText(stream, nullptr);
    std::free(stream.buffer);
    stream.buffer = nullptr;
    stream.bufferSize = 0;
    delete stream.pipe;
    stream.pipe = nullptr;
}

std::string QuoteArgument(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

CFStringRef CopyQuotedArgument(CFStringRef text)
{
    if (!text)
        return nullptr;
    const std::string quoted = QuoteArgument(text->UTF8String());
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(quoted.data()),
                                   static_cast<CFIndex>(quoted.size()), kCFStringEncodingUTF8, false);
}

}   // namespace UnixUtilities
