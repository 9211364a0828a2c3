// Cali_Print: hands each trace line to the system log and then to standard output.
#include "trace/cali_print.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include "trace/android_log.h"

namespace {

const char Cali_Log_Tag[] = "Velmo_Sensor_Cali";

// A closed standard descriptor would be taken by the next open: the log socket or a
// sysfs node would then receive what is meant for the console. Hold each one on "/"
// opened as a path only, which no write can reach and which needs no permission.
void Hold_Std_Descriptors()
{
    // One look at all three: poll marks a descriptor that is not open POLLNVAL.
    pollfd std_fds[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (poll(std_fds, 3, 0) <= 0)
        return;
    // Taken in order from 0, a closed one is the lowest free number, so the open lands on it.
    for (const pollfd& fd : std_fds)
        if (fd.revents & POLLNVAL)
            (void)open("/", O_PATH);
}

}  // namespace

void Cali_Print_Init()
{
    Hold_Std_Descriptors();
    // A console that cannot take the trace must cost the trace, not the run: a pipe whose
    // reader is gone, or a file that may not grow, would otherwise kill the process at the
    // exit flush, after the transfers but before the status 0.
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
}

void Cali_Print(const char* format, ...)
{
    // Neither result is looked at: a channel that fails must not stop the other.
    va_list args;
    va_start(args, format);
    (void)__android_log_vprint(ANDROID_LOG_DEBUG, Cali_Log_Tag, format, args);
    va_end(args);
    va_start(args, format);
    (void)vprintf(format, args);
    va_end(args);
}
