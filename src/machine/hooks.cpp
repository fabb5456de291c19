#include "machine/hooks.h"

#include "machine/machine_state.h"

namespace machine {

StepHooks NeutralHooks() {
    return {
        .context = nullptr,
        .portInput = [](void*, uint16_t port) { return ReadPort(port); },
        .portRead = [](void*, uint16_t port) { return ReadPort(port); },
        .portOutput = [](void*, uint16_t port, uint8_t value) { WritePort(port, value); },
        .acceptInterrupts = [](void*, uint8_t) {},
        .interruptVector = [](void*, uint16_t&) { return true; },
        .busInstruction = [](void*, uint32_t&) { return true; },
        .interruptShown = [](void*) {},
        .stopTest = [](void*) { theMachine.runStatus.atStop = false; },
    };
}

}  // namespace machine
