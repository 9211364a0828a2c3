// The Android log where the tool links no liblog: each message is one datagram of logd's
// own layout on /dev/socket/logdw, the socket Android 5.1's logd reads, so that the
// static ARMv7 build logs on a phone as the liblog builds do.
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "trace/android_log.h"

namespace {

const char Log_Socket_Path[] = "/dev/socket/logdw";

// Header: log id (u8), thread id (u16), seconds and nanoseconds of CLOCK_REALTIME (u32
// each), packed, little-endian. logd takes pid and uid from the kernel, not from here.
constexpr size_t Log_Header_Size = 11;
constexpr unsigned char Log_Id_Main = 0;
// What logd reads of a datagram after the header; it would cut a longer one silently,
// so a long text is cut here, its final zero kept.
constexpr size_t Log_Payload_Max = 4076;

// How long one message may wait for room in logd's queue. A reader that lets it wait that
// long is stalled, and from then on a full queue loses each message at once: a log that is
// never read holds the run up once, for this long, and a log that keeps reading loses
// nothing, even with a queue of 10 datagrams (a Linux default) in place of init's 300.
constexpr int Log_Wait_Msec = 250;

// The run lasts about a millisecond: a socket that is not there at the first message will
// not be there for the rest, so it is looked for once.
constexpr int Log_Not_Tried = -2;
constexpr int Log_Absent = -1;

struct Log_Socket {
    int fd;
    uint16_t tid;  // the tool has one thread, so its id is taken once
    bool stalled;
};

Log_Socket Log = {Log_Not_Tried, 0, false};

int Connect_Log()
{
    // Non-blocking: a full queue is waited for by poll, for a bounded time (Send_Message).
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Log_Absent;
    // logd asks for credentials only once it runs; a datagram queued before that reaches it
    // with pid 0 unless its sender asked too (the kernel then attaches the pid either way).
    const int on = 1;
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, Log_Socket_Path, sizeof Log_Socket_Path);
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) < 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        (void)close(fd);
        return Log_Absent;
    }
    return fd;
}

// The kernel would close the socket at exit anyway; closing it here leaves no descriptor
// the tool opened still open at exit, which memcheck's descriptor check then proves.
__attribute__((destructor)) void Close_Log()
{
    if (Log.fd >= 0)
        (void)close(Log.fd);
}

void Put_Le(unsigned char* at, uint32_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Sends the datagram, waiting for room in the queue only while logd has not stalled.
int Send_Message(const unsigned char* message, size_t size)
{
    for (;;) {
        if (send(Log.fd, message, size, MSG_NOSIGNAL) >= 0)
            return 0;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || Log.stalled)
            return -1;
        pollfd room = {Log.fd, POLLOUT, 0};
        if (poll(&room, 1, Log_Wait_Msec) <= 0) {
            Log.stalled = true;
            return -1;
        }
    }
}

}  // namespace

// The priority byte is the caller's: every line of the tool is debug (3).
extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    if (Log.fd == Log_Not_Tried) {
        Log.fd = Connect_Log();
        if (Log.fd >= 0)
            Log.tid = static_cast<uint16_t>(gettid());
    }
    if (Log.fd < 0)
        return -1;

    unsigned char message[Log_Header_Size + Log_Payload_Max];
    unsigned char* const end = message + sizeof message;
    timespec now = {0, 0};
    (void)clock_gettime(CLOCK_REALTIME, &now);  // it cannot fail for this clock
    message[0] = Log_Id_Main;
    Put_Le(message + 1, Log.tid, 2);
    Put_Le(message + 3, static_cast<uint32_t>(now.tv_sec), 4);
    Put_Le(message + 7, static_cast<uint32_t>(now.tv_nsec), 4);

    // Payload: priority, tag and its zero, text and its zero. The text is formatted here
    // once and sent as the bytes it is: it may hold '%' from the calibration file.
    unsigned char* at = message + Log_Header_Size;
    *at++ = static_cast<unsigned char>(prio);
    const size_t tag_size = strlen(tag) + 1;
    if (tag_size >= static_cast<size_t>(end - at))
        return -1;
    memcpy(at, tag, tag_size);
    at += tag_size;
    const size_t room = static_cast<size_t>(end - at);
    const int length = vsnprintf(reinterpret_cast<char*>(at), room, fmt, ap);
    if (length < 0)
        return length;
    at += static_cast<size_t>(length) < room ? static_cast<size_t>(length) + 1 : room;

    if (Send_Message(message, static_cast<size_t>(at - message)) < 0)
        return -1;
    return length;
}
