// What a stand-in does as the first process of the sandbox's pid namespace.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <time.h>

// The first process of a pid namespace takes in what its processes leave, such as a detached
// strace still writing its last lines: they are given Orphan_Msec to end before the namespace
// ends with this process, killing whatever is left.
constexpr int Orphan_Msec = 5000;
inline void Reap_Orphans()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double until = now.tv_sec + now.tv_nsec / 1e9 + Orphan_Msec / 1000.0;
    while (waitpid(-1, nullptr, WNOHANG) >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec + now.tv_nsec / 1e9 >= until)
            break;
        (void)poll(nullptr, 0, 5);
    }
}
