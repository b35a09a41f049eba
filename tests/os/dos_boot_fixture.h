// A machine that boots DOS from a disk of tests/support/cli_disk: the DOS
// boot called as the bootblock's jump reaches it, frames run until the run
// ends, and the log lines that the CLI and its commands leave.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine/boot.h"
#include "core/os/dos.h"
#include "core/os/hle.h"
#include "tests/support/cli_disk.h"
#include "tests/support/log_recorder.h"
#include "tests/support/machine_fixture.h"

struct DosBoot : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    std::vector<uint8_t> disk; // the boot disk, role 0 in DF0

    // The machine cleared again, for the next row of a table.
    void fresh()
    {
        amiga_init(m);
        log_recorder_clear();
        m.log = log_recorder_line;
    }
    // The machine booted as far as its bootblock, with image in DF0.
    void start(const std::vector<uint8_t>& image)
    {
        disk = image;
        amiga_attach(m, 0, disk.data(), 0);
        ASSERT_EQ(amiga_insert(m, 0, 0), 0);
        ASSERT_EQ(amiga_boot(m), 0) << fatal();
    }
    // Boots DOS as the standard bootblock's jump to rt_Init does; the first
    // command is then ready to start.
    void boot(const std::vector<uint8_t>& image)
    {
        start(image);
        hle_dos_boot(m);
    }
    // Runs frames until the run ends or the frames are done.
    void run(int frames = 20)
    {
        for (int i = 0; i < frames && !m.fatal; i++)
            amiga_run_frame(m);
    }
    std::string fatal() const { return m.fatal ? m.fatal_message : ""; }
    uint8_t peek8(uint32_t address) const
    {
        return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8));
    }
    std::string text_at(uint32_t address, size_t limit = 300) const
    {
        std::string s;
        for (; peek8(address) && s.size() < limit; address++)
            s += (char)peek8(address);
        return s;
    }
    std::string bcpl_at(uint32_t address) const
    {
        std::string s;
        for (uint32_t i = 0; i < peek8(address); i++)
            s += (char)peek8(address + 1 + i);
        return s;
    }
    // The log lines of the CLI and of what commands wrote to the console.
    static std::vector<std::string> cli_lines()
    {
        std::vector<std::string> out;
        for (const std::string& line : log_recorder_lines())
            if (line.rfind("CLI: ", 0) == 0 || line.rfind("dos: console: ", 0) == 0)
                out.push_back(line);
        return out;
    }
    // The names that LoadSeg opened, in order.
    static std::vector<std::string> loaded()
    {
        std::vector<std::string> out;
        const std::string head = "dos: LoadSeg(\"";
        for (const std::string& line : log_recorder_lines())
            if (line.rfind(head, 0) == 0)
                out.push_back(line.substr(head.size(), line.find("\")") - head.size()));
        return out;
    }
};
