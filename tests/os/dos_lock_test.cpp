// dos.library's lock vectors and the drive handlers' packets.
#include "tests/os/dos_fixture.h"

#include "core/machine/boot.h"

using Locks = DosWorld;

constexpr uint32_t LOCK = 84, UNLOCK = 90, DUPLOCK = 96, EXAMINE = 102, CURRENTDIR = 126,
                   DEVICEPROC = 174;

TEST_F(Locks, LockDupLockAndUnLock)
{
    uint32_t before = hle_avail(*m, 0);
    uint32_t c = lock("c", 0xFFFFFFFE);
    ASSERT_NE(c, 0u);
    uint32_t node = m->hle.volumes[0].node; // Workbench
    EXPECT_EQ(peek32(*m, c * 4), 0u);
    EXPECT_EQ(peek32(*m, c * 4 + 4), c_dir);
    EXPECT_EQ(peek32(*m, c * 4 + 8), 0xFFFFFFFEu);
    EXPECT_EQ(peek32(*m, c * 4 + 12), 0u);
    EXPECT_EQ(peek32(*m, c * 4 + 16), node / 4);

    uint32_t dup = call(DUPLOCK, c);
    ASSERT_NE(dup, 0u);
    EXPECT_NE(dup, c);
    for (uint32_t offset = 0; offset < 20; offset += 4)
        EXPECT_EQ(peek32(*m, dup * 4 + offset), peek32(*m, c * 4 + offset)) << offset;
    EXPECT_EQ(call(DUPLOCK, 0), 0u);

    uint32_t file = lock("DF1:x", 0xFFFFFFFF); // a file can be locked too
    EXPECT_EQ(peek32(*m, file * 4 + 4), x_file);
    EXPECT_EQ(peek32(*m, file * 4 + 16), m->hle.volumes[1].node / 4);

    call(UNLOCK, c);
    call(UNLOCK, dup);
    call(UNLOCK, file);
    call(UNLOCK, 0);
    EXPECT_EQ(hle_avail(*m, 0), before);

    EXPECT_EQ(lock("c/missing"), 0u);
    EXPECT_EQ(ioerr(), 205u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Locks, LockWithoutMemory)
{
    poke32(*m, 0x000400 + 16, 0); // chip MemHeader: no free chunk
    poke32(*m, 0xC004C2 + 16, 0); // slow MemHeader likewise
    EXPECT_EQ(lock("c"), 0u);
    EXPECT_EQ(ioerr(), 103u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Locks, NameArgumentLength)
{
    EXPECT_EQ(lock(std::string(254, 'q')), 0u); // accepted, then too long a component
    EXPECT_EQ(ioerr(), 205u);
    EXPECT_EQ(fatal(), "");
    std::vector<unsigned char> endless(300, 'q'); // no NUL in the first 255 bytes
    poke_bytes(*m, DOS_TEST_NAME, endless.data(), endless.size());
    EXPECT_EQ(call(LOCK, DOS_TEST_NAME), 0u);
    EXPECT_EQ(fatal(), "dos: a name longer than 255 characters");
}

TEST_F(Locks, ExamineFilesDirectoriesAndTheRoot)
{
    struct Case {
        const char* path; // nullptr: lock 0
        uint32_t key;
        int32_t type;
        const char* name;
        uint32_t size, blocks, protection;
        const char* comment;
    } cases[] = {
        {"ReadMe", readme, -3, "ReadMe", DOS_TEST_README_SIZE, (DOS_TEST_README_SIZE + 487) / 488, 0x0F, "hello there"},
        {"DF1:x", x_file, -3, "x", 600, 2, 0, ""},
        {"c", c_dir, 2, "c", 0, 0, 0, ""},
        {nullptr, ADF_ROOT, 1, "Workbench", 0, 0, 0, ""},
        {"DF1:", ADF_ROOT, 1, "WorkDisk", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> dirt(260, 0xAA);
        poke_bytes(*m, DOS_TEST_FIB, dirt.data(), dirt.size());
        uint32_t l = c.path ? lock(c.path) : 0;
        EXPECT_EQ(call(EXAMINE, l, DOS_TEST_FIB), 0xFFFFFFFFu);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB), c.key);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 4), (uint32_t)c.type);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 120), (uint32_t)c.type);
        EXPECT_STREQ((const char*)&m->chip[DOS_TEST_FIB + 8], c.name);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 124), c.size);
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 128), c.blocks);
        if (c.type < 0) {
            EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 116), c.protection);
        }
        EXPECT_STREQ((const char*)&m->chip[DOS_TEST_FIB + 144], c.comment);
        for (uint32_t i = 8 + (uint32_t)std::strlen(c.name); i < 116; i++)
            ASSERT_EQ(m->chip[DOS_TEST_FIB + i], 0) << i;
        for (uint32_t i = 144 + (uint32_t)std::strlen(c.comment); i < 260; i++)
            ASSERT_EQ(m->chip[DOS_TEST_FIB + i], 0) << i;
    }
    // The dates as the disk holds them.
    call(EXAMINE, lock("ReadMe"), DOS_TEST_FIB);
    EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 132), 7100u);
    EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 136), 720u);
    EXPECT_EQ(peek32(*m, DOS_TEST_FIB + 140), 49u);
    m->floppy.changed[1] = 1;
    call(EXAMINE, lock("DF1:x"), DOS_TEST_FIB);
    EXPECT_EQ(m->floppy.changed[1], 0); // reading the disk acknowledges its change
    EXPECT_EQ(fatal(), "");
}

