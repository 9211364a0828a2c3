// log_sink: plays Android 5.1's logd for one command, judging each datagram by logd's layout.
//
//   log_sink [--mode MODE [ARG...]] [--send-slack MSEC] [--limit SECONDS] SOCKET OUTPUT COMMAND [ARG...]
//
// Binds a datagram socket at SOCKET (where init binds /dev/socket/logdw for logd), runs
// COMMAND, and writes each datagram it receives to OUTPUT on a line of its own:
//   D/TAG: TEXT             a debug message of the main log, from COMMAND's own process by
//                           the kernel's credentials, thread id = pid, stamped with the time
//                           it was sent: not before the previous datagram's arrival, and the
//                           kernel's time of its own arrival, at most Send_Slack_Seconds off,
//                           or earlier by at most --send-slack
//   malformed (WHY): BYTES  anything else, WHY saying what is wrong with it
// TEXT and BYTES have the bytes outside printable ASCII and the backslash escaped (\n, \\,
// \xHH), so that `printf %b` gives them back.
// One MODE, the logd it plays (by default one that reads each datagram as it comes):
//   stalled               a logd that has stopped reading: nothing is taken while COMMAND
//                         runs, and what the socket queued is written once it has ended
//   late-credentials      credentials are asked for only once the first datagram is queued,
//                         as when a tool writes before logd has started
//   slow MSEC             a logd that reads, but slowly: one datagram every MSEC
//   restart-after N       a logd that restarts once it has taken N datagrams: COMMAND is
//                         stopped, the old socket read out and closed, a new one bound at
//                         SOCKET, and COMMAND continued
//   gone-after N          a logd that dies for good once it has taken N datagrams: it stops
//                         reading, and Gone_Msec later what its socket queued is read, the
//                         socket closed and its path removed, as init removes a dead
//                         service's socket; nothing is bound there again
//   late FIFO FILE        a logd that comes while COMMAND runs: SOCKET is bound only once
//                         COMMAND has opened FIFO (a file it reads, made a FIFO); then FILE
//                         is renamed over FIFO, so that COMMAND's later opens find a plain
//                         file, and last FILE's text is written into the FIFO
//   kernel-log            no logd: SOCKET is the kernel logger's device, made as an empty
//                         file, and once COMMAND has ended each of its entries (priority,
//                         tag, NUL, text, NUL) is judged and written to OUTPUT as above
//   kernel-log-beside DEVICE
//                         logd at SOCKET, and the kernel logger's device at DEVICE as well,
//                         whose entries, judged once COMMAND has ended, follow the
//                         datagrams' lines in OUTPUT, each line with "kernel: " before it
// --send-slack MSEC       how much earlier than its arrival a datagram may be stamped: a
//                         writer that waited for room in a full queue stamped it before the
//                         wait; only for the modes where a queue fills (stalled, slow,
//                         gone-after)
// --limit SECONDS         COMMAND is killed if it runs longer (exit 124)
// Exits with COMMAND's status (128 + signal if it was killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "sandbox_pid1.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// logd's layout (system/core/logd/LogListener.cpp of Android 5.1, the same on 6.0 and 7.1):
// an 11-byte header of log id, thread id, seconds and nanoseconds, then priority, tag, NUL,
// text, NUL; at most 4068 bytes of payload are read, as 7.1's logd reads (5.1's and 6.0's
// read 4076): what one would cut, the smallest cuts.
constexpr size_t Header_Size = 11;
constexpr size_t Payload_Max = 4068;
constexpr unsigned Log_Id_Main = 0;
constexpr unsigned Priority_Debug = 3;
// How far a message's time may lie outside the command's run.
constexpr double Clock_Slack_Seconds = 1.0;
// How far a datagram's time may lie from the kernel's time of its arrival: the writer takes
// it right before sending, so anything near a tenth of a second is a wrong clock or unit.
constexpr double Send_Slack_Seconds = 0.02;
// How long a dying logd leaves its sender waiting on a full queue before it goes.
constexpr int Gone_Msec = 30;

int Fail(const char* what)
{
    fprintf(stderr, "log_sink: %s: %s\n", what, strerror(errno));
    return 125;
}

