// The exit codes of a run that ends the program: the headless run's process
// exit code, and the code the editor protocol reports when the program ends.
#pragma once

namespace debugger {

enum class RunExit : int {
    stoppedAsAsked = 0,   // HALT, --until, --break, the --call returned, CP/M warm boot
    expectFailed = 1,     // an --expect or --expect-mem did not hold
    badArguments = 2,     // a bad argument, or a file that cannot be read
    limitReached = 3,     // --max-steps or --max-tstates
    undefinedOpcode = 4,  // the program met an opcode the Z80 documentation does not define
    inputExhausted = 5,   // IN found no byte queued, or CP/M console input ended
    unsupportedCall = 6,  // a CP/M call --cpm does not provide, or a BDOS error ending the program
    outputLost = 7,       // stdout or the trace could not be written (full disk, closed
                          // pipe, I/O error): what the run printed is incomplete
    signalBase = 128,     // SIGINT or SIGTERM ended the run: 128 + the signal's number
};

}  // namespace debugger
