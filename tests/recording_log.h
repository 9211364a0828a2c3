// Test support: a recorder linked in place of the system log, a capture of standard output,
// whole-file reads and writes, and a count of open descriptors.
#pragma once

#include <string>
#include <vector>

struct Logged_Message {
    int prio;
    std::string tag;
    std::string text;
};

// What the code under test handed to the system log since the last Clear_Log().
const std::vector<Logged_Message>& Logged();
void Clear_Log();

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

std::string Read_File(const std::string& path);
void Write_File(const std::string& path, const std::string& bytes);  // created or truncated

// The number of descriptors this process has open.
int Open_Descriptors();