std::string Escaped(const unsigned char* data, size_t size)
{
    std::string text;
    char hex[5];
    for (size_t i = 0; i < size; i++) {
        const unsigned char c = data[i];
        if (c == '\n')
            text += "\\n";
        else if (c == '\\')
            text += "\\\\";
        else if (c < 0x20 || c > 0x7e) {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        } else
            text += static_cast<char>(c);
    }
    return text;
}

uint32_t Le(const unsigned char* at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; i++)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

double Now()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

struct Run {
    pid_t command;
    double started;
    int out;
    double send_slack;        // seconds a datagram may be stamped before its arrival
    double previous_arrival;  // the kernel's time of the last datagram's arrival, or 0
};

// Where a payload's tag and text lie.
struct Payload {
    const unsigned char* tag;
    const unsigned char* text;
    const unsigned char* text_end;  // the text's NUL
};

// Judges the payload (priority, tag, NUL, text, NUL) that begins at PAYLOAD: true if logd
// would show it, else WHY says what is wrong. Bytes after the text's NUL are the caller's.
bool Judge_Payload(const unsigned char* payload, const unsigned char* end, Payload& found, char* why, size_t room)
{
    found.tag = payload + 1;
    const unsigned char* const tag_end =
        end > found.tag ? static_cast<const unsigned char*>(memchr(found.tag, 0, end - found.tag)) : nullptr;
    found.text = tag_end ? tag_end + 1 : nullptr;
    found.text_end = tag_end ? static_cast<const unsigned char*>(memchr(found.text, 0, end - found.text)) : nullptr;
    if (payload[0] != Priority_Debug)
        snprintf(why, room, "priority %u, not debug", payload[0]);
    else if (!tag_end)
        snprintf(why, room, "no NUL after the tag");
    else if (!found.text_end)
        snprintf(why, room, "no NUL after the text");
    else if (static_cast<size_t>(found.text_end + 1 - payload) > Payload_Max)
        snprintf(why, room, "payload of %zu bytes: logd cuts it", static_cast<size_t>(found.text_end + 1 - payload));
    return !why[0];
}

std::string Line(const char* why, const Payload& found, const unsigned char* data, size_t size)
{
    if (why[0])
        return std::string("malformed (") + why + "): " + Escaped(data, size) + "\n";
    return "D/" + std::string(reinterpret_cast<const char*>(found.tag)) + ": " +
           Escaped(found.text, static_cast<size_t>(found.text_end - found.text)) + "\n";
}

// The line for one datagram: "D/TAG: TEXT" if logd would file it as the command's debug
// message, else what is wrong with it.
std::string Judge(const Run& run, const unsigned char* data, size_t size, pid_t sender, double arrived)
{
    char why[96] = "";
    Payload found = {nullptr, nullptr, nullptr};
    const unsigned char* const end = data + size;
    const double sent = size > Header_Size ? Le(data + 3, 4) + Le(data + 7, 4) / 1e9 : 0;
    if (size <= Header_Size)
        snprintf(why, sizeof why, "%zu bytes: no payload after the header", size);
    else if (data[0] != Log_Id_Main)
        snprintf(why, sizeof why, "log id %u, not main", data[0]);
    else if (size - Header_Size > Payload_Max)
        snprintf(why, sizeof why, "payload of %zu bytes: logd cuts it", size - Header_Size);
    if (why[0] || !Judge_Payload(data + Header_Size, end, found, why, sizeof why))
        return Line(why, found, data, size);
    if (found.text_end + 1 != end)
        snprintf(why, sizeof why, "%zu bytes after the text's NUL", static_cast<size_t>(end - found.text_end - 1));
    else if (sender != run.command)
        snprintf(why, sizeof why, "from pid %d, not the command's %d", static_cast<int>(sender), run.command);
    else if (Le(data + 1, 2) != static_cast<uint16_t>(run.command))
        snprintf(why, sizeof why, "thread id %u, not the pid", Le(data + 1, 2));
    else if (Le(data + 7, 4) >= 1000000000 || sent < run.started - Clock_Slack_Seconds ||
             sent > Now() + Clock_Slack_Seconds)
        snprintf(why, sizeof why, "time %u.%09u, not the run's", Le(data + 3, 4), Le(data + 7, 4));
    else if (sent < arrived - run.send_slack || sent > arrived + Send_Slack_Seconds)
        snprintf(why, sizeof why, "time %u.%09u, not when it was sent (%.6f)", Le(data + 3, 4), Le(data + 7, 4),
                 arrived);
    // A writer that takes the time right before each send cannot stamp a datagram before the
    // previous one was queued: one that did took its time once and used it again.
    else if (sent < run.previous_arrival)
        snprintf(why, sizeof why, "time %u.%09u, before the previous datagram's arrival (%.6f)", Le(data + 3, 4),
                 Le(data + 7, 4), run.previous_arrival);
    return Line(why, found, data, size);
}

