// Read_Sensor_Calibration on real files, directories and device nodes in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "restore/calibration.h"
#include "tests/files_and_fds.h"
#include "tests/recording_log.h"

namespace {

using namespace std::string_literals;

// Runs Read_Sensor_Calibration once per table row, in a fresh temporary folder, and checks what it
// leaves behind. A row picks a kind of source and node; the test body builds both, makes the call
// under captured standard output, then compares the recorded log, the printed text, the node's
// bytes, the source file and the number of open descriptors. The log recorder is shared by the
// whole process, so it must be emptied before each call. A second test drives End_Cali_Text alone
// on a buffer with guard bytes.
enum class Source { File, Directory, Missing };
// Takes_Four: a plain file under a file-size limit of 4 bytes, as a driver that takes only
// part of what it is given: write returns fewer bytes than it was asked for.
enum class Node { File, Missing, Directory, Dev_Full, Takes_Four };

// One row of the table. The content is written only for Source::File, and the two node texts are
// used only for Node::File and Node::Takes_Four; in other rows they are ignored and stay empty.
struct Transfer_Case {
    const char* name;
    Source source;
    std::string content;      // of the source file
    Node node;
    std::string node_before;  // of the node file
    std::vector<std::string> trace;  // between the Sys_Str line and [out]; $FILE and $SYS stand for the paths
    std::string node_after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Transfer_Case. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const Transfer_Case& c, std::ostream* out)
{
    *out << c.name;
}

// Expected counts follow from the bytes. The long source has 9 + 40 + 1 = 50 bytes, of which 39
// are read: "10 20 30 " and 30 nines. Writing 6 bytes over "1000 2000 3000\n" replaces "1000 2"
// and leaves "000 3000\n". A scan count of -1 is EOF: the text ended before a first conversion,
// whereas letters give 0. The row with a zero byte needs the s suffix, or its content would end at
// that zero.
const std::vector<Transfer_Case> Transfer_Cases = {
    {"three numbers and a newline", Source::File, "12 -5 300\n", Node::File, "",
     {"read 10 bytes\n", "String_TMP = \"12 -5 300\n\"\n", "sscanf 3 numbers\n", "(12, -5, 300)\n",
      "write 10 bytes\n"},
     "12 -5 300\n"},
    {"two numbers, no newline", Source::File, "7 8", Node::File, "",
     {"read 3 bytes\n", "String_TMP = \"7 8\"\n", "sscanf 2 numbers\n", "(7, 8, 0)\n", "write 3 bytes\n"},
     "7 8"},
    {"letters only: written all the same", Source::File, "calib", Node::File, "",
     {"read 5 bytes\n", "String_TMP = \"calib\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n", "write 5 bytes\n"},
     "calib"},
    {"empty file: zero bytes written", Source::File, "", Node::File, "",
     {"read 0 bytes\n", "String_TMP = \"\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 0 bytes\n"}, ""},
    {"white space only", Source::File, " \t\n", Node::File, "",
     {"read 3 bytes\n", "String_TMP = \" \t\n\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 3 bytes\n"},
     " \t\n"},
    {"signs and the int range", Source::File, "+4 -0 -2147483648", Node::File, "",
     {"read 17 bytes\n", "String_TMP = \"+4 -0 -2147483648\"\n", "sscanf 3 numbers\n", "(4, 0, -2147483648)\n",
      "write 17 bytes\n"},
     "+4 -0 -2147483648"},
    {"exactly 39 bytes", Source::File, "1 2 3 456789012345678901234567890123456", Node::File, "",
     {"read 39 bytes\n", "String_TMP = \"1 2 3 456789012345678901234567890123456\"\n", "sscanf 3 numbers\n",
      "(1, 2, 3)\n", "write 39 bytes\n"},
     "1 2 3 456789012345678901234567890123456"},
    {"longer than 39 bytes: the rest is ignored", Source::File, "10 20 30 " + std::string(40, '9') + "\n", Node::File,
     "",
     {"read 39 bytes\n", "String_TMP = \"10 20 30 " + std::string(30, '9') + "\"\n", "sscanf 3 numbers\n",
      "(10, 20, 30)\n", "write 39 bytes\n"},
     "10 20 30 " + std::string(30, '9')},
    {"zero byte: text, scan and write stop there", Source::File, "1 2\0 3 4\n"s, Node::File, "",
     {"read 9 bytes\n", "String_TMP = \"1 2\"\n", "sscanf 2 numbers\n", "(1, 2, 0)\n", "write 3 bytes\n"}, "1 2"},
    {"decimal only: 010 is ten, and 0x1A is a zero that ends the scan", Source::File, "010 0x1A 7\n", Node::File, "",
     {"read 11 bytes\n", "String_TMP = \"010 0x1A 7\n\"\n", "sscanf 2 numbers\n", "(10, 0, 0)\n",
      "write 11 bytes\n"},
     "010 0x1A 7\n"},
    {"format directives are text, not format", Source::File, "%s%n%x%%\n", Node::File, "",
     {"read 9 bytes\n", "String_TMP = \"%s%n%x%%\n\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n", "write 9 bytes\n"},
     "%s%n%x%%\n"},
    {"quotes, backslashes and bytes that are not UTF-8", Source::File, "\"\\\xff\xfe\x01 9", Node::File, "",
     {"read 7 bytes\n", "String_TMP = \"\"\\\xff\xfe\x01 9\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n",
      "write 7 bytes\n"},
     "\"\\\xff\xfe\x01 9"},
    {"node holding a longer text keeps its tail", Source::File, "1 2 3\n", Node::File, "1000 2000 3000\n",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n", "write 6 bytes\n"},
     "1 2 3\n000 3000\n"},
    {"source is a directory: read fails, zero bytes written", Source::Directory, "", Node::File, "old",
     {"read -1 bytes\n", "String_TMP = \"\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 0 bytes\n"}, "old"},
    {"source missing: node untouched", Source::Missing, "", Node::File, "old",
     {"open file error, File_Str = $FILE\n"}, "old"},
    {"node missing: not created", Source::File, "1 2 3\n", Node::Missing, "",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n",
      "open file error, Sys_Str = $SYS\n"},
     ""},
    {"node is a directory", Source::File, "5", Node::Directory, "",
     {"read 1 bytes\n", "String_TMP = \"5\"\n", "sscanf 1 numbers\n", "(5, 0, 0)\n",
      "open file error, Sys_Str = $SYS\n"},
     ""},
    {"node refuses the write", Source::File, "1 2 3\n", Node::Dev_Full, "",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n", "write -1 bytes\n"}, ""},
    {"node takes part of the text: the count is the write's own", Source::File, "12 -5 300\n", Node::Takes_Four, "",
     {"read 10 bytes\n", "String_TMP = \"12 -5 300\n\"\n", "sscanf 3 numbers\n", "(12, -5, 300)\n",
      "write 4 bytes\n"},
     "12 -"},
};

// Replaces each occurrence, working on its own copy of the text. An empty from would match at
// every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that itself contains from is
    // not expanded again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class Transfer : public testing::TestWithParam<Transfer_Case> {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the template in place, so folder holds the real path afterwards.
        folder = Temp_Template("cali-transfer");
        // A fatal failure here makes GoogleTest skip the test body, so no case runs without its
        // folder.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

TEST_P(Transfer, TraceAndNodeBytes)
{
    const Transfer_Case& c = GetParam();
    const std::string file = folder + "/Gsensor_cali.txt";
    // Not const, because the Dev_Full case points it at a device outside the folder.
    std::string sys = folder + "/cali";

    if (c.source == Source::File)
        Write_File(file, c.content);
    if (c.source == Source::Directory) {
        // A directory can be opened for reading but not read, which gives the "read -1 bytes" of
        // that row.
        ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    }
    if (c.node == Node::File || c.node == Node::Takes_Four)
        Write_File(sys, c.node_before);
    if (c.node == Node::Directory) {
        ASSERT_EQ(mkdir(sys.c_str(), 0755), 0);
    }
    // This device opens normally and fails each write with "no space left", so the failure is in
    // the write, not the open.
    if (c.node == Node::Dev_Full)
        sys = "/dev/full";

    std::vector<std::string> expected = {"Read_Sensor_Calibration [in]\n", "File_Str = " + file + "\n",
                                         "Sys_Str = " + sys + "\n"};
    // For example, "open file error, Sys_Str = $SYS\n" ends up holding the full path of this
    // case's node.
    for (const std::string& line : c.trace)
        expected.push_back(Replace(Replace(line, "$FILE", file), "$SYS", sys));
    expected.push_back("Read_Sensor_Calibration [out]\n");

    Clear_Log();
    // Counted before the capture starts and again after it ends, so the capture's own descriptors
    // do not show up in the comparison.
    const int descriptors = Open_Descriptors();
    const std::string printed = Capture_Stdout([&] {
        // Standard output is a file too, but stdio holds the trace until the capture ends,
        // after the limit is lifted: only the node meets it.
        rlimit before = {0, 0};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit drops to 4. The hard limit is kept, because an unprivileged process
        // could not raise it again. A write of 10 bytes at offset 0 then returns 4; a further
        // write at offset 4 would raise SIGXFSZ, which by default ends the process.
        const rlimit four = {4, before.rlim_max};
        if (c.node == Node::Takes_Four) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &four), 0);
        }
        Read_Sensor_Calibration(file.c_str(), sys.c_str());
        // Put back in every case, before the capture ends; for nodes other than Takes_Four this
        // changes nothing.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    });

