// Read_Sensor_Calibration on real files, directories and device nodes, and the record made of what it did.
#include <errno.h>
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

#include "record/cali_record.h"
#include "restore/calibration.h"
#include "tests/files_and_fds.h"
#include "tests/recording_log.h"

// Found by the comparisons' argument lookup, beside the type, as gtest needs them.
bool operator==(const Cali_Outcome& a, const Cali_Outcome& b)
{
    // The test's only check on the outcome goes through this comparison, so a field left out here
    // could hold a wrong value and no case would fail. A new field belongs here, in PrintTo and in
    // Steps.
    return a.File_Errno == b.File_Errno && a.Read_Count == b.Read_Count && a.Read_Errno == b.Read_Errno &&
           a.Text_Length == b.Text_Length && a.Tail_Dirty == b.Tail_Dirty && a.Scan_Count == b.Scan_Count &&
           a.Sys_Errno == b.Sys_Errno && a.Write_Count == b.Write_Count && a.Write_Errno == b.Write_Errno;
}

// gtest calls this when a comparison fails; without it the message would show the struct as raw
// bytes.
void PrintTo(const Cali_Outcome& o, std::ostream* out)
{
    *out << "{file errno " << o.File_Errno << ", read " << o.Read_Count << " errno " << o.Read_Errno << ", length "
         << o.Text_Length << ", tail " << (o.Tail_Dirty ? "dirty" : "zeros") << ", scan " << o.Scan_Count
         << ", node errno " << o.Sys_Errno << ", write " << o.Write_Count << " errno " << o.Write_Errno << "}";
}