bool Write_Line(const Run& run, const std::string& line)
{
    if (write(run.out, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
        return true;
    Fail("write");
    return false;
}

// Returns true when a datagram was there to take.
bool Take_Message(Run& run, int sock)
{
    static unsigned char data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(timespec))];
    iovec buffer = {data, sizeof data};
    msghdr message{};
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t size = recvmsg(sock, &message, MSG_DONTWAIT);
    if (size < 0)
        return false;
    pid_t sender = 0;  // what logd sees of a datagram that came without credentials
    double arrived = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
            sender = reinterpret_cast<const ucred*>(CMSG_DATA(c))->pid;
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at;
            memcpy(&at, CMSG_DATA(c), sizeof at);
            arrived = at.tv_sec + at.tv_nsec / 1e9;
        }
    }
    Write_Line(run, Judge(run, data, static_cast<size_t>(size), sender, arrived));
    run.previous_arrival = arrived;
    return true;
}

// The whole of the file at PATH, into BYTES; false (and said) if it cannot be read.
bool Read_File(const char* path, std::string& bytes)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(path), false;
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    close(fd);
    return got == 0 || (Fail(path), false);
}

// The kernel logger's entries, as a plain file holds them one after another: each must be
// a whole payload. The driver takes pid and time itself, so there is nothing else to judge.
bool Judge_Kernel_Log(const Run& run, const char* path, const char* prefix)
{
    std::string bytes;
    if (!Read_File(path, bytes))
        return false;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = at + bytes.size();
    while (at < end) {
        char why[96] = "";
        Payload found = {nullptr, nullptr, nullptr};
        if (!Judge_Payload(at, end, found, why, sizeof why))
            return Write_Line(run, prefix + Line(why, found, at, static_cast<size_t>(end - at)));
        Write_Line(run, prefix + Line(why, found, at, static_cast<size_t>(found.text_end + 1 - at)));
        at = found.text_end + 1;
    }
    return true;
}

