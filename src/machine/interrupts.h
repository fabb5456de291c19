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
// The silicon processor's own: IM 1 takes 13 states in all, IM 2 19. In IM 0 the
// chip runs the byte the device puts on the bus; the vector asked for stands for
// RST p when it is one of the eight restart addresses (13 states: two wait states
// and the RST) and for CALL vector otherwise (19: two and the CALL).
constexpr uint8_t SiliconIm1AcceptStates = 7;
constexpr uint8_t SiliconAcceptStates(uint8_t mode, uint16_t vector) {
    if (mode == 1) return SiliconIm1AcceptStates;
    if (mode == 0 && (vector & ~0x38) == 0) return SiliconIm1AcceptStates;
    return Im02AcceptStates;
}
constexpr uint16_t NmiAddress = 0x0066;
constexpr uint16_t Im1Address = 0x0038;

// Pushes PC (the next instruction, or the one behind a HALT), jumps to target,
// counts 6 clock states, wakes the processor and clears iff1.
void InterruptCall(uint16_t target);
// The maskable acceptance: vector by mode, the question in IM 0 and IM 2, the call.
void AcceptMaskableInterrupt();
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
