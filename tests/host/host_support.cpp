#include "tests/host/host_support.h"

#include <cstdlib>

#include "sdl/disks.h"

static std::vector<Report> reports;
static std::vector<std::string> lines;

void report_record(int error, const char* text)
{
    reports.push_back({error, text});
}

std::vector<Report>& recorded_reports()
{
    return reports;
}

std::vector<std::string> recorded_texts(bool errors)
{
    std::vector<std::string> texts;
    for (const Report& report : reports)
        if ((report.error != 0) == errors)
            texts.push_back(report.text);
    return texts;
}

void log_record(const char* line)
{
    lines.emplace_back(line);
}

std::vector<std::string>& recorded_lines()
{
    return lines;
}

void host_reset()
{
    for (SdlRole& role : sdl_roles) {
        std::free(role.data);
        role = SdlRole{};
    }
    reports.clear();
    lines.clear();
}

void host_boot(Machine& m)
{
    sdl_disks_attach(m, log_record);
    const int32_t* drives = sdl_disks_boot_drives();
    for (int d = 0; d < 4; d++)
        amiga_insert(m, d, drives[d]);
    m.booted = 1;
    recorded_lines().clear();
    recorded_reports().clear();
}
