// The controller slots.
#include "sdl/pad.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>

#include <cstdio>
#include <cstdlib>

#include "core/hooks/game.h"
#include "core/machine/paula.h"
#include "sdl/bindings.h"

// Keeps a list of open controllers and merges their state into joystick bits for the two Amiga
// ports. An arrival event opens the device, picks its port and appends a slot; a removal closes it
// and fills the gap. Each read polls the slots on one port and ORs their bits together. The
// subsystem must be started first, as SDL reports devices through it.
constexpr int PAD_ROOM_FIRST = 4; // slots allocated at the first arrival

// One open controller.
struct PadSlot {
    SDL_JoystickID id;     // SDL's joystick instance id
    // A stored slot has exactly one of the two handles set, and that one decides which SDL calls
    // read and close it.
    SDL_Gamepad* gamepad;  // set when SDL knows the device as a gamepad
    SDL_Joystick* joystick; // set otherwise
    int32_t port;          // Amiga port driven: 1 (port 2) or 0 (port 1)
};

// The first pad_count entries are in use, out of pad_room allocated. Their order carries no
// meaning.
static PadSlot* pads;
static int pad_count;
static int pad_room;

void sdl_pad_init()
{
    if (game_def.joysticks && !SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        std::fprintf(stderr, "SDL_InitSubSystem(gamepad): %s\n", SDL_GetError());
}

uint32_t pad_stick_bits(int x, int y)
{
    uint32_t bits = 0;
    // -16384 counts as left and -16383 does not; on the other side 16383 is the first value that
    // counts as right. SDL's y axis grows downwards, so negative is up.
    if (x < -16383)
        bits |= JOY_LEFT;
    else if (x > 16382)
        bits |= JOY_RIGHT;
    if (y < -16383)
        bits |= JOY_UP;
    else if (y > 16382)
        bits |= JOY_DOWN;
    return bits;
}

int pad_port_for(int joysticks, int on_port0, int on_port1)
{
    // With two joysticks the first controller gets 1, the second 0 and a third 1 again.
    return joysticks > 1 && on_port1 && !on_port0 ? 0 : 1;
}

static bool slot_grow()
{
    if (pad_count < pad_room)
        return true;
    int room = pad_room ? pad_room * 2 : PAD_ROOM_FIRST;
    // The result goes into its own pointer, so that a failed realloc leaves pads and its slots
    // usable. At the first arrival pads is null and realloc acts as malloc.
    PadSlot* grown = static_cast<PadSlot*>(std::realloc(pads, (size_t)room * sizeof(PadSlot)));
    if (!grown)
        return false;
    pads = grown;
    pad_room = room;
    return true;
}

static void pad_arrive(SDL_JoystickID id)
{
    int on_port[2] = {0, 0};
    for (int i = 0; i < pad_count; i++)
        on_port[pads[i].port] = 1;
    PadSlot slot = {id, nullptr, nullptr, pad_port_for((int)game_def.joysticks, on_port[0], on_port[1])};
    const char* name = nullptr;
    // SDL announces gamepads as joysticks too, so both kinds arrive here and are told apart by
    // this test.
    if (SDL_IsGamepad(id)) {
        slot.gamepad = SDL_OpenGamepad(id);
        name = slot.gamepad ? SDL_GetGamepadName(slot.gamepad) : nullptr;
    } else {
        slot.joystick = SDL_OpenJoystick(id);
        name = slot.joystick ? SDL_GetJoystickName(slot.joystick) : nullptr;
    }
    if (!slot.gamepad && !slot.joystick) {
        std::fprintf(stderr, "controller %u: %s\n", (unsigned)id, SDL_GetError());
        return;
    }
    // The device is already open at this point, so without room for its slot it must be closed
    // again.
    if (!slot_grow()) {
        if (slot.gamepad)
            SDL_CloseGamepad(slot.gamepad);
        else
            SDL_CloseJoystick(slot.joystick);
        return;
    }
    pads[pad_count++] = slot;
    // Port 1 prints as "player 1 in port 2", port 0 as "player 2 in port 1".
    std::printf("controller: %s (%s), player %d in port %d\n", name ? name : "unnamed",
                slot.gamepad ? "gamepad" : "joystick", 2 - slot.port, slot.port + 1);
    std::fflush(stdout);
}

static void pad_leave(SDL_JoystickID id)
{
    for (int i = 0; i < pad_count; i++) {
        if (pads[i].id != id)
            continue;
        if (pads[i].gamepad)
            SDL_CloseGamepad(pads[i].gamepad);
        else
            SDL_CloseJoystick(pads[i].joystick);
        // The last slot moves into the gap. The remaining controllers keep their ports, and a port
        // left empty waits for a later arrival.
        pads[i] = pads[--pad_count];
        return;
    }
}

int sdl_pad_event(const SDL_Event& event)
{
    if (event.type == SDL_EVENT_JOYSTICK_ADDED) {
        pad_arrive(event.jdevice.which);
        return 1;
    }
    if (event.type == SDL_EVENT_JOYSTICK_REMOVED) {
        pad_leave(event.jdevice.which);
        return 1;
    }
    return 0;
}

static uint32_t hat_bits(uint8_t hat)
{
    // A diagonal has two of the hat's bits set and so gives two directions.
    return (hat & SDL_HAT_UP ? JOY_UP : 0) | (hat & SDL_HAT_DOWN ? JOY_DOWN : 0) |
           (hat & SDL_HAT_LEFT ? JOY_LEFT : 0) | (hat & SDL_HAT_RIGHT ? JOY_RIGHT : 0);
}

static uint32_t gamepad_bits(SDL_Gamepad* pad)
{
    uint32_t bits = pad_stick_bits(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX),
                                   SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY));
    if (SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP))
        bits |= JOY_UP;
    if (SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN))
        bits |= JOY_DOWN;
    if (SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT))
        bits |= JOY_LEFT;
    if (SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT))
        bits |= JOY_RIGHT;
    return bits | sdl_bindings_gamepad(pad);
}

// A plain joystick ignores the bindings: its stick or hat moves, any button fires.
static uint32_t joystick_bits(SDL_Joystick* stick)
{
    uint32_t bits = 0;
    // A device with fewer than two axes may still steer by its hat.
    if (SDL_GetNumJoystickAxes(stick) >= 2)
        bits |= pad_stick_bits(SDL_GetJoystickAxis(stick, 0), SDL_GetJoystickAxis(stick, 1));
    if (SDL_GetNumJoystickHats(stick) >= 1)
        bits |= hat_bits(SDL_GetJoystickHat(stick, 0));
    int buttons = SDL_GetNumJoystickButtons(stick);
    for (int b = 0; b < buttons; b++)
        if (SDL_GetJoystickButton(stick, b))
            bits |= JOY_FIRE;
    return bits;
}

uint32_t sdl_pad_joystick(int port)
{
    uint32_t bits = 0;
    // Controllers sharing a port act together, and a port without one reads as 0.
    for (int i = 0; i < pad_count; i++)
        if (pads[i].port == port)
            bits |= pads[i].gamepad ? gamepad_bits(pads[i].gamepad) : joystick_bits(pads[i].joystick);
    return bits;
}