// With no disk to read, Examine fails as AmigaDOS does for a volume that is
// not mounted, and leaves the FileInfoBlock alone.
TEST_F(Locks, ExamineWithNoDiskToRead)
{
    std::vector<unsigned char> dirt(260, 0xAA);
    struct Case {
        const char* what;
        void (*empty)(Machine&);
        bool df1;
    } cases[] = {
        {"DF0 empty, lock 0", [](Machine& mm) { amiga_insert(mm, 0, -1); }, false},
        {"DF0's role out of range", [](Machine& mm) { mm.drive_role[0] = 9; }, false},
        {"DF1's image taken away", [](Machine& mm) { mm.images[1].data = nullptr; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        uint32_t x = c.df1 ? lock("DF1:x") : 0;
        c.empty(*m);
        poke_bytes(*m, DOS_TEST_FIB, dirt.data(), dirt.size());
        EXPECT_EQ(call(EXAMINE, x, DOS_TEST_FIB), 0u);
        EXPECT_EQ(ioerr(), 218u);
        EXPECT_EQ(fatal(), "");
        EXPECT_EQ(peek32(*m, DOS_TEST_FIB), 0xAAAAAAAAu);
    }
}

TEST_F(Locks, ExamineOfABlockThatIsNoHeader)
{
    uint32_t l = lock("c");
    poke32(*m, l * 4 + 4, 5000);
    EXPECT_EQ(call(EXAMINE, l, DOS_TEST_FIB), 0u);
    EXPECT_EQ(fatal(), "dos: Examine of block 5000, which is not a header");
}

// A lock whose volume has left every drive gets the answer of a named path
// to that volume: the volume message, or IoErr 218 for a program that asked
// for no requesters. A lock that names no known volume has no name to give.
TEST_F(Locks, LockOnAVolumeThatLeft)
{
    struct Case {
        const char* what;
        const char* path; // a path from the lock as the current directory, or
        uint32_t vector;  // else the vector called with the lock
    } cases[] = {
        {"DupLock", nullptr, DUPLOCK},
        {"Examine", nullptr, EXAMINE},
        {"relative path", "x", 0},
        {"lone colon", ":", 0},
    };
    for (bool known : {true, false}) {
        for (bool quiet : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (known ? "" : ", no known volume") +
                             (quiet ? ", no requesters" : ""));
                start();
                uint32_t root = lock("DF1:");
                amiga_insert(*m, 1, -1);
                if (!known)
                    poke32(*m, root * 4 + 16, 0);
                if (quiet)
                    no_requesters();
                poke32(*m, DOS_TEST_FIB, 0xAAAAAAAA);
                if (c.path)
                    poke32(*m, DOS_TEST_PROCESS + PR_CURRENT_DIR, root);
                EXPECT_EQ(c.path ? lock(c.path) : call(c.vector, root, DOS_TEST_FIB), 0u);
                EXPECT_EQ(peek32(*m, DOS_TEST_FIB), 0xAAAAAAAAu);
                if (quiet) {
                    EXPECT_EQ(ioerr(), 218u);
                    EXPECT_EQ(fatal(), "");
                } else {
                    EXPECT_EQ(fatal(), known ? "dos: volume \"WorkDisk\" is in no drive"
                                             : "dos: a lock's volume is in no drive");
                }
            }
        }
    }
}

