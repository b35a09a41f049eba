/*
 * Keeps one growing list for the whole process; each entry is cut to 127 characters, and only
 * callers can empty it.
 */
#include "tests/support/chip_calls.h"

#include <cstdarg>
#include <cstdio>

std::vector<std::string>& chip_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void chip_call(const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    chip_calls().push_back(line);
}
