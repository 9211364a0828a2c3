// Test support: whole-file reads and writes, a capture of standard output, and a count of
// open descriptors.
#pragma once

#include <string>

std::string Read_File(const std::string& path);
void Write_File(const std::string& path, const std::string& bytes);  // created or truncated

// A mkstemp/mkdtemp template for STEM in $TMPDIR (a test run's own folder), else /tmp.
std::string Temp_Template(const char* stem);

std::string Begin_Capture();  // returns the path of the file standard output now goes to
std::string End_Capture(const std::string& path);

// Runs body with standard output sent to a file, and returns what it printed.
template <typename Body>
std::string Capture_Stdout(Body body)
{
    const std::string path = Begin_Capture();
    body();
    return End_Capture(path);
}

// The number of descriptors this process has open.
int Open_Descriptors();
