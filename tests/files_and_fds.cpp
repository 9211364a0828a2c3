// Test support: files, standard output and descriptors of the test process.
#include "tests/files_and_fds.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// One slot, so captures cannot nest: a second Begin_Capture would overwrite the descriptor that
// End_Capture has to restore.
int Saved_Stdout = -1;

}  // namespace

std::string Read_File(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, with no error.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write_File(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Temp_Template(const char* stem)
{
    const char* const folder = getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + stem + ".XXXXXX";
}

std::string Begin_Capture()
{
    std::string path = Temp_Template("cali-stdout");
    const int fd = mkstemp(path.data());
    // Text still buffered from before the capture would otherwise land in the file.
    fflush(stdout);
    Saved_Stdout = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return path;
}

std::string End_Capture(const std::string& path)
{
    // Flushed while descriptor 1 is still the file, or the buffered tail would miss the capture.
    fflush(stdout);
    dup2(Saved_Stdout, STDOUT_FILENO);
    close(Saved_Stdout);
    const std::string printed = Read_File(path);
    unlink(path.c_str());
    return printed;
}

int Open_Descriptors()
{
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    // Skips "." and ".."; with 0, 1 and 2 open this counts 4, giving 3.
    while (dirent* entry = readdir(fds))
        count += entry->d_name[0] != '.';
    closedir(fds);
    return count - 1;  // the directory's own descriptor
}
