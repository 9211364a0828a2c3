// Read_Sensor_Calibration: one read of the factory file, one write of its text to the node.
#include "restore/calibration.h"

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

}  // namespace

void End_Cali_Text(char* text, ssize_t read_count)
{
    text[read_count >= 0 ? read_count : 0] = '\0';
}

void Read_Sensor_Calibration(const char* File_Str, const char* Sys_Str)
{
    char String_TMP[Cali_Text_Size];
    memset(String_TMP, 0, sizeof String_TMP);
    // Scanned only for the trace: the node gets the text itself.
    int Cali_Value[3] = {0, 0, 0};

    Cali_Print("Read_Sensor_Calibration [in]\n");
    Cali_Print("File_Str = %s\n", File_Str);
    Cali_Print("Sys_Str = %s\n", Sys_Str);

    const int file_fd = open(File_Str, O_RDONLY);
    if (file_fd < 0) {
        Cali_Print("open file error, File_Str = %s\n", File_Str);
        Trace_Out();
        return;
    }
    // One read of at most 39 bytes: the 40th is kept for the zero that ends the text,
    // which a failed read puts at 0.
    const ssize_t read_count = read(file_fd, String_TMP, Cali_Text_Size - 1);
    End_Cali_Text(String_TMP, read_count);
    (void)close(file_fd);  // read only: there is nothing a failed close could lose
    Cali_Print("read %d bytes\n", static_cast<int>(read_count));
    Cali_Print("String_TMP = \"%s\"\n", String_TMP);

    const int scan_count = sscanf(String_TMP, "%d %d %d", &Cali_Value[0], &Cali_Value[1], &Cali_Value[2]);
    Cali_Print("sscanf %d numbers\n", scan_count);
    Cali_Print("(%d, %d, %d)\n", Cali_Value[0], Cali_Value[1], Cali_Value[2]);

    const int sys_fd = open(Sys_Str, O_WRONLY);
    if (sys_fd < 0) {
        Cali_Print("open file error, Sys_Str = %s\n", Sys_Str);
        Trace_Out();
        return;
    }
    const ssize_t write_count = write(sys_fd, String_TMP, strlen(String_TMP));
    // A sysfs store reports its verdict through write; close adds nothing to trace.
    (void)close(sys_fd);
    Cali_Print("write %d bytes\n", static_cast<int>(write_count));
    Trace_Out();
}
