// exec.library's own interface between its files (exec.cpp holds the
// vector table; exec_mem, exec_io, exec_lib and exec_fmt the work): what no
// other library of the emulated system calls. The routines that the other
// libraries share are in hle.h.
#pragma once
#include <cstdint>

struct Machine;

// One free chunk of a MemHeader's table.
struct HleChunk {
    uint32_t address; // first byte
    uint32_t size;    // bytes
};
// Links the chunks in order as the header's whole free list.
void hle_mem_set(Machine& m, uint32_t header, const HleChunk* chunks, int count);
// exec's memory vectors.
void exec_vec_alloc_mem(Machine& m);
void exec_vec_alloc_abs(Machine& m);
void exec_vec_free_mem(Machine& m);
void exec_vec_avail_mem(Machine& m);
void exec_vec_free_entry(Machine& m);
void exec_vec_alloc_vec(Machine& m);
void exec_vec_free_vec(Machine& m);

// exec's wait and I/O vectors; those that return int may wait, as the
// vector handlers do.
int exec_vec_wait(Machine& m);
int exec_vec_wait_port(Machine& m);
void exec_vec_open_device(Machine& m);
int exec_vec_do_io(Machine& m);
void exec_vec_send_io(Machine& m);
void exec_vec_check_io(Machine& m);
int exec_vec_wait_io(Machine& m);
void exec_vec_abort_io(Machine& m);
void exec_vec_close_device(Machine& m);
void exec_vec_create_io_request(Machine& m);
void exec_vec_create_msg_port(Machine& m);
// Waits for signals of mask, for a message on port or for a request to come
// back: 0 when the wait is already over, 1 when PC was moved to HLE_WAIT.
int hle_wait(Machine& m, uint32_t mask, uint32_t port, uint32_t request);
// WaitIO: returns like hle_wait.
int hle_wait_io(Machine& m, uint32_t request);
// Hands a request to its device: 1 finished (and replied unless IOF_QUICK),
// 0 kept by the device, -1 no such device (the run has ended).
int hle_begin_io(Machine& m, uint32_t request);

// exec's library vectors; the opens may call the library's 68000 code.
void exec_vec_find_resident(Machine& m);
int exec_vec_old_open_library(Machine& m);
void exec_vec_close_library(Machine& m);
void exec_vec_set_function(Machine& m);
int exec_vec_open_library(Machine& m);
// exec RawDoFmt: calls the program's putChProc through continuations.
int hle_exec_raw_do_fmt(Machine& m);
// Formats the text of a RawDoFmt format and data stream into a new block
// (MEMF_PUBLIC) of count bytes, the NUL included: its address, or 0 after a
// fatal error. data_end is where the data stream ends.
uint32_t hle_fmt(Machine& m, uint32_t format, uint32_t data, uint32_t& count, uint32_t& data_end);
