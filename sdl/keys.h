// Host keys as Amiga raw key codes: the game's commands, its key map and a
// built-in table of a US keyboard.
#pragma once

// The raw key of an SDL scancode in the built-in table, or -1 for a key
// the table leaves out (punctuation, F11, the keypad, Right Ctrl, the GUI
// keys and the rest).
int sdl_key_builtin(int scancode);
// The raw key that a key stroke sends to the game: the bound game command,
// else the first row of the game's key map, else the built-in table; -1
// when none gives one.
int sdl_key_amiga(int scancode);
