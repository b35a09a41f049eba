// Collects the machine's log lines so that tests can check them.
#pragma once
#include <string>
#include <vector>

void log_recorder_line(const char* line);
void log_recorder_clear();
const std::vector<std::string>& log_recorder_lines();
// Number of recorded lines equal to text.
int log_recorder_count(const std::string& text);
