// The job floor: a static program that makes only the system calls the job needs.
//
// Four transfers of open, read, close, open, write, close (24 calls); one logd datagram per
// trace line on one connected /dev/socket/logdw socket that passes credentials; the whole
// trace in one write of standard output. No stdio, no formatting library: the least a tool
// can do and still produce the same trace. Its transfers are the tool's table's, which
// bench/run writes into transfers.inc; its trace texts are copies of restore/'s.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

struct Text {
    char bytes[4096];
    size_t size;
};

void Add(Text& text, const char* s, size_t n)
{
    if (text.size + n <= sizeof text.bytes) {
        memcpy(text.bytes + text.size, s, n);
        text.size += n;
    }
}

void Add(Text& text, const char* s)
{
    Add(text, s, strlen(s));
}

void Add(Text& text, long value)
{
    char digits[24];
    size_t at = sizeof digits;
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        digits[--at] = '-';
    Add(text, digits + at, sizeof digits - at);
}

// Up to three integers, as "%d %d %d" would find them in these simple texts.
int Scan(const char* s, long value[3])
{
    int count = 0;
    for (; count < 3; count++) {
        while (*s == ' ' || *s == '\n' || *s == '\t')
            s++;
        if (!*s)
            return count ? count : -1;
        const bool negative = *s == '-';
        s += negative || *s == '+';
        if (*s < '0' || *s > '9')
            return count;
        long v = 0;
        while (*s >= '0' && *s <= '9')
            v = v * 10 + (*s++ - '0');
        value[count] = negative ? -v : v;
    }
    return count;
}

struct Channels {
    int log;
    unsigned tid;
    Text console;
};

void Add_Le(Text& text, unsigned value, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++) {
        const char byte = static_cast<char>(value >> (8 * i));
        Add(text, &byte, 1);
    }
}

// logd's datagram: log id 0, thread id, the time; priority 3, the tag, the text, each ended by a zero.
void Line(Channels& out, Text& line)
{
    static const char tag[] = "\x03Velmo_Sensor_Cali";
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    Text message;
    message.size = 0;
    Add(message, "", 1);
    Add_Le(message, out.tid, 2);
    Add_Le(message, static_cast<unsigned>(now.tv_sec), 4);
    Add_Le(message, static_cast<unsigned>(now.tv_nsec), 4);
    Add(message, tag, sizeof tag);
    Add(message, line.bytes, line.size);
    Add(message, "", 1);
    send(out.log, message.bytes, message.size, MSG_NOSIGNAL);
    Add(out.console, line.bytes, line.size);
    line.size = 0;
}

void Transfer(Channels& out, const char* file, const char* sys)
{
    Text line;
    line.size = 0;
    Add(line, "Read_Sensor_Calibration [in]\n"); Line(out, line);
    Add(line, "File_Str = "); Add(line, file); Add(line, "\n"); Line(out, line);
    Add(line, "Sys_Str = "); Add(line, sys); Add(line, "\n"); Line(out, line);
    const int in = open(file, O_RDONLY);
    if (in < 0) {
        Add(line, "open file error, File_Str = "); Add(line, file); Add(line, "\n"); Line(out, line);
    } else {
        char text[40] = {};
        const ssize_t n = read(in, text, 39);
        text[n >= 0 ? n : 0] = 0;
        close(in);
        Add(line, "read "); Add(line, static_cast<long>(n)); Add(line, " bytes\n"); Line(out, line);
        Add(line, "String_TMP = \""); Add(line, text); Add(line, "\"\n"); Line(out, line);
        long value[3] = {0, 0, 0};
        Add(line, "sscanf "); Add(line, static_cast<long>(Scan(text, value))); Add(line, " numbers\n"); Line(out, line);
        Add(line, "("); Add(line, value[0]); Add(line, ", "); Add(line, value[1]); Add(line, ", "); Add(line, value[2]);
        Add(line, ")\n"); Line(out, line);
        const int node = open(sys, O_WRONLY);
        if (node < 0) {
            Add(line, "open file error, Sys_Str = "); Add(line, sys); Add(line, "\n"); Line(out, line);
        } else {
            const ssize_t w = write(node, text, strlen(text));
            close(node);
            Add(line, "write "); Add(line, static_cast<long>(w)); Add(line, " bytes\n"); Line(out, line);
        }
    }
    Add(line, "Read_Sensor_Calibration [out]\n"); Line(out, line);
}

}  // namespace

int main()
{
    Channels out;
    out.console.size = 0;
    out.log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(out.log, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "/dev/socket/logdw");
    connect(out.log, reinterpret_cast<sockaddr*>(&address), sizeof address);
    out.tid = static_cast<unsigned>(gettid());
#include "transfers.inc"  // Transfer(out, SOURCE, NODE); a row of the tool's table
    write(STDOUT_FILENO, out.console.bytes, out.console.size);
    close(out.log);
    return 0;
}
