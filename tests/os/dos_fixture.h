// A dos name space as the DOS boot leaves it, for tests of the lock vectors
// and the resolver: two disks in DF0 and DF1, a Process as ThisTask, handler
// ports, the SYS, C and S assigns, and the volumes mounted.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/vectors.h"
#include "tests/support/adf_builder.h"
#include "tests/support/machine_fixture.h"

constexpr uint32_t DOS_TEST_PROCESS = 0x30000; // the current Process, in chip RAM
constexpr uint32_t DOS_TEST_PORTS = 0x30100;   // the four handler ports, 0x40 apart
constexpr uint32_t DOS_TEST_NAME = 0x30400;    // where name arguments are written
constexpr uint32_t DOS_TEST_FIB = 0x30600;     // a FileInfoBlock
constexpr uint32_t DOS_TEST_README_SIZE = 0x1234;     // the ReadMe file's size

// A volume of one file, for disk swaps.
inline std::vector<uint8_t> dos_test_disk(const std::string& name, AdfFs fs = AdfFs::ofs)
{
    AdfBuilder b = adf_create(fs, {name, {6000, 60, 0}, {6000, 61, 0}, {6000, 62, 0}});
    std::vector<uint8_t> one = {1};
    adf_add_file(b, ADF_ROOT, "x", one);
    adf_finish(b);
    return b.image;
}

struct DosWorld : ::testing::Test {
    MachinePtr m;
    std::vector<uint8_t> work; // DF0: "Workbench", OFS
    std::vector<uint8_t> data; // DF1: "WorkDisk", FFS
    uint32_t c_dir, dir_file, s_dir, startup, a_dir, b_dir, deep, readme, long_name;
    uint32_t x_file, data_dir;

    void SetUp() override
    {
        AdfBuilder w = adf_create(AdfFs::ofs, {"Workbench", {7000, 10, 5}, {7000, 11, 6}, {7000, 1, 2}});
        std::vector<uint8_t> small = {1, 2, 3};
        c_dir = adf_add_dir(w, ADF_ROOT, "c");
        dir_file = adf_add_file(w, c_dir, "Dir", small);
        s_dir = adf_add_dir(w, ADF_ROOT, "s");
        startup = adf_add_file(w, s_dir, "Startup-Sequence", small);
        a_dir = adf_add_dir(w, ADF_ROOT, "a");
        b_dir = adf_add_dir(w, a_dir, "b");
        deep = adf_add_file(w, b_dir, "deep", small);
        readme = adf_add_file(w, ADF_ROOT, "ReadMe", adf_pattern(DOS_TEST_README_SIZE, 3),
                              {{7100, 720, 49}, "hello there", 0x0F});
        long_name = adf_add_file(w, ADF_ROOT, std::string(30, 'n'), small);
        adf_finish(w);
        work = w.image;

        AdfBuilder d = adf_create(AdfFs::ffs, {"WorkDisk", {7001, 0, 0}, {7001, 0, 0}, {7001, 0, 0}});
        x_file = adf_add_file(d, ADF_ROOT, "x", adf_pattern(600, 5));
        data_dir = adf_add_dir(d, ADF_ROOT, "Data");
        adf_finish(d);
        data = d.image;
        start();
    }

    // A new machine with the two disks in and DOS's name space made.
    void start()
    {
        m = make_machine();
        amiga_attach(*m, 0, work.data(), 0);
        amiga_attach(*m, 1, data.data(), 0);
        amiga_insert(*m, 0, 0);
        amiga_insert(*m, 1, 1);
        hle_build(*m);
        m->chip[DOS_TEST_PROCESS + 8] = 13; // ln_Type NT_PROCESS
        poke32(*m, EXEC_THIS_TASK, DOS_TEST_PROCESS);
        for (int drive = 0; drive < 4; drive++) {
            uint32_t port = DOS_TEST_PORTS + 0x40 * (uint32_t)drive;
            m->chip[port + 8] = 4; // NT_MSGPORT
            m->chip[port + 14] = 2; // PA_IGNORE
            hle_new_list(*m, port + 20, 5);
            m->hle.handler_ports[drive] = port;
        }
        hle_dos_mount(*m);
        m->hle.dos_up = 1;
        add_assign("SYS", 0, ADF_ROOT);
        add_assign("C", 0, c_dir);
        add_assign("S", 0, s_dir);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_message;
    }

    // An assign on a directory of the volume now in a drive, as the DOS
    // boot makes them.
    void add_assign(const char* name, int drive, uint32_t block)
    {
        DosAssignSlot& a = m->hle.assigns[m->hle.assign_count++];
        std::strncpy(a.name, name, sizeof a.name - 1);
        a.volume = -1;
        for (int i = 0; i < m->hle.volume_count; i++)
            if (std::strcmp(m->hle.volumes[i].name, m->hle.volume_names[drive]) == 0)
                a.volume = (int8_t)i;
        ASSERT_GE(a.volume, 0) << "DF" << drive << " holds no volume";
        a.block = block;
    }

    // Calls a dos vector; dos returns its result in D1 as well as D0.
    uint32_t call(uint32_t offset, uint32_t d1, uint32_t d2 = 0)
    {
        m->cpu.d[0] = 0xDEADBEEF;
        m->cpu.d[1] = d1;
        m->cpu.d[2] = d2;
        EXPECT_EQ(hle_vector_call(*m, HLE_PAGE_DOS, offset), 0);
        EXPECT_EQ(m->cpu.d[1], m->cpu.d[0]);
        return m->cpu.d[0];
    }
    uint32_t name(const std::string& text)
    {
        poke_bytes(*m, DOS_TEST_NAME, (const unsigned char*)text.c_str(), text.size() + 1);
        return DOS_TEST_NAME;
    }
    uint32_t lock(const std::string& path, uint32_t access = 0xFFFFFFFE)
    {
        return call(84, name(path), access);
    }
    uint32_t ioerr() { return peek32(*m, DOS_TEST_PROCESS + PR_RESULT2); }
    void no_requesters() { poke32(*m, DOS_TEST_PROCESS + PR_WINDOW_PTR, 0xFFFFFFFF); }
    std::string fatal() { return m->fatal ? m->fatal_message : ""; }
    uint32_t port(int drive) { return DOS_TEST_PORTS + 0x40 * (uint32_t)drive; }
};
