// The DOS boot: dos.library on LibList, the drives' devices and handler
// ports, the system assigns on the boot volume, the Initial CLI's Process,
// CommandLineInterface and console, the clock, the first command's start,
// and the boots that cannot get as far as the Startup-Sequence.
#include <algorithm>
#include <string>
#include <vector>

#include "core/os/vectors.h"
#include "tests/os/dos_boot_fixture.h"
#include "tests/support/adf_builder.h"

namespace {

constexpr uint32_t STACK_BYTES = 4000; // the default stack of 1,000 longwords

// The DosList nodes from di_DevInfo on: name -> node address.
std::vector<std::pair<std::string, uint32_t>> dos_list(const DosBoot& t)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    for (uint32_t node = peek32(t.m, DOS_DEVINFO) * 4; node && out.size() < 50;
         node = peek32(t.m, node) * 4)
        out.push_back({t.bcpl_at(peek32(t.m, node + 40) * 4), node});
    return out;
}

uint32_t node_named(const DosBoot& t, const std::string& name)
{
    for (const auto& [n, node] : dos_list(t))
        if (n == name)
            return node;
    return 0;
}

using DosBootTest = DosBoot;

TEST_F(DosBootTest, BuildsTheNameSpaceAndTheInitialCli)
{
    uint32_t c_dir;
    AdfBuilder b = cli_disk_start("CliBoot", &c_dir);
    uint32_t s_dir = adf_add_dir(b, ADF_ROOT, "s");
    adf_add_file(b, s_dir, "Startup-Sequence", std::vector<uint8_t>{'e', 'c', 'h', 'o', '\n'});
    uint32_t libs = adf_add_dir(b, ADF_ROOT, "Libs");
    adf_add_file(b, ADF_ROOT, "l", std::vector<uint8_t>{1}); // a file: no L: assign
    adf_finish(b);
    boot(b.image);
    ASSERT_EQ(fatal(), "");
    const HleState& h = m.hle;
    EXPECT_EQ(h.dos_up, 1);
    EXPECT_EQ(h.cli_window, 1);
    EXPECT_EQ(h.endcli, 0);
    EXPECT_EQ(peek32(m, EXEC_LIBLIST + 8), HLE_DOS_BASE) << "dos.library last on LibList";

    // DF0-DF3 with their handler ports; the volume; the assigns.
    for (int drive = 0; drive < 4; drive++) {
        std::string name = "DF" + std::to_string(drive);
        uint32_t node = node_named(*this, name);
        ASSERT_NE(node, 0u) << name;
        EXPECT_EQ(peek32(m, node + 4), DLT_DEVICE);
        uint32_t port = h.handler_ports[drive];
        EXPECT_EQ(peek32(m, node + 8), port);
        EXPECT_EQ(peek8(port + 8), 4) << "NT_MSGPORT";
        EXPECT_EQ(peek8(port + 14), 2) << "PA_IGNORE";
        EXPECT_EQ(peek32(m, port + 20), port + 24) << "empty message list";
        EXPECT_EQ(peek8(port + 32), 5);
    }
    ASSERT_EQ(h.volume_count, 1);
    EXPECT_STREQ(h.volumes[0].name, "CliBoot");
    struct Assign {
        const char* name;
        uint32_t block;
    } assigns[] = {{"SYS", ADF_ROOT}, {"C", c_dir}, {"S", s_dir}, {"LIBS", libs}};
    ASSERT_EQ(h.assign_count, 4);
    for (int i = 0; i < 4; i++) {
        const Assign& a = assigns[i];
        EXPECT_STREQ(h.assigns[i].name, a.name);
        EXPECT_EQ(h.assigns[i].volume, 0) << a.name;
        EXPECT_EQ(h.assigns[i].block, a.block) << a.name;
        uint32_t node = node_named(*this, a.name);
        ASSERT_NE(node, 0u) << a.name;
        EXPECT_EQ(peek32(m, node + 4), DLT_DIRECTORY);
        uint32_t lock = peek32(m, node + 12) * 4;
        EXPECT_EQ(peek32(m, lock + FL_KEY), a.block) << a.name;
        EXPECT_EQ(peek32(m, lock + FL_ACCESS), 0xFFFFFFFEu);
        EXPECT_EQ(peek32(m, lock + FL_VOLUME) * 4, h.volumes[0].node);
    }

    // The Process, current task, with its port in the RootNode's task array.
    uint32_t process = h.cli_process;
    uint32_t cli = h.cli_struct;
    uint32_t console = h.handles[0].fh;
    EXPECT_EQ(peek32(m, EXEC_THIS_TASK), process);
    EXPECT_EQ(peek8(process + 8), 13) << "NT_PROCESS";
    EXPECT_EQ(peek32(m, process + 18), 0xFFFFu);
    EXPECT_EQ(peek8(process + 100), 4);
    EXPECT_EQ(peek8(process + 106), 0) << "PA_SIGNAL";
    EXPECT_EQ(peek8(process + 107), 8);
    EXPECT_EQ(peek32(m, process + 108), process);
    EXPECT_EQ(peek32(m, process + 112), process + 116) << "empty message list";
    EXPECT_EQ(peek32(m, process + 140), 1u);
    uint32_t current = peek32(m, process + PR_CURRENT_DIR) * 4;
    EXPECT_EQ(peek32(m, current + FL_KEY), ADF_ROOT);
    EXPECT_EQ(peek32(m, current + FL_ACCESS), 0xFFFFFFFEu);
    EXPECT_EQ(peek32(m, process + 172), cli / 4);
    EXPECT_EQ(peek32(m, process + PR_WINDOW_PTR), 0u);
    uint32_t tasks = peek32(m, DOS_ROOT_NODE) * 4;
    EXPECT_EQ(peek32(m, tasks), 1u);
    EXPECT_EQ(peek32(m, tasks + 4), process + 92);

    // The console and the CLI, with the first command in it.
    EXPECT_EQ(h.handles[0].used, 1);
    EXPECT_EQ(h.handles[0].kind, DOS_KIND_CONSOLE);
    EXPECT_EQ(peek32(m, console * 4 + 4), 0xFFFFFFFFu);
    EXPECT_EQ(peek32(m, console * 4 + 36), 1u);
    for (uint32_t field : {CLI_STANDARD_INPUT, CLI_CURRENT_INPUT, CLI_CURRENT_OUTPUT,
                           CLI_STANDARD_OUTPUT})
        EXPECT_EQ(peek32(m, cli + field), console) << field;
    EXPECT_EQ(peek32(m, process + PR_CIS), console);
    EXPECT_EQ(peek32(m, process + PR_COS), console);
    EXPECT_EQ(peek32(m, cli + CLI_DEFAULT_STACK), 1000u);
    EXPECT_EQ(peek32(m, cli + CLI_COMMAND_NAME), (cli + 64) / 4);
    EXPECT_EQ(bcpl_at(cli + 64), "echo");
    EXPECT_EQ(peek32(m, cli + CLI_MODULE), h.cli_seglist);
    EXPECT_EQ(log_recorder_count("dos: booted from DF0 (CliBoot); running S:Startup-Sequence"), 1);
}

