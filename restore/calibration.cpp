// Read_Sensor_Calibration: one read of the factory file, one write of its text to the node.
#include "restore/calibration.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "trace/cali_print.h"

namespace {

// Room for a calibration text of at most 39 bytes and its terminating zero.
constexpr size_t Cali_Text_Size = 40;

void Trace_Out()
{
    Cali_Print("Read_Sensor_Calibration [out]\n");
}

// Whether a byte other than zero follows the text's first zero in the READ_COUNT bytes read:
// a text padded with zeros is the text, one with more after its zero is not.
bool Tail_Dirty(const char* read_bytes, ssize_t read_count, size_t text_length)
{
    for (ssize_t i = static_cast<ssize_t>(text_length) + 1; i < read_count; i++)
        if (read_bytes[i] != '\0')
            return true;
    return false;
}

}  // namespace

void End_Cali_Text(char* text, ssize_t read_count)
{
    text[read_count >= 0 ? read_count : 0] = '\0';
}

void Read_Sensor_Calibration(const char* File_Str, const char* Sys_Str, Cali_Outcome& Outcome)
{
    memset(&Outcome, 0, sizeof Outcome);
    char String_TMP[Cali_Text_Size];
    memset(String_TMP, 0, sizeof String_TMP);
    // Scanned only for the trace: the node gets the text itself.
    int Cali_Value[3] = {0, 0, 0};

    Cali_Print("Read_Sensor_Calibration [in]\n");
    Cali_Print("File_Str = %s\n", File_Str);
    Cali_Print("Sys_Str = %s\n", Sys_Str);

    const int file_fd = open(File_Str, O_RDONLY);
    if (file_fd < 0) {
        // Each errno is taken before a trace line, whose calls may change it.
        Outcome.File_Errno = errno;
        Cali_Print("open file error, File_Str = %s\n", File_Str);
        Trace_Out();
        return;
    }
    // One read of at most 39 bytes: the 40th is kept for the zero that ends the text,
    // which a failed read puts at 0.
    const ssize_t read_count = read(file_fd, String_TMP, Cali_Text_Size - 1);
    if (read_count < 0)
        Outcome.Read_Errno = errno;
    End_Cali_Text(String_TMP, read_count);
    Outcome.Read_Count = static_cast<int>(read_count);
    Outcome.Text_Length = static_cast<int>(strlen(String_TMP));
    Outcome.Tail_Dirty = Tail_Dirty(String_TMP, read_count, static_cast<size_t>(Outcome.Text_Length));
    (void)close(file_fd);  // read only: there is nothing a failed close could lose
    Cali_Print("read %d bytes\n", static_cast<int>(read_count));
    Cali_Print("String_TMP = \"%s\"\n", String_TMP);

    const int scan_count = sscanf(String_TMP, "%d %d %d", &Cali_Value[0], &Cali_Value[1], &Cali_Value[2]);
    Outcome.Scan_Count = scan_count;
    Cali_Print("sscanf %d numbers\n", scan_count);
    Cali_Print("(%d, %d, %d)\n", Cali_Value[0], Cali_Value[1], Cali_Value[2]);

    const int sys_fd = open(Sys_Str, O_WRONLY);
    if (sys_fd < 0) {
        Outcome.Sys_Errno = errno;
        Cali_Print("open file error, Sys_Str = %s\n", Sys_Str);
        Trace_Out();
        return;
    }
    const ssize_t write_count = write(sys_fd, String_TMP, strlen(String_TMP));
    if (write_count < 0)
        Outcome.Write_Errno = errno;
    Outcome.Write_Count = static_cast<int>(write_count);
    // A sysfs store reports its verdict through write; close adds nothing to trace.
    (void)close(sys_fd);
    Cali_Print("write %d bytes\n", static_cast<int>(write_count));
    Trace_Out();
}
