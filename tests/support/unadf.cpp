/*
 * Runs unadf through process_run and puts its listing into a form tests can compare. unadf_line
 * builds the line expected for an entry, unadf_list gathers the lines actually printed, and
 * tree_contents reads a folder on the host. Both collections are sorted, so the order of entries
 * on disk does not matter.
 */
#include "tests/support/unadf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

UnadfRun unadf_run(const std::vector<std::string>& args)
{
    UnadfRun run = process_run("unadf", args);
    // A program that did not start gives status 127 and no output; the message then names the
    // remedy.
    if (run.status == 127 && run.out.empty())
        run.err = "unadf could not be started; scripts/setup installs it";
    return run;
}

// "1991/12/11   9:52:00": the days counted from 1 January 1978 as a
// calendar date, the hour two wide without a leading zero.
static std::string unadf_date(const AdfDate& date)
{
    using namespace std::chrono;
    // Days 5092, minutes 592 and ticks 49 give "1991/12/11   9:52:00": 592 is 9 * 60 + 52, and 50
    // ticks make a second, so 49 round down to 0.
    year_month_day day{sys_days{year{1978} / January / 1} + days{date.days}};
    char text[64];
    std::snprintf(text, sizeof text, "%4d/%02u/%02u  %2u:%02u:%02u", (int)day.year(),
                  (unsigned)day.month(), (unsigned)day.day(), date.minutes / 60, date.minutes % 60,
                  date.ticks / 50);
    return text;
}

std::string unadf_line(const UnadfEntry& entry)
{
    char size[16];
    // A directory gets seven blanks in place of a size, which keeps the columns aligned.
    if (entry.dir)
        std::snprintf(size, sizeof size, "%7s", "");
    else
        std::snprintf(size, sizeof size, "%7u", entry.size);
    std::string line = std::string(size) + "  " + unadf_date(entry.date) + "  " + entry.path;
    if (entry.dir)
        line += "/";
    if (!entry.comment.empty())
        line += ", " + entry.comment;
    return line;
}

UnadfListing unadf_list(const std::filesystem::path& image)
{
    UnadfListing listing;
    listing.run = unadf_run({"-r", "-l", image.string()});
    std::istringstream lines(listing.run.out);
    std::string line;
    // The device and volume lines come first, then an empty line, then one
    // line per entry.
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so it tests for a prefix.
        if (line.rfind("Volume :", 0) == 0)
            listing.volume = line;
        else if (!line.empty() && line.rfind("Device :", 0) != 0)
            listing.lines.push_back(line);
    }
    // The size column leads, so the order is by size first; expected lines must be sorted the same
    // way.
    std::sort(listing.lines.begin(), listing.lines.end());
    return listing;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> tree_contents(
    const std::filesystem::path& dir)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> contents;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
        std::string relative = std::filesystem::relative(item.path(), dir).generic_string();
        if (item.is_directory())
            contents.emplace_back(relative + "/", std::vector<uint8_t>{});
        else
            contents.emplace_back(relative, read_file(item.path()));
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}
