// Cali_Print through the log seam: what the system log is handed, next to standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/recording_log.h"
#include "trace/cali_print.h"

namespace {

TEST(Cali_Print, OneDebugMessageUnderTheTagPerLine_SameTextAsStdout)
{
    Clear_Log();
    const std::string printed = Capture_Stdout([] {
        Cali_Print("Read_Sensor_Calibration [in]\n");
        Cali_Print("File_Str = %s\n", "/factory/sensors_cali/Gsensor_cali.txt");
        Cali_Print("read %d bytes\n", -1);
        Cali_Print("(%d, %d, %d)\n", 12, -5, 300);
    });

    ASSERT_EQ(Logged().size(), 4u);
    std::string logged;
    for (const Logged_Message& message : Logged()) {
        EXPECT_EQ(message.prio, 3) << message.text;
        EXPECT_EQ(message.tag, "Velmo_Sensor_Cali") << message.text;
        logged += message.text;
    }
    EXPECT_EQ(Logged()[2].text, "read -1 bytes\n");
    EXPECT_EQ(printed,
              "Read_Sensor_Calibration [in]\n"
              "File_Str = /factory/sensors_cali/Gsensor_cali.txt\n"
              "read -1 bytes\n"
              "(12, -5, 300)\n");
    EXPECT_EQ(logged, printed);
}

TEST(Cali_Print, TextEndingInNewline_OneMessageTwoLines)
{
    Clear_Log();
    const std::string printed = Capture_Stdout([] { Cali_Print("String_TMP = \"%s\"\n", "1 2 3\n"); });

    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].text, "String_TMP = \"1 2 3\n\"\n");
    EXPECT_EQ(printed, "String_TMP = \"1 2 3\n\"\n");
}

TEST(Cali_Print, DirectivesInAnArgumentAreText)
{
    Clear_Log();
    const std::string printed = Capture_Stdout([] { Cali_Print("String_TMP = \"%s\"\n", "%s%n%d"); });

    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].text, "String_TMP = \"%s%n%d\"\n");
    EXPECT_EQ(printed, Logged()[0].text);
}

// In a child, so that the test's own descriptors stay as they are; returns its status.
int Child_Status(void (*child)())
{
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cali_Print_Init, ClosedStandardDescriptorsAreHeld)
{
    const int fd = Child_Status([] {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        Cali_Print_Init();
        for (int held = 0; held <= 2; held++)
            if (fcntl(held, F_GETFD) < 0)
                _exit(100 + held);
        _exit(open("/proc/self/cmdline", O_RDONLY));
    });
    EXPECT_GT(fd, 2) << "an open took the place of a standard descriptor";
}

TEST(Cali_Print_Init, OpenStandardOutputIsLeftAlone)
{
    const int status = Child_Status([] {
        char path[] = "/tmp/cali-stdout.XXXXXX";
        const int file = mkstemp(path);
        unlink(path);
        dup2(file, STDOUT_FILENO);
        close(file);
        Cali_Print_Init();
        // Still the file: what is printed lands in it.
        if (write(STDOUT_FILENO, "x", 1) != 1 || lseek(STDOUT_FILENO, 0, SEEK_CUR) != 1)
            _exit(101);
        _exit(0);
    });
    EXPECT_EQ(status, 0);
}

TEST(Cali_Print_Init, WriteToAPipeWithoutReaderDoesNotKill)
{
    const int status = Child_Status([] {
        int ends[2];
        if (pipe(ends) < 0)
            _exit(100);
        close(ends[0]);
        Cali_Print_Init();
        _exit(write(ends[1], "x", 1) < 0 && errno == EPIPE ? 0 : 101);
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
