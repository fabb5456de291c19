/* The memory and port macros z80emu.c expects from its host, here for the
 * benchmark's CP/M host (z80emu_host.h). Every access is one indexed load or
 * store in the host's 64 KB, as in the core's own example host. */
#ifndef Z80USER_H
#define Z80USER_H

#include "z80emu_host.h"

#define Z80_HOST_MEMORY (((struct Z80emuHost*)context)->memory)

#define Z80_READ_BYTE(address, x) \
    { (x) = Z80_HOST_MEMORY[(address) & 0xffff]; }
#define Z80_FETCH_BYTE(address, x) Z80_READ_BYTE((address), (x))
#define Z80_READ_WORD(address, x)                               \
    {                                                           \
        (x) = Z80_HOST_MEMORY[(address) & 0xffff] |             \
              (Z80_HOST_MEMORY[((address) + 1) & 0xffff] << 8); \
    }
#define Z80_FETCH_WORD(address, x) Z80_READ_WORD((address), (x))
#define Z80_WRITE_BYTE(address, x) \
    { Z80_HOST_MEMORY[(address) & 0xffff] = (x); }
#define Z80_WRITE_WORD(address, x)                              \
    {                                                           \
        Z80_HOST_MEMORY[(address) & 0xffff] = (x);              \
        Z80_HOST_MEMORY[((address) + 1) & 0xffff] = (x) >> 8;   \
    }
#define Z80_READ_WORD_INTERRUPT(address, x) Z80_READ_WORD((address), (x))
#define Z80_WRITE_WORD_INTERRUPT(address, x) Z80_WRITE_WORD((address), (x))

/* IN at 0005 is the console call; OUT at 0000 ends the run at once. */
#define Z80_INPUT_BYTE(port, x) \
    { Z80emuHostConsole((struct Z80emuHost*)context); }
#define Z80_OUTPUT_BYTE(port, x)                   \
    {                                              \
        ((struct Z80emuHost*)context)->done = 1;   \
        number_cycles = 0;                         \
    }

#endif
