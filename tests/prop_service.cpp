// prop_service: plays Android 5.1's property service for one command, judging each message.
//
//   prop_service [--mode MODE [MSEC]] SOCKET RECORD COMMAND [ARG...]
//
// Binds a stream socket at SOCKET (where init binds /dev/socket/property_service), runs
// COMMAND, and writes a line to RECORD for each message it reads:
//   PID NAME=VALUE    a set as 5.1's init takes it: 128 bytes, cmd 1 (PROP_MSG_SETPROP),
//                     the name and the value each zero-terminated within its field (32 and
//                     92 bytes) and zero-filled after it, the name a legal one; PID is the
//                     sender's, by the kernel's credentials
//   bad (WHY)         anything else
// and to RECORD.ended the time COMMAND ended (CLOCK_REALTIME, seconds), to hold against the
// nodes' times. One MODE, the init it plays (by default one that serves each connection as
// it comes, then closes it):
//   slow MSEC         accepts nothing before MSEC after COMMAND started, then serves what
//                     waits, as an init busy with a long command
//   absent            nothing at SOCKET: a host, or a boot before init made its socket
//   never-accepting   listens, never accepts
//   backlog-full      listens with its backlog full of connections of its own, never
//                     accepting: a connect that would not wait is refused (EAGAIN)
//   busy MSEC         the same for MSEC after COMMAND started, then its own connections
//                     dropped and every other served: a connect that waits gets through
//   never-closing     reads each message, never closes a connection
// Once COMMAND has ended, the connections it left waiting are served (not in the last
// three modes). Exits with COMMAND's status (128 + signal if it was killed).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include <vector>

