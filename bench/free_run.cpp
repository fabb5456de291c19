#include "free_run.h"

#include "debugger/debugger.h"
#include "files/config_record.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/layout.h"
#include "screen/run_control.h"

namespace free_run {

namespace {

// The debugger as it starts, on the headless platform, with the image in memory.
void StartOnImage(platform::HeadlessPlatform& headless, const zexdoc::Image& image) {
    platform::InstallPlatform(&headless);
    files::SetConfigDefaults();
    screen::BuildScreenWindows();
    machine::InitialiseMachine();
    for (int a = 0; a < 0x10000; ++a) machine::WriteByte(static_cast<uint16_t>(a), image.bytes[a]);
}

}  // namespace

zexdoc::RunResult RunFreeOnMachine(const zexdoc::Image& image) {
    using namespace machine;
    platform::HeadlessPlatform headless;
    StartOnImage(headless, image);
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);

    zexdoc::RunResult result;
    for (;;) {
        debugger::theDebugger.RunFree(screen::ScreenCallbacks(debugger::theDebugger));
        if (theMachine.runStatus.undefinedOpcode) {
            result.output += "\nundefined opcode\n";
            break;
        }
        if (theMachine.machineState.pc == 0x0000) break;
        if (theMachine.machineState.pc == 0x0005)
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, result.output);
    }
    result.tStates = theMachine.tStateCounter;
    platform::InstallPlatform(nullptr);
    return result;
}

zexdoc::RunResult RunOverOnMachine(const zexdoc::Image& image) {
    using namespace machine;
    platform::HeadlessPlatform headless;
    StartOnImage(headless, image);
    // 0000: JP 0040; 0040: LD SP,F100; JP 0053; 0050: CALL 0100 (returns to 0053).
    const uint8_t boot[] = {0xC3, 0x40, 0x00};
    const uint8_t back[] = {0x31, 0x00, 0xF1, 0xC3, 0x53, 0x00};
    const uint8_t call[] = {0xCD, 0x00, 0x01};
    for (int k = 0; k < 3; ++k) WriteByte(static_cast<uint16_t>(k), boot[k]);
    for (int k = 0; k < 6; ++k) WriteByte(static_cast<uint16_t>(0x0040 + k), back[k]);
    for (int k = 0; k < 3; ++k) WriteByte(static_cast<uint16_t>(0x0050 + k), call[k]);
    theMachine.machineState.pc = 0x0050;
    theMachine.machineState.sp = 0xF100;
    theMachine.machineState.intLine = false;
    theMachine.tStateCounter = 0;

    debugger::theDebugger.StepOver(screen::ScreenCallbacks(debugger::theDebugger));
    zexdoc::RunResult result;
    if (theMachine.machineState.pc != 0x0053) result.output = "did not return";
    result.tStates = theMachine.tStateCounter - 17 - 10 - 10 - 10;
    platform::InstallPlatform(nullptr);
    return result;
}

}  // namespace free_run