namespace {

using namespace std::string_literals;

// What stands at the source path before the run. Missing creates nothing there, so the open fails
// with ENOENT.
enum class Source { File, Directory, Missing };
// Takes_Four: a plain file under a file-size limit of 4 bytes, as a driver that takes only
// part of what it is given: write returns fewer bytes than it was asked for.
enum class Node { File, Missing, Directory, Dev_Full, Takes_Four };

// An outcome: a factory file that could not be opened, or the steps of one that was.
Cali_Outcome No_Source(int file_errno)
{
    // Value-initialised, so the steps after a failed open are expected as zeros. The test fills
    // its outcome with 0x5a beforehand, so the routine has to set those zeros itself.
    Cali_Outcome outcome{};
    outcome.File_Errno = file_errno;
    return outcome;
}

// The arguments follow the order of the run: read, text, scan, node open, write. A step that was
// not reached is given as 0, as in the row whose node is missing: ENOENT, then 0, 0 for the write.
Cali_Outcome Steps(int read_count, int read_errno, int text_length, bool tail_dirty, int scan_count, int sys_errno,
                   int write_count, int write_errno)
{
    // Positional initialisation: the leading 0 is File_Errno, since the source did open, and the
    // rest must keep the order in which the struct declares its fields.
    return {0, read_count, read_errno, text_length, tail_dirty, scan_count, sys_errno, write_count, write_errno};
}

// One row of the table, filled by position. Some fields count only for some kinds: content needs
// Source::File, while node_before and node_after need Node::File or Node::Takes_Four. The other
// rows leave them empty or unused.
struct Transfer_Case {
    const char* name;
    Source source;
    std::string content;      // of the source file
    Node node;
    std::string node_before;  // of the node file
    // Each element is one whole message with its newline, because the log is compared message by
    // message.
    std::vector<std::string> trace;  // between the Sys_Str line and [out]; $FILE and $SYS stand for the paths
    std::string node_after;
    Cali_Outcome outcome;
};

void PrintTo(const Transfer_Case& c, std::ostream* out)
{
    *out << c.name;
}

// A read stops at 39 bytes: of "10 20 30 " (9 bytes) and 40 nines, 30 nines remain. Rows with zero
// bytes need the s suffix, as a plain literal would end at the first zero. "1 2\0 3 4\n" reads 9
// bytes, has text length 3 and a dirty tail; "1 2 3\n" with three zeros also reads 9, but its tail
// is zeros. A scan gives -1 when the text ends before any number, and 0 when its first character
// cannot begin one.
const std::vector<Transfer_Case> Transfer_Cases = {
    {"three numbers and a newline", Source::File, "12 -5 300\n", Node::File, "",
     {"read 10 bytes\n", "String_TMP = \"12 -5 300\n\"\n", "sscanf 3 numbers\n", "(12, -5, 300)\n",
      "write 10 bytes\n"},
     "12 -5 300\n", Steps(10, 0, 10, false, 3, 0, 10, 0)},
    {"two numbers, no newline", Source::File, "7 8", Node::File, "",
     {"read 3 bytes\n", "String_TMP = \"7 8\"\n", "sscanf 2 numbers\n", "(7, 8, 0)\n", "write 3 bytes\n"},
     "7 8", Steps(3, 0, 3, false, 2, 0, 3, 0)},
    {"letters only: written all the same", Source::File, "calib", Node::File, "",
     {"read 5 bytes\n", "String_TMP = \"calib\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n", "write 5 bytes\n"},
     "calib", Steps(5, 0, 5, false, 0, 0, 5, 0)},
    {"empty file: zero bytes written", Source::File, "", Node::File, "",
     {"read 0 bytes\n", "String_TMP = \"\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 0 bytes\n"}, "", Steps(0, 0, 0, false, -1, 0, 0, 0)},
    {"white space only", Source::File, " \t\n", Node::File, "",
     {"read 3 bytes\n", "String_TMP = \" \t\n\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 3 bytes\n"},
     " \t\n", Steps(3, 0, 3, false, -1, 0, 3, 0)},
    {"signs and the int range", Source::File, "+4 -0 -2147483648", Node::File, "",
     {"read 17 bytes\n", "String_TMP = \"+4 -0 -2147483648\"\n", "sscanf 3 numbers\n", "(4, 0, -2147483648)\n",
      "write 17 bytes\n"},
     "+4 -0 -2147483648", Steps(17, 0, 17, false, 3, 0, 17, 0)},
    {"exactly 39 bytes", Source::File, "1 2 3 456789012345678901234567890123456", Node::File, "",
     {"read 39 bytes\n", "String_TMP = \"1 2 3 456789012345678901234567890123456\"\n", "sscanf 3 numbers\n",
      "(1, 2, 3)\n", "write 39 bytes\n"},
     "1 2 3 456789012345678901234567890123456", Steps(39, 0, 39, false, 3, 0, 39, 0)},
    {"longer than 39 bytes: the rest is ignored", Source::File, "10 20 30 " + std::string(40, '9') + "\n", Node::File,
     "",
     {"read 39 bytes\n", "String_TMP = \"10 20 30 " + std::string(30, '9') + "\"\n", "sscanf 3 numbers\n",
      "(10, 20, 30)\n", "write 39 bytes\n"},
     "10 20 30 " + std::string(30, '9'), Steps(39, 0, 39, false, 3, 0, 39, 0)},
    {"zeros after the text only: its tail is clean", Source::File, "1 2 3\n\0\0\0"s, Node::File, "",
     {"read 9 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n", "write 6 bytes\n"}, "1 2 3\n",
     Steps(9, 0, 6, false, 3, 0, 6, 0)},
    {"zero byte: text, scan and write stop there", Source::File, "1 2\0 3 4\n"s, Node::File, "",
     {"read 9 bytes\n", "String_TMP = \"1 2\"\n", "sscanf 2 numbers\n", "(1, 2, 0)\n", "write 3 bytes\n"}, "1 2", Steps(9, 0, 3, true, 2, 0, 3, 0)},
    {"decimal only: 010 is ten, and 0x1A is a zero that ends the scan", Source::File, "010 0x1A 7\n", Node::File, "",
     {"read 11 bytes\n", "String_TMP = \"010 0x1A 7\n\"\n", "sscanf 2 numbers\n", "(10, 0, 0)\n",
      "write 11 bytes\n"},
     "010 0x1A 7\n", Steps(11, 0, 11, false, 2, 0, 11, 0)},
    {"format directives are text, not format", Source::File, "%s%n%x%%\n", Node::File, "",
     {"read 9 bytes\n", "String_TMP = \"%s%n%x%%\n\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n", "write 9 bytes\n"},
     "%s%n%x%%\n", Steps(9, 0, 9, false, 0, 0, 9, 0)},
    {"quotes, backslashes and bytes that are not UTF-8", Source::File, "\"\\\xff\xfe\x01 9", Node::File, "",
     {"read 7 bytes\n", "String_TMP = \"\"\\\xff\xfe\x01 9\"\n", "sscanf 0 numbers\n", "(0, 0, 0)\n",
      "write 7 bytes\n"},
     "\"\\\xff\xfe\x01 9", Steps(7, 0, 7, false, 0, 0, 7, 0)},
    {"node holding a longer text keeps its tail", Source::File, "1 2 3\n", Node::File, "1000 2000 3000\n",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n", "write 6 bytes\n"},
     "1 2 3\n000 3000\n", Steps(6, 0, 6, false, 3, 0, 6, 0)},
    {"source is a directory: read fails, zero bytes written", Source::Directory, "", Node::File, "old",
     {"read -1 bytes\n", "String_TMP = \"\"\n", "sscanf -1 numbers\n", "(0, 0, 0)\n", "write 0 bytes\n"}, "old", Steps(-1, EISDIR, 0, false, -1, 0, 0, 0)},
    {"source missing: node untouched", Source::Missing, "", Node::File, "old",
     {"open file error, File_Str = $FILE\n"}, "old", No_Source(ENOENT)},
    {"node missing: not created", Source::File, "1 2 3\n", Node::Missing, "",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n",
      "open file error, Sys_Str = $SYS\n"},
     "", Steps(6, 0, 6, false, 3, ENOENT, 0, 0)},
    {"node is a directory", Source::File, "5", Node::Directory, "",
     {"read 1 bytes\n", "String_TMP = \"5\"\n", "sscanf 1 numbers\n", "(5, 0, 0)\n",
      "open file error, Sys_Str = $SYS\n"},
     "", Steps(1, 0, 1, false, 1, EISDIR, 0, 0)},
    {"node refuses the write", Source::File, "1 2 3\n", Node::Dev_Full, "",
     {"read 6 bytes\n", "String_TMP = \"1 2 3\n\"\n", "sscanf 3 numbers\n", "(1, 2, 3)\n", "write -1 bytes\n"}, "", Steps(6, 0, 6, false, 3, 0, -1, ENOSPC)},
    {"node takes part of the text: the count is the write's own", Source::File, "12 -5 300\n", Node::Takes_Four, "",
     {"read 10 bytes\n", "String_TMP = \"12 -5 300\n\"\n", "sscanf 3 numbers\n", "(12, -5, 300)\n",
      "write 4 bytes\n"},
     "12 -", Steps(10, 0, 10, false, 3, 0, 4, 0)},
};

