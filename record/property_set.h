// Sets system properties through init's property service, as 5.1's protocol has it.
#pragma once

#include <stddef.h>

// Sets each of NAMES[0..COUNT) to VALUE, in that order, each on a connection of its own to
// init's property socket. Nothing is waited for but room in init's backlog, and that for a
// quarter of a second at most in all; a set that cannot be sent is dropped, silently.
void Property_Set_Each(const char* const* names, size_t count, const char* value);
