#include "machine/interrupts.h"

#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"

namespace machine {

void InterruptCall(uint16_t target) {
    MachineState& m = machineState;
    m.sp = static_cast<uint16_t>(m.sp - 2);
    WriteWord(m.sp, m.pc);
    m.pc = target;
    tStateCounter += 6;
    m.halted = false;
    m.iff1 = false;
    m.memptr = target;
    m.q = 0;  // the acceptance computes no flags
}

void AcceptMaskableInterrupt() {
    MachineState& m = machineState;
    if (!m.intLine || !m.iff1) return;
    ShowInterrupt();
    if (m.interruptMode == 1)
        m.interruptVector = Im1Address;
    else if (m.interruptMode == 2)
        m.interruptVector = static_cast<uint16_t>(m.i << 8 | (m.interruptVector & 0xFE));
    // IM 0 and IM 2 ask which vector the device puts on the bus; withdrawing the
    // request lowers the line, as if the device had given up.
    if (m.interruptMode != 1 && !AskInterruptVector(m.interruptVector)) m.intLine = false;
    if (m.intLine) {
        // In IM 0 the vector is the service routine itself; in IM 2 it names the
        // table entry that holds the routine's address.
        const uint16_t target = m.interruptMode == 2
                                    ? ReadWord(static_cast<uint16_t>(m.interruptVector & 0xFFFE))
                                    : m.interruptVector;
        m.iff2 = false;
        InterruptCall(target);
    }
    ShowInterrupt();
}

void AcceptPendingInterrupts(uint8_t lastOpcode) {
    MachineState& m = machineState;
    if (lastOpcode == 0xFB) return;
    const bool silicon = processorMode == Mode::Silicon;
    // The acknowledge cycle is an opcode fetch, so the chip counts it in R.
    if (silicon && (m.nmiRequest || (m.intLine && m.iff1)))
        m.r = static_cast<uint8_t>((m.r & 0x80) | ((m.r + 1) & 0x7F));
    if (m.nmiRequest) {
        m.nmiRequest = false;
        m.iff2 = m.iff1;
        tStateCounter += NmiAcceptStates;
        InterruptCall(NmiAddress);
        return;
    }
    if (m.intLine && m.iff1) {
        // Counted also when the vector question is then cancelled.
        if (silicon && m.interruptMode == 0) {
            // What the bus byte stands for is known only after the question.
            AcceptMaskableInterrupt();
            tStateCounter +=
                m.intLine ? SiliconAcceptStates(0, m.interruptVector) : Im02AcceptStates;
            return;
        }
        tStateCounter += silicon               ? SiliconAcceptStates(m.interruptMode, 0)
                         : m.interruptMode == 1 ? Im1AcceptStates
                                                : Im02AcceptStates;
        AcceptMaskableInterrupt();
    }
}

void ToggleIntLine() {
    MachineState& m = machineState;
    m.intLine = !m.intLine;
    if (!m.intLine || !m.iff1) return;
    if (m.interruptMode == 1)
        m.interruptVector = Im1Address;
    else if (m.interruptMode == 2)
        m.interruptVector = static_cast<uint16_t>(m.i << 8);
}

void ToggleNmiLine() {
    MachineState& m = machineState;
    m.nmiLine = !m.nmiLine;
    if (!m.nmiRequest && !m.nmiLine) m.nmiRequest = true;
}

}  // namespace machine
