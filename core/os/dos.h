// dos.library inside the emulated system: the routines its vectors share.
// Names given to these routines are host strings; the vector code copies
// them out of emulated memory first. Locks and other dos records pass as
// BPTRs (address / 4).
#pragma once
#include <cstdint>

struct Machine;
struct DosHandleSlot;

// AmigaDOS error codes left in pr_Result2 (IoErr).
constexpr int32_t ERROR_NO_FREE_STORE = 103;
constexpr int32_t ERROR_OBJECT_NOT_FOUND = 205;
constexpr int32_t ERROR_DEVICE_NOT_MOUNTED = 218;
constexpr int32_t ERROR_OBJECT_WRONG_TYPE = 212;
constexpr int32_t ERROR_SEEK_ERROR = 219;

constexpr uint32_t DOS_ROOT_NODE = 0xC03860;    // the RootNode of the system image
constexpr uint32_t DOS_INFO = 0xC03880;         // the DosInfo of the system image
constexpr uint32_t DOS_DEVINFO = DOS_INFO + 4;  // di_DevInfo: BPTR of the first DosList node
constexpr uint32_t DOS_NAME_BUFFER = 256;       // bytes of a name argument with its NUL
constexpr uint32_t DOS_MEMF = 0x10001;          // MEMF_PUBLIC | MEMF_CLEAR

// Process fields read and written by dos.
constexpr uint32_t PR_RESULT2 = 148;    // pr_Result2: the IoErr code
constexpr uint32_t PR_CURRENT_DIR = 152; // pr_CurrentDir: BPTR of the current directory's lock
constexpr uint32_t PR_CIS = 156;        // pr_CIS: BPTR of the current input handle
constexpr uint32_t PR_COS = 160;        // pr_COS: BPTR of the current output handle
constexpr uint32_t PR_WINDOW_PTR = 184; // pr_WindowPtr: -1 = no requesters
constexpr uint32_t TC_SPLOWER = 58;     // tc_SPLower: the running command's stack
constexpr uint32_t TC_SPUPPER = 62;     // tc_SPUpper: the end of that stack
constexpr uint32_t PR_STACK_SIZE = 132; // pr_StackSize: its size in bytes
constexpr uint32_t DOS_PROCESS_SIZE = 188; // bytes of a Process

// CommandLineInterface fields of the Initial CLI.
constexpr uint32_t CLI_RETURN_CODE = 12;     // cli_ReturnCode: the last command's D0
constexpr uint32_t CLI_COMMAND_NAME = 16;    // cli_CommandName: BPTR of the name area
constexpr uint32_t CLI_STANDARD_INPUT = 28;  // cli_StandardInput: the console
constexpr uint32_t CLI_CURRENT_INPUT = 32;   // cli_CurrentInput: the command's input
constexpr uint32_t CLI_CURRENT_OUTPUT = 48;  // cli_CurrentOutput: the command's output
constexpr uint32_t CLI_DEFAULT_STACK = 52;   // cli_DefaultStack: longwords of a command's stack
constexpr uint32_t CLI_STANDARD_OUTPUT = 56; // cli_StandardOutput: the console
constexpr uint32_t CLI_MODULE = 60;          // cli_Module: segment list of the running command
constexpr uint32_t CLI_NAME_AREA = 64;       // where the command name's BCPL string lies

// FileLock fields (20 bytes).
constexpr uint32_t FL_KEY = 4;      // fl_Key: header block of the locked object
constexpr uint32_t FL_ACCESS = 8;   // fl_Access: the access mode asked for
constexpr uint32_t FL_VOLUME = 16;  // fl_Volume: BPTR of the volume's DosList node
constexpr uint32_t FL_SIZE = 20;

// DosList node types.
constexpr uint32_t DLT_DEVICE = 0;
constexpr uint32_t DLT_DIRECTORY = 1;
constexpr uint32_t DLT_VOLUME = 2;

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
// The slot in the volumes table of the volume in the drive, or -1.
int dos_volume_slot(Machine& m, uint32_t drive);

// Resolves an AmigaDOS path to the drive and header block of the object it
// names: 0, or -1 after setting IoErr or latching a fatal error.
int dos_resolve(Machine& m, const char* path, uint32_t& drive, uint32_t& block);
// A new FileLock on key in the volume of drive: its BPTR, or 0 (IoErr 103).
uint32_t dos_lock(Machine& m, uint32_t drive, uint32_t key, uint32_t access);
// A new DosList node at the front of di_DevInfo: its address, or 0.
uint32_t dos_node(Machine& m, uint32_t type, const char* name, uint32_t lock);
// The drive (0-3) holding the volume of a lock, or -1 when no drive holds
// it, after setting IoErr or latching a fatal error as for a path.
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

