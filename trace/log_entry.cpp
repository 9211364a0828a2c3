// The message both log writers send, and the kernel logger's device that one of them writes.
#include "trace/log_entry.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/uio.h>

namespace {

const char Kernel_Log_Path[] = "/dev/log/main";

}  // namespace

unsigned char* Log_Entry_Payload(Log_Entry& entry)
{
    return entry.bytes + Logd_Header_Size;
}

size_t Log_Entry_Payload_Size(const Log_Entry& entry)
{
    return 1 + entry.tag_size + entry.text_size;
}

int Format_Log_Entry(Log_Entry& entry, int prio, const char* tag, const char* fmt, va_list ap)
{
    unsigned char* const payload = Log_Entry_Payload(entry);
    unsigned char* const end = entry.bytes + sizeof entry.bytes;
    payload[0] = static_cast<unsigned char>(prio);
    unsigned char* const tag_at = payload + 1;
    entry.tag_size = strlen(tag) + 1;
    if (entry.tag_size >= static_cast<size_t>(end - tag_at))
        return -1;
    memcpy(tag_at, tag, entry.tag_size);
    unsigned char* const text_at = tag_at + entry.tag_size;
    const size_t room = static_cast<size_t>(end - text_at);
    const int length = vsnprintf(reinterpret_cast<char*>(text_at), room, fmt, ap);
    if (length < 0)
        return -1;
    entry.text_size = static_cast<size_t>(length) < room ? static_cast<size_t>(length) + 1 : room;
    return length;
}

int Open_Kernel_Log()
{
    // The logger driver's write never blocks, so O_NONBLOCK costs it nothing; anything else
    // at that path (a FIFO nobody reads) would otherwise hold the run before its first
    // transfer, for good.
    return open(Kernel_Log_Path, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
}

int Write_Kernel_Log(int fd, Log_Entry& entry)
{
    // One writev is one entry, of these three parts, as 5.1's liblog for a board without
    // logd writes it.
    unsigned char* const payload = Log_Entry_Payload(entry);
    iovec parts[] = {
        {payload, 1}, {payload + 1, entry.tag_size}, {payload + 1 + entry.tag_size, entry.text_size}};
    return writev(fd, parts, 3) < 0 ? -1 : 0;
}
