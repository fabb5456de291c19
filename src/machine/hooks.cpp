#include "machine/hooks.h"

#include "machine/executor.h"
#include "machine/machine_state.h"

namespace machine {

uint8_t DefaultPortInput(uint16_t port) {
    return ReadPort(port);
}
void DefaultAcceptInterrupts(uint8_t) {}
void DefaultTestStop() {
    runStatus.atStop = false;
}

PortInputHook PortInput = DefaultPortInput;
AcceptInterruptsHook AcceptInterrupts = DefaultAcceptInterrupts;
TestStopHook TestStop = DefaultTestStop;

}  // namespace machine
