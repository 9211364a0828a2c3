// Host stand-in for the Android system log: each message is one datagram to the syslog
// socket /dev/log, sent as liblog sends to logd: a log that cannot take it loses it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "trace/android_log.h"

namespace {

// Longer than any trace line the tool makes; a longer message is cut, never split.
constexpr size_t Log_Message_Max = 1024;

// How long one message may wait for room in the reader's queue. A reader that lets it
// wait that long is stalled, and from then on a full queue loses each message at once:
// a log that is never read holds the run up once, for this long, and a log that keeps
// reading loses nothing.
constexpr suseconds_t Log_Wait_Usec = 250000;

const char Log_Socket_Path[] = "/dev/log";

// Connected on the first message that finds the socket; liblog, too, tries again on each
// message until the log is there.
int Log_Fd = -1;

int Connect_Log()
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, Log_Socket_Path, sizeof Log_Socket_Path);
    const timeval wait = {0, Log_Wait_Usec};
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) < 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        (void)close(fd);
        return -1;
    }
    return fd;
}

// The kernel would close the socket at exit anyway; closing it here leaves no descriptor
// the tool opened still open at exit, which memcheck's descriptor check then proves.
__attribute__((destructor)) void Close_Log()
{
    if (Log_Fd >= 0)
        (void)close(Log_Fd);
}

// A length as far as the message buffer holds it, its last byte kept for vsnprintf's zero.
size_t Fit(size_t size)
{
    return size < Log_Message_Max ? size : Log_Message_Max - 1;
}

}  // namespace

// Every line of the tool is at debug priority, so the record is always user.debug (<15>).
extern "C" int __android_log_vprint(int, const char* tag, const char* fmt, va_list ap)
{
    const time_t now = time(nullptr);
    tm local;
    memset(&local, 0, sizeof local);
    (void)localtime_r(&now, &local);

    // syslog's own header (priority, local time, tag), then the text. The text is sent as
    // the bytes it is, never used as a format again: it may hold '%' from the file.
    char message[Log_Message_Max];
    size_t size = strftime(message, sizeof message, "<15>%b %e %H:%M:%S ", &local);
    const int tagged = snprintf(message + size, sizeof message - size, "%s: ", tag);
    if (tagged < 0)
        return tagged;
    size = Fit(size + static_cast<size_t>(tagged));
    const int length = vsnprintf(message + size, sizeof message - size, fmt, ap);
    if (length < 0)
        return length;
    size = Fit(size + static_cast<size_t>(length));

    if (Log_Fd < 0)
        Log_Fd = Connect_Log();
    if (Log_Fd < 0)
        return -1;
    if (send(Log_Fd, message, size, MSG_NOSIGNAL) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        (void)fcntl(Log_Fd, F_SETFL, O_NONBLOCK);  // stalled: lose the rest at once
    return length;
}
