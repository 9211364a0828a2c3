// The test side of the log seam: records every message instead of sending it anywhere.
#include "tests/recording_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "trace/android_log.h"

namespace {

std::vector<Logged_Message>& Messages()
{
    static std::vector<Logged_Message> messages;
    return messages;
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    char* text = nullptr;
    const int length = vasprintf(&text, fmt, ap);
    if (length < 0)
        return length;
    Messages().push_back({prio, tag, std::string(text, length)});
    free(text);
    return length;
}

const std::vector<Logged_Message>& Logged()
{
    return Messages();
}

void Clear_Log()
{
    Messages().clear();
}
