// The calling thread's CPU time as a std::chrono clock: the sides a
// benchmark compares are timed on a shared, busy machine too.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

struct ThreadCPUClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCPUClock, duration>;
    static time_point now()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec));
    }
};
