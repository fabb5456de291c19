// The three places where Step hands over to other parts of the program: port
// input (which may ask the user), interrupt acceptance and the stop test. Each
// is a plain function pointer that is never null, so a step calls it without a
// check; the application installs its own by assigning the pointer.
#pragma once

#include <cstdint>

namespace machine {

using PortInputHook = uint8_t (*)(uint16_t port);
// lastOpcode: the first byte of the instruction just run, 0x76 while halted.
using AcceptInterruptsHook = void (*)(uint8_t lastOpcode);
using TestStopHook = void (*)();

// Defaults: the stored port cell without asking; no interrupt handling; never stop.
uint8_t DefaultPortInput(uint16_t port);
void DefaultAcceptInterrupts(uint8_t lastOpcode);
void DefaultTestStop();

extern PortInputHook PortInput;
extern AcceptInterruptsHook AcceptInterrupts;
extern TestStopHook TestStop;

}  // namespace machine
