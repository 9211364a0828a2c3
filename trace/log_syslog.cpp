// Host stand-in for the Android system log: each message goes to syslog(3) as one record.
#include <syslog.h>

#include <cstdio>

#include "trace/android_log.h"

namespace {

// Longer than any trace line the tool makes; a longer message is cut, never split.
constexpr int Log_Message_Max = 1024;

// Android priorities, from 2 (verbose) to 7 (fatal), as syslog severities.
int Syslog_Severity(int prio)
{
    static const int Severity_Of[] = {LOG_DEBUG, LOG_DEBUG, LOG_INFO, LOG_WARNING, LOG_ERR, LOG_CRIT};
    const int index = prio - 2;
    if (index < 0)
        return LOG_DEBUG;
    if (index >= static_cast<int>(sizeof Severity_Of / sizeof Severity_Of[0]))
        return LOG_CRIT;
    return Severity_Of[index];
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
