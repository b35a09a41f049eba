// The floppy drives and the disk controller: select, motor, step and status
// lines, the index pulse, the DSKLEN handshake, the sync search, long reads
// and the refusals that end the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/machine/mfm.h"
#include "core/machine/sched.h"
#include "tests/support/adf_builder.h"
#include "tests/support/machine_fixture.h"

// The test game's definition is linked: two drives; roles 0 and 1
// ("disk1", "disk2") are read-only disks, role 2 ("save") the writable save disk.

constexpr uint8_t MTR = 0x80, SIDE = 0x04, DIR = 0x02, STEP = 0x01;
constexpr uint16_t DMAEN = 0x0200, DSKEN = 0x0010;
constexpr uint16_t FAST = 0x0100, WORDSYNC = 0x0400;
constexpr uint16_t DSKBLK = 0x0002, DSKSYNC_INT = 0x1000;
constexpr uint64_t REVOLUTION = 227ull * 6250;

static uint8_t sel(int drive)
{
    return (uint8_t)(0x08 << drive);
}

// Drives CIA-B's port B as outputs with the given value, telling the
// drives of the change as CIA-B's PRB write does.
static void set_port(Machine& m, uint8_t value)
{
    uint8_t old = (uint8_t)(~m.cia_b.ddrb | m.cia_b.prb);
    m.cia_b.ddrb = 0xFF;
    m.cia_b.prb = value;
    if (old != value)
        disk_prb_changed(m, old, value);
}

// All lines high (nothing selected), with the given lines pulled low.
static uint8_t low(uint8_t lines)
{
    return (uint8_t)~lines;
}

// Selects a drive with the motor latched on or off; all other lines high.
static void select_drive(Machine& m, int drive, bool motor)
{
    set_port(m, 0xFF);
    set_port(m, motor ? low(sel(drive) | MTR) : low(sel(drive)));
}

// A full step pulse on the selected drives: /STEP low, then high.
static void step(Machine& m, bool inward)
{
    uint8_t lines = m.cia_b.prb;
    lines = inward ? (uint8_t)(lines & ~DIR) : (uint8_t)(lines | DIR);
    set_port(m, (uint8_t)(lines & ~STEP));
    set_port(m, (uint8_t)(lines | STEP));
}

static void dsklen_twice(Machine& m, uint16_t value)
{
    disk_write_reg(m, 0x024, value);
    disk_write_reg(m, 0x024, value);
}

struct Floppy : ::testing::Test {
    MachinePtr m = make_machine();
    std::vector<uint8_t> disk1 = adf_pattern(ADF_SIZE, 1);
    std::vector<uint8_t> disk2 = adf_pattern(ADF_SIZE, 2);
    std::vector<uint8_t> save = adf_pattern(ADF_SIZE, 3);

    void SetUp() override
    {
        amiga_attach(*m, 0, disk1.data(), 0);
        amiga_attach(*m, 1, disk2.data(), 0);
        amiga_attach(*m, 2, save.data(), 1);
        m->drive_role[0] = 0;
        m->drive_role[1] = 2;
        m->paula.dmacon = DMAEN | DSKEN;
        m->paula.adkcon = FAST;
    }

    // DSKPT set through its two registers.
    void set_dskpt(uint32_t address)
    {
        disk_write_reg(*m, 0x020, (uint16_t)(address >> 16));
        disk_write_reg(*m, 0x022, (uint16_t)address);
    }

    // The MFM words of a track of a disk, as the builder makes them.
    std::vector<uint16_t> track_words(const std::vector<uint8_t>& image, int track)
    {
        std::vector<uint16_t> words(MFM_TRACK_WORDS);
        mfm_build_track(image.data() + track * TRACK_BYTES, track, words.data());
        return words;
    }
};

TEST_F(Floppy, StepMovesTheHeadBetweenCylinderZeroAndSeventyNine)
{
    struct Case {
        uint8_t from;
        bool inward;
        uint8_t to;
    } cases[] = {
        {0, true, 1}, {0, false, 0}, {40, false, 39}, {78, true, 79}, {79, true, 79},
        {80, true, 79}, {200, false, 78},
    };
    for (const Case& c : cases) {
        m->floppy.cylinder[0] = c.from;
        select_drive(*m, 0, false);
        step(*m, c.inward);
        EXPECT_EQ(m->floppy.cylinder[0], c.to) << (int)c.from << (c.inward ? " in" : " out");
    }
}

