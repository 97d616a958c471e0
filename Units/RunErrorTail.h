// RunErrorTail: the standard error of one run on a pipe of its own, passed
// through to this process's standard error as it arrives (the terminal still
// sees every line, as when the run shared it), while the last bytes are kept
// so that a widget can say why its run failed.
//
// Read on the main loop, never on the run's worker: a run that writes much to
// standard error and little to standard output cannot stall on a full pipe
// while the worker waits for its output. After the run has been reported
// the pipe is still passed through until its last writer (a background job
// of the script) has gone. Main thread only.
#pragma once

#include <memory>

class NSPipe;
class NSString;

class RunErrorTail {
public:
    // Bytes kept: a few dozen lines.
    static constexpr size_t kKeptBytes = 4096;

    // Makes the pipe and starts reading it; nullptr when it cannot (out of
    // descriptors, or no main loop to read it on): the run then shares this
    // process's standard error.
    static std::shared_ptr<RunErrorTail> start();
    ~RunErrorTail();
    RunErrorTail(const RunErrorTail&) = delete;
    RunErrorTail& operator=(const RunErrorTail&) = delete;

    // For NSTask::setStandardError; NSTask closes our copy of its writing end.
    NSPipe* pipe() const;
    // Takes what has arrived so far without waiting and closes the writing
    // end if the run never started; then answers the kept text (+0,
    // autoreleased), starting at a line, nil when nothing came. Reading goes
    // on in the background until the pipe's end.
    NSString* finish();

    struct State;

private:
    explicit RunErrorTail(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};
