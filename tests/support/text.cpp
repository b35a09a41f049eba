/*
 * Restarts the search one past each hit, so "aaa" holds "aa" twice.
 */
#include "tests/support/text.h"

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}