TEST_F(Floppy, OnlySelectedDrivesStepAndOnlyOnTheRisingEdge)
{
    select_drive(*m, 1, false);
    set_port(*m, low(sel(1) | DIR | STEP)); // falling edge: no step yet
    EXPECT_EQ(m->floppy.cylinder[1], 0);
    set_port(*m, low(sel(1) | DIR));
    EXPECT_EQ(m->floppy.cylinder[1], 1);
    EXPECT_EQ(m->floppy.cylinder[0], 0);
    // Two drives selected together both step.
    set_port(*m, low(sel(0) | sel(1) | DIR | STEP));
    set_port(*m, low(sel(0) | sel(1) | DIR));
    EXPECT_EQ(m->floppy.cylinder[0], 1);
    EXPECT_EQ(m->floppy.cylinder[1], 2);
}

TEST_F(Floppy, AStepAcknowledgesADiskChangeOnlyWithADiskIn)
{
    m->drive_role[2] = -1;
    m->floppy.changed[0] = 1;
    m->floppy.changed[2] = 1;
    select_drive(*m, 0, false);
    step(*m, false); // at cylinder 0 the head does not move
    EXPECT_EQ(m->floppy.cylinder[0], 0);
    EXPECT_EQ(m->floppy.changed[0], 0);
    select_drive(*m, 2, false);
    step(*m, false);
    EXPECT_EQ(m->floppy.changed[2], 1);
}

TEST_F(Floppy, TheMotorIsLatchedOnlyAsTheDriveBecomesSelected)
{
    select_drive(*m, 0, true);
    EXPECT_EQ(m->floppy.motor[0], 1);
    set_port(*m, low(sel(0))); // /MTR raised while selected
    EXPECT_EQ(m->floppy.motor[0], 1);
    set_port(*m, 0xFF); // deselected: still on
    EXPECT_EQ(m->floppy.motor[0], 1);
    set_port(*m, low(sel(0)));
    EXPECT_EQ(m->floppy.motor[0], 0);
    set_port(*m, low(sel(0) | MTR)); // lowered while selected
    EXPECT_EQ(m->floppy.motor[0], 0);
    EXPECT_EQ(m->floppy.motor[1], 0);
}

TEST_F(Floppy, StatusLinesOfTheSelectedDrive)
{
    EXPECT_EQ(disk_status(*m), 0x3C); // nothing selected

    m->floppy.changed[0] = 1;
    select_drive(*m, 0, true); // read-only disk, cylinder 0, changed
    EXPECT_EQ(disk_status(*m), 0x00);
    step(*m, true);
    EXPECT_EQ(disk_status(*m), 0x14); // off cylinder 0, change acknowledged

    select_drive(*m, 1, true); // the writable save disk
    EXPECT_EQ(disk_status(*m), 0x0C);

    m->drive_role[1] = -1;
    EXPECT_EQ(disk_status(*m), 0x2C); // motor on, no disk: not ready
}

