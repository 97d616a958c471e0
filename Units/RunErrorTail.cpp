#include "Units/RunErrorTail.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSPipe.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

struct RunErrorTail::State {
    NSPipe* pipe = nullptr;   // retained
    CFRunLoopSourceRef source = nullptr;   // +1
    std::string kept;
    bool ended = false;

    ~State()
    {
        stop();
        NSRelease(pipe);
    }

    void stop()
    {
        if (source) {
            CFRunLoopSourceRef gone = source;
            source = nullptr;
            CFRunLoopSourceInvalidate(gone);
            CFRelease(gone);
        }
        if (pipe)
            pipe->fileHandleForReading()->closeFile();
        ended = true;
    }

    // Reads what is there without waiting; passes it on and keeps its tail.
    void drain()
    {
        if (ended || !pipe)
            return;
        const int fd = pipe->fileHandleForReading()->fileDescriptor();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                passOn(buffer, size_t(got));
                kept.append(buffer, size_t(got));
                if (kept.size() > 2 * kKeptBytes)
                    kept.erase(0, kept.size() - kKeptBytes);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                stop();   // every writer has gone (or the pipe broke)
            return;
        }
    }

    static void passOn(const char* bytes, size_t length)
    {
        while (length > 0) {
            const ssize_t wrote = ::write(STDERR_FILENO, bytes, length);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return;   // nowhere to pass it to: it is still kept
            bytes += wrote;
            length -= size_t(wrote);
        }
    }
};

namespace {

// The pipes still read after their run was reported (a background job of
// the script writes on): held here, reachable, until their end.
std::vector<std::shared_ptr<RunErrorTail::State>>& lingering()
{
    static auto* states = new std::vector<std::shared_ptr<RunErrorTail::State>>;
    return *states;
}

void forget(RunErrorTail::State* state)
{
    auto& states = lingering();
    states.erase(
        std::remove_if(states.begin(), states.end(), [state](const auto& held) { return held.get() == state; }),
        states.end());
}

}   // namespace

std::shared_ptr<RunErrorTail> RunErrorTail::start()
{
    if (!CFRunLoopHasMainLoop())
        return nullptr;
    NSPipe* pipe = NSPipe::pipe();
    if (!pipe)
        return nullptr;
    const int fd = pipe->fileHandleForReading()->fileDescriptor();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return nullptr;
    auto state = std::make_shared<State>();
    state->pipe = NSRetain(pipe);
    // At the end, stop() frees the source from inside this handler, which
    // the source allows, and a state kept only for the pipe goes.
    State* reader = state.get();
    state->source = CFRunLoopSourceCreateForReadableFileDescriptor(fd, [reader] {
        reader->drain();
        if (reader->ended)
            forget(reader);
    });
    if (!state->source || !state->source->isValid()) {
        state->stop();
        return nullptr;
    }
    return std::shared_ptr<RunErrorTail>(new RunErrorTail(state));
}

RunErrorTail::RunErrorTail(std::shared_ptr<State> state) : m_state(std::move(state)) {}

RunErrorTail::~RunErrorTail()
{
    if (!m_state)
        return;
    // Our copy of the writing end would keep the pipe from ever ending.
    if (m_state->pipe && m_state->pipe->fileHandleForWriting()->fileDescriptor() >= 0)
        m_state->pipe->fileHandleForWriting()->closeFile();
    if (!m_state->ended)
        lingering().push_back(std::move(m_state));
}

NSPipe* RunErrorTail::pipe() const
{
    return m_state->pipe;
}

NSString* RunErrorTail::finish()
{
    State& state = *m_state;
    // A run that never started leaves our copy of the writing end open.
    NSFileHandle* writing = state.pipe ? state.pipe->fileHandleForWriting() : nullptr;
    if (writing && writing->fileDescriptor() >= 0)
        writing->closeFile();
    state.drain();
    if (state.kept.empty())
        return nullptr;
    std::string text = state.kept.size() > kKeptBytes ? state.kept.substr(state.kept.size() - kKeptBytes) : state.kept;
    // Start at a line when the front was cut.
    if (state.kept.size() > kKeptBytes)
        if (const size_t line = text.find('\n'); line != std::string::npos && line + 1 < text.size())
            text.erase(0, line + 1);
    return NSAutorelease(LenientUTF8Decoder::createString(text.data(), text.size()));
}
