// dos.library inside the emulated system: the routines its vectors share.
// Names given to these routines are host strings; the vector code copies
// them out of emulated memory first. Locks and other dos records pass as
// BPTRs (address / 4).
#pragma once
#include <cstdint>

struct Machine;

// AmigaDOS error codes left in pr_Result2 (IoErr).
constexpr int32_t ERROR_NO_FREE_STORE = 103;
constexpr int32_t ERROR_OBJECT_NOT_FOUND = 205;
constexpr int32_t ERROR_DEVICE_NOT_MOUNTED = 218;

constexpr uint32_t DOS_INFO = 0xC03880;         // the DosInfo of the system image
constexpr uint32_t DOS_DEVINFO = DOS_INFO + 4;  // di_DevInfo: BPTR of the first DosList node
constexpr uint32_t DOS_NAME_BUFFER = 256;       // bytes of a name argument with its NUL
constexpr uint32_t DOS_MEMF = 0x10001;          // MEMF_PUBLIC | MEMF_CLEAR
constexpr int DOS_MAX_VOLUMES = 8;              // volume slots in HleState
constexpr int DOS_MAX_ASSIGNS = 8;              // assign slots in HleState

// Process fields read and written by dos.
constexpr uint32_t PR_RESULT2 = 148;    // pr_Result2: the IoErr code
constexpr uint32_t PR_CURRENT_DIR = 152; // pr_CurrentDir: BPTR of the current directory's lock
constexpr uint32_t PR_WINDOW_PTR = 184; // pr_WindowPtr: -1 = no requesters
constexpr uint32_t DOS_PROCESS_SIZE = 188; // bytes of a Process

// FileLock fields (20 bytes).
constexpr uint32_t FL_KEY = 4;      // fl_Key: header block of the locked object
constexpr uint32_t FL_ACCESS = 8;   // fl_Access: the access mode asked for
constexpr uint32_t FL_VOLUME = 16;  // fl_Volume: BPTR of the volume's DosList node
constexpr uint32_t FL_SIZE = 20;

// DosList node types.
constexpr uint32_t DLT_DEVICE = 0;
constexpr uint32_t DLT_DIRECTORY = 1;
constexpr uint32_t DLT_VOLUME = 2;

// The dos vector switch: 0 done, 1 the PC was moved, -1 not provided.
int dos_call(Machine& m, uint32_t offset);
// ReadArgs with D1-D3 as the vector takes them, on the argument text of the
// running command (0: none); D0 and IoErr as ReadArgs leaves them.
void hle_dos_readargs(Machine& m, uint32_t argument_text);
// FreeArgs of the RDArgs in D1.
void hle_dos_freeargs(Machine& m);

// The current Process (ExecBase's ThisTask), or 0 while ThisTask is a plain
// Task, which has none of the Process fields.
uint32_t dos_process(Machine& m);
// IoErr of the current Process; dropped while there is none.
void dos_set_ioerr(Machine& m, int32_t code);
// Copies a name argument into out; false after the fatal for a name without
// a NUL in its first 255 bytes.
bool dos_read_name(Machine& m, uint32_t address, char out[DOS_NAME_BUFFER]);
// The image in the drive, or none; taking it acknowledges a disk change.
const uint8_t* dos_drive_image(Machine& m, uint32_t drive);
// The drive 0-3 that a device part "DF0" to "DF3" (either case) names, or -1.
int dos_df_drive(const char* device);
// The assign slot whose name a device part names (either case), or -1.
int dos_find_assign(Machine& m, const char* device);

// Resolves an AmigaDOS path to the drive and header block of the object it
// names: 0, or -1 after setting IoErr or latching a fatal error.
int dos_resolve(Machine& m, const char* path, uint32_t& drive, uint32_t& block);
// A new FileLock on key in the volume of drive: its BPTR, or 0 (IoErr 103).
uint32_t dos_lock(Machine& m, uint32_t drive, uint32_t key, uint32_t access);
// A new DosList node at the front of di_DevInfo: its address, or 0.
uint32_t dos_node(Machine& m, uint32_t type, const char* name, uint32_t lock);
// The drive (0-3) holding the volume of a lock, or -1 after the fatal.
int dos_lock_drive(Machine& m, uint32_t lock);
// A packet put to a port: 1 when the port is a drive handler's (the packet
// has been answered), 0 when the message is for exec to queue.
int hle_dos_packet(Machine& m, uint32_t port, uint32_t message);

// The lock vectors: arguments in D1-D3, result in D0.
void dos_vec_lock(Machine& m);
void dos_vec_unlock(Machine& m);
void dos_vec_dup_lock(Machine& m);
void dos_vec_examine(Machine& m);
void dos_vec_current_dir(Machine& m);
void dos_vec_device_proc(Machine& m);
