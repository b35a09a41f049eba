// The frame loop's two paths side by side: the normal one, on which the
// chips run only when something of theirs is due, and the reference one,
// which catches them up before every instruction. On the benchmark's disks
// and on the programs of the tests' whole runs both must end every frame as
// one machine: chip and slow RAM, the CPU, every chip's registers and
// state, the interrupt registers, the audio ring and the frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "asm/boot_fail.h"
#include "asm/boot_loadseg.h"
#include "asm/boot_ok.h"
#include "asm/cia_keyboard.h"
#include "asm/display_picture.h"
#include "asm/dos_readargs.h"
#include "asm/exec_below_table.h"
#include "asm/exec_cause.h"
#include "asm/exec_libs_open.h"
#include "asm/exec_modes.h"
#include "asm/exec_openlib.h"
#include "asm/exec_rawdofmt.h"
#include "asm/exec_semaphore.h"
#include "asm/exec_sendio.h"
#include "asm/exec_setfunction.h"
#include "asm/exec_wait.h"
#include "asm/gfx_boot_view.h"
#include "asm/gfx_draw_view.h"
#include "asm/headless_blit.h"
#include "asm/headless_fail.h"
#include "asm/headless_idle.h"
#include "asm/headless_read.h"
#include "asm/headless_write.h"
#include "asm/hle_calls.h"
#include "asm/hle_nested.h"
#include "asm/hunk_hello.h"
#include "asm/int_demo.h"
#include "asm/machine_busy.h"
#include "asm/machine_display.h"
#include "asm/machine_poll.h"
#include "asm/machine_wait.h"
#include "asm/run_nop_loop.h"
#include "asm/run_straight.h"
#include "asm/sched_chips.h"
#include "asm/sched_copper.h"
#include "core/machine/boot.h"
#include "core/machine/interp.h"
#include "core/os/hle.h"
#include "tests/support/adf_builder.h"
#include "tests/support/cli_disk.h"
#include "tests/support/hunk_writer.h"
#include "tests/support/lockstep.h"
#include "tests/support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A disk of the test game: a recognisable pattern, the bootblock over its
// start when one is given.
Bytes disk_with(const unsigned char* bootblock = nullptr, size_t size = 0)
{
    Bytes image(ADF_SIZE);
    for (uint32_t i = 0; i < ADF_SIZE; i++)
        image[i] = (uint8_t)(i * 13 + (i >> 10));
    if (bootblock)
        std::copy(bootblock, bootblock + size, image.begin());
    std::copy_n("TST1", 4, image.begin() + 1020);
    return image;
}

// An OFS Disk 1 holding the program "hello" that boot_loadseg loads.
Bytes loadseg_disk()
{
    std::vector<uint8_t> data = {0, 0, 0, 6, 'h', 'e', 'l', 'l', 'o', '\n'};
    HunkWriter w;
    hunk_header(w, {hunk_longs(asm_hunk_hello_size), hunk_longs(data.size())});
    hunk_code(w, {asm_hunk_hello, asm_hunk_hello_size});
    hunk_reloc32(w, {{1, {2}}});
    hunk_end(w);
    hunk_data(w, data);
    hunk_end(w);
    AdfBuilder disk = adf_create(AdfFs::ofs, {"LoadSeg", {7000, 0, 0}, {7000, 0, 0}, {7000, 0, 0}});
    adf_add_file(disk, ADF_ROOT, "hello", w.bytes);
    adf_finish(disk);
    std::copy(asm_boot_loadseg, asm_boot_loadseg + asm_boot_loadseg_size, disk.image.begin());
    return disk.image;
}

struct Disks {
    Bytes disk1, save;
};

// How a run begins: a bootblock booted from DF0 as the program boots it,
// or a program placed in memory beside the system image as the tests of
// the operating system start theirs.
using Start = std::function<void(Machine&, Disks&)>;

Start boot(const unsigned char* bootblock, size_t size)
{
    return [=](Machine& m, Disks& d) {
        d.disk1 = disk_with(bootblock, size);
        amiga_attach(m, 0, d.disk1.data(), 0);
        amiga_insert(m, 0, 0);
        amiga_attach(m, 2, d.save.data(), 1); // the save disk in DF1
        amiga_insert(m, 1, 2);
        amiga_boot(m);
    };
}

// A whole disk image of the tests booted from DF0.
Start boot_image(const std::function<Bytes()>& make)
{
    return [=](Machine& m, Disks& d) {
        d.disk1 = make();
        amiga_attach(m, 0, d.disk1.data(), 0);
        amiga_insert(m, 0, 0);
        amiga_boot(m);
    };
}

// The DOS boot's Startup-Sequence running commands from C:, one of them
// through ReadArgs.
Bytes cli_commands_disk()
{
    return cli_disk("echo \"quoted\" plain\ngreet NAME=world TIMES 2\necho done\n");
}

