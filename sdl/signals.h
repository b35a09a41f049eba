// The signals that ask a run to end, taken as a request that the loops
// answer between frames, so that an ending run still writes its disks, its
// dump and its statistics whole.
#pragma once

// SIGINT, SIGTERM and SIGHUP become that request, except one that the run
// was started with ignored (as under nohup), which stays ignored. SIGXFSZ
// is ignored, so that a write past the file-size limit fails with EFBIG
// where the write is checked, instead of ending the process mid-write.
void sdl_signals_init();

// Nonzero once one of those signals has arrived.
int sdl_signals_stop();
