/*
 * Keeps copies of log lines in one list shared by the whole test program.
 */
#include "tests/support/log_recorder.h"

#include <algorithm>

static std::vector<std::string> recorded;

void log_recorder_line(const char* line)
{
    recorded.emplace_back(line);
}

void log_recorder_clear()
{
    recorded.clear();
}

// The reference shows later additions and clears too.
const std::vector<std::string>& log_recorder_lines()
{
    return recorded;
}

int log_recorder_count(const std::string& text)
{
    return (int)std::count(recorded.begin(), recorded.end(), text);
}