// Open files: the handle table of HleState and the FileHandles behind it.
constexpr uint8_t DOS_KIND_NIL = 254;     // DosHandleSlot kind of a NIL: handle
constexpr uint8_t DOS_KIND_CONSOLE = 255; // DosHandleSlot kind of the console
constexpr uint32_t FH_INTERACTIVE = 4;    // fh_Port: non-zero for an interactive handle
constexpr uint32_t FH_ARG1 = 36;          // fh_Arg1: the handle's slot number plus one
constexpr uint32_t FH_SIZE = 44;          // bytes of a FileHandle

// A new FileHandle bound to a free slot 1-15: its BPTR, or 0 (IoErr 103, or
// the run has ended when every slot is taken).
uint32_t dos_handle(Machine& m, uint8_t kind, uint32_t header, uint32_t size);
// Opens a file or NIL: for reading; label names the caller in the log line.
// The handle's BPTR, or 0 with IoErr set or the run ended.
uint32_t dos_open(Machine& m, const char* name, const char* label);
// Closes a handle; 0 is ignored and the console stays open.
void dos_close(Machine& m, uint32_t fh);
// The console handle of slot 0, made on first use; 0 without memory.
uint32_t dos_console(Machine& m);
// The slot (and its number) of a FileHandle this runtime opened, or none
// after the fatal that names it.
DosHandleSlot* dos_opened(Machine& m, uint32_t fh, int& index);
// Reads from an open file or NIL: at its position into host memory; the
// bytes read, 0 after the fatal for a disk that has left its drive.
uint32_t dos_slot_read(Machine& m, DosHandleSlot& slot, uint8_t* buffer, uint32_t length);
// A host pointer to length (> 0) bytes of RAM that follow each other in the
// emulated address space, or none.
uint8_t* dos_ram_range(Machine& m, uint32_t address, uint32_t length);
// The dos clock in ticks of 1/50 s since 1 January 1978: its value at the
// DOS boot plus one tick per emulated frame since.
uint64_t dos_clock(Machine& m);

// The file vectors: arguments in D1-D3, result in D0. Delay returns 1 when
// it has moved the PC to wait.
void dos_vec_open(Machine& m);
void dos_vec_close(Machine& m);
void dos_vec_read(Machine& m);
void dos_vec_write(Machine& m);
void dos_vec_input(Machine& m);
void dos_vec_output(Machine& m);
void dos_vec_seek(Machine& m);
void dos_vec_ioerr(Machine& m);
void dos_vec_date_stamp(Machine& m);
int dos_vec_delay(Machine& m);
void dos_vec_is_interactive(Machine& m);

// LoadSeg and UnLoadSeg. Loads an executable by name: its segment list
// BPTR, or 0 with IoErr set.
uint32_t hle_dos_loadseg(Machine& m, const char* name);
// Frees a segment list and, for an overlaid program, its tables and file.
void dos_unloadseg(Machine& m, uint32_t seglist);
// The hunk loader's reader on an open handle (user is its DosHandleSlot).
uint32_t dos_hunk_read(Machine& m, void* user, uint8_t* buffer, uint32_t count);
void dos_vec_loadseg(Machine& m);
void dos_vec_unloadseg(Machine& m);

// The Initial CLI and its script.
constexpr uint32_t DOS_CLI_LINE = 256; // bytes of a script line or a word, with the NUL
// The script's next line, at most 255 characters of it: 1, or 0 at the end
// of the script or after the fatal for a boot disk that has left its drive.
int dos_script_line(Machine& m, char line[DOS_CLI_LINE]);
// Cuts the comment and the blanks around a line, in place; the text left.
char* dos_cli_trim(char* line);
// The first word at cursor, which moves past it: a quoted word runs to the
// next quote, any other to a blank. 0, or -1 with cursor left at a quote
// that has no match.
int dos_cli_split_word(const char*& cursor, char word[DOS_CLI_LINE]);
// The same, ending the run on an unmatched quote.
int dos_cli_word(Machine& m, const char*& cursor, char word[DOS_CLI_LINE]);
// Runs one command line (RUN and ENDCLI included), its input or output on
// NIL: when the flags say so; a command is left ready to start at the PC.
void dos_cli_command(Machine& m, const char* line, int nil_in, int nil_out);
// Runs the script's next line that is not empty, or ends the run.
void dos_cli_next(Machine& m);
