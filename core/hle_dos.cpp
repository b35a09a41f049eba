// dos.library (page 5 of the reserved range): its base and resident tag in
// the system image. No vector is answered and DOS does not boot yet.
#include "core/amiga.h"
#include "core/hle.h"
#include "core/hle_build.h"

constexpr uint32_t DOS_NAME = 0xC02CC0;
constexpr uint32_t ROOT_NODE = 0xC03860;
constexpr uint32_t DOS_INFO = 0xC03880;

int hle_dos_call(Machine&, uint32_t)
{
    return -1;
}

// The handler ports are made by the DOS boot; before it no port is one.
int hle_dos_packet(Machine&, uint32_t, uint32_t)
{
    return 0;
}

// Volumes follow the drives once DOS has booted, which it does not do yet.
void hle_dos_mount(Machine&) {}

void hle_dos_boot(Machine& m)
{
    amiga_fatal(m, "DOS boot is not built yet");
}

void hle_dos_cli_return(Machine& m)
{
    amiga_fatal(m, "CLI return is not built yet");
}

// dos.library stays off LibList until DOS boots; a bootblock finds it through
// its ROMTag (Resident: rt_MatchWord +0, rt_MatchTag +2, rt_EndSkip +6,
// rt_Flags +10, rt_Version +11, rt_Type +12, rt_Pri +13, rt_Name +14,
// rt_IdString +18, rt_Init +22).
void hle_dos_build(Machine& m)
{
    hle_string(m, DOS_NAME, "dos.library");
    hle_w16(m, HLE_DOS_ROMTAG, 0x4AFC);
    hle_w32(m, HLE_DOS_ROMTAG + 2, HLE_DOS_ROMTAG);
    hle_w32(m, HLE_DOS_ROMTAG + 6, HLE_DOS_ROMTAG + 26);
    hle_w8(m, HLE_DOS_ROMTAG + 12, 9); // NT_LIBRARY
    hle_w32(m, HLE_DOS_ROMTAG + 14, DOS_NAME);
    hle_w32(m, HLE_DOS_ROMTAG + 22, HLE_DOS_BOOT);
    hle_build_library(m, {HLE_DOS_BASE, HLE_PAGE_DOS, 222, 54, 9, 34, 0, DOS_NAME});
    hle_w32(m, HLE_DOS_BASE + 34, ROOT_NODE); // dl_Root
    hle_w32(m, ROOT_NODE + 24, DOS_INFO / 4); // rn_Info, a BPTR
}
