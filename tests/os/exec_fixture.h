// Fixtures for the tests of exec's vectors called natively: registers set
// as a program's JSR through the jump table would leave them, the
// dispatcher run once, memory and registers checked.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/os/hle.h"
#include "core/m68k/m68k.h"
#include "tests/support/machine_fixture.h"

constexpr uint32_t STACK = 0x7F000;     // the caller's stack in chip RAM
constexpr uint32_t RETURN = 0x12344;    // the caller's return address
constexpr uint32_t WORK = 0x10000;      // test structures in free chip RAM
constexpr uint32_t TASK = HLE_BOOT_TASK;
constexpr uint32_t PORT_LIST = HLE_EXEC_BASE + 392;
constexpr uint32_t SEMAPHORE_LIST = HLE_EXEC_BASE + 532;
constexpr uint32_t VERTB_LIST = 0xC02B20;
constexpr uint32_t COPER_LIST = 0xC02B10;

struct Exec : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    void SetUp() override
    {
        hle_build(m);
        m.cpu.a[7] = STACK;
        m.cpu.other_sp = 0xC80000;
        m.paula.intena = 0x602C;
    }

    // Calls the vector at ExecBase - offset as a JSR from RETURN would.
    void call(uint32_t offset)
    {
        m.cpu.a[7] -= 4;
        poke32(m, m.cpu.a[7], RETURN);
        m.cpu.pc = HLE_BASE + offset;
        EXPECT_EQ(hle_dispatch(m), 0);
    }
    // The call went back to its caller with the stack as before the JSR.
    void expect_returned(uint32_t sp = STACK)
    {
        EXPECT_EQ(m.cpu.pc, RETURN);
        EXPECT_EQ(m.cpu.a[7], sp);
    }
    std::string fatal() const { return m.fatal ? m.fatal_message : ""; }
    uint8_t peek8(uint32_t address) const { return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8)); }
    void poke8(uint32_t address, uint8_t value) { poke_bytes(m, address, &value, 1); }
    void poke_string(uint32_t address, const std::string& text)
    {
        poke_bytes(m, address, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1);
    }
    // An empty exec List.
    void new_list(uint32_t list)
    {
        poke32(m, list, list + 4);
        poke32(m, list + 4, 0);
        poke32(m, list + 8, list);
    }
    // A Node with a priority and a name (none for an empty text).
    void node(uint32_t address, int8_t pri, const std::string& name)
    {
        poke8(address + 9, (uint8_t)pri);
        poke32(m, address + 10, 0);
        if (!name.empty()) {
            poke_string(address + 0x40, name);
            poke32(m, address + 10, address + 0x40);
        }
    }
    // The nodes of a list, forwards, each checked against its successor's
    // back link.
    std::vector<uint32_t> nodes(uint32_t list) const
    {
        std::vector<uint32_t> out;
        uint32_t prev = list;
        for (uint32_t n = peek32(m, list); peek32(m, n) && out.size() < 100; n = peek32(m, n)) {
            EXPECT_EQ(peek32(m, n + 4), prev) << "back link of " << std::hex << n;
            out.push_back(n);
            prev = n;
        }
        EXPECT_EQ(peek32(m, list + 8), prev) << "lh_TailPred";
        return out;
    }
    uint32_t received() const { return peek32(m, TASK + 26); }
    uint32_t allocated() const { return peek32(m, TASK + 18); }
};

// A MsgPort signalling the boot task on bit 31.
struct ExecPorts : Exec {
    const uint32_t port = WORK;
    const uint32_t reply = WORK + 0x100;
    const uint32_t message = WORK + 0x200;
    void SetUp() override
    {
        Exec::SetUp();
        for (uint32_t p : {port, reply}) {
            new_list(p + 20);
            poke8(p + 15, 31);
            poke32(m, p + 16, TASK);
        }
        poke32(m, TASK + 18, 0x8000FFFF);
        poke32(m, message + 14, reply);
        poke16(m, message + 18, 20);
    }
};

// An IORequest on the reply port of ExecPorts.
struct ExecIO : ExecPorts {
    const uint32_t request = WORK + 0x300;
    void SetUp() override
    {
        ExecPorts::SetUp();
        poke32(m, request + 14, reply);
        poke16(m, request + 18, 48);
        poke32(m, request + 20, HLE_TD_BASE);
        poke32(m, request + 24, hle_td_units[0]);
        m.cpu.a[1] = request;
    }
};

// A trackdisk read of DF0 into chip RAM.
struct ExecTrackdisk : ExecIO {
    std::vector<uint8_t> disk = std::vector<uint8_t>(ADF_SIZE);
    const uint32_t buffer = 0x20000;
    void SetUp() override
    {
        ExecIO::SetUp();
        for (uint32_t i = 0; i < ADF_SIZE; i++)
            disk[i] = (uint8_t)(i * 13 + (i >> 10));
        amiga_attach(m, 0, disk.data(), 0);
        ASSERT_EQ(amiga_insert(m, 0, 0), 0);
        poke16(m, request + 28, 2); // CMD_READ
        poke32(m, request + 36, 1024);
        poke32(m, request + 40, buffer);
        poke32(m, request + 44, 0x1600);
        poke8(request + 30, 0x80);
    }
    void expect_read() const
    {
        EXPECT_EQ(peek32(m, request + 32), 1024u); // io_Actual
        for (uint32_t i : {0u, 1u, 1023u})
            EXPECT_EQ(peek8(buffer + i), disk[0x1600 + i]) << i;
    }
};
