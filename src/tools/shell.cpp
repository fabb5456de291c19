#include "tools/shell.h"

#include <cstdlib>
#include <string_view>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/dialogs.h"
#include "screen/main_screen.h"
#include "tools/run_program.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"

namespace tools {

using platform::operator""_cp866;

std::string ShellProgram() {
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

void RunShell(debugger::Debugger& d) {
    constexpr std::string_view hint = "Для возвpата в Z80 набеpите команду exit"_cp866;
    screen::RestorePlainScreen();
    platform::WriteText(hint);
    platform::SetCursor(1, platform::CursorRow() + 1);
    // The shell runs on the terminal's own screen, which is where the user
    // must read how to come back.
    platform::SuspendForChild();
    platform::WriteToTerminal(std::string(hint) + "\n");
    const int error = RunProgram(ShellProgram(), {}).startError;
    platform::ResumeAfterChild();
    screen::DrawStatusLine(d);
    screen::DrawMainScreen();
    screen::RefreshMainScreen(d);
    if (error != 0)
        screen::ShowError(std::string("Ошибка DOS  #"_cp866) +
                          ui::WordToHex(static_cast<uint16_t>(error)));
}

}  // namespace tools
