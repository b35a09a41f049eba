/*
 * Wraps assembled programs as one-hunk executables and puts them on an OFS boot disk.
 * cli_disk_start leaves the disk unfinished so that callers can add more entries, and they must
 * then call adf_finish themselves; cli_disk adds the script and does so.
 */
#include "tests/support/cli_disk.h"

#include <algorithm>

#include "asm/boot_dos.h"
#include "asm/cli_echo.h"
#include "asm/cli_greet.h"
#include "asm/cli_idle.h"
#include "tests/support/hunk_writer.h"

static std::vector<uint8_t> one_hunk(const unsigned char* code, size_t size)
{
    HunkWriter w;
    // The header states the size in longs, while the code hunk is given the byte count.
    hunk_header(w, {hunk_longs(size)});
    hunk_code(w, {code, size});
    hunk_end(w);
    return w.bytes;
}

std::vector<uint8_t> cli_program_echo()
{
    return one_hunk(asm_cli_echo, asm_cli_echo_size);
}

std::vector<uint8_t> cli_program_greet()
{
    return one_hunk(asm_cli_greet, asm_cli_greet_size);
}

std::vector<uint8_t> cli_program_idle()
{
    return one_hunk(asm_cli_idle, asm_cli_idle_size);
}

AdfBuilder cli_disk_start(const std::string& volume, uint32_t* c_dir)
{
    AdfBuilder b = adf_create(AdfFs::ofs, {volume, CLI_DISK_DATE, CLI_DISK_DATE, CLI_DISK_DATE});
    // Replaces what adf_create left at the start of the image; more than 1,024 bytes would run
    // into block 2.
    std::copy(asm_boot_dos, asm_boot_dos + asm_boot_dos_size, b.image.begin());
    uint32_t c = adf_add_dir(b, ADF_ROOT, "c");
    adf_add_file(b, c, "echo", cli_program_echo());
    adf_add_file(b, c, "greet", cli_program_greet());
    adf_add_file(b, c, "idle", cli_program_idle());
    if (c_dir)
        *c_dir = c;
    return b;
}

std::vector<uint8_t> cli_disk(const std::string& script, const std::string& volume)
{
    AdfBuilder b = cli_disk_start(volume);
    uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
    adf_add_file(b, s, "Startup-Sequence",
                 std::vector<uint8_t>(script.begin(), script.end()));
    adf_finish(b);
    return b.image;
}