namespace {

// 5.1's prop_msg (bionic's sys/_system_properties.h): cmd, name[PROP_NAME_MAX],
// value[PROP_VALUE_MAX].
constexpr size_t Name_Max = 32, Value_Max = 92, Message_Size = 4 + Name_Max + Value_Max;
constexpr uint32_t Setprop = 1;
// init's listen backlog (property_service.c's start_property_service), and how long it waits
// for a connection's message (handle_property_set_fd).
constexpr int Backlog = 8;
constexpr int Message_Wait_Msec = 2000;

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

int Fail(const char* what)
{
    fprintf(stderr, "prop_service: %s: %s\n", what, strerror(errno));
    return 125;
}

// 5.1's is_legal_property_name: letters, digits, '.', '-', '_', no '.' first, last or twice
// in a row.
bool Legal_Name(const std::string& name)
{
    if (name.empty() || name.size() >= Name_Max || name.front() == '.' || name.back() == '.')
        return false;
    for (size_t i = 0; i < name.size(); i++) {
        const char c = name[i];
        if (c == '.' && name[i - 1] == '.')
            return false;
        if (c != '.' && c != '_' && c != '-' && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') &&
            !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// A field's text, or why it is not one: zero-terminated within the field, zeros after.
bool Field(const unsigned char* bytes, size_t size, std::string& text, std::string& why, const char* field)
{
    const void* zero = memchr(bytes, 0, size);
    if (!zero) {
        why = std::string(field) + " not zero-terminated within its " + std::to_string(size) + " bytes";
        return false;
    }
    const size_t length = static_cast<const unsigned char*>(zero) - bytes;
    for (size_t i = length; i < size; i++)
        if (bytes[i] != 0) {
            why = std::string(field) + " not zero-filled after its text, at byte " + std::to_string(i);
            return false;
        }
    text.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

std::string Judge(const unsigned char* message, size_t size, pid_t pid)
{
    if (size != Message_Size)
        return "bad (" + std::to_string(size) + " bytes, not " + std::to_string(Message_Size) + ")";
    uint32_t cmd = 0;
    memcpy(&cmd, message, 4);
    if (cmd != Setprop)
        return "bad (cmd " + std::to_string(cmd) + ", not 1)";
    std::string name, value, why;
    if (!Field(message + 4, Name_Max, name, why, "name") || !Field(message + 4 + Name_Max, Value_Max, value, why, "value"))
        return "bad (" + why + ")";
    if (!Legal_Name(name))
        return "bad (illegal name '" + name + "')";
    return std::to_string(pid) + " " + name + "=" + value;
}

// Reads a connection's bytes to its end (at most a few more than a message), as long as
// init would wait for them.
std::string Serve(int connection)
{
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) < 0)
        return "bad (no credentials)";
    unsigned char bytes[Message_Size + 16];
    size_t got = 0;
    const double until = Now() + Message_Wait_Msec / 1000.0;
    while (got < sizeof bytes) {
        pollfd in = {connection, POLLIN, 0};
        const int left = static_cast<int>((until - Now()) * 1000);
        if (left <= 0 || poll(&in, 1, left) <= 0)
            return "bad (no end of the message within " + std::to_string(Message_Wait_Msec) + " ms, " +
                   std::to_string(got) + " bytes)";
        const ssize_t n = recv(connection, bytes + got, sizeof bytes - got, MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return Judge(bytes, got, peer.pid);
}

// Every connection waiting now, served in the order they were made.
void Serve_Waiting(int listener, bool close_them, std::vector<std::string>& record, std::vector<int>& kept)
{
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            return;
        record.push_back(Serve(connection));
        if (close_them)
            close(connection);
        else
            kept.push_back(connection);
    }
}

int Usage(const char* why)
{
    fprintf(stderr, "prop_service: %s\nusage: prop_service [--mode MODE [MSEC]] SOCKET RECORD COMMAND [ARG...]\n"
                    "  MODE: serve, slow MSEC, absent, never-accepting, backlog-full, never-closing\n", why);
    return 125;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = "serve";
    int slow_msec = 0;
    if (argc > 2 && strcmp(argv[1], "--mode") == 0) {
        mode = argv[2];
        argc -= 2, argv += 2;
        if (mode == "slow" || mode == "busy") {
            if (argc < 2 || (slow_msec = atoi(argv[1])) <= 0)
                return Usage("slow and busy take a number of milliseconds above 0");
            argc--, argv++;
        } else if (mode != "serve" && mode != "absent" && mode != "never-accepting" && mode != "backlog-full" &&
                   mode != "never-closing") {
            return Usage("no such mode");
        }
    }
    if (argc < 4)
        return Usage("SOCKET, RECORD and COMMAND are needed");
    const char* const socket_path = argv[1];
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(socket_path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return Fail(socket_path);
    }
    strcpy(address.sun_path, socket_path);
    (void)unlink(socket_path);

    int listener = -1;
    std::vector<int> kept;  // the backlog's own connections, and those never closed
    if (mode != "absent") {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
            return Fail(socket_path);
        // init makes its socket 0666: any domain may connect, SELinux decides the set.
        const bool full = mode == "backlog-full" || mode == "busy";
        if (chmod(socket_path, 0666) < 0 || listen(listener, full ? 0 : Backlog) < 0)
            return Fail(socket_path);
        // A backlog of 0 holds one connection: the next that will not wait is refused.
        for (int i = 0; full && i < Backlog + 1; i++) {
            const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (filler < 0)
                return Fail("socket");
            if (connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
                if (errno != EAGAIN)
                    return Fail("filling the backlog");
                close(filler);
                break;
            }
            kept.push_back(filler);
        }
    }
    const bool accepts = listener >= 0 && mode != "never-accepting" && mode != "backlog-full";
    const bool closes = mode != "never-closing";

    const double started = Now();
    const pid_t command = fork();
    if (command < 0)
        return Fail("fork");
    if (command == 0) {
        execvp(argv[3], argv + 3);
        _exit(Fail(argv[3]));
    }
    std::vector<std::string> record;
    int status = 0;
    bool busy = mode == "busy";
    for (;;) {
        if (busy && Now() - started >= slow_msec / 1000.0) {
            // Its own connections taken off the backlog first: they would send nothing.
            for (size_t own = kept.size(); own > 0; own--) {
                const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    return Fail("accept of its own connection");
                close(connection);
            }
            for (const int fd : kept)
                close(fd);
            kept.clear();
            busy = false;
        }
        const bool serving = accepts && !busy && Now() - started >= slow_msec / 1000.0;
        pollfd waiting = {serving ? listener : -1, POLLIN, 0};
        if (poll(&waiting, 1, 10) > 0)
            Serve_Waiting(listener, closes, record, kept);
        const pid_t done = waitpid(command, &status, WNOHANG);
        if (done == command)
            break;
        if (done < 0)
            return Fail("waitpid");
    }
    timespec ended{};
    clock_gettime(CLOCK_REALTIME, &ended);
    // What the command left waiting is served as init would serve it, once it gets there.
    if (accepts) {
        const double serve_at = started + slow_msec / 1000.0;
        if (Now() < serve_at)
            (void)poll(nullptr, 0, static_cast<int>((serve_at - Now()) * 1000) + 1);
        Serve_Waiting(listener, closes, record, kept);
    }
    if (listener >= 0)
        (void)unlink(socket_path);

    FILE* out = fopen(argv[2], "w");
    FILE* end = fopen((std::string(argv[2]) + ".ended").c_str(), "w");
    if (!out || !end)
        return Fail(argv[2]);
    for (const std::string& line : record)
        fprintf(out, "%s\n", line.c_str());
    fprintf(end, "%ld.%09ld\n", static_cast<long>(ended.tv_sec), ended.tv_nsec);
    if (fclose(out) != 0 || fclose(end) != 0)
        return Fail(argv[2]);
    Reap_Orphans();
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
