// Cali_Print through the log seam: what the system log is handed, next to standard output;
// and the guards that keep a bad standard output from costing the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/files_and_fds.h"
#include "tests/recording_log.h"
#include "trace/cali_print.h"

namespace {

struct Print_Case {
    const char* name;
    std::function<void()> print;  // one call of Cali_Print
    std::string text;             // what both channels get
};

const Print_Case Print_Cases[] = {
    {"plain line", [] { Cali_Print("Read_Sensor_Calibration [in]\n"); }, "Read_Sensor_Calibration [in]\n"},
    // One message that holds two lines: the file's own newline stays inside the quotes.
    {"text ending in a newline", [] { Cali_Print("String_TMP = \"%s\"\n", "1 2 3\n"); },
     "String_TMP = \"1 2 3\n\"\n"},
};

TEST(Cali_Print, OneDebugMessageUnderTheTag_SameTextOnStdout)
{
    for (const Print_Case& c : Print_Cases) {
        SCOPED_TRACE(c.name);
        Clear_Log();
        const std::string printed = Capture_Stdout(c.print);
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_EQ(Logged()[0].prio, 3);
        EXPECT_EQ(Logged()[0].tag, "Velmo_Sensor_Cali");
        EXPECT_EQ(Logged()[0].text, c.text);
        EXPECT_EQ(printed, c.text);
    }
}

// Ends the child with 0 when every standard descriptor is held and the next open gets a
// number above them; with the first standard descriptor left free otherwise.
void Expect_Held_After_Init()
{
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    Cali_Print_Init();
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) < 0)
            _exit(10 + fd);
    const int next = dup(STDIN_FILENO);
    _exit(next > STDERR_FILENO ? 0 : 20 + next);
}

TEST(Cali_Print_Init, ClosedStandardDescriptorsAreHeld)
{
    EXPECT_EXIT(Expect_Held_After_Init(), testing::ExitedWithCode(0), "");
}

// As an unprivileged user in a root that has no /dev/null and may not be read (0711):
// the guard must hold the descriptors all the same.
TEST(Cali_Print_Init, HeldWithoutDevNullOrReadableRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run: needs root to chroot and change user";
    std::string folder = Temp_Template("cali-root");
    char* const name = folder.data();
    ASSERT_NE(mkdtemp(name), nullptr);
    ASSERT_EQ(chmod(name, 0711), 0);
    EXPECT_EXIT(
        {
            if (chroot(name) < 0 || chdir("/") < 0 || setgid(65534) < 0 || setuid(65534) < 0)
                _exit(1);
            Expect_Held_After_Init();
        },
        testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(name);
}

TEST(Cali_Print_Init, OpenStandardOutputIsLeftAlone)
{
    EXPECT_EXIT(
        {
            std::string path = Temp_Template("cali-stdout");
            const int file = mkstemp(path.data());
            unlink(path.c_str());
            dup2(file, STDOUT_FILENO);
            close(file);
            Cali_Print_Init();
            // Still the file: what is written lands in it.
            _exit(write(STDOUT_FILENO, "x", 1) == 1 && lseek(STDOUT_FILENO, 0, SEEK_CUR) == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A standard output that refuses the write must give an error, not a signal that kills.
void Write_To_Pipe_Without_Reader()
{
    int ends[2];
    if (pipe(ends) < 0)
        _exit(1);
    close(ends[0]);
    Cali_Print_Init();
    _exit(write(ends[1], "x", 1) < 0 && errno == EPIPE ? 0 : 2);
}

void Write_To_File_That_May_Not_Grow()
{
    FILE* file = tmpfile();
    const rlimit none = {0, 0};
    if (!file || setrlimit(RLIMIT_FSIZE, &none) < 0)
        _exit(1);
    Cali_Print_Init();
    _exit(write(fileno(file), "x", 1) < 0 && errno == EFBIG ? 0 : 2);
}

TEST(Cali_Print_Init, RefusedWritesDoNotKill)
{
    EXPECT_EXIT(Write_To_Pipe_Without_Reader(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Write_To_File_That_May_Not_Grow(), testing::ExitedWithCode(0), "");
}

}  // namespace