// Replaces each occurrence of a placeholder. The text searched for must not be empty: an empty one
// is found at any position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the placeholder
    // is not expanded again. In "open file error, File_Str = $FILE" the match is at 28, and the
    // next search starts at 28 plus the path's length.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each case runs in a new folder of its own, so no file or node from one row can reach another.
class Transfer : public testing::TestWithParam<Transfer_Case> {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into the string itself, so folder must be writable and
        // holds the real path only after the call.
        folder = Temp_Template("cali-transfer");
        // A fatal failure here makes gtest skip the test body; TearDown still runs.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
    }
    // Only the folder is removed. In the Dev_Full case the node lies outside it and is left alone.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

// Sets up source and node, builds the expected trace, runs the routine once with standard output
// captured, then checks both trace channels, the outcome, the files and the descriptor count.
TEST_P(Transfer, TraceAndNodeBytes)
{
    const Transfer_Case& c = GetParam();
    const std::string file = folder + "/Gsensor_cali.txt";
    std::string sys = folder + "/cali";

    if (c.source == Source::File)
        Write_File(file, c.content);
    if (c.source == Source::Directory) {
        ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    }
    // The earlier text is written before the size limit is lowered, so the limit cannot cut the
    // setup short.
    if (c.node == Node::File || c.node == Node::Takes_Four)
        Write_File(sys, c.node_before);
    if (c.node == Node::Directory) {
        ASSERT_EQ(mkdir(sys.c_str(), 0755), 0);
    }
    // /dev/full opens normally and fails a write with ENOSPC, which puts the failure at the write
    // and not at the open. The path has to change before the expected lines are built, since they
    // quote it.
    if (c.node == Node::Dev_Full)
        sys = "/dev/full";

    std::vector<std::string> expected = {"Read_Sensor_Calibration [in]\n", "File_Str = " + file + "\n",
                                         "Sys_Str = " + sys + "\n"};
    // Both placeholders are replaced only now, because the folder's name differs from run to run.
    for (const std::string& line : c.trace)
        expected.push_back(Replace(Replace(line, "$FILE", file), "$SYS", sys));
    expected.push_back("Read_Sensor_Calibration [out]\n");

    // The recorder's list lasts as long as the process and may still hold messages of earlier
    // tests.
    Clear_Log();
    // Counted before the capture starts and again after it has ended, so the capture's own
    // descriptors do not enter the comparison.
    const int descriptors = Open_Descriptors();
    Cali_Outcome outcome;
    // An ASSERT inside the lambda leaves only the lambda; the checks after the capture still run.
    const std::string printed = Capture_Stdout([&] {
        // Standard output is a file too, but stdio holds the trace until the capture ends,
        // after the limit is lifted: only the node meets it.
        rlimit before = {0, 0};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard
        // limit again, and the restore below would fail.
        const rlimit four = {4, before.rlim_max};
        // A write that crosses the limit is cut at it: 10 bytes asked for at offset 0 store "12 -"
        // and return 4. With a limit of 0 nothing would fit, and the write would fail instead of
        // being short.
        if (c.node == Node::Takes_Four) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &four), 0);
        }
        // Filled with what no step leaves, so that a field the routine does not set shows.
        memset(&outcome, 0x5a, sizeof outcome);
        Read_Sensor_Calibration(file.c_str(), sys.c_str(), outcome);
        // Restored within the capture, so neither its flush nor the files of later cases meet the
        // limit. In the other cases this sets the value already in force.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    });

    // Only the texts are compared; priority and tag are not checked here.
    std::vector<std::string> logged;
    for (const Logged_Message& message : Logged())
        logged.push_back(message.text);
    // Order, number and boundaries of the messages must all match, so a line split into two log
    // calls fails.
    EXPECT_EQ(logged, expected);
    std::string joined;
    for (const std::string& line : expected)
        joined += line;
    // Standard output has no message boundaries, so the same lines are compared as one string.
    EXPECT_EQ(printed, joined);
    EXPECT_EQ(outcome, c.outcome);

    // The whole file is compared, which shows both a truncated node and bytes written beyond the
    // text: "1 2 3\n" over "1000 2000 3000\n" must leave "000 3000\n" after it.
    if (c.node == Node::File || c.node == Node::Takes_Four) {
        EXPECT_EQ(Read_File(sys), c.node_after);
    }
    // An open that creates a missing file would show here even if the trace and the outcome looked
    // right.
    if (c.node == Node::Missing) {
        EXPECT_NE(access(sys.c_str(), F_OK), 0) << "the node was created";
    }
    if (c.source == Source::File) {
        EXPECT_EQ(Read_File(file), c.content) << "the factory file changed";
    }
    // This also covers the runs that end early, such as a node that fails to open while the source
    // is already open.
    EXPECT_EQ(Open_Descriptors(), descriptors) << "a descriptor was left open";
}

