// The places where a step hands over to whoever runs it: port input (which may
// ask the user), port output, interrupt acceptance with its vector question and
// the moments around it, and the stop test at the end of the step. They sit in
// one set, stepHooks, which holds the neutral answers whenever no run is in
// progress; the debugger installs its own set for the length of one run and puts
// the neutral set back afterwards, and nothing else assigns it (tests of the bare
// machine excepted). Each member is a plain function pointer that is never null,
// so a step calls it without a check.
#pragma once

#include <cstdint>

namespace machine {

struct StepHooks {
    // Handed to every hook: the object that installed them.
    void* context = nullptr;
    uint8_t (*portInput)(void* context, uint16_t port);
    // IN r,(C) and IN (C): they read the port's stored cell (the debugger asks
    // no one for them), unless whoever runs the machine feeds that port.
    uint8_t (*portRead)(void* context, uint16_t port);
    // Every OUT, OUTI/OUTD and their repeats; the hook stores the byte in the cell.
    void (*portOutput)(void* context, uint16_t port, uint8_t value);
    // At the end of a step that may accept an interrupt. lastOpcode: the first
    // byte of the instruction just run, 0x76 while halted.
    void (*acceptInterrupts)(void* context, uint8_t lastOpcode);
    // Asked for a maskable interrupt in IM 0 and IM 2 with the prepared vector;
    // true keeps the request with the possibly changed vector, false withdraws it.
    bool (*interruptVector)(void* context, uint16_t& vector);
    // The silicon processor in IM 0 runs the instruction the device puts on the
    // data bus: asked with its three bytes offered, first byte highest (FF0000
    // is RST 38, the bytes behind a RST not counting; CD3412 is CALL 1234); true
    // keeps the possibly changed bytes, false withdraws the request.
    bool (*busInstruction)(void* context, uint32_t& bytes);
    // Just before and just after a maskable acceptance.
    void (*interruptShown)(void* context);
    // The last thing a step does.
    void (*stopTest)(void* context);
};

// The neutral set: the stored port cell without asking; output only stores into
// the cell; no interrupt accepted; the prepared vector kept; nothing shown; never
// stop.
StepHooks NeutralHooks();

inline StepHooks stepHooks = NeutralHooks();

// The executor's and the interrupt code's way to the hooks in place.
inline uint8_t PortInput(uint16_t port) {
    return stepHooks.portInput(stepHooks.context, port);
}
inline uint8_t PortRead(uint16_t port) {
    return stepHooks.portRead(stepHooks.context, port);
}
inline void PortOutput(uint16_t port, uint8_t value) {
    stepHooks.portOutput(stepHooks.context, port, value);
}
inline void AcceptInterrupts(uint8_t lastOpcode) {
    stepHooks.acceptInterrupts(stepHooks.context, lastOpcode);
}
inline bool AskInterruptVector(uint16_t& vector) {
    return stepHooks.interruptVector(stepHooks.context, vector);
}
inline bool AskBusInstruction(uint32_t& bytes) {
    return stepHooks.busInstruction(stepHooks.context, bytes);
}
inline void ShowInterrupt() {
    stepHooks.interruptShown(stepHooks.context);
}
inline void TestStop() {
    stepHooks.stopTest(stepHooks.context);
}

}  // namespace machine