TEST_F(Locks, CurrentDirMovesRelativePaths)
{
    uint32_t c = lock("c");
    EXPECT_EQ(call(CURRENTDIR, c), 0u);
    EXPECT_EQ(peek32(*m, DOS_TEST_PROCESS + PR_CURRENT_DIR), c);
    uint32_t d = lock("Dir");
    EXPECT_EQ(peek32(*m, d * 4 + 4), dir_file);
    EXPECT_EQ(call(CURRENTDIR, 0), c);
    EXPECT_EQ(lock("Dir"), 0u);
}

// Before the DOS boot ThisTask is the boot task, a Task without the Process
// fields: nothing may be read as a current directory or written as IoErr
// past its end.
TEST_F(Locks, BeforeDosBootThisTaskIsNoProcess)
{
    poke32(*m, EXEC_THIS_TASK, HLE_BOOT_TASK);
    const uint8_t* task = m->slow + (HLE_BOOT_TASK - 0xC00000);
    std::vector<uint8_t> beyond(task + 92, task + DOS_PROCESS_SIZE); // past the 92-byte Task
    EXPECT_EQ(call(CURRENTDIR, lock("c")), 0u);
    EXPECT_EQ(lock("missing"), 0u);
    EXPECT_NE(lock("s"), 0u); // relative to DF0's root
    EXPECT_EQ(call(EXAMINE, 0, DOS_TEST_FIB), 0xFFFFFFFFu);
    EXPECT_EQ(beyond, std::vector<uint8_t>(task + 92, task + DOS_PROCESS_SIZE));
    EXPECT_EQ(fatal(), "");
    uint32_t drive, block;
    EXPECT_EQ(dos_resolve(*m, "Nowhere:", drive, block), -1); // no process asked for quiet
    EXPECT_EQ(fatal(), "dos: volume \"Nowhere\" is in no drive");
}

TEST_F(Locks, DeviceProcFindsTheHandlerPort)
{
    struct Case {
        const char* name;
        uint32_t port;
    } cases[] = {
        {"DF1:x", port(1)},     {"df0:", port(0)},      {"WorkDisk:", port(1)},
        {"workbench:c/Dir", port(0)}, {"DF3:", port(3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(DEVICEPROC, name(c.name)), c.port) << c.name;
    no_requesters();
    EXPECT_EQ(call(DEVICEPROC, name("Nowhere:")), 0u);
    EXPECT_EQ(ioerr(), 218u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Locks, DeviceProcOfAnAssignOrWithoutDevice)
{
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"c:", "dos: DeviceProc(\"c:\") of an assign is not implemented"},
        {"SYS:x", "dos: DeviceProc(\"SYS:\") of an assign is not implemented"},
        {"x", "dos: DeviceProc(\"x\") without a device name is not implemented"},
    };
    for (const Case& c : cases) {
        start();
        EXPECT_EQ(call(DEVICEPROC, name(c.name)), 0u);
        EXPECT_EQ(fatal(), c.message);
    }
}

TEST_F(Locks, VectorsThroughTheDispatcher)
{
    constexpr uint32_t STACK = 0x31000, CALLER = 0x2468;
    m->cpu.a[7] = STACK;
    poke32(*m, STACK, CALLER);
    m->cpu.d[1] = name("s");
    m->cpu.pc = HLE_BASE + HLE_PAGE_DOS * 0x1000 + LOCK;
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.pc, CALLER);
    EXPECT_EQ(peek32(*m, m->cpu.d[0] * 4 + 4), s_dir);
    EXPECT_EQ(m->cpu.d[1], m->cpu.d[0]);

    m->cpu.a[7] = STACK;
    m->cpu.pc = HLE_BASE + HLE_PAGE_DOS * 0x1000 + 72; // DeleteFile: files are read-only
    hle_dispatch(*m);
    EXPECT_EQ(fatal(), "dos.library LVO -72 (0x048) is not implemented, called from 0x002468");
}

