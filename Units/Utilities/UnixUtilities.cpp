#include "Units/Utilities/UnixUtilities.h"

#include "Platform/CoreFoundation/NSString.h"

#include <cstdlib>
#include <cstring>

namespace UnixUtilities {

namespace {

constexpr size_t kStreamBufferSize = 24576;
constexpr size_t kBlockSize = 255;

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

// "e": the pipe is not inherited by other children started meanwhile.
FILE* openPipe(const char* command)
{
    return command && *command ? ::popen(command, "re") : nullptr;
}

// +1. Output bytes as text: UTF-8, or ISO Latin 1 when they are not valid
// UTF-8 (every byte has a character there).
CFStringRef createText(const char* bytes, size_t length)
{
    const auto* data = reinterpret_cast<const UInt8*>(bytes);
    CFStringRef text =
        CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(length), kCFStringEncodingUTF8, false);
    if (!text)
        text = CFStringCreateWithBytes(nullptr, data, static_cast<CFIndex>(length), kCFStringEncodingISOLatin1, false);
    return text;
}

size_t withoutLineFeed(const char* line, size_t length)
{
    return length > 0 && line[length - 1] == '\n' ? length - 1 : length;
}

void drainAndClose(FILE* pipe)
{
    char scratch[4096];
    while (std::fread(scratch, 1, sizeof scratch, pipe) > 0) {}
    ::pclose(pipe);
}

void run(const char* command)
{
    if (FILE* pipe = openPipe(command))
        drainAndClose(pipe);
}

ShortString firstLine(const char* command)
{
    FILE* pipe = openPipe(command);
    if (!pipe)
        return ShortString();
    char* line = nullptr;
    size_t capacity = 0;
    ShortString result;
    const ssize_t got = ::getline(&line, &capacity, pipe);
    if (got > 0) {
        size_t length = withoutLineFeed(line, static_cast<size_t>(got));
        if (length > ShortString::kMaxLength) {
            length = ShortString::kMaxLength;
            while (length > 0 && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80)
                --length;   // not inside a UTF-8 character
        }
        result = ShortString(line, length);
    }
    std::free(line);
    ::pclose(pipe);
    return result;
}

// How many bytes the UTF-8 character that starts with `lead` has; 1 for a
// byte that starts none.
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// The bytes still missing from a UTF-8 character cut at the end of the block.
size_t missingBytes(const char* block, size_t length)
{
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto byte = static_cast<unsigned char>(block[length - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const size_t needed = sequenceLength(byte);
        return needed > back ? needed - back : 0;
    }
    return 0;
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
    return firstLine(command.str().c_str());
}

ShortString ProcessRead(CFStringRef command)
{
    std::string bytes;
    return commandBytes(command, bytes) ? firstLine(bytes.c_str()) : ShortString();
}

void ProcessRead(CFStringRef command, ProcessReadCallback callback, void* userData)
{
    std::string bytes;
    if (!callback || !commandBytes(command, bytes))
        return;
    FILE* pipe = openPipe(bytes.c_str());
    if (!pipe)
        return;
    char* line = nullptr;
    size_t capacity = 0;
    bool stop = false;
    ssize_t got;
    while (!stop && (got = ::getline(&line, &capacity, pipe)) > 0) {
        line[withoutLineFeed(line, static_cast<size_t>(got))] = '\0';
        callback(line, stop, userData);
    }
    std::free(line);
    ::pclose(pipe);
}

CFMutableStringRef ProcessCopy(CFStringRef command)
{
    std::string bytes;
    if (!commandBytes(command, bytes))
        return nullptr;
    CFMutableStringRef result = CFStringCreateMutable(nullptr, 0);
    FILE* pipe = openPipe(bytes.c_str());
    if (!pipe)
        return result;
    // Decoded once at the end, so that no character is split between reads.
    std::string output;
    char buffer[kStreamBufferSize];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    if (CFStringRef text = createText(output.data(), output.size())) {
        CFStringAppend(result, text);
        CFRelease(text);
    }
    return result;
}

CFArrayRef ProcessCopyLines(CFStringRef command)
{
    CFMutableStringRef text = ProcessCopy(command);
    if (!text)
        return nullptr;
    CFArrayRef lines = CFStringCreateArrayBySeparatingStrings(nullptr, text, "\n"_cf);
    CFRelease(text);
    return lines;
}

ProcessStream ProcessOpenStream(CFStringRef command)
{
    ProcessStream stream;
    std::string bytes;
    if (!commandBytes(command, bytes))
        return stream;
    stream.buffer = static_cast<char*>(std::malloc(kStreamBufferSize));
    if (!stream.buffer)
        return stream;
    stream.pipe = openPipe(bytes.c_str());
    if (!stream.pipe) {
        std::free(stream.buffer);
        stream.buffer = nullptr;
        return stream;
    }
    stream.bufferSize = kStreamBufferSize;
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
    const ssize_t got = ::getline(&stream.buffer, &stream.bufferSize, stream.pipe);
    if (got <= 0)
        return nullptr;
    CFStringRef line = createText(stream.buffer, withoutLineFeed(stream.buffer, static_cast<size_t>(got)));
    if (!line)
        return nullptr;
    setText(stream, line);
    return line;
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
    size_t got = std::fread(stream.buffer, 1, kBlockSize, stream.pipe);
    if (const size_t missing = got ? missingBytes(stream.buffer, got) : 0)
        got += std::fread(stream.buffer + got, 1, missing, stream.pipe);
    std::printf("got %zu bytes\n", got);
    if (got == 0)
        return nullptr;
    CFStringRef text = createText(stream.buffer, got);
    if (!text)
        return nullptr;
    setText(stream, text);
    return text;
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
    ::pclose(stream.pipe);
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
