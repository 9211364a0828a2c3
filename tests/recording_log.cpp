// The test side of the log seam: records every message instead of sending it anywhere.
#include "tests/recording_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "trace/android_log.h"

namespace {

std::vector<Logged_Message>& Messages()
{
    static std::vector<Logged_Message> messages;
    return messages;
}

int Saved_Stdout = -1;

}  // namespace

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
{
    char* text = nullptr;
    const int length = vasprintf(&text, fmt, ap);
    if (length < 0)
        return length;
    Messages().push_back({prio, tag, std::string(text, length)});
    free(text);
    return length;
}

const std::vector<Logged_Message>& Logged()
{
    return Messages();
}

void Clear_Log()
{
    Messages().clear();
}

std::string Begin_Capture()
{
    char path[] = "/tmp/cali-stdout.XXXXXX";
    const int fd = mkstemp(path);
    fflush(stdout);
    Saved_Stdout = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return path;
}

std::string End_Capture(const std::string& path)
{
    fflush(stdout);
    dup2(Saved_Stdout, STDOUT_FILENO);
    close(Saved_Stdout);
    const std::string printed = Read_File(path);
    unlink(path.c_str());
    return printed;
}

std::string Read_File(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write_File(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

int Open_Descriptors()
{
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds))
        count += entry->d_name[0] != '.';
    closedir(fds);
    return count - 1;  // the directory's own descriptor
}