TEST_F(DosBootTest, StartsTheFirstCommandAsAnAmigaDosCliDoes)
{
    boot(cli_disk("\n  echo  one two \n"));
    ASSERT_EQ(fatal(), "");
    const HleState& h = m.hle;
    const CpuState& cpu = m.cpu;
    ASSERT_NE(h.cli_seglist, 0u);
    uint32_t top = h.cli_stack + STACK_BYTES;
    EXPECT_EQ(h.cli_stack_size, STACK_BYTES);
    EXPECT_EQ(cpu.pc, h.cli_seglist * 4 + 4);
    EXPECT_EQ(cpu.a[7], top - 8);
    EXPECT_EQ(peek32(m, top - 8), (uint32_t)HLE_CLI_RETURN);
    EXPECT_EQ(peek32(m, top - 4), STACK_BYTES);
    EXPECT_EQ(cpu.d[0], 8u) << "one two, and its newline";
    EXPECT_EQ(cpu.d[1], h.cli_args);
    EXPECT_EQ(cpu.a[0], h.cli_args);
    EXPECT_EQ(text_at(h.cli_args), "one two\n");
    EXPECT_EQ(h.cli_args_size, 9u);
    EXPECT_EQ(cpu.d[2], STACK_BYTES);
    EXPECT_EQ(cpu.a[3], h.cli_seglist * 4);
    EXPECT_EQ(cpu.a[4], top - 4);
    for (int i : {3, 4, 5, 6, 7})
        EXPECT_EQ(cpu.d[i], 0u) << "D" << i;
    for (int i : {1, 2, 5, 6})
        EXPECT_EQ(cpu.a[i], 0u) << "A" << i;
    EXPECT_EQ(peek32(m, h.cli_process + TC_SPLOWER), h.cli_stack);
    EXPECT_EQ(peek32(m, h.cli_process + TC_SPUPPER), top);
    EXPECT_EQ(peek32(m, h.cli_process + PR_STACK_SIZE), STACK_BYTES);
    EXPECT_EQ(loaded(), std::vector<std::string>{"C:echo"});

    // The command runs, returns and is cleaned up; the script then ends.
    run();
    EXPECT_EQ(fatal(), "CLI: S:Startup-Sequence ended; the CLI has no console window");
    EXPECT_EQ(cli_lines(), (std::vector<std::string>{
                               "dos: console: one two\n",
                               "CLI: command returned 8",
                           }));
    EXPECT_EQ(peek32(m, h.cli_struct + CLI_RETURN_CODE), 8u);
    EXPECT_EQ(peek32(m, h.cli_struct + CLI_MODULE), 0u);
    EXPECT_EQ(h.cli_seglist, 0u);
    EXPECT_EQ(h.cli_stack, 0u);
    EXPECT_EQ(h.cli_args, 0u);
}

