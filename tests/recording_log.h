// A recorder linked in place of the system log, and a capture of standard output.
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

// The number of descriptors this process has open.
int Open_Descriptors();