TEST_F(Floppy, DriveIdentificationAnswersOnlyForTheGamesDrives)
{
    // The serial drive identification: motor on, then off, resets the
    // drive's shift register; 32 selects with the motor off then read one
    // bit each on /RDY (low is 1). A 3.5" drive answers 0xFFFFFFFF, an
    // absent one 0.
    m->drive_role[0] = -1;
    m->drive_role[1] = -1;
    const uint32_t expected[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
    for (int drive = 0; drive < 4; drive++) {
        select_drive(*m, drive, true);
        select_drive(*m, drive, false);
        set_port(*m, 0xFF);
        uint32_t id = 0;
        for (int bit = 0; bit < 32; bit++) {
            set_port(*m, low(sel(drive)));
            id = id << 1 | ((disk_status(*m) & 0x20) ? 0 : 1);
            set_port(*m, 0xFF);
        }
        EXPECT_EQ(id, expected[drive]) << "DF" << drive;
    }
}

TEST_F(Floppy, IndexPulseOncePerRevolutionOfASpinningDrive)
{
    m->cia_b.icr_mask = 0x10;
    select_drive(*m, 0, true);
    struct Case {
        uint64_t done;
        bool pulse;
    } cases[] = {
        {454, false}, {REVOLUTION - 2, false}, {REVOLUTION + 20, true},
        {REVOLUTION + 474, false}, {2 * REVOLUTION, true}, {2 * REVOLUTION + 1, false},
    };
    for (const Case& c : cases) {
        m->cia_b.icr = 0;
        m->paula.intreq = 0;
        m->done = c.done;
        disk_line(*m);
        EXPECT_EQ(m->cia_b.icr, c.pulse ? 0x10 : 0) << c.done;
        EXPECT_EQ(m->paula.intreq, c.pulse ? 0x2000 : 0) << c.done;
    }
}

TEST_F(Floppy, TheSchedulerDeliversTheIndexPulseAsEachRevolutionBegins)
{
    select_drive(*m, 0, true);
    std::vector<uint64_t> pulses; // line starts at which a pulse was seen
    for (uint64_t line = 1; line <= 6300; line++) {
        sched_catch_up(*m, line * 454);
        if (m->cia_b.icr & 0x10) {
            pulses.push_back(line);
            m->cia_b.icr = 0;
        }
    }
    EXPECT_EQ(pulses, (std::vector<uint64_t>{3125, 6250}));
}

TEST_F(Floppy, NoIndexPulseWithoutASelectedSpinningDisk)
{
    const std::function<void(Machine&)> setups[] = {
        [](Machine& mm) { select_drive(mm, 0, false); },
        [](Machine& mm) { select_drive(mm, 2, true); },
        [](Machine& mm) { select_drive(mm, 0, true), set_port(mm, 0xFF); },
    };
    for (const auto& setup : setups) {
        auto mm = make_machine();
        amiga_attach(*mm, 0, disk1.data(), 0);
        mm->drive_role[0] = 0;
        setup(*mm);
        mm->done = REVOLUTION * 3;
        disk_line(*mm);
        EXPECT_EQ(mm->cia_b.icr, 0);
    }
}

TEST_F(Floppy, RegistersAndTheDsklenHandshake)
{
    set_dskpt(0xFFFF1235);
    EXPECT_EQ(m->floppy.dskpt, 0x1F1234u);
    disk_write_reg(*m, 0x07E, 0x4489);
    EXPECT_EQ(m->floppy.dsksync, 0x4489);

    select_drive(*m, 0, true);
    set_dskpt(0x10000);
    disk_write_reg(*m, 0x024, 0x8000 | 8);
    EXPECT_EQ(m->disk_activity, 0u);
    disk_write_reg(*m, 0x024, 0x8000 | 16); // the second write's length counts
    EXPECT_EQ(m->disk_activity, 1u);
    EXPECT_EQ(m->floppy.dskpt, 0x10000u + 32);
    EXPECT_EQ(m->floppy.dsklen, 16);
    disk_write_reg(*m, 0x024, 0x8000 | 16); // alone it starts nothing
    EXPECT_EQ(m->disk_activity, 1u);
    EXPECT_EQ(m->floppy.dsklen, 0x8000 | 16);

    disk_write_reg(*m, 0x024, 0x0000); // cancels the pair
    disk_write_reg(*m, 0x024, 0x8000 | 16);
    EXPECT_EQ(m->disk_activity, 1u);
    EXPECT_EQ(m->fatal, 0u);
    disk_write_reg(*m, 0x3FE, 0x1234); // not a disk register
    EXPECT_EQ(m->floppy.dsklen, 0x8000 | 16);
}

TEST_F(Floppy, DmaReadsTheTrackUnderTheHeadFromTheCurrentWord)
{
    select_drive(*m, 0, true);
    for (int i = 0; i < 3; i++)
        step(*m, true);
    set_port(*m, low(sel(0) | MTR | SIDE)); // head 1
    m->cycles = 227 * 1000 + 100;
    set_dskpt(0x10000);
    dsklen_twice(*m, 0x8000 | 16);
    ASSERT_EQ(m->fatal, 0u) << m->fatal_message;
    std::vector<uint16_t> words = track_words(disk1, 7);
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(peek16(*m, 0x10000 + 2 * k), words[1000 + k]) << k;
    EXPECT_EQ(peek16(*m, 0x10020), 0);
    EXPECT_EQ(m->paula.intreq, DSKBLK);
    EXPECT_EQ(log_recorder_count("disk DMA: DF0=disk1 cylinder 3 head 1 +16 words -> RAM 0x010000"), 1);
}

TEST_F(Floppy, ZeroWordsTransferNothingButStillCompleteAndLog)
{
    select_drive(*m, 1, true);
    set_dskpt(0x2000);
    dsklen_twice(*m, 0x8000);
    EXPECT_EQ(m->fatal, 0u);
    EXPECT_EQ(m->floppy.dskpt, 0x2000u);
    EXPECT_EQ(m->paula.intreq, DSKBLK);
    EXPECT_EQ(m->disk_activity, 1u);
    EXPECT_EQ(log_recorder_count("disk DMA: DF1=save cylinder 0 head 0 +0 words -> RAM 0x002000"), 1);
}

TEST_F(Floppy, FastClearIsLoggedOnceAndReadAsMfm)
{
    m->paula.adkcon = 0;
    select_drive(*m, 0, true);
    set_dskpt(0x3000);
    dsklen_twice(*m, 0x8000 | 4);
    dsklen_twice(*m, 0x8000 | 4);
    EXPECT_EQ(m->fatal, 0u);
    EXPECT_EQ(log_recorder_count("disk DMA with ADKCON FAST clear; read as MFM"), 1);
    EXPECT_EQ(m->floppy.dskpt, 0x3010u);
}

TEST_F(Floppy, SyncSearchBeginsAfterTheFirstMatchAtOrAfterTheStartWord)
{
    std::vector<uint16_t> words = track_words(disk1, 0);
    struct Case {
        uint32_t start, first; // word under the head; first word transferred
    } cases[] = {
        {0, 3},       // before sector 0's syncs
        {2, 3},       // on the first sync word: begins with the second
        {3, 4},       // on the second sync word
        {4, 547},     // past sector 0's syncs: sector 1's first sync matches
        {5984, 3},    // in the track gap: the search wraps to sector 0
        {6249, 3},
    };
    for (const Case& c : cases) {
        auto mm = make_machine();
        amiga_attach(*mm, 0, disk1.data(), 0);
        mm->drive_role[0] = 0;
        mm->paula.dmacon = DMAEN | DSKEN;
        mm->paula.adkcon = FAST | WORDSYNC;
        select_drive(*mm, 0, true);
        disk_write_reg(*mm, 0x07E, 0x4489);
        disk_write_reg(*mm, 0x022, 0x4000);
        mm->cycles = 227ull * c.start + 6250ull * 227 * 5; // five revolutions later: same word
        dsklen_twice(*mm, 0x8000 | 8);
        ASSERT_EQ(mm->fatal, 0u) << mm->fatal_message;
        EXPECT_EQ(mm->paula.intreq, DSKSYNC_INT | DSKBLK) << c.start;
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(peek16(*mm, 0x4000 + 2 * k), words[c.first + k]) << c.start << " word " << k;
    }
}

TEST_F(Floppy, ALongReadWrapsAroundTheTrack)
{
    select_drive(*m, 0, true);
    m->cycles = 227 * 6000;
    set_dskpt(0x20000);
    const uint32_t count = 0x3FFF; // 16,383 words: more than two and a half revolutions
    dsklen_twice(*m, 0x8000 | count);
    ASSERT_EQ(m->fatal, 0u);
    std::vector<uint16_t> words = track_words(disk1, 0);
    for (uint32_t k = 0; k < count; k++)
        ASSERT_EQ(peek16(*m, 0x20000 + 2 * k), words[(6000 + k) % 6250]) << k;
    EXPECT_EQ(m->floppy.dskpt, 0x20000u + 2 * count);
}

TEST_F(Floppy, ATransferAboveChipRamWrapsIntoIt)
{
    select_drive(*m, 0, true);
    m->floppy.dskpt = 0x17FFFC; // reachable by DSKPTH; then a transfer runs past it
    dsklen_twice(*m, 0x8000 | 4);
    std::vector<uint16_t> words = track_words(disk1, 0);
    EXPECT_EQ(peek16(*m, 0x7FFFC), words[0]);
    EXPECT_EQ(peek16(*m, 0x7FFFE), words[1]);
    EXPECT_EQ(peek16(*m, 0x00000), words[2]);
    EXPECT_EQ(peek16(*m, 0x00002), words[3]);
    EXPECT_EQ(m->floppy.dskpt, 0x180004u);
}

TEST_F(Floppy, RefusalsEndTheRunWithNothingTransferred)
{
    struct Case {
        const char* what;
        std::function<void(Machine&)> setup;
        uint16_t dsklen;
        std::string message;
    } cases[] = {
        {"write", [](Machine& mm) { select_drive(mm, 0, true); }, 0xC000 | 64,
         "hardware disk DMA write (DSKLEN 0xC040) is not implemented"},
        {"no DSKEN", [](Machine& mm) { select_drive(mm, 0, true), mm.paula.dmacon = DMAEN; }, 0x8040,
         "disk DMA started with DMACON 0x0200: DMAEN or DSKEN off"},
        {"no DMAEN", [](Machine& mm) { select_drive(mm, 0, true), mm.paula.dmacon = DSKEN | 0x000F; },
         0x8040, "disk DMA started with DMACON 0x001F: DMAEN or DSKEN off"},
        {"none selected", [](Machine& mm) { set_port(mm, 0xFF); }, 0x8040,
         "disk DMA with 0 drives selected"},
        {"two selected", [](Machine& mm) { set_port(mm, low(sel(0) | sel(1) | MTR)); }, 0x8040,
         "disk DMA with 2 drives selected"},
        {"empty", [](Machine& mm) { select_drive(mm, 2, true); }, 0x8040,
         "disk DMA from DF2, which is empty"},
        {"no image behind the role", [](Machine& mm) { mm.drive_role[3] = 1, mm.images[1].data = nullptr,
                                                       select_drive(mm, 3, true); },
         0x8040, "disk DMA from DF3, which is empty"},
        {"role beyond the slots", [](Machine& mm) { mm.drive_role[3] = 100, select_drive(mm, 3, true); },
         0x8040, "disk DMA from DF3, which is empty"},
        {"motor off", [](Machine& mm) { select_drive(mm, 0, false); }, 0x8040,
         "disk DMA from DF0 with its motor off"},
        {"no sync word", [](Machine& mm) { select_drive(mm, 1, true), mm.paula.adkcon = FAST | WORDSYNC,
                                           disk_write_reg(mm, 0x07E, 0x1234); },
         0x8040, "disk DMA: DF1 track 0 holds no sync word 0x1234"},
        {"cylinder beyond the disk", [](Machine& mm) { mm.floppy.cylinder[0] = 80, select_drive(mm, 0, true); },
         0x8040, "disk DMA from DF0: cylinder 80 lies beyond the disk"},
    };
    for (const Case& c : cases) {
        auto mm = make_machine();
        amiga_attach(*mm, 0, disk1.data(), 0);
        amiga_attach(*mm, 1, disk2.data(), 0);
        mm->drive_role[0] = 0;
        mm->drive_role[1] = 1;
        mm->paula.dmacon = DMAEN | DSKEN;
        mm->paula.adkcon = FAST;
        mm->floppy.dskpt = 0x1000;
        c.setup(*mm);
        dsklen_twice(*mm, c.dsklen);
        EXPECT_EQ(mm->fatal, 1u) << c.what;
        EXPECT_EQ(std::string(mm->fatal_message), c.message) << c.what;
        EXPECT_EQ(peek16(*mm, 0x1000), 0) << c.what;
        EXPECT_EQ(mm->floppy.dskpt, 0x1000u) << c.what;
        EXPECT_EQ(mm->paula.intreq, 0) << c.what;
        EXPECT_EQ(mm->disk_activity, 0u) << c.what;
    }
}
