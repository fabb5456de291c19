// Interrupt acceptance at the end of a step, the interrupt lines the user drives
// from the keyboard while a program runs, and the call into a service routine.
// The one question an acceptance may ask (the vector in IM 0 and IM 2) and the
// moments the screen wants to show go through the step hooks (machine/hooks.h),
// so this stays free of any user interface.
#pragma once

#include <cstdint>

namespace machine {

// Clock states of an acceptance on top of the InterruptCall's 6.
constexpr uint8_t NmiAcceptStates = 5;
constexpr uint8_t Im1AcceptStates = 5;
constexpr uint8_t Im02AcceptStates = 13;
// The silicon processor's own: IM 1 takes 13 states in all, IM 2 19; in IM 0 a
// RST on the bus 13 (two wait states and the RST), a CALL 19 (two and the CALL).
constexpr uint8_t SiliconIm1AcceptStates = 7;
constexpr uint8_t SiliconRstAcceptStates = 7;
constexpr uint8_t SiliconCallAcceptStates = 13;

// The instruction on the data bus in IM 0 (see the busInstruction hook): a RST
// or a CALL to target; not valid when the bytes are neither.
struct BusInstruction {
    bool valid;
    bool call;
    uint16_t target;
};
// The first byte decides: a RST takes that byte alone, the bytes behind it do
// not count.
constexpr BusInstruction DecodeBusInstruction(uint32_t bytes) {
    const uint32_t first = (bytes >> 16) & 0xFF;
    if ((first & 0xC7) == 0xC7) return {true, false, static_cast<uint16_t>(first & 0x38)};
    if (first == 0xCD)
        return {true, true, static_cast<uint16_t>((bytes & 0xFF) << 8 | ((bytes >> 8) & 0xFF))};
    return {false, false, 0};
}
// The bytes offered for a vector: RST p for the eight restart addresses, CALL
// vector for any other.
constexpr uint32_t BusInstructionFor(uint16_t vector) {
    if ((vector & ~0x38) == 0) return (0xC7u | vector) << 16;
    return 0xCD0000u | uint32_t(vector & 0xFF) << 8 | uint32_t(vector >> 8);
}
static_assert(DecodeBusInstruction(0xFF0000).target == 0x38 &&
              !DecodeBusInstruction(0xFF3412).call &&
              DecodeBusInstruction(0xCD3412).target == 0x1234 &&
              !DecodeBusInstruction(0x3E0000).valid && !DecodeBusInstruction(0x0000FF).valid &&
              BusInstructionFor(0x1234) == 0xCD3412 && BusInstructionFor(0x0038) == 0xFF0000);
constexpr uint16_t NmiAddress = 0x0066;
constexpr uint16_t Im1Address = 0x0038;

// Pushes PC (the next instruction, or the one behind a HALT), jumps to target,
// counts 6 clock states, wakes the processor and clears iff1.
void InterruptCall(uint16_t target);
// The maskable acceptance: vector by mode, the question in IM 0 and IM 2, the call.
// The clock states it adds on top of the call's (also when the request is
// withdrawn at the question).
uint8_t AcceptMaskableInterrupt();
// What Step runs at its end when (iff1 and INT) or an NMI is pending: an NMI first,
// otherwise a maskable interrupt. Nothing right after EI (opcode FB).
// What the debugger's acceptInterrupts hook runs.
void AcceptPendingInterrupts(uint8_t lastOpcode);

// F1 while running: inverts the INT level; raised with iff1 set, it prepares the
// default vector (IM 1 0038, IM 2 I*256; IM 0 keeps the vector).
void ToggleIntLine();
// F2 while running: inverts the NMI level; a fall from 1 to 0 requests an NMI
// unless one is pending already.
void ToggleNmiLine();

}  // namespace machine
