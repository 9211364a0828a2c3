// log_sink: plays Android 5.1's logd for one command, judging each datagram by logd's layout.
//
//   log_sink [--stalled | --late-credentials] [--limit SECONDS] SOCKET OUTPUT COMMAND [ARG...]
//
// Binds a datagram socket at SOCKET (where init binds /dev/socket/logdw for logd), runs
// COMMAND, and writes each datagram it receives to OUTPUT on a line of its own:
//   D/TAG: TEXT             a debug message of the main log, from COMMAND's own process by
//                           the kernel's credentials, thread id = pid, stamped with the time
//                           it was sent
//   malformed (WHY): BYTES  anything else, WHY saying what is wrong with it
// TEXT and BYTES have the bytes outside printable ASCII and the backslash escaped (\n, \\,
// \xHH), so that `printf %b` gives them back.
//   --stalled             a logd that has stopped reading: nothing is taken while COMMAND
//                         runs, and what the socket queued is written once it has ended
//   --late-credentials    credentials are asked for only once the first datagram is queued,
//                         as when a tool writes before logd has started
//   --limit SECONDS       COMMAND is killed if it runs longer (exit 124)
// Exits with COMMAND's status (128 + signal if it was killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// logd's layout (system/core/logd/LogListener.cpp of Android 5.1): an 11-byte header of log
// id, thread id, seconds and nanoseconds, then priority, tag, NUL, text, NUL; at most 4076
// bytes of payload are read.
constexpr size_t Header_Size = 11;
constexpr size_t Payload_Max = 4076;
constexpr unsigned Log_Id_Main = 0;
constexpr unsigned Priority_Debug = 3;
// How far a message's time may lie outside the command's run.
constexpr double Clock_Slack_Seconds = 1.0;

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
};

// The line for one datagram: "D/TAG: TEXT" if logd would file it as the command's debug
// message, else what is wrong with it.
std::string Judge(const Run& run, const unsigned char* data, size_t size, pid_t sender)
{
    char why[96] = "";
    const unsigned char* const payload = data + Header_Size;
    const unsigned char* const end = data + size;
    const unsigned char* tag_end = nullptr;
    const unsigned char* text_end = nullptr;
    if (size <= Header_Size) {
        snprintf(why, sizeof why, "%zu bytes: no payload after the header", size);
    } else {
        tag_end = static_cast<const unsigned char*>(memchr(payload + 1, 0, end - payload - 1));
        if (tag_end)
            text_end = static_cast<const unsigned char*>(memchr(tag_end + 1, 0, end - tag_end - 1));
        const double sent = Le(data + 3, 4) + Le(data + 7, 4) / 1e9;
        if (data[0] != Log_Id_Main)
            snprintf(why, sizeof why, "log id %u, not main", data[0]);
        else if (size - Header_Size > Payload_Max)
            snprintf(why, sizeof why, "payload of %zu bytes: logd cuts it", size - Header_Size);
        else if (payload[0] != Priority_Debug)
            snprintf(why, sizeof why, "priority %u, not debug", payload[0]);
        else if (!tag_end)
            snprintf(why, sizeof why, "no NUL after the tag");
        else if (!text_end)
            snprintf(why, sizeof why, "no NUL after the text");
        else if (text_end + 1 != end)
            snprintf(why, sizeof why, "%zu bytes after the text's NUL", static_cast<size_t>(end - text_end - 1));
        else if (sender != run.command)
            snprintf(why, sizeof why, "from pid %d, not the command's %d", static_cast<int>(sender), run.command);
        else if (Le(data + 1, 2) != static_cast<uint16_t>(run.command))
            snprintf(why, sizeof why, "thread id %u, not the pid", Le(data + 1, 2));
        else if (Le(data + 7, 4) >= 1000000000 || sent < run.started - Clock_Slack_Seconds ||
                 sent > Now() + Clock_Slack_Seconds)
            snprintf(why, sizeof why, "time %u.%09u, not the run's", Le(data + 3, 4), Le(data + 7, 4));
    }
    if (why[0])
        return std::string("malformed (") + why + "): " + Escaped(data, size);
    return "D/" + std::string(reinterpret_cast<const char*>(payload + 1)) + ": " +
           Escaped(tag_end + 1, static_cast<size_t>(text_end - tag_end - 1));
}

// Returns true when a datagram was there to take.
bool Take_Message(const Run& run, int sock)
{
    static unsigned char data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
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
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
            sender = reinterpret_cast<const ucred*>(CMSG_DATA(c))->pid;
    const std::string line = Judge(run, data, static_cast<size_t>(size), sender) + "\n";
    if (write(run.out, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        Fail("write");
    return true;
}

bool Pass_Credentials(int sock)
{
    const int on = 1;
    return setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool stalled = false, late_credentials = false;
    double limit = 0;
    for (; argc > 1 && strncmp(argv[1], "--", 2) == 0; argc--, argv++) {
        if (strcmp(argv[1], "--stalled") == 0)
            stalled = true;
        else if (strcmp(argv[1], "--late-credentials") == 0)
            late_credentials = true;
        else if (strcmp(argv[1], "--limit") == 0 && argc > 2) {
            limit = atof(argv[2]);
            argc--, argv++;
        } else
            argc = 0;
    }
    if (argc < 4) {
        fprintf(stderr,
                "usage: log_sink [--stalled | --late-credentials] [--limit SECONDS] SOCKET OUTPUT COMMAND [ARG...]\n");
        return 125;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(argv[1]) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return Fail(argv[1]);
    }
    strcpy(address.sun_path, argv[1]);
    (void)unlink(argv[1]);
    // Close-on-exec, so that the command starts with just the descriptors it was given.
    const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return Fail("socket");
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        return Fail(argv[1]);
    if (!late_credentials && !Pass_Credentials(sock))
        return Fail("SO_PASSCRED");
    Run run = {0, Now(), open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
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
    bool timed_out = false;
    for (;;) {
        // A stalled logd does not even look: poll only waits (a negative descriptor is skipped).
        pollfd ready = {stalled ? -1 : sock, POLLIN, 0};
        const bool readable = poll(&ready, 1, 20) > 0;
        if (readable && late_credentials) {
            if (!Pass_Credentials(sock))
                return Fail("SO_PASSCRED");
            late_credentials = false;
        }
        if (readable && Take_Message(run, sock))
            continue;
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
    while (Take_Message(run, sock)) {
    }
    (void)unlink(argv[1]);
    if (timed_out)
        return 124;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
