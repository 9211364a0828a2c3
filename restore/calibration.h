// Copies one factory calibration file into one sensor driver node, tracing each step.
#pragma once

void Read_Sensor_Calibration(const char* File_Str, const char* Sys_Str);