// The intuition program of the operating system's whole run, started by
// the Startup-Sequence: a screen, a window, drawing, sound and input.
Bytes intuition_disk()
{
    HunkWriter w;
    hunk_header(w, {hunk_longs(asm_int_demo_size)});
    hunk_code(w, {asm_int_demo, asm_int_demo_size});
    hunk_end(w);
    uint32_t c_dir;
    AdfBuilder b = cli_disk_start("Demo", &c_dir);
    adf_add_file(b, c_dir, "intdemo", w.bytes);
    uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
    const std::string script = "intdemo\n";
    adf_add_file(b, s, "Startup-Sequence", Bytes(script.begin(), script.end()));
    adf_finish(b);
    return b.image;
}

// As exec's tests start a program: user mode on the boot stacks, A6 =
// ExecBase, the interrupts of boot enabled, a disk in DF0 for trackdisk.
Start exec_program(const unsigned char* code, size_t size)
{
    return [=](Machine& m, Disks& d) {
        d.disk1 = disk_with();
        amiga_attach(m, 0, d.disk1.data(), 0);
        amiga_insert(m, 0, 0);
        interp_init(m);
        hle_build(m);
        poke_bytes(m, 0x30000, code, size);
        m.cpu.pc = 0x30000;
        m.cpu.a[6] = HLE_EXEC_BASE;
        m.cpu.a[7] = 0xC014B2;
        m.cpu.other_sp = 0xC80000;
        m.paula.intena = 0x602C;
    };
}

// As the CPU glue's and the operating system's tests start theirs: at
// 0x1000 in user mode, the system image built or not.
Start program_at_1000(const unsigned char* code, size_t size, bool system,
                      const std::function<void(Machine&)>& extra = nullptr)
{
    return [=](Machine& m, Disks&) {
        interp_init(m);
        if (system)
            hle_build(m);
        poke_bytes(m, 0x1000, code, size);
        m.cpu.pc = 0x1000;
        m.cpu.sr = 0x0000;
        m.cpu.a[7] = 0x7000;
        m.cpu.other_sp = system ? 0x9000 : 0x8000;
        if (extra)
            extra(m);
    };
}

// hle_nested's servers: a 68000 vertical-blank server and an AUD0 handler.
void nested_servers(Machine& m)
{
    constexpr uint32_t server = 0x2E00;
    poke16(m, server + 8, 0x0214);
    poke32(m, server + 14, 0x4444);
    poke32(m, server + 18, 0x1200);
    hle_enqueue(m, 0xC02B20, server);
    poke32(m, EXEC_INTVECTS + 12 * 7, 0x7777);
    poke32(m, EXEC_INTVECTS + 12 * 7 + 4, 0x1300);
}

Start keyboard_program()
{
    return [](Machine& m, Disks&) {
        poke_bytes(m, 0x1000, asm_cia_keyboard, asm_cia_keyboard_size);
        m.cpu.pc = 0x1000;
        m.cpu.sr = 0x2000;
        m.cpu.a[7] = 0x8000;
        interp_init(m);
    };
}

// dos_readargs as ReadArgs' tests start it, with a template and a command
// line.
Start readargs_program()
{
    return [](Machine& m, Disks&) {
        constexpr uint32_t params = 0x30800, text = 0x31000, line = 0x31200, process = 0x32000;
        interp_init(m);
        hle_build(m);
        m.chip[process + 8] = 13; // NT_PROCESS
        poke32(m, EXEC_THIS_TASK, process);
        poke_bytes(m, 0x30000, asm_dos_readargs, asm_dos_readargs_size);
        const char templ[] = "FROM/A,TO/K,N/N";
        const char args[] = "one TO two N 3\n";
        poke_bytes(m, text, reinterpret_cast<const unsigned char*>(templ), sizeof templ);
        poke_bytes(m, line, reinterpret_cast<const unsigned char*>(args), sizeof args);
        m.hle.cli_seglist = 0x4000;
        m.hle.cli_args = line;
        poke32(m, params, HLE_DOS_BASE);
        poke32(m, params + 4, text);
        poke32(m, params + 8, 0x31600);
        m.cpu.pc = 0x30000;
        m.cpu.a[7] = 0xC014B2;
        m.cpu.other_sp = 0xC80000;
        m.paula.intena = 0x602C;
    };
}

// What the host or the test gives a run before a frame.
using Input = std::function<void(Machine&, int frame)>;

// A key pressed before the second frame and released before the third.
void key_press(Machine& m, int frame)
{
    if (frame == 1 || frame == 2)
        amiga_key(m, 0x20, frame == 2);
}

// The intuition program's input: the pointer moved and clicked, then a key.
void pointer_and_key(Machine& m, int frame)
{
    if (frame == 50)
        amiga_mouse(m, 30, 20, 0, 0);
    if (frame == 52 || frame == 54)
        amiga_mouse(m, 0, 0, frame == 52, 0);
    if (frame == 56 || frame == 60)
        amiga_key(m, 0x20, frame == 60);
}

