// runs: times whole-process runs of several programs, side by side.
//
//   runs N PROGRAM...
//
// Runs each PROGRAM (a path, no arguments) N times, in rounds, with standard output on
// /dev/null and an empty environment, and prints for each: the median wall time per run in
// microseconds, and the peak resident memory in KiB of one more run, traced: the largest
// VmHWM of the program and each process it starts, read as each one exits. (The rusage
// of a child would count the runner's own pages, which the child holds until exec.)
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Start(const char* program, bool traced)
{
    if (traced)
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    char* const no_environment[] = {nullptr};
    execle(program, program, static_cast<char*>(nullptr), no_environment);
    _exit(127);
}

void Check_Status(const char* program, int status)
{
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "runs: %s failed (status %d)\n", program, status);
        exit(1);
    }
}

double Micros_Once(const char* program)
{
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0)
        Start(program, false);
    int status = 0;
    waitpid(child, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    Check_Status(program, status);
    return (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
}

long High_Water_Kib(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* status = fopen(path, "r");
    long kib = 0;
    char line[256];
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    if (status)
        fclose(status);
    return kib;
}

long Peak_Rss_Kib(const char* program)
{
    const pid_t child = fork();
    if (child == 0)
        Start(program, true);
    int status = 0;
    waitpid(child, &status, 0);  // stopped after its exec
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACEEXIT | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    long peak = 0;
    int child_status = 0;
    for (int live = 1; live > 0;) {
        const pid_t pid = waitpid(-1, &status, __WALL);
        if (pid < 0)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            live--;
            if (pid == child)
                child_status = status;
            continue;
        }
        const int event = status >> 16;
        int signal = WSTOPSIG(status);
        if (event == PTRACE_EVENT_EXIT) {
            const long kib = High_Water_Kib(pid);
            peak = kib > peak ? kib : peak;
        }
        if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE)
            live++;
        // Stops of the tracing itself (events, exec's SIGTRAP, a new process's SIGSTOP) are not delivered.
        if (event || signal == SIGTRAP || signal == SIGSTOP)
            signal = 0;
        ptrace(PTRACE_CONT, pid, nullptr, signal);
    }
    Check_Status(program, child_status);
    return peak;
}

template <typename T>
T Median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: runs N PROGRAM...\n");
        return 2;
    }
    // A count that is no number, or none at all, leaves no run to take a median of.
    char* end = nullptr;
    const long count = strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || count < 1 || count > 999999) {
        fprintf(stderr, "runs: N is a whole number from 1 to 999999, not '%s'\n", argv[1]);
        return 2;
    }
    const int programs = argc - 2;
    std::vector<std::vector<double>> micros(programs);
    // Each round takes the programs in a new order (the same orders every time), so that
    // none always runs right after the same one: the shell peer leaves the caches cold for
    // whatever comes next.
    std::vector<int> order(programs);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffle(1);
    for (long i = 0; i < count; i++) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const int p : order)
            micros[p].push_back(Micros_Once(argv[2 + p]));
    }
    for (int p = 0; p < programs; p++)
        printf("%s\t%.1f\t%ld\n", argv[2 + p], Median(micros[p]), Peak_Rss_Kib(argv[2 + p]));
    return 0;
}
