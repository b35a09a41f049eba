| The mixed and display disks' loop on flat RAM, for the benchmark's
| floor: the same mixed loop, its VHPOSR read plain memory here.
| base 0x1558
    .include "busy.i"
    lea     0xDFF000,%a4
    busy_loop
