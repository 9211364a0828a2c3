// The tool's own client of init's property service: one 128-byte prop_msg a property.
#include "record/property_set.h"

#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char Property_Socket_Path[] = "/dev/socket/property_service";

// 5.1's prop_msg: cmd, then the name and the value, each zero-terminated within its field
// and zero-filled; init reads exactly this many bytes or drops the message.
constexpr uint32_t Prop_Msg_Setprop = 1;
struct Prop_Msg {
    uint32_t cmd;
    char name[32];
    char value[92];
};
static_assert(sizeof(Prop_Msg) == 128, "init reads a prop_msg of 128 bytes");

// What the record may add to the run, as the log may (trace/log_logd.cpp): a quarter of a
// second, shared by the sets. Only a connect waits, and only on a backlog that is full:
// init listens with a backlog of 8 and accepts only between the commands it runs, and the
// tool runs in the middle of `on boot`. A blocking connect to a full backlog waits for good,
// so it waits here as long as the socket's send timeout, which bounds a connect on a Unix
// socket as it bounds a send.
constexpr long Property_Budget_Usec = 250 * 1000;
// The kernel rounds a socket's timeout up to its next tick: 10 ms at a phone's HZ of 100,
// the coarsest, which each set's share leaves room for.
constexpr long Kernel_Tick_Usec = 10 * 1000;

void Send_Property(const char* name, const char* value, long wait_usec)
{
    Prop_Msg message;
    memset(&message, 0, sizeof message);
    if (strlen(name) >= sizeof message.name || strlen(value) >= sizeof message.value)
        return;
    message.cmd = Prop_Msg_Setprop;
    memcpy(message.name, name, strlen(name));
    memcpy(message.value, value, strlen(value));

    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, Property_Socket_Path, sizeof Property_Socket_Path);
    // A timeout of zero would mean none: the wait is at least a microsecond.
    const timeval wait = {static_cast<time_t>(wait_usec / 1000000),
                          static_cast<suseconds_t>(wait_usec > 0 ? wait_usec % 1000000 : 1)};
    // The standard descriptors are held from the start of the run (Cali_Print_Init), so
    // this socket is never one of them.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The message goes whole into the socket at once, and init reads it even after the tool
    // has closed and exited; bionic's client then waits for init to close the connection,
    // which init does only once it gets to it: nothing here waits for that. A set that
    // fails is dropped, as one init never took: the unit check reports a run without it.
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) == 0 &&
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        (void)send(fd, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)close(fd);  // what was sent is init's already
}

}  // namespace

void Property_Set_Each(const char* const* names, size_t count, const char* value)
{
    for (size_t i = 0; i < count; i++)
        Send_Property(names[i], value, Property_Budget_Usec / static_cast<long>(count) - Kernel_Tick_Usec);
}
