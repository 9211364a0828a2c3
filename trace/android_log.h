// The slice of the Android log interface that the trace channel uses.
#pragma once

#include <cstdarg>

#if __has_include(<android/log.h>)
#include <android/log.h>
#else
// No platform header on this build: the host's stand-in (log_syslog.cpp) supplies the call.
enum { ANDROID_LOG_DEBUG = 3 };

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
    __attribute__((__format__(printf, 3, 0)));
#endif
