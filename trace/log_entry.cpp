// The message both log writers send.
#include "trace/log_entry.h"

#include <stdio.h>
#include <string.h>

// Builds a message in place behind the gap for logd's header; both sizes are set only once
// Format_Log_Entry succeeds, so the payload size is asked for after that.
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
    // Equality fails too: the text needs at least one byte, for its zero.
    if (entry.tag_size >= static_cast<size_t>(end - tag_at))
        return -1;
    memcpy(tag_at, tag, entry.tag_size);
    unsigned char* const text_at = tag_at + entry.tag_size;
    const size_t room = static_cast<size_t>(end - text_at);
    const int length = vsnprintf(reinterpret_cast<char*>(text_at), room, fmt, ap);
    if (length < 0)
        return -1;
    // vsnprintf returns the uncut length: an 18-byte tag leaves room 4057, so length 5 stores 6
    // bytes and 5000 stores 4057.
    entry.text_size = static_cast<size_t>(length) < room ? static_cast<size_t>(length) + 1 : room;
    return length;
}
