// The Android log of a 5.1 board with logd, where the tool links no liblog: each message is
// one datagram of logd's own layout on /dev/socket/logdw. Nothing else: a board whose logcat
// reads logd is heard through logd alone, and the kernel logger (log_kernel.cpp) is the
// writer of a board built without it.
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "trace/android_log.h"
#include "trace/log_entry.h"

namespace {

const char Logd_Socket_Path[] = "/dev/socket/logdw";
constexpr unsigned char Log_Id_Main = 0;

// How long the log may hold up the whole run, waiting for room in logd's queue. A logd
// that keeps reading needs a few microseconds a wait, so nothing is lost even with a queue
// of 10 datagrams (a Linux default, where a phone's init sets 300); a logd that reads
// slowly or not at all spends the budget once, and from then on a full queue loses each
// message at once: the calibration is never held up by more than this.
constexpr int64_t Log_Wait_Budget_Nsec = 250 * 1000000LL;

struct Logd_Writer {
    int fd;        // logd's socket, -1 while it is not connected
    uint16_t tid;  // the tool has one thread, so its id is taken once
    int64_t wait_left_nsec;
};

Logd_Writer Writer = {-1, 0, Log_Wait_Budget_Nsec};

int Connect_Logd()
{
    // Non-blocking: a full queue is waited for by poll, out of the budget (Wait_For_Room).
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // logd asks for credentials only once its listener runs, tens of milliseconds after
    // init has bound its socket; a datagram queued before that reaches it with pid 0 unless
    // its sender asked too (the kernel then attaches the pid either way).
    const int on = 1;
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, Logd_Socket_Path, sizeof Logd_Socket_Path);
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) < 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        (void)close(fd);
        return -1;
    }
    return fd;
}

__attribute__((destructor)) void Close_Log()
{
    if (Writer.fd >= 0)
        (void)close(Writer.fd);
}

int64_t Monotonic_Nsec()
{
    timespec now = {0, 0};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);  // it cannot fail for this clock
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Waits for room in logd's queue, out of what is left of the run's budget; false once it
// is spent.
bool Wait_For_Room()
{
    if (Writer.wait_left_nsec <= 0)
        return false;
    pollfd room = {Writer.fd, POLLOUT, 0};
    const int64_t started = Monotonic_Nsec();
    const int ready = poll(&room, 1, static_cast<int>((Writer.wait_left_nsec + 999999) / 1000000));
    Writer.wait_left_nsec -= Monotonic_Nsec() - started;
    if (ready == 0)
        Writer.wait_left_nsec = 0;
    return Writer.wait_left_nsec > 0;
}

// One send, waiting for room in a full queue out of the run's budget; -1 with errno set.
int Send_Waiting(const unsigned char* message, size_t size)
{
    while (send(Writer.fd, message, size, MSG_NOSIGNAL) < 0) {
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait_For_Room())
            return -1;
    }
    return 0;
}

// One datagram to logd, at the cost of one connect at most. Not connected (logd not there
// yet at the first message, or gone since), the message is sent only if a connect succeeds
// now: logd may come while the tool runs, and the lines from then on reach it; one that
// does not come costs each message one failed connect, and never a wait. A logd that has
// restarted leaves the socket dead (ECONNREFUSED, then ENOTCONN): the socket is connected
// afresh and the message sent once more, so the lines after a restart reach the new logd.
int Send_To_Logd(const unsigned char* message, size_t size)
{
    const bool was_connected = Writer.fd >= 0;
    if (!was_connected && (Writer.fd = Connect_Logd()) < 0)
        return -1;
    if (Send_Waiting(message, size) == 0)
        return 0;
    if (!was_connected || (errno != ECONNREFUSED && errno != ENOTCONN))
        return -1;
    (void)close(Writer.fd);
    if ((Writer.fd = Connect_Logd()) < 0)
        return -1;
    return Send_Waiting(message, size);
}

void Put_Le(unsigned char* at, uint32_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// logd files entries by this time, not by their arrival: it is taken right before sending.
void Put_Logd_Header(Log_Entry& entry)
{
    timespec now = {0, 0};
    (void)clock_gettime(CLOCK_REALTIME, &now);  // it cannot fail for this clock
    entry.bytes[0] = Log_Id_Main;
    Put_Le(entry.bytes + 1, Writer.tid, 2);
    Put_Le(entry.bytes + 3, static_cast<uint32_t>(now.tv_sec), 4);
    Put_Le(entry.bytes + 7, static_cast<uint32_t>(now.tv_nsec), 4);
}

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    Log_Entry entry;
    const int length = Format_Log_Entry(entry, prio, tag, fmt, ap);
    if (length < 0)
        return -1;
    if (Writer.tid == 0)
        Writer.tid = static_cast<uint16_t>(gettid());
    Put_Logd_Header(entry);
    return Send_To_Logd(entry.bytes, Logd_Header_Size + Log_Entry_Payload_Size(entry)) < 0 ? -1 : length;
}
