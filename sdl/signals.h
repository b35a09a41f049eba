// The signals that ask a run to end, taken as a request that the loops
// answer between frames, so that an ending run still writes its disks, its
// dump and its statistics whole; and the end of the output a headless run
// prints to.
#pragma once

// SIGINT, SIGTERM and SIGHUP become that request, except one that the run
// was started with ignored (as under nohup), which stays ignored. SIGPIPE
// and SIGXFSZ are caught and do nothing, so that a write to a pipe without
// a reader fails with EPIPE, and one past the file-size limit with EFBIG,
// where the write is checked, instead of ending the process mid-write. A
// process forked by the run takes these signals as the run was started
// with them (their default actions, unless ignored then), and one that
// runs another program does so anyway, as the handlers do not outlive an
// exec.
void sdl_signals_init();

// Nonzero once one of those signals has arrived.
int sdl_signals_stop();

// True when a write to standard output or standard error has failed and
// that stream's reader has gone (the pipe's reader ended, or the socket's
// peer): its lines can no longer reach anyone.
bool sdl_signals_output_closed();
