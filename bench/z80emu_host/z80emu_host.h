/* The CP/M host the benchmark gives anotherlin/z80emu: the core reaches memory
 * and ports only through the macros of z80user.h, which read this context.
 * Warm boot at 0000 is an OUT that ends the run, the console call at 0005 an
 * IN that the benchmark answers. */
#ifndef Z80EMU_HOST_H
#define Z80EMU_HOST_H

#include "z80emu.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Z80emuHost {
    Z80_STATE state;
    unsigned char memory[1 << 16];
    int done;
    void* console; /* the benchmark's output text */
};

/* The console call (C = 2 or 9), answered by the benchmark. */
void Z80emuHostConsole(struct Z80emuHost* host);

#ifdef __cplusplus
}
#endif

#endif
