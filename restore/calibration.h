// Copies one factory calibration file into one sensor driver node, tracing each step.
#pragma once

#include <sys/types.h>

// What one transfer did, for the run's record (record/cali_record.h); the trace is the
// same with or without it. An errno is 0 where its call succeeded or was not made.
struct Cali_Outcome {
    int File_Errno;    // the factory file's open failed: nothing below was done
    int Read_Count;    // read's result, -1 when it failed
    int Read_Errno;
    int Text_Length;   // String_TMP's length, up to its first zero
    bool Tail_Dirty;   // a byte other than zero follows that zero in what was read
    int Scan_Count;    // sscanf's result
    int Sys_Errno;     // the node's open failed: nothing was written
    int Write_Count;   // write's result, -1 when it failed
    int Write_Errno;
};

void Read_Sensor_Calibration(const char* File_Str, const char* Sys_Str, Cali_Outcome& Outcome);

// Ends the text that a read of READ_COUNT bytes (negative: a failed read) left in TEXT:
// a zero byte after them, or at the start when the read failed.
void End_Cali_Text(char* text, ssize_t read_count);
