// Cali_Print: hands each trace line to the system log and then to standard output.
#include "trace/cali_print.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "trace/android_log.h"

namespace {

const char Cali_Log_Tag[] = "Velmo_Sensor_Cali";

// A closed standard descriptor would be taken by the next open: the log socket or a
// sysfs node would then receive what is meant for the console. Hold each one on
// /dev/null (or, where there is none, on "/", which no write can reach).
void Hold_Std_Descriptor(int fd)
{
    if (fcntl(fd, F_GETFD) >= 0)
        return;
    // Taken in order from 0, fd is the lowest free number, so the open lands on it.
    if (open("/dev/null", O_RDWR) < 0)
        (void)open("/", O_RDONLY | O_DIRECTORY);
}

}  // namespace

void Cali_Print_Init()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        Hold_Std_Descriptor(fd);
    // A console pipe whose reader is gone must cost the trace, not the run.
    (void)signal(SIGPIPE, SIG_IGN);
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
