// Library loading and formatted output: the continuations of a library's
// init and Open routines and of RawDoFmt's character routine. Nothing makes
// these frames yet.
#include "core/machine/amiga.h"
#include "core/os/hle.h"

void hle_exec_lib_continue(Machine& m, const HleFrame&)
{
    amiga_fatal(m, "library open continuation is not built yet");
}

void hle_exec_fmt_continue(Machine& m, const HleFrame&)
{
    amiga_fatal(m, "RawDoFmt continuation is not built yet");
}
