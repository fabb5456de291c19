#include "machine/hooks.h"

#include "machine/executor.h"
#include "machine/machine_state.h"

namespace machine {

uint8_t DefaultPortInput(uint16_t port) {
    return ReadPort(port);
}
void DefaultPortOutput(uint16_t port, uint8_t value) {
    WritePort(port, value);
}
void DefaultAcceptInterrupts(uint8_t) {}
void DefaultTestStop() {
    runStatus.atStop = false;
}

PortInputHook PortInput = DefaultPortInput;
PortOutputHook PortOutput = DefaultPortOutput;
AcceptInterruptsHook AcceptInterrupts = DefaultAcceptInterrupts;
TestStopHook TestStop = DefaultTestStop;

}  // namespace machine
