// Host stand-in for the Android system log: each message goes to syslog(3) as one record.
#include <syslog.h>

#include <cstdio>

#include "trace/android_log.h"

namespace {

// Longer than any trace line the tool makes; a longer message is cut, never split.
constexpr int Log_Message_Max = 1024;

// Android priorities as syslog severities: 4 to 7 are info, warn, error and fatal;
// verbose and debug (3, the tool's only one) are debug.
int Syslog_Severity(int prio)
{
    switch (prio) {
    case 4:
        return LOG_INFO;
    case 5:
        return LOG_WARNING;
    case 6:
        return LOG_ERR;
    case 7:
        return LOG_CRIT;
    default:
        return LOG_DEBUG;
    }
}

// The log socket stays open for the run; it is closed at exit like every other descriptor.
__attribute__((destructor)) void Close_Log()
{
    closelog();
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    char message[Log_Message_Max];
    const int length = vsnprintf(message, sizeof message, fmt, ap);
    if (length < 0)
        return length;
    openlog(tag, 0, LOG_USER);
    // The text is data: it may hold '%' from the calibration file.
    syslog(Syslog_Severity(prio), "%s", message);
    return length;
}
