// Counting in what a program printed.
#pragma once
#include <cstddef>
#include <string>

// How many times part stands in text, overlapping ones counted too.
size_t count_of(const std::string& text, const std::string& part);
