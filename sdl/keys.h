// Host keys as Amiga raw key codes: the game's commands, its key map and a
// built-in table of a US keyboard; and the keys the Amiga holds down.
#pragma once

struct Machine;

// The raw key of an SDL scancode in the built-in table, or -1 for a key
// the table leaves out (punctuation, F11, the keypad, Right Ctrl, the GUI
// keys and the rest).
int sdl_key_builtin(int scancode);
// The raw key that a key stroke sends to the game: the bound game command,
// else the first row of the game's key map, else the built-in table; -1
// when none gives one.
int sdl_key_amiga(int scancode);

// Sends a key stroke's raw key to the machine. A release is sent only for
// a key the Amiga holds down: a key pressed while the menu had the
// keyboard was never the game's.
void sdl_key_send(Machine& m, int code, int released);
// Sends a release of every key the Amiga holds down, in raw key order,
// and then none is held. While the menu has the keyboard the game would
// never get those releases, and its keys would stay pressed when it
// resumes.
void sdl_keys_release(Machine& m);
