// The AmigaOS structures that the emulated system reads and writes in
// emulated memory, as field offsets of their public layouts (V34,
// big-endian), the node types, and the custom registers that it writes
// through the CPU's view of memory.
#pragma once
#include <cstdint>

// Node types (ln_Type).
constexpr uint8_t NT_TASK = 1;
constexpr uint8_t NT_INTERRUPT = 2;
constexpr uint8_t NT_DEVICE = 3;
constexpr uint8_t NT_MSGPORT = 4;
constexpr uint8_t NT_MESSAGE = 5;
constexpr uint8_t NT_FREEMSG = 6;
constexpr uint8_t NT_REPLYMSG = 7;
constexpr uint8_t NT_RESOURCE = 8;
constexpr uint8_t NT_LIBRARY = 9;
constexpr uint8_t NT_MEMORY = 10;
constexpr uint8_t NT_SOFTINT = 11;
constexpr uint8_t NT_PROCESS = 13;
constexpr uint8_t NT_SIGNALSEM = 15;

// Node (14 bytes).
constexpr uint32_t LN_SUCC = 0;  // ln_Succ
constexpr uint32_t LN_PRED = 4;  // ln_Pred
constexpr uint32_t LN_TYPE = 8;  // ln_Type (u8)
constexpr uint32_t LN_PRI = 9;   // ln_Pri (i8)
constexpr uint32_t LN_NAME = 10; // ln_Name

// List (14 bytes). The header doubles as the first and the last node.
constexpr uint32_t LH_HEAD = 0;     // lh_Head
constexpr uint32_t LH_TAIL = 4;     // lh_Tail, always 0
constexpr uint32_t LH_TAILPRED = 8; // lh_TailPred
constexpr uint32_t LH_TYPE = 12;    // lh_Type (u8)

// Library, after its Node.
constexpr uint32_t LIB_FLAGS = 14;    // lib_Flags (u8)
constexpr uint32_t LIB_NEGSIZE = 16;  // lib_NegSize (u16): bytes of jump table
constexpr uint32_t LIB_POSSIZE = 18;  // lib_PosSize (u16)
constexpr uint32_t LIB_VERSION = 20;  // lib_Version (u16)
constexpr uint32_t LIB_REVISION = 22; // lib_Revision (u16)
constexpr uint32_t LIB_IDSTRING = 24; // lib_IdString
constexpr uint32_t LIB_OPENCNT = 32;  // lib_OpenCnt (u16)

// A jump-table slot below a library's base: this opcode (the 68000's JMP
// to an absolute long address), then the target.
constexpr uint16_t JMP_ABSOLUTE = 0x4EF9;

// Resident (ROMTag, 26 bytes).
constexpr uint32_t RT_MATCHWORD = 0;  // rt_MatchWord (u16): RTC_MATCHWORD
constexpr uint32_t RT_MATCHTAG = 2;   // rt_MatchTag: the Resident's own address
constexpr uint32_t RT_ENDSKIP = 6;    // rt_EndSkip
constexpr uint32_t RT_FLAGS = 10;     // rt_Flags (u8)
constexpr uint32_t RT_VERSION = 11;   // rt_Version (u8)
constexpr uint32_t RT_TYPE = 12;      // rt_Type (u8): a node type
constexpr uint32_t RT_NAME = 14;      // rt_Name
constexpr uint32_t RT_IDSTRING = 18;  // rt_IdString
constexpr uint32_t RT_INIT = 22;      // rt_Init
constexpr uint32_t RT_SIZE = 26;
constexpr uint16_t RTC_MATCHWORD = 0x4AFC;
constexpr uint8_t RTF_AUTOINIT = 0x80; // rt_Init names the four longwords of MakeLibrary

// Task, after its Node.
constexpr uint32_t TC_STATE = 15;    // tc_State (u8)
constexpr uint32_t TC_SIGALLOC = 18; // tc_SigAlloc
constexpr uint32_t TC_SIGWAIT = 22;  // tc_SigWait
constexpr uint32_t TC_SIGRECVD = 26; // tc_SigRecvd
constexpr uint8_t TS_RUN = 2;        // tc_State of the running task

// MsgPort (34 bytes), after its Node.
constexpr uint32_t MP_FLAGS = 14;   // mp_Flags (u8): PA_SIGNAL, PA_SOFTINT or PA_IGNORE
constexpr uint32_t MP_SIGBIT = 15;  // mp_SigBit (u8)
constexpr uint32_t MP_SIGTASK = 16; // mp_SigTask
constexpr uint32_t MP_MSGLIST = 20; // mp_MsgList, a List
constexpr uint32_t MP_SIZE = 34;
constexpr uint8_t PA_SIGNAL = 0;  // mp_Flags: signal mp_SigTask
constexpr uint8_t PA_SOFTINT = 1; // cause the Interrupt in mp_SigTask
constexpr uint8_t PA_IGNORE = 2;  // only queue

// Message (20 bytes), after its Node.
constexpr uint32_t MN_REPLYPORT = 14; // mn_ReplyPort
constexpr uint32_t MN_LENGTH = 18;    // mn_Length (u16)
constexpr uint32_t MN_SIZE = 20;

// IORequest, after its Message, and IOStdReq beyond it.
constexpr uint32_t IO_DEVICE = 20;  // io_Device
constexpr uint32_t IO_UNIT = 24;    // io_Unit
constexpr uint32_t IO_COMMAND = 28; // io_Command (u16)
constexpr uint32_t IO_FLAGS = 30;   // io_Flags (u8)
constexpr uint32_t IO_ERROR = 31;   // io_Error (i8)
constexpr uint32_t IO_ACTUAL = 32;  // io_Actual
constexpr uint32_t IO_LENGTH = 36;  // io_Length
constexpr uint32_t IO_DATA = 40;    // io_Data
constexpr uint32_t IO_OFFSET = 44;  // io_Offset

// Interrupt, after its Node, and the IntVector (12 bytes) of ExecBase's
// IntVects.
constexpr uint32_t IS_DATA = 14; // is_Data
constexpr uint32_t IS_CODE = 18; // is_Code
constexpr uint32_t IV_DATA = 0;  // iv_Data
constexpr uint32_t IV_CODE = 4;  // iv_Code
constexpr uint32_t IV_NODE = 8;  // iv_Node
constexpr uint32_t IV_SIZE = 12;

// Custom registers as the CPU addresses them.
constexpr uint32_t CUSTOM = 0xDFF000; // the first; interrupt code gets it in A0
constexpr uint32_t INTENA = 0xDFF09A; // interrupt enable (write)
constexpr uint32_t INTREQ = 0xDFF09C; // interrupt request (write)
