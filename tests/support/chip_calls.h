// A log of the calls that the stand-ins of unwritten chips receive, so that
// tests of the register bus can see which chip a write reached, with what.
#pragma once
#include <string>
#include <vector>

// Each entry is the function's name and its arguments, e.g. "denise_write 0x180 0x0FFF".
std::vector<std::string>& chip_calls();
void chip_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