// gtest accepts only letters, digits and underscores in these names, and they must be unique. "two
// numbers, no newline" becomes "two_numbers__no_newline", so two rows that differ only in
// punctuation of equal length would collide.
std::string Case_Name(const testing::TestParamInfo<Transfer_Case>& info)
{
    std::string name;
    // The cast is needed because isalnum is undefined for a negative char.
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
    // Room for the 39 bytes of the longest read and the zero that ends them.
    constexpr size_t Size = 40;
    // A failed read, an empty one, one in the middle, and the largest that still leaves room: 39
    // puts the zero on the buffer's last byte.
    for (const ssize_t read_count : {ssize_t{-1}, ssize_t{0}, ssize_t{10}, ssize_t{39}}) {
        SCOPED_TRACE("read count " + std::to_string(read_count));
        char guarded[1 + Size + 1];
        memset(guarded, 'G', sizeof guarded);
        char* const text = guarded + 1;
        End_Cali_Text(text, read_count);
        // The sign is tested before the cast, since -1 as a size_t would be a huge index.
        const size_t end = read_count >= 0 ? static_cast<size_t>(read_count) : 0;
        // Exactly one byte may differ from the fill. For a read count of 10 that is guarded[11],
        // reported as byte 10; the guards are reported as bytes -1 and 40.
        for (size_t i = 0; i < sizeof guarded; i++)
            EXPECT_EQ(guarded[i], &guarded[i] == text + end ? '\0' : 'G') << "at byte " << static_cast<int>(i) - 1;
    }
}

