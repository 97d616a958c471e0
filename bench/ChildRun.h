// Runs one side of a benchmark in a child process of its own, so neither
// side inherits the other's heap (or, for the web engine, its process-wide
// settings), and hands its figures back through a pipe.
#pragma once

#include <cstdio>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace ChildRun {

// `measure` runs in the child and returns the figures, a trivially copyable
// record; false when the child could not start, died or sent nothing whole.
template <typename Figures, typename Measure>
bool run(Figures& figures, Measure measure)
{
    static_assert(std::is_trivially_copyable_v<Figures>);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);   // or the child prints what the parent had buffered again
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        const Figures result = measure();
        const ssize_t written = write(fds[1], &result, sizeof result);
        std::fflush(stdout);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    const bool readOk = read(fds[0], &figures, sizeof figures) == sizeof figures;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return readOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}   // namespace ChildRun
