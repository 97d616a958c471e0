// UnixUtilities: shell command lines run through the system shell
// (/bin/sh -c) with their standard output read back: run and wait, the first
// line, every line through a callback, the whole output as a text or lines,
// and a stream read piece by piece.
//
// These routines run exactly the text they are given. Anything from outside
// (a path, a name) goes into a command line only through QuoteArgument or
// CopyQuotedArgument, so that it stays one word whatever it holds.
//
// The command's standard input is /dev/null and its standard error ours.
// Command lines given as CFStrings are handed to the shell as UTF-8. Output
// is read as UTF-8 in which bytes that are not valid UTF-8 read as ISO Latin
// 1 (LenientUTF8Decoder), so nothing is lost. Lines are handed out without
// their line feed; a last line without one comes as it is; a line longer
// than a reader's buffer comes in pieces, each ending at a UTF-8 character.
// The exit status is not reported. Ownership as in CoreFoundation: Copy
// routines hand over what they answer. No routine raises.
//
// How long they block their caller. The output ends when the command (the
// shell) has ended and what it wrote has been read, so a background job left
// holding the pipe open is never waited for. No routine waits once it has
// its answer: it closes the pipe (a command still writing then ends by
// SIGPIPE, as under `head`) and leaves the command to end on its own; it is
// reaped when it does. So:
// - ProcessOpen: as long as the command runs (that is its job), reading and
//   dropping at most kMaxOutputBytes of output;
// - ProcessRead (first line): until the first line, or its first 255 bytes,
//   has arrived, or the output has ended;
// - ProcessRead (callback): until the output ends or the callback stops;
// - ProcessCopy, ProcessCopyLines: until the output ends or kMaxOutputBytes
//   have been read;
// - ProcessOpenStream, ProcessCloseStream: not at all; a stream read: until
//   its line or block has arrived or the output has ended.
// None has a time limit of its own: a command that runs long and writes
// nothing holds its reader as long, so call them from a worker thread where
// that can happen.
#pragma once

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/ShortString.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace UnixUtilities {

// What the whole-output routines read of one command at most. Beyond it
// they close the pipe, write one "Warning: " line and keep what they have.
constexpr size_t kMaxOutputBytes = 4 * 1024 * 1024;
// The line readers' buffer: a piece holds at most one byte less.
constexpr size_t kStreamBufferSize = 24576;

// Called once per output line, or piece of a long line: `length` bytes
// without the line feed, zero-terminated after them, valid during the call
// (NUL bytes inside are part of the line). Set stop to true to end the
// reading; it is false at the start of each run.
using ProcessReadCallback = void (*)(const char* line, size_t length, bool& stop, void* userData);

// The running command behind a stream (its pipe and read-ahead).
struct ProcessPipe;

// A command being read piece by piece; owned by the caller, who closes it.
struct ProcessStream {
    ProcessPipe* pipe = nullptr;   // nil once closed (or never opened)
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
// empty when there is no output or the command cannot be run.
ShortString ProcessRead(const ShortString& command);   // the command's bytes as they are
ShortString ProcessRead(CFStringRef command);
// The callback once per line (pieces of at most kStreamBufferSize - 1
// bytes), in order, until the output ends or the callback stops it.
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
// The next line (or piece of a long line, as the callback form) as the
// stream's new text (owned by the stream); nil at the end of the output, the
// previous text staying until the close.
CFStringRef ProcessReadStreamByLine(ProcessStream& stream);
bool ProcessReadStreamByLine(ProcessStream& stream, CFStringRef& line);
// The next block of output: what has arrived, at most 255 bytes, or up to 3
// more so that a block never ends inside a UTF-8 character; writes "got <n>
// bytes" on standard output. nil when nothing more can be read (the previous
// text stays).
CFStringRef ProcessReadStream(ProcessStream& stream);
bool ProcessReadStream(ProcessStream& stream, CFStringRef& text);
// Releases the text, frees the buffer and closes the pipe; the command is
// not waited for. A closed stream is left alone.
void ProcessCloseStream(ProcessStream& stream);

// The text as one shell word: in single quotes, each single quote written as
// '\'' ("it's" gives 'it'\''s'). Nothing inside is expanded by the shell.
std::string QuoteArgument(std::string_view text);
// The same for a CFString (+1); nil for nil.
CFStringRef CopyQuotedArgument(CFStringRef text);

}   // namespace UnixUtilities