// The record of a run from its four outcomes, as docs/record.md gives it, and no record at
// all rather than one cut short.
TEST(Format_Cali_Record, Values_Of_The_Format)
{
    // A full group gives read count, text length, dirty tail as 0 or 1, scan count and write
    // count: 10,10,0,3,10. An errno takes the place of the count it explains: e21 for a failed
    // read, N2 for a node that did not open, e28 for a refused write. A source that did not open
    // is F and its errno alone.
    const Cali_Outcome good_g = Steps(10, 0, 10, false, 3, 0, 10, 0), good_pl = Steps(13, 0, 13, false, 3, 0, 13, 0);
    const Cali_Outcome worst = Steps(-1, 999, 0, false, -1, 999, 0, 0);
    const struct {
        const char* name;
        int pid;
        Cali_Outcome outcomes[4];
        const char* value;  // nullptr: not formatted
    } cases[] = {
        {"a good unit", 85, {good_g, good_g, good_g, good_pl}, "1 85 10,10,0,3,10 10,10,0,3,10 10,10,0,3,10 13,13,0,3,13"},
        {"factory files the shell may not open", 85, {No_Source(13), No_Source(13), No_Source(13), No_Source(13)},
         "1 85 F13 F13 F13 F13"},
        {"a node absent, a read, a write refused, bytes after the zero", 7,
         {Steps(10, 0, 10, false, 3, ENOENT, 0, 0), Steps(-1, EISDIR, 0, false, -1, 0, 0, 0),
          Steps(3, 0, 3, false, 2, 0, -1, ENOSPC), Steps(39, 0, 3, true, 2, 0, 3, 0)},
         "1 7 10,10,0,3,N2 e21,0,0,-1,0 3,3,0,2,e28 39,3,1,2,3"},
        {"the longest value: 81 bytes", 9999999, {worst, worst, worst, worst},
         "1 9999999 e999,0,0,-1,N999 e999,0,0,-1,N999 e999,0,0,-1,N999 e999,0,0,-1,N999"},
        {"a value longer than init takes is not sent", 2147483647,
         {Steps(-2147483647, 2147483647, 2147483647, true, 2147483647, 2147483647, 0, 0), worst, worst, worst}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char record[Cali_Record_Size];
        // Filled with a visible character, so a missing final zero shows in the string comparison.
        memset(record, 'X', sizeof record);
        const int length = Format_Cali_Record(record, c.pid, c.outcomes, 4);
        // For a refused record only the -1 is checked; what the buffer then holds is left open.
        if (!c.value) {
            EXPECT_EQ(length, -1);
            continue;
        }
        // The returned length does not count the final zero. A wrong length, -1 included, ends the
        // test before the buffer is read as a string.
        ASSERT_EQ(length, static_cast<int>(strlen(c.value)));
        EXPECT_STREQ(record, c.value);
    }
}

}  // namespace
