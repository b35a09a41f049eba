// exec.library's vector switch (page 0 of the reserved range) and the end of
// an I/O request. Only the memory vectors are answered so far; every other
// vector is refused, and the dispatcher ends the run naming it.
#include "core/amiga.h"
#include "core/hle.h"

int hle_exec_call(Machine& m, uint32_t offset)
{
    switch (offset) {
    case 198: // AllocMem
    case 204: // AllocAbs
    case 210: // FreeMem
    case 216: // AvailMem
    case 228: // FreeEntry
    case 684: // AllocVec
    case 690: // FreeVec
        return hle_exec_mem_call(m, offset);
    default:
        return -1;
    }
}

// IORequest: mn_ReplyPort +14, io_Flags +30 (IOF_QUICK 1), io_Error +31.
int32_t hle_exec_io_done(Machine& m, uint32_t request)
{
    uint32_t port = hle_r32(m, request + 14);
    if (port && !(hle_r8(m, request + 30) & 1)) {
        uint32_t node = hle_r32(m, port + 20);
        for (int steps = 0; steps < 0x10000 && hle_r32(m, node); steps++) {
            if (node == request) {
                hle_remove(m, request);
                break;
            }
            node = hle_r32(m, node);
        }
    }
    int32_t error = (int8_t)hle_r8(m, request + 31);
    m.cpu.d[0] = (uint32_t)error;
    return error;
}
