// runs: times whole-process runs of several programs, side by side.
//
//   runs N PROGRAM...
//
// Runs each PROGRAM (a path, no arguments) N times, one after another in turn, with
// standard output on /dev/null, and prints for each: the median wall time per run in
// microseconds and the median peak resident memory in KiB (its own and its children's).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
    double micros;
    long max_rss_kib;
};

Run Run_Once(const char* program)
{
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "runs: %s failed (status %d)\n", program, status);
        exit(1);
    }
    return {(end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3, usage.ru_maxrss};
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
    const int count = atoi(argv[1]);
    const int programs = argc - 2;
    std::vector<std::vector<double>> micros(programs);
    std::vector<std::vector<long>> rss(programs);
    for (int i = 0; i < count; i++)
        for (int p = 0; p < programs; p++) {
            const Run run = Run_Once(argv[2 + p]);
            micros[p].push_back(run.micros);
            rss[p].push_back(run.max_rss_kib);
        }
    for (int p = 0; p < programs; p++)
        printf("%s\t%.1f\t%ld\n", argv[2 + p], Median(micros[p]), Median(rss[p]));
    return 0;
}
