// UnixUtilities: shell command lines run through the system shell (popen, so
// /bin/sh -c) with their standard output read back: run and wait, the first
// line, every line through a callback, the whole output as a text or lines,
// and a stream read piece by piece.
//
// These routines run exactly the text they are given. Anything from outside
// (a path, a name) goes into a command line only through QuoteArgument or
// CopyQuotedArgument, so that it stays one word whatever it holds.
//
// Command lines given as CFStrings are handed to the shell as UTF-8. Output
// is read as UTF-8; bytes that are not valid UTF-8 are read as ISO Latin 1,
// so nothing is lost. Lines are handed out without their line feed; a last
// line without one comes whole. Every routine blocks the calling thread until
// it has read what it needs; the exit status is not reported. Ownership as in
// CoreFoundation: Copy routines hand over what they answer.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace UnixUtilities {

// Called once per output line (zero-terminated, valid during the call). Set
// stop to true to end the reading; it is false at the start of each run.
using ProcessReadCallback = void (*)(const char* line, bool& stop, void* userData);

// A command being read piece by piece; owned by the caller, who closes it.
struct ProcessStream {
    FILE* pipe = nullptr;   // nil once closed (or never opened)
    char* buffer = nullptr;   // the read buffer, present while open
    size_t bufferSize = 0;
    CFStringRef text = nullptr;   // the latest piece read, owned by the stream
};

// Runs the command and waits for it to end, reading and dropping its output
// (so a command that prints runs to its end). Nothing for a command that
// cannot be converted or started.
void ProcessOpen(const ShortString& command);
void ProcessOpen(const char* command);
void ProcessOpen(CFStringRef command);

// The first line of the output, cut to 255 bytes (at a UTF-8 character);
// empty when there is no output or the command cannot be run. The pipe is
// closed after that line, so a command still writing ends by SIGPIPE, as
// it would under `head -n 1`.
ShortString ProcessRead(const ShortString& command);   // the command's constant string
ShortString ProcessRead(CFStringRef command);
// The callback once per line, in order, until the output ends or the callback
// stops it (the pipe is then closed as above).
void ProcessRead(CFStringRef command, ProcessReadCallback callback, void* userData);

// The whole output as a new mutable text (+1), line feeds included; nil when
// the command cannot be converted, empty when it cannot be run.
CFMutableStringRef ProcessCopy(CFStringRef command);
// The text of ProcessCopy separated at each line feed (+1): output ending in a
// line feed gives an empty last element. nil when ProcessCopy gives nil.
CFArrayRef ProcessCopyLines(CFStringRef command);

// Starts the command; a closed stream when it cannot be converted or started.
ProcessStream ProcessOpenStream(CFStringRef command);
bool IsProcessStreamOpen(const ProcessStream& stream);
// The next line as the stream's new text (owned by the stream); nil at the end
// of the output, the previous text staying until the close.
CFStringRef ProcessReadStreamByLine(ProcessStream& stream);
bool ProcessReadStreamByLine(ProcessStream& stream, CFStringRef& line);
// The next block of output, at most 255 bytes, or up to 3 more so that a block
// never ends inside a UTF-8 character; writes "got <n> bytes" on standard
// output. nil when nothing more can be read (the previous text stays).
CFStringRef ProcessReadStream(ProcessStream& stream);
bool ProcessReadStream(ProcessStream& stream, CFStringRef& text);
// Releases the text, frees the buffer and closes the pipe, waiting for the
// command to end. A closed stream is left alone.
void ProcessCloseStream(ProcessStream& stream);

// The text as one shell word: in single quotes, each single quote written as
// '\'' ("it's" gives 'it'\''s'). Nothing inside is expanded by the shell.
std::string QuoteArgument(std::string_view text);
// The same for a CFString (+1); nil for nil.
CFStringRef CopyQuotedArgument(CFStringRef text);

}   // namespace UnixUtilities
