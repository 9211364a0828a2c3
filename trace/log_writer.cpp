// The Android log where the tool links no liblog, written as a 5.1 phone takes it: each
// message is one datagram of logd's own layout on /dev/socket/logdw, or, on a board built
// without logd, one entry of the kernel logger's /dev/log/main.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "trace/android_log.h"

namespace {

const char Logd_Socket_Path[] = "/dev/socket/logdw";
const char Kernel_Log_Path[] = "/dev/log/main";

// logd's header: log id (u8), thread id (u16), seconds and nanoseconds of CLOCK_REALTIME
// (u32 each), packed, little-endian. logd takes pid and uid from the kernel, not from here;
// the kernel logger takes all of it itself, so its entries have no header.
constexpr size_t Logd_Header_Size = 11;
constexpr unsigned char Log_Id_Main = 0;
// What logd and the kernel logger keep of a payload; either would cut a longer one
// silently, so a long text is cut here, its final zero kept.
constexpr size_t Log_Payload_Max = 4076;

// How long the log may hold up the whole run, waiting for room in logd's queue. A logd
// that keeps reading needs a few microseconds a wait, so nothing is lost even with a queue
// of 10 datagrams (a Linux default, where a phone's init sets 300); a logd that reads
// slowly or not at all spends the budget once, and from then on a full queue loses each
// message at once: the calibration is never held up by more than this.
constexpr int64_t Log_Wait_Budget_Nsec = 250 * 1000000LL;

// Where the messages go, chosen at the first one: the run lasts about a millisecond, so a
// log that is not there then will not be there for the rest. Never both: each line is
// logged once.
enum Log_Target { Log_Not_Chosen, Log_Logd, Log_Kernel, Log_Nowhere };

struct Log_Channel {
    Log_Target target;
    int fd;        // logd's socket (-1 while a restarted logd is away), or the kernel logger
    uint16_t tid;  // the tool has one thread, so its id is taken once
    int64_t wait_left_nsec;
};

Log_Channel Log = {Log_Not_Chosen, -1, 0, Log_Wait_Budget_Nsec};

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

void Choose_Target()
{
    Log.fd = Connect_Logd();
    if (Log.fd >= 0) {
        Log.target = Log_Logd;
        Log.tid = static_cast<uint16_t>(gettid());
        return;
    }
    Log.fd = open(Kernel_Log_Path, O_WRONLY | O_CLOEXEC);
    Log.target = Log.fd >= 0 ? Log_Kernel : Log_Nowhere;
}

// The kernel would close the descriptor at exit anyway; closing it here leaves no
// descriptor the tool opened still open at exit, which memcheck's descriptor check proves.
__attribute__((destructor)) void Close_Log()
{
    if (Log.fd >= 0)
        (void)close(Log.fd);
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
    if (Log.wait_left_nsec <= 0)
        return false;
    pollfd room = {Log.fd, POLLOUT, 0};
    const int64_t started = Monotonic_Nsec();
    const int ready = poll(&room, 1, static_cast<int>((Log.wait_left_nsec + 999999) / 1000000));
    Log.wait_left_nsec -= Monotonic_Nsec() - started;
    if (ready == 0)
        Log.wait_left_nsec = 0;
    return Log.wait_left_nsec > 0;
}

// One datagram to logd. A logd that has restarted leaves the socket dead (ECONNREFUSED,
// then ENOTCONN): as liblog does, it is connected afresh and the message sent once more,
// one new connect a message while logd is away.
int Send_To_Logd(const unsigned char* message, size_t size)
{
    bool reconnected = false;
    for (;;) {
        if (Log.fd >= 0) {
            if (send(Log.fd, message, size, MSG_NOSIGNAL) >= 0)
                return 0;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!Wait_For_Room())
                    return -1;
                continue;
            }
            if (errno != ECONNREFUSED && errno != ENOTCONN)
                return -1;
            (void)close(Log.fd);
            Log.fd = -1;
        }
        if (reconnected)
            return -1;
        reconnected = true;
        Log.fd = Connect_Logd();
    }
}

void Put_Le(unsigned char* at, uint32_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// The priority byte is the caller's: every line of the tool is debug (3).
extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    if (Log.target == Log_Not_Chosen)
        Choose_Target();
    if (Log.target == Log_Nowhere)
        return -1;

    // Payload: priority, tag and its zero, text and its zero, after room for logd's header.
    // The text is formatted here once and sent as the bytes it is: it may hold '%' from the
    // calibration file.
    unsigned char message[Logd_Header_Size + Log_Payload_Max];
    unsigned char* const payload = message + Logd_Header_Size;
    unsigned char* const end = message + sizeof message;
    payload[0] = static_cast<unsigned char>(prio);
    unsigned char* const tag_at = payload + 1;
    const size_t tag_size = strlen(tag) + 1;
    if (tag_size >= static_cast<size_t>(end - tag_at))
        return -1;
    memcpy(tag_at, tag, tag_size);
    unsigned char* const text_at = tag_at + tag_size;
    const size_t room = static_cast<size_t>(end - text_at);
    const int length = vsnprintf(reinterpret_cast<char*>(text_at), room, fmt, ap);
    if (length < 0)
        return length;
    const size_t text_size = static_cast<size_t>(length) < room ? static_cast<size_t>(length) + 1 : room;

    if (Log.target == Log_Kernel) {
        // The kernel logger makes one writev one entry, of these three parts, as 5.1's
        // liblog for such a board writes it.
        iovec parts[] = {{payload, 1}, {tag_at, tag_size}, {text_at, text_size}};
        return writev(Log.fd, parts, 3) < 0 ? -1 : length;
    }

    timespec now = {0, 0};
    (void)clock_gettime(CLOCK_REALTIME, &now);  // it cannot fail for this clock
    message[0] = Log_Id_Main;
    Put_Le(message + 1, Log.tid, 2);
    Put_Le(message + 3, static_cast<uint32_t>(now.tv_sec), 4);
    Put_Le(message + 7, static_cast<uint32_t>(now.tv_nsec), 4);
    return Send_To_Logd(message, Logd_Header_Size + 1 + tag_size + text_size) < 0 ? -1 : length;
}
