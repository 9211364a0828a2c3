// The one trace channel of the tool: every line goes to the system log and to standard output.
#pragma once

// Makes standard output safe to trace to before the first line: see cali_print.cpp.
void Cali_Print_Init();

// One printf-style trace line, first to the system log, then to standard output.
void Cali_Print(const char* format, ...) __attribute__((__format__(printf, 1, 2)));
