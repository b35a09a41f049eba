// JOY0DAT in a game with joysticks in both ports: port 0 reads as a joystick,
// not as the mouse.
#include <gtest/gtest.h>

#include "core/hooks/game.h"
#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

const GameDef game_def = {"joytest", "Joystick Test", nullptr, 0, {-1, -1, -1, -1}, nullptr, 1, 0,
                          {0, 0, 0, 0}, 2, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0};

TEST(CustomRead, Joy0datIsPortZerosJoystickInATwoJoystickGame)
{
    auto m = make_machine();
    m->paula.ports.mouse_x = 0x12;
    m->paula.ports.mouse_y = 0x34;
    m->paula.ports.joy[0] = JOY_DOWN | JOY_LEFT;
    m->paula.ports.joy[1] = JOY_UP;
    EXPECT_EQ(custom_read(*m, 0x00A), 0x0301);
    EXPECT_EQ(custom_read(*m, 0x00C), 0x0100);
}
