// The Android log of a board built without logd (TARGET_USES_LOGD := false): its liblog and
// its logcat use the kernel logger, so each message is one entry of /dev/log/main. logd may
// still run on such a board, but nothing there reads it: this writer never touches its
// socket.
#include <unistd.h>

#include "trace/android_log.h"
#include "trace/log_entry.h"

namespace {

// The device, opened at the first message: -1 until then, and for the rest of the run if it
// could not be opened (the trace then goes to standard output only).
struct Kernel_Log_Writer {
    bool opened;
    int fd;
};

Kernel_Log_Writer Kernel_Log = {false, -1};

// The kernel would close the descriptor at exit anyway; closing it here leaves no
// descriptor the tool opened still open at exit, which memcheck's descriptor check proves.
__attribute__((destructor)) void Close_Kernel_Log()
{
    if (Kernel_Log.fd >= 0)
        (void)close(Kernel_Log.fd);
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    if (!Kernel_Log.opened) {
        Kernel_Log.opened = true;
        Kernel_Log.fd = Open_Kernel_Log();
    }
    if (Kernel_Log.fd < 0)
        return -1;
    Log_Entry entry;
    const int length = Format_Log_Entry(entry, prio, tag, fmt, ap);
    if (length < 0 || Write_Kernel_Log(Kernel_Log.fd, entry) < 0)
        return -1;
    return length;
}