    std::vector<std::string> logged;
    // Only the text is compared; priority and tag are not checked here.
    for (const Logged_Message& message : Logged())
        logged.push_back(message.text);
    EXPECT_EQ(logged, expected);
    std::string joined;
    for (const std::string& line : expected)
        joined += line;
    // The same trace must reach both standard output and the log, so the joined lines are the
    // whole of what was printed.
    EXPECT_EQ(printed, joined);

    if (c.node == Node::File || c.node == Node::Takes_Four) {
        EXPECT_EQ(Read_File(sys), c.node_after);
    }
    if (c.node == Node::Missing) {
        EXPECT_NE(access(sys.c_str(), F_OK), 0) << "the node was created";
    }
    if (c.source == Source::File) {
        EXPECT_EQ(Read_File(file), c.content) << "the factory file changed";
    }
    EXPECT_EQ(Open_Descriptors(), descriptors) << "a descriptor was left open";
}

// GoogleTest takes only letters, digits and underscores in a case name and rejects duplicates, so
// two row names must differ in more than punctuation. "two numbers, no newline" becomes
// "two_numbers__no_newline".
std::string Case_Name(const testing::TestParamInfo<Transfer_Case>& info)
{
    std::string name;
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (const char* c = info.param.name; *c; c++)
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Transfer, testing::ValuesIn(Transfer_Cases), Case_Name);

