// One log message as both logs of a 5.1, 6.0 or 7.1 phone take it.
#pragma once

#include <stdarg.h>
#include <stddef.h>

// logd's header: log id (u8), thread id (u16), seconds and nanoseconds of CLOCK_REALTIME
// (u32 each), packed, little-endian. The kernel logger stamps its entries itself and takes
// the payload alone.
constexpr size_t Logd_Header_Size = 11;
// What logd and the kernel logger keep of a payload, on the release that keeps least: 7.1's
// logd reads 4068 bytes (LOGGER_ENTRY_MAX_PAYLOAD), 5.1's and 6.0's 4076. Any of them would
// cut a longer one silently, so a long text is cut when it is formatted, its final zero kept.
constexpr size_t Log_Payload_Max = 4068;

// The payload (priority, tag and its zero, text and its zero) after room for logd's header,
// so that logd's writer sends the message as it stands.
struct Log_Entry {
    unsigned char bytes[Logd_Header_Size + Log_Payload_Max];
    size_t tag_size;   // with its zero
    size_t text_size;  // with its zero, after any cut
};

// Formats the message into ENTRY; returns the text's length, or -1 if it cannot be
// formatted. The text is formatted once, here, and from then on is bytes: it may hold '%'
// from the calibration file.
int Format_Log_Entry(Log_Entry& entry, int prio, const char* tag, const char* fmt, va_list ap)
    __attribute__((__format__(printf, 4, 0)));

unsigned char* Log_Entry_Payload(Log_Entry& entry);
size_t Log_Entry_Payload_Size(const Log_Entry& entry);

// Each writer closes its one descriptor in a destructor of its own. The kernel would close
// it at exit anyway; closing it there leaves no descriptor the tool opened still open at
// exit, which memcheck's descriptor check proves.