struct Packets : DosWorld {
    static constexpr uint32_t REPLY = 0x30800;  // the sender's reply port
    static constexpr uint32_t MESSAGE = 0x30840;
    static constexpr uint32_t PACKET = 0x30880;

    void SetUp() override
    {
        DosWorld::SetUp();
        m->chip[REPLY + 8] = 4;   // NT_MSGPORT
        m->chip[REPLY + 14] = 0;  // PA_SIGNAL
        m->chip[REPLY + 15] = 8;  // mp_SigBit
        poke32(*m, REPLY + 16, DOS_TEST_PROCESS);
        hle_new_list(*m, REPLY + 20, 5);
    }
    void packet(int32_t type, uint32_t arg1, uint32_t reply = REPLY)
    {
        poke32(*m, MESSAGE + 10, PACKET);
        poke32(*m, PACKET + 4, reply);
        poke32(*m, PACKET + 8, (uint32_t)type);
        poke32(*m, PACKET + 12, 0x11111111);
        poke32(*m, PACKET + 16, 0x22222222);
        poke32(*m, PACKET + 20, arg1);
    }
};

TEST_F(Packets, InhibitIsAnsweredOnTheReplyPort)
{
    packet(31, 1);
    EXPECT_EQ(hle_dos_packet(*m, port(1), MESSAGE), 1);
    EXPECT_EQ(log_recorder_count("dos: DF1 inhibited"), 1);
    EXPECT_EQ(peek32(*m, PACKET + 12), 0xFFFFFFFFu);
    EXPECT_EQ(peek32(*m, PACKET + 16), 0u);
    EXPECT_EQ(peek32(*m, PACKET + 4), port(1));
    EXPECT_EQ(m->chip[MESSAGE + 8], 5);
    EXPECT_EQ(peek32(*m, REPLY + 20), MESSAGE); // first on the reply port's list
    EXPECT_EQ(peek32(*m, DOS_TEST_PROCESS + 26) & 0x100, 0x100u); // its signal sent

    // A disk tool rewrote DF1 while it was inhibited: the end remounts it.
    std::vector<uint8_t> renamed = dos_test_disk("Renamed");
    m->images[1].data = renamed.data();
    hle_new_list(*m, REPLY + 20, 5);
    packet(31, 0);
    EXPECT_EQ(hle_dos_packet(*m, port(1), MESSAGE), 1);
    EXPECT_EQ(log_recorder_count("dos: DF1 no longer inhibited"), 1);
    EXPECT_STREQ(m->hle.volume_names[1], "Renamed");
    EXPECT_EQ(peek32(*m, REPLY + 20), MESSAGE);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Packets, OtherPortsAndOtherPackets)
{
    packet(31, 1);
    EXPECT_EQ(hle_dos_packet(*m, REPLY, MESSAGE), 0); // exec queues it as usual
    EXPECT_EQ(peek32(*m, PACKET + 12), 0x11111111u);
    m->hle.handler_ports[2] = 0;
    EXPECT_EQ(hle_dos_packet(*m, 0, MESSAGE), 0); // an unset port never matches

    packet(8, 0); // ACTION_READ
    EXPECT_EQ(hle_dos_packet(*m, port(0), MESSAGE), 1);
    EXPECT_EQ(fatal(), "dos: packet type 8 to DF0's handler is not implemented");
}

TEST_F(Packets, InhibitWithoutReplyPortWritesNothingLow)
{
    std::vector<uint8_t> low(m->chip, m->chip + 0x100);
    packet(31, 1, 0);
    EXPECT_EQ(hle_dos_packet(*m, port(0), MESSAGE), 1);
    EXPECT_EQ(std::vector<uint8_t>(m->chip, m->chip + 0x100), low);
    EXPECT_EQ(peek32(*m, PACKET + 12), 0xFFFFFFFFu);
}
