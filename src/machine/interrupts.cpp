#include "machine/interrupts.h"

#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"

namespace machine {

void InterruptCall(uint16_t target) {
    MachineState& m = theMachine.machineState;
    m.sp = static_cast<uint16_t>(m.sp - 2);
    WriteWord(m.sp, m.pc);
    m.pc = target;
    theMachine.tStateCounter += 6;
    m.halted = false;
    m.iff1 = false;
    m.memptr = target;
    m.q = 0;  // the acceptance computes no flags
}

namespace {

// The target of a maskable interrupt and the clock states of its acknowledge;
// false when the request is withdrawn.
bool TargetOfMaskable(uint16_t& target, uint8_t& states) {
    MachineState& m = theMachine.machineState;
    const bool silicon = processorMode == Mode::Silicon;
    switch (m.interruptMode) {
        case 1:
            m.interruptVector = Im1Address;
            target = Im1Address;
            states = silicon ? SiliconIm1AcceptStates : Im1AcceptStates;
            return true;
        case 2: {
            // The table entry is at I and the byte the device gives; the
            // documented processor drops bit 0 of that byte, the chip uses it.
            const uint16_t even = silicon ? 0xFFFF : 0xFFFE;
            m.interruptVector = static_cast<uint16_t>((m.i << 8 | (m.interruptVector & 0xFF)) & even);
            states = Im02AcceptStates;
            if (!AskInterruptVector(m.interruptVector)) return false;
            target = ReadWord(static_cast<uint16_t>(m.interruptVector & even));
            return true;
        }
        default:
            states = Im02AcceptStates;
            if (silicon) {
                // The chip runs what the device puts on the bus.
                uint32_t bytes = BusInstructionFor(m.interruptVector);
                if (!AskBusInstruction(bytes)) return false;
                const BusInstruction bus = DecodeBusInstruction(bytes);
                if (!bus.valid) return false;
                states = bus.call ? SiliconCallAcceptStates : SiliconRstAcceptStates;
                m.interruptVector = bus.target;
            } else if (!AskInterruptVector(m.interruptVector)) {
                return false;
            }
            // The vector is the service routine itself, as a restart would call it.
            target = m.interruptVector;
            return true;
    }
}

}  // namespace

uint8_t AcceptMaskableInterrupt() {
    MachineState& m = theMachine.machineState;
    if (!m.intLine || !m.iff1) return 0;
    ShowInterrupt();
    uint16_t target = 0;
    uint8_t states = 0;
    if (TargetOfMaskable(target, states)) {
        m.iff2 = false;
        InterruptCall(target);
    } else {
        // Withdrawing the request lowers the line, as if the device had given up.
        m.intLine = false;
    }
    ShowInterrupt();
    return states;
}

void AcceptPendingInterrupts(uint8_t lastOpcode) {
    MachineState& m = theMachine.machineState;
    if (lastOpcode == 0xFB) return;
    const bool silicon = processorMode == Mode::Silicon;
    // The acknowledge cycle is an opcode fetch, so the chip counts it in R.
    if (silicon && (m.nmiRequest || (m.intLine && m.iff1)))
        m.r = static_cast<uint8_t>((m.r & 0x80) | ((m.r + 1) & 0x7F));
    if (m.nmiRequest) {
        m.nmiRequest = false;
        // The documented processor keeps IFF1 in IFF2 for RETN; the chip only
        // clears IFF1 and leaves IFF2 as it was.
        if (!silicon) m.iff2 = m.iff1;
        theMachine.tStateCounter += NmiAcceptStates;
        InterruptCall(NmiAddress);
        return;
    }
    if (m.intLine && m.iff1) theMachine.tStateCounter += AcceptMaskableInterrupt();
}

void ToggleIntLine() {
    MachineState& m = theMachine.machineState;
    m.intLine = !m.intLine;
    if (!m.intLine || !m.iff1) return;
    if (m.interruptMode == 1)
        m.interruptVector = Im1Address;
    else if (m.interruptMode == 2)
        m.interruptVector = static_cast<uint16_t>(m.i << 8);
}

void ToggleNmiLine() {
    MachineState& m = theMachine.machineState;
    m.nmiLine = !m.nmiLine;
    if (!m.nmiRequest && !m.nmiLine) m.nmiRequest = true;
}

}  // namespace machine
