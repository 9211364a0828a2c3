// The Android log of a board built without logd (TARGET_USES_LOGD := false): its liblog and
// its logcat use the kernel logger, so each message is one entry of /dev/log/main. logd may
// still run on such a board, but nothing there reads it: this writer never touches its
// socket.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "trace/android_log.h"
#include "trace/log_entry.h"

namespace {

const char Kernel_Log_Path[] = "/dev/log/main";

// The device, opened at the first message; -1 for the rest of the run if it could not be
// opened (the trace then goes to standard output only).
constexpr int Not_Opened_Yet = -2;
int Kernel_Log_Fd = Not_Opened_Yet;

int Open_Kernel_Log()
{
    // The logger driver's write never blocks, so O_NONBLOCK costs it nothing; anything else
    // at that path (a FIFO nobody reads) would otherwise hold the run before its first
    // transfer, for good.
    return open(Kernel_Log_Path, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
}

// One writev is one entry, of these three parts, as 5.1's liblog for a board without logd
// writes it.
int Write_Kernel_Log(Log_Entry& entry)
{
    unsigned char* const payload = Log_Entry_Payload(entry);
    iovec parts[] = {
        {payload, 1}, {payload + 1, entry.tag_size}, {payload + 1 + entry.tag_size, entry.text_size}};
    return writev(Kernel_Log_Fd, parts, 3) < 0 ? -1 : 0;
}

__attribute__((destructor)) void Close_Kernel_Log()
{
    if (Kernel_Log_Fd >= 0)
        (void)close(Kernel_Log_Fd);
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    if (Kernel_Log_Fd == Not_Opened_Yet)
        Kernel_Log_Fd = Open_Kernel_Log();
    if (Kernel_Log_Fd < 0)
        return -1;
    Log_Entry entry;
    const int length = Format_Log_Entry(entry, prio, tag, fmt, ap);
    if (length < 0 || Write_Kernel_Log(entry) < 0)
        return -1;
    return length;
}