// The zero that ends the text lands where the read stopped, or at the start when it failed,
// and nowhere else: a byte written outside the buffer would hit the stack beside it, which
// only a sanitizer would see in the routine itself. Here the buffer has guards on both sides.
TEST(End_Cali_Text, Zero_Inside_The_Buffer_Only)
{
    constexpr size_t Size = 40;
    // A failed read, an empty one, one that ends midway, and 39, the largest count that leaves
    // room for the zero in 40 bytes.
    for (const ssize_t read_count : {ssize_t{-1}, ssize_t{0}, ssize_t{10}, ssize_t{39}}) {
        SCOPED_TRACE("read count " + std::to_string(read_count));
        // 42 bytes: guards at index 0 and 41, with the buffer between them.
        char guarded[1 + Size + 1];
        memset(guarded, 'G', sizeof guarded);
        char* const text = guarded + 1;
        End_Cali_Text(text, read_count);
        // A count of 39 puts the zero at guarded[40], the buffer's last byte; both -1 and 0 put it
        // at guarded[1].
        const size_t end = read_count >= 0 ? static_cast<size_t>(read_count) : 0;
        // Offsets are reported relative to the buffer, so the guards show as -1 and 40. The index
        // is cast to int first, since 0 - 1 in size_t would wrap round.
        for (size_t i = 0; i < sizeof guarded; i++)
            EXPECT_EQ(guarded[i], &guarded[i] == text + end ? '\0' : 'G') << "at byte " << static_cast<int>(i) - 1;
    }
}

}  // namespace