bool Pass_Credentials(int sock)
{
    const int on = 1;
    return setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

// The socket logd reads, bound at ADDRESS, asking for credentials unless told not to yet.
int Bind_Logd(const sockaddr_un& address, bool credentials)
{
    (void)unlink(address.sun_path);
    // Close-on-exec, so that the command starts with just the descriptors it was given.
    const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return Fail("socket"), -1;
    if (bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        return Fail(address.sun_path), -1;
    if (credentials && !Pass_Credentials(sock))
        return Fail("SO_PASSCRED"), -1;
    // The kernel stamps each datagram as it is queued: what the sender's clock is held to.
    const int on = 1;
    if (setsockopt(sock, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) < 0)
        return Fail("SO_TIMESTAMPNS"), -1;
    return sock;
}

// logd restarting while the command runs: the command held still meanwhile, so that what
// it sent before is all read from the old socket and what it sends after finds the new one.
// False if the command ended first (its status is then in STATUS) or on an error.
bool Restart_Logd(Run& run, const sockaddr_un& address, int& sock, int& status, bool& ended)
{
    if (kill(run.command, SIGSTOP) < 0 || waitpid(run.command, &status, WUNTRACED) != run.command)
        return Fail("stopping the command"), false;
    if (!WIFSTOPPED(status)) {
        ended = true;
        return true;
    }
    while (Take_Message(run, sock)) {
    }
    close(sock);
    sock = Bind_Logd(address, true);
    if (sock < 0)
        return false;
    fprintf(stderr, "log_sink: logd restarted\n");
    return kill(run.command, SIGCONT) == 0;
}

// A kernel logger's device as a plain file, empty, for the command to write.
bool Make_Kernel_Log(const char* path)
{
    const int device = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0622);
    if (device < 0)
        return Fail(path), false;
    close(device);
    return true;
}

// The modes, each with its arguments' count, and whether a writer may wait on its full queue.
struct Mode {
    const char* name;
    int arguments;
    bool queue_fills;
};
constexpr Mode Modes[] = {
    {"read", 0, false},     {"stalled", 0, true},       {"late-credentials", 0, false},
    {"slow", 1, true},      {"restart-after", 1, false}, {"gone-after", 1, true},
    {"late", 2, false},     {"kernel-log", 0, false},    {"kernel-log-beside", 1, false},
};

// logd coming late: once COMMAND has opened FIFO (a writer's open that does not wait
// succeeds only once a reader is there), the socket is bound, then the text goes into the
// FIFO and the plain file is renamed over it. False on an error; WAITING stays true until
// COMMAND has opened the FIFO.
bool Come_Late(const char* fifo, const char* file, const sockaddr_un& address, int& sock, bool& waiting)
{
    const int writer = open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0 && errno == ENXIO)
        return true;
    if (writer < 0)
        return Fail(fifo), false;
    // COMMAND's open has returned, and its read waits for the text: the socket and the plain
    // file are in place before it has the text, so before it logs or opens the file again.
    waiting = false;
    std::string text;
    bool fed = Read_File(file, text) && (sock = Bind_Logd(address, true)) >= 0;
    if (fed && rename(file, fifo) < 0)
        fed = (Fail(file), false);
    if (fed && write(writer, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        fed = (Fail(fifo), false);
    close(writer);
    return fed;
}

int Usage(const char* why)
{
    fprintf(stderr, "log_sink: %s\nusage: log_sink [--mode MODE [ARG...]] [--send-slack MSEC] [--limit SECONDS] SOCKET OUTPUT"
                    " COMMAND [ARG...]\n  MODE: read, stalled, late-credentials, slow MSEC, restart-after N, gone-after N,"
                    " late FIFO FILE, kernel-log, kernel-log-beside DEVICE\n", why);
    return 125;
}

}  // namespace

int main(int argc, char** argv)
{
    const Mode* mode = &Modes[0];
    const char* mode_arg[2] = {nullptr, nullptr};
    bool mode_given = false, slack_given = false;
    double limit = 0, send_slack = Send_Slack_Seconds;
    for (; argc > 1 && strncmp(argv[1], "--", 2) == 0; argc--, argv++) {
        if (strcmp(argv[1], "--mode") == 0 && argc > 2 && !mode_given) {
            mode = nullptr;
            for (const Mode& m : Modes)
                if (strcmp(argv[2], m.name) == 0)
                    mode = &m;
            if (!mode)
                return Usage("no such mode");
            if (argc < 3 + mode->arguments)
                return Usage("the mode's arguments are missing");
            for (int i = 0; i < mode->arguments; i++)
                mode_arg[i] = argv[3 + i];
            argc -= 1 + mode->arguments, argv += 1 + mode->arguments;
            mode_given = true;
        } else if (strcmp(argv[1], "--limit") == 0 && argc > 2) {
            limit = atof(argv[2]);
            argc--, argv++;
        } else if (strcmp(argv[1], "--send-slack") == 0 && argc > 2) {
            send_slack = atoi(argv[2]) / 1000.0;
            slack_given = true;
            argc--, argv++;
        } else
            return Usage(mode_given && strcmp(argv[1], "--mode") == 0 ? "one mode at a time" : "no such option");
    }
    if (argc < 4)
        return Usage("SOCKET, OUTPUT and COMMAND are needed");
    // A writer stamps a datagram before it waits, so a slack is only for a queue that fills.
    if (slack_given && !mode->queue_fills)
        return Usage("--send-slack is for a mode whose queue fills (stalled, slow, gone-after)");
    const auto is = [&](const char* name) { return strcmp(mode->name, name) == 0; };
    const bool stalled = is("stalled"), kernel_log = is("kernel-log");
    bool late_credentials = is("late-credentials"), late = is("late");
    const char* const kernel_log_beside = is("kernel-log-beside") ? mode_arg[0] : nullptr;
    const int slow_msec = is("slow") ? atoi(mode_arg[0]) : 0;
    const long restart_after = is("restart-after") ? atol(mode_arg[0]) : 0;
    const long gone_after = is("gone-after") ? atol(mode_arg[0]) : 0;
    if ((is("slow") && slow_msec <= 0) || (is("restart-after") && restart_after <= 0) ||
        (is("gone-after") && gone_after <= 0))
        return Usage("the mode's count is a number above 0");

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(argv[1]) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return Fail(argv[1]);
    }
    strcpy(address.sun_path, argv[1]);
    int sock = -1;
    if (kernel_log) {
        // The device the tool writes, as a plain file; no logd socket anywhere.
        if (!Make_Kernel_Log(argv[1]))
            return 125;
    } else if (late) {
        // Nothing there until COMMAND has opened the FIFO.
        (void)unlink(address.sun_path);
    } else if ((sock = Bind_Logd(address, !late_credentials)) < 0) {
        return 125;
    }
    if (kernel_log_beside && !Make_Kernel_Log(kernel_log_beside))
        return 125;
    Run run = {0, Now(), open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), send_slack, 0};
    if (run.out < 0)
        return Fail(argv[2]);

    run.command = fork();
    if (run.command < 0)
        return Fail("fork");
    if (run.command == 0) {
        execvp(argv[3], argv + 3);
        _exit(Fail(argv[3]));
    }

    // Read while the command runs (unless stalled): a full socket queue holds up its sender.
    int status = 0;
    bool timed_out = false, ended = false;
    long taken = 0;
    double gone_at = 0;  // when a dying logd goes, once it has stopped reading
    while (!ended) {
        if (late && !Come_Late(mode_arg[0], mode_arg[1], address, sock, late))
            return 125;
        if (gone_at > 0 && Now() >= gone_at) {
            while (Take_Message(run, sock)) {
            }
            close(sock);
            (void)unlink(argv[1]);
            sock = -1;
            gone_at = 0;
        }
        // A stalled logd does not even look, nor is there a socket for the kernel logger:
        // poll only waits (a negative descriptor is skipped).
        pollfd ready = {stalled || gone_at > 0 ? -1 : sock, POLLIN, 0};
        const bool readable = poll(&ready, 1, 20) > 0;
        if (readable && late_credentials) {
            if (!Pass_Credentials(sock))
                return Fail("SO_PASSCRED");
            late_credentials = false;
        }
        if (readable && Take_Message(run, sock)) {
            if (++taken == restart_after && !Restart_Logd(run, address, sock, status, ended))
                return 125;
            if (taken == gone_after)
                gone_at = Now() + Gone_Msec / 1000.0;
            if (slow_msec == 0)
                continue;
            (void)poll(nullptr, 0, slow_msec);
        }
        if (ended)
            break;
        const pid_t done = waitpid(run.command, &status, WNOHANG);
        if (done == run.command)
            break;
        if (done < 0)
            return Fail("waitpid");
        if (limit > 0 && Now() - run.started > limit && !timed_out) {
            (void)kill(run.command, SIGKILL);
            timed_out = true;
        }
    }
    // What the command sent before it ended is queued already.
    if (kernel_log) {
        if (!Judge_Kernel_Log(run, argv[1], ""))
            return 125;
    } else if (sock >= 0) {
        while (Take_Message(run, sock)) {
        }
        (void)unlink(argv[1]);
    }
    if (kernel_log_beside && !Judge_Kernel_Log(run, kernel_log_beside, "kernel: "))
        return 125;
    Reap_Orphans();
    if (timed_out)
        return 124;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