// dos_readargs' go word, which lets it free the arguments, from the third
// frame on.
void readargs_go(Machine& m, int frame)
{
    if (frame == 2)
        poke32(m, 0x3081C, 1);
}

struct WholeRun {
    const char* name;
    Start start;
    int frames;
    Input input = nullptr;
};

const WholeRun runs[] = {
    // The benchmark's disks.
    {"waiting", boot(asm_machine_wait, asm_machine_wait_size), 25},
    {"polling", boot(asm_machine_poll, asm_machine_poll_size), 25},
    {"mixed", boot(asm_machine_busy, asm_machine_busy_size), 25},
    {"display", boot(asm_machine_display, asm_machine_display_size), 25},
    // Every chip at work under the CPU's eyes.
    {"sched_chips", boot(asm_sched_chips, asm_sched_chips_size), 25},
    {"sched_copper", boot(asm_sched_copper, asm_sched_copper_size), 10},
    // Bootblocks of the whole runs.
    {"boot_ok", boot(asm_boot_ok, asm_boot_ok_size), 6},
    {"boot_fail", boot(asm_boot_fail, asm_boot_fail_size), 4},
    {"headless_idle", boot(asm_headless_idle, asm_headless_idle_size), 4},
    {"headless_blit", boot(asm_headless_blit, asm_headless_blit_size), 4},
    {"headless_read", boot(asm_headless_read, asm_headless_read_size), 8},
    {"headless_write", boot(asm_headless_write, asm_headless_write_size), 5},
    {"headless_fail", boot(asm_headless_fail, asm_headless_fail_size), 3},
    {"display_picture", boot(asm_display_picture, asm_display_picture_size), 12},
    {"boot_loadseg", boot_image(loadseg_disk), 5},
    {"gfx_boot_view", boot(asm_gfx_boot_view, asm_gfx_boot_view_size), 8},
    {"gfx_draw_view", boot(asm_gfx_draw_view, asm_gfx_draw_view_size), 8},
    {"dos_cli", boot_image(cli_commands_disk), 40},
    {"intuition", boot_image(intuition_disk), 66, pointer_and_key},
    // Programs of the operating system's runs.
    {"exec_wait", exec_program(asm_exec_wait, asm_exec_wait_size), 10},
    {"exec_cause", exec_program(asm_exec_cause, asm_exec_cause_size), 6},
    {"exec_semaphore", exec_program(asm_exec_semaphore, asm_exec_semaphore_size), 6},
    {"exec_modes", exec_program(asm_exec_modes, asm_exec_modes_size), 6},
    {"exec_sendio", exec_program(asm_exec_sendio, asm_exec_sendio_size), 6},
    {"exec_below_table", exec_program(asm_exec_below_table, asm_exec_below_table_size), 3},
    {"exec_rawdofmt", exec_program(asm_exec_rawdofmt, asm_exec_rawdofmt_size), 5},
    {"exec_libs_open", exec_program(asm_exec_libs_open, asm_exec_libs_open_size), 5},
    {"exec_openlib", exec_program(asm_exec_openlib, asm_exec_openlib_size), 5},
    {"exec_setfunction", exec_program(asm_exec_setfunction, asm_exec_setfunction_size), 5},
    {"dos_readargs", readargs_program(), 5, readargs_go},
    {"hle_calls", program_at_1000(asm_hle_calls, asm_hle_calls_size, true), 4},
    {"hle_nested", program_at_1000(asm_hle_nested, asm_hle_nested_size, true, nested_servers), 5},
    // The CPU glue's runs.
    {"run_nop_loop", program_at_1000(asm_run_nop_loop, asm_run_nop_loop_size, false), 4},
    {"run_straight",
     program_at_1000(asm_run_straight, asm_run_straight_size, false,
                     [](Machine& m) {
                         m.paula.intena = 0xC020;
                         poke32(m, 0x6C, 0x2000);
                     }),
     4},
    {"cia_keyboard", keyboard_program(), 6, key_press},
};

TEST(SchedEquivalence, BothPathsEndEveryFrameAsOneMachine)
{
    for (const WholeRun& run : runs) {
        SCOPED_TRACE(run.name);
        Disks disks{{}, Bytes(ADF_SIZE, 0)};
        MachinePtr m = make_machine();
        run.start(*m, disks);
        for (int frame = 0; frame < run.frames && !m->fatal; frame++) {
            if (run.input)
                run.input(*m, frame);
            std::string difference;
            lockstep_frame(*m, difference);
            ASSERT_EQ(difference, "") << "frame " << frame;
        }
        EXPECT_GT(m->insns, 0u) << "the run should have run the CPU";
    }
}

} // namespace
