// Copies one factory calibration file into one sensor driver node, tracing each step.
#pragma once

#include <sys/types.h>

void Read_Sensor_Calibration(const char* File_Str, const char* Sys_Str);

// Ends the text that a read of READ_COUNT bytes (negative: a failed read) left in TEXT:
// a zero byte after them, or at the start when the read failed.
void End_Cali_Text(char* text, ssize_t read_count);
