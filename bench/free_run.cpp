#include "free_run.h"

#include "files/config_record.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/layout.h"
#include "screen/run_control.h"

namespace free_run {

zexdoc::RunResult RunFreeOnMachine(const zexdoc::Image& image) {
    using namespace machine;
    platform::HeadlessPlatform headless;
    platform::InstallPlatform(&headless);
    files::SetConfigDefaults();
    screen::BuildScreenWindows();
    screen::InstallRunHooks();

    InitialiseMachine();
    for (int a = 0; a < 0x10000; ++a) WriteByte(static_cast<uint16_t>(a), image.bytes[a]);
    machineState.pc = 0x0100;
    machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);

    zexdoc::RunResult result;
    for (;;) {
        uint16_t savedSP = 0;
        screen::PrepareRun(savedSP);
        screen::RunFree();
        if (runStatus.undefinedOpcode) {
            result.output += "\nundefined opcode\n";
            break;
        }
        if (machineState.pc == 0x0000) break;
        if (machineState.pc == 0x0005)
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, result.output);
    }
    platform::InstallPlatform(nullptr);
    return result;
}

}  // namespace free_run
