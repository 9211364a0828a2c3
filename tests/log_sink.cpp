// log_sink: plays the system log for one command, writing each message it receives as a line.
//
//   log_sink [--stalled] SOCKET OUTPUT COMMAND [ARG...]
//
// Binds a datagram socket at SOCKET (as syslogd does at /dev/log), runs COMMAND, and
// writes every message to OUTPUT on a line of its own, bytes outside printable ASCII and
// the backslash escaped (\n, \\, \xHH), so that `printf %b` gives the message back.
// With --stalled it plays a log daemon that has stopped reading: nothing is taken while
// COMMAND runs, and what the socket queued is written once it has ended.
// Exits with COMMAND's status (128 + signal if it was killed).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int Fail(const char* what)
{
    fprintf(stderr, "log_sink: %s: %s\n", what, strerror(errno));
    return 125;
}

void Write_Escaped(int out, const char* data, ssize_t size)
{
    char line[4 * 65536 + 2];
    size_t used = 0;
    for (ssize_t i = 0; i < size; i++) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n')
            used += snprintf(line + used, 3, "\\n");
        else if (c == '\\')
            used += snprintf(line + used, 3, "\\\\");
        else if (c < 0x20 || c > 0x7e)
            used += snprintf(line + used, 5, "\\x%02x", c);
        else
            line[used++] = static_cast<char>(c);
    }
    line[used++] = '\n';
    if (write(out, line, used) != static_cast<ssize_t>(used))
        Fail("write");
}

// Returns true when a message was there to take.
bool Take_Message(int sock, int out)
{
    static char message[65536];
    const ssize_t size = recv(sock, message, sizeof message, MSG_DONTWAIT);
    if (size < 0)
        return false;
    Write_Escaped(out, message, size);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool stalled = argc > 1 && strcmp(argv[1], "--stalled") == 0;
    if (stalled) {
        argc--;
        argv++;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: log_sink [--stalled] SOCKET OUTPUT COMMAND [ARG...]\n");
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
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return Fail(argv[2]);

    const pid_t child = fork();
    if (child < 0)
        return Fail("fork");
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(Fail(argv[3]));
    }

    // Read while the command runs: a full socket queue would hold up its sender.
    int status = 0;
    if (stalled && waitpid(child, &status, 0) < 0)
        return Fail("waitpid");
    while (!stalled) {
        pollfd ready = {sock, POLLIN, 0};
        if (poll(&ready, 1, 20) > 0 && Take_Message(sock, out))
            continue;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return Fail("waitpid");
    }
    // What the command sent before it ended is queued already.
    while (Take_Message(sock, out)) {
    }
    (void)unlink(argv[1]);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
