// datagram_probe: sends log_sink one datagram of each kind logd would show or refuse, so
// that tests/log_sink_test.sh can hold the sink's verdicts against what 5.1's logd does.
//
//   datagram_probe SOCKET
//
// The datagrams go out in the order of Probe_Cases, each stamped before the first is sent;
// the last one is sent by a child.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Header {
    unsigned log_id = 0;
    unsigned tid = static_cast<uint16_t>(getpid());
    long seconds_ago = 0;
};

std::string Le(uint32_t value, size_t bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes; i++)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

std::string Datagram(const Header& h, const std::string& payload)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Le(h.log_id, 1) + Le(h.tid, 2) + Le(static_cast<uint32_t>(now.tv_sec - h.seconds_ago), 4) +
           Le(static_cast<uint32_t>(now.tv_nsec), 4) + payload;
}

const std::string Tag = "Velmo_Sensor_Cali";
std::string Debug(const std::string& text) { return "\3" + Tag + std::string(1, '\0') + text + std::string(1, '\0'); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: datagram_probe SOCKET\n");
        return 2;
    }
    const int sock = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (sock < 0 || connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        perror("datagram_probe");
        return 1;
    }
    Header fine, radio, other_thread, old;
    radio.log_id = 1;
    other_thread.tid = (fine.tid + 1) & 0xffff;
    old.seconds_ago = 3600;
    const std::string Probe_Cases[] = {
        Datagram(fine, Debug("a line\n")),
        // Stamped with the first one, before that one was sent: a time taken once and reused.
        Datagram(fine, Debug("the same time")),
        Datagram(fine, "").substr(0, 11),
        Datagram(radio, Debug("radio")),
        Datagram(fine, "\4" + Tag + std::string(1, '\0') + "info" + std::string(1, '\0')),
        Datagram(fine, "\3" + Tag),
        Datagram(fine, "\3" + Tag + std::string(1, '\0') + "no end"),
        Datagram(fine, Debug("text") + "more"),
        Datagram(fine, Debug(std::string(4076, 'x'))),
        Datagram(other_thread, Debug("thread")),
        Datagram(old, Debug("an hour ago")),
    };
    for (const std::string& datagram : Probe_Cases)
        if (send(sock, datagram.data(), datagram.size(), 0) < 0)
            perror("datagram_probe: send");
    // Another process: well formed, but not from the command the sink runs.
    const pid_t child = fork();
    if (child == 0) {
        Header own;
        const std::string datagram = Datagram(own, Debug("from a child"));
        _exit(send(sock, datagram.data(), datagram.size(), 0) < 0);
    }
    int status = 1;
    waitpid(child, &status, 0);
    return status;
}
