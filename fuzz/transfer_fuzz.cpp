// Fuzz target: each input is the factory calibration file of one transfer, checked by an oracle.
//
// For every input the node must hold exactly the input's bytes up to its first zero byte
// and at most 39, and the trace must be the nine lines of a transfer that was written,
// each in its own format, with the scan count and integers that "%d %d %d" gives.
// No descriptor may stay open. The sanitizers watch the rest.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "restore/calibration.h"
#include "tests/files_and_fds.h"
#include "tests/recording_log.h"

namespace {

std::string Folder;
std::string File_Path;
std::string Node_Path;

[[noreturn]] void Oracle_Failed(const char* what, const std::string& got, const std::string& want)
{
    fprintf(stderr, "oracle: %s\n  got:  [%s]\n  want: [%s]\n", what, got.c_str(), want.c_str());
    abort();
}

void Expect(const std::string& got, const std::string& want, const char* what)
{
    if (got != want)
        Oracle_Failed(what, got, want);
}

// What "%d %d %d" makes of text, modelled on its own: white space skipped, an optional
// sign, decimal digits. known[i] is false where the digits do not fit an int.
struct Scan_Model {
    int count = 0;
    long long value[3] = {0, 0, 0};
    bool known[3] = {true, true, true};
};

Scan_Model Model_Scan(const std::string& text)
{
    Scan_Model model;
    size_t at = 0;
    for (int i = 0; i < 3; i++) {
        while (at < text.size() && isspace(static_cast<unsigned char>(text[at])))
            at++;
        if (at == text.size()) {
            if (i == 0)
                model.count = -1;
            return model;
        }
        size_t digits = at + (text[at] == '+' || text[at] == '-');
        const size_t first_digit = digits;
        while (digits < text.size() && isdigit(static_cast<unsigned char>(text[digits])))
            digits++;
        if (digits == first_digit)
            return model;
        const std::string token = text.substr(at, digits - at);
        errno = 0;
        const long long value = strtoll(token.c_str(), nullptr, 10);
        model.known[i] = errno == 0 && value >= INT_MIN && value <= INT_MAX;
        model.value[i] = model.known[i] ? value : 0;
        model.count = i + 1;
        at = digits;
    }
    return model;
}

// "(%d, %d, %d)\n", exactly; the values where the model knows them.
void Expect_Values(const std::string& line, const Scan_Model& model)
{
    long long got[3];
    const char* p = line.c_str();
    for (int i = 0; i < 3; i++) {
        if (*p++ != (i == 0 ? '(' : ','))
            Oracle_Failed("integers line", line, "(%d, %d, %d)\\n");
        if (i > 0 && *p++ != ' ')
            Oracle_Failed("integers line", line, "(%d, %d, %d)\\n");
        char* end;
        got[i] = strtoll(p, &end, 10);
        if (end == p || got[i] < INT_MIN || got[i] > INT_MAX)
            Oracle_Failed("integers line", line, "(%d, %d, %d)\\n");
        p = end;
    }
    if (std::string(p) != ")\n")
        Oracle_Failed("integers line", line, "(%d, %d, %d)\\n");
    for (int i = 0; i < 3; i++) {
        const bool converted = i < model.count;
        if ((!converted || model.known[i]) && got[i] != model.value[i])
            Oracle_Failed("integers", line, "value " + std::to_string(model.value[i]) + " at " + std::to_string(i));
    }
}

// libFuzzer ends a run that finds nothing with exit(); a crash leaves the folder, with
// the files of the input that crashed.
void Remove_Folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/cali-fuzz.XXXXXX";
    if (!mkdtemp(name))
        abort();
    Folder = name;
    atexit(Remove_Folder);
    File_Path = Folder + "/Gsensor_cali.txt";
    Node_Path = Folder + "/cali";
    // The trace also goes to standard output; the recorder sees the same lines.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Write_File(File_Path, std::string(reinterpret_cast<const char*>(data), size));
    Write_File(Node_Path, "");
    const size_t read_count = size < 39 ? size : 39;
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), read_count));

    Clear_Log();
    const int descriptors = Open_Descriptors();
    Cali_Outcome outcome;
    Read_Sensor_Calibration(File_Path.c_str(), Node_Path.c_str(), outcome);
    if (Open_Descriptors() != descriptors)
        Oracle_Failed("descriptors", std::to_string(Open_Descriptors()), std::to_string(descriptors));

    const auto& lines = Logged();
    if (lines.size() != 9)
        Oracle_Failed("number of trace lines", std::to_string(lines.size()), "9");
    const Scan_Model model = Model_Scan(text);
    Expect(lines[0].text, "Read_Sensor_Calibration [in]\n", "entry line");
    Expect(lines[1].text, "File_Str = " + File_Path + "\n", "File_Str line");
    Expect(lines[2].text, "Sys_Str = " + Node_Path + "\n", "Sys_Str line");
    Expect(lines[3].text, "read " + std::to_string(read_count) + " bytes\n", "read line");
    Expect(lines[4].text, "String_TMP = \"" + text + "\"\n", "String_TMP line");
    Expect(lines[5].text, "sscanf " + std::to_string(model.count) + " numbers\n", "sscanf line");
    Expect_Values(lines[6].text, model);
    Expect(lines[7].text, "write " + std::to_string(text.size()) + " bytes\n", "write line");
    Expect(lines[8].text, "Read_Sensor_Calibration [out]\n", "exit line");
    Expect(Read_File(Node_Path), text, "node bytes");
    const bool tail_dirty = std::string(reinterpret_cast<const char*>(data) + text.size(), read_count - text.size())
                                .find_first_not_of('\0') != std::string::npos;
    if (outcome.Read_Count != static_cast<int>(read_count) || outcome.Text_Length != static_cast<int>(text.size()) ||
        outcome.Tail_Dirty != tail_dirty || outcome.Scan_Count != model.count ||
        outcome.Write_Count != static_cast<int>(text.size()))
        Oracle_Failed("outcome", std::to_string(outcome.Read_Count) + "," + std::to_string(outcome.Text_Length) + "," +
                                     std::to_string(outcome.Tail_Dirty) + "," + std::to_string(outcome.Scan_Count) + "," +
                                     std::to_string(outcome.Write_Count),
                      "the read, the text, the tail, the scan and the write as traced");
    return 0;
}
