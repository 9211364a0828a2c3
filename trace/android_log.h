// The slice of the Android log interface that the trace channel uses.
#pragma once

#include <stdarg.h>

// The platform's gcc 4.8/4.9 has no __has_include; every Android build has the header.
#if defined(__has_include)
#if __has_include(<android/log.h>)
#define CALI_PLATFORM_LOG 1
#endif
#elif defined(__ANDROID__)
#define CALI_PLATFORM_LOG 1
#endif

#ifdef CALI_PLATFORM_LOG
#include <android/log.h>
#else
// No platform header on this build: one of the tool's own writers (log_logd.cpp, log_kernel.cpp)
// supplies the call.
enum { ANDROID_LOG_DEBUG = 3 };

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
    __attribute__((__format__(printf, 3, 0)));
#endif