TEST_F(DosBootTest, TheClockStartsAtTheBootVolumesDate)
{
    boot(cli_disk("idle\n"));
    ASSERT_EQ(fatal(), "");
    uint64_t base = (uint64_t)CLI_DISK_DATE.days * 4320000 + CLI_DISK_DATE.minutes * 3000 +
                    CLI_DISK_DATE.ticks;
    EXPECT_EQ(dos_clock(m), base);
    const uint32_t STAMP = hle_alloc(m, 12, DOS_MEMF, 0);
    m.cpu.d[1] = STAMP;
    ASSERT_EQ(hle_vector_call(m, HLE_PAGE_DOS, 192), 0); // DateStamp
    EXPECT_EQ(peek32(m, STAMP), CLI_DISK_DATE.days);
    EXPECT_EQ(peek32(m, STAMP + 4), CLI_DISK_DATE.minutes);
    EXPECT_EQ(peek32(m, STAMP + 8), CLI_DISK_DATE.ticks);
    uint32_t seconds, micros;
    hle_dos_time(m, seconds, micros);
    EXPECT_EQ(seconds, (uint32_t)(base / 50));
    EXPECT_EQ(micros, (uint32_t)(base % 50) * 20000);
    run(7);
    EXPECT_EQ(dos_clock(m), base + 7);
    hle_dos_time(m, seconds, micros);
    EXPECT_EQ((uint64_t)seconds * 50 + micros / 20000, base + 7);
    EXPECT_EQ(micros % 20000, 0u);
}

TEST_F(DosBootTest, BootsThatStopBeforeTheScript)
{
    struct Row {
        const char* what;
        bool s_dir;
        bool startup;
        bool wipe_root;
        const char* fatal;
    } rows[] = {
        {"no s directory", false, false, false, "dos: volume \"S\" is in no drive"},
        {"s without the script", true, false, false, "CLI: DF0 has no S:Startup-Sequence"},
        {"no volume", true, true, true, "dos: the disk in DF0 holds no OFS volume to boot from"},
    };
    for (const Row& r : rows) {
        fresh();
        AdfBuilder b = cli_disk_start("CliBoot");
        if (r.s_dir) {
            uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
            if (r.startup)
                adf_add_file(b, s, "Startup-Sequence", std::vector<uint8_t>{'e', 'c', 'h', 'o'});
        }
        adf_finish(b);
        if (r.wipe_root)
            std::fill(b.image.begin() + ADF_ROOT * 512, b.image.begin() + ADF_ROOT * 512 + 512, 0);
        start(b.image);
        // The standard bootblock finds dos.library's tag and jumps to it.
        run(2);
        EXPECT_EQ(fatal(), r.fatal) << r.what;
        EXPECT_EQ(m.hle.cli_seglist, 0u) << r.what;
    }
}

TEST_F(DosBootTest, AssignsAndTheCurrentDirectoryFollowTheBootVolume)
{
    boot(cli_disk("idle\n"));
    ASSERT_EQ(fatal(), "");
    uint32_t drive, block, echo;
    ASSERT_EQ(dos_resolve(m, "C:echo", drive, echo), 0);
    EXPECT_EQ(drive, 0u);

    // The boot disk moves to DF1; another disk takes DF0.
    std::vector<uint8_t> other = cli_disk("", "Other");
    amiga_attach(m, 1, other.data(), 0);
    ASSERT_EQ(amiga_insert(m, 0, 1), 0);
    ASSERT_EQ(amiga_insert(m, 1, 0), 0);
    for (const char* path : {"C:echo", "SYS:c/echo", "c/echo", "CliBoot:c/echo"}) {
        drive = 9;
        EXPECT_EQ(dos_resolve(m, path, drive, block), 0) << path << ": " << fatal();
        EXPECT_EQ(drive, 1u) << path;
        EXPECT_EQ(block, echo) << path;
    }
    ASSERT_EQ(dos_resolve(m, "DF0:c/echo", drive, block), 0);
    EXPECT_EQ(drive, 0u);

    // With the boot volume in no drive, the assign names it.
    ASSERT_EQ(amiga_insert(m, 1, -1), 0);
    EXPECT_EQ(dos_resolve(m, "C:echo", drive, block), -1);
    EXPECT_EQ(fatal(), "dos: volume \"CliBoot\" is in no drive");
}

} // namespace
