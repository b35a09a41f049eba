// The end of every run that has reached the machine's first frame.
#pragma once

struct Machine;
struct SdlOptions;

// The fatal report (when not shown yet), the statistics, the call counts
// and the chip RAM dump of --dump; returns code.
int sdl_common_exit(Machine& m, const SdlOptions& options, int code);
