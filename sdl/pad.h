// Game controllers as Amiga joysticks: opened as they arrive, closed as
// they leave, read once per frame. Started only for a game that uses a
// joystick port.
#pragma once
#include <cstdint>

union SDL_Event;

// Starts SDL's gamepad subsystem when the game uses a joystick; a failure
// is said and the run goes on without controllers.
void sdl_pad_init();
// 1 when the event was a controller's arrival or removal, which it handled.
int sdl_pad_event(const SDL_Event& event);
// The JoyBits of every controller on Amiga port (0 or 1).
uint32_t sdl_pad_joystick(int port);

// The directions of a stick's two axes, each -32,768 to 32,767: beyond
// half way in either direction.
uint32_t pad_stick_bits(int x, int y);
// The port a new controller drives: port 2 (1), unless the game uses two
// joystick ports and port 2 has one already while port 1 (0) has none.
int pad_port_for(int joysticks, int on_port0, int on_port1);
