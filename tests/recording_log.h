// Test support: a recorder linked in place of the system log.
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
