// The places where Step hands over to other parts of the program: port input
// (which may ask the user), port output, interrupt acceptance and the stop test. Each
// is a plain function pointer that is never null, so a step calls it without a
// check; the application installs its own by assigning the pointer.
#pragma once

#include <cstdint>

namespace machine {

using PortInputHook = uint8_t (*)(uint16_t port);
// Every OUT, OUTI/OUTD and their repeats; the headless run watches it.
using PortOutputHook = void (*)(uint16_t port, uint8_t value);
// lastOpcode: the first byte of the instruction just run, 0x76 while halted.
using AcceptInterruptsHook = void (*)(uint8_t lastOpcode);
using TestStopHook = void (*)();

// Defaults: the stored port cell without asking; output only stores into the
// cell; no interrupt handling; never stop.
uint8_t DefaultPortInput(uint16_t port);
void DefaultPortOutput(uint16_t port, uint8_t value);
void DefaultAcceptInterrupts(uint8_t lastOpcode);
void DefaultTestStop();

extern PortInputHook PortInput;
extern PortOutputHook PortOutput;
extern AcceptInterruptsHook AcceptInterrupts;
extern TestStopHook TestStop;

}  // namespace machine
