#include "tools/shell.h"

#include <cstdlib>

#include "platform/cp866.h"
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

void RunShell() {
    screen::RestorePlainScreen();
    platform::WriteText("Для возвpата в Z80 набеpите команду EXIT"_cp866);
    platform::SetCursor(1, platform::CursorRow() + 1);
    const int error = RunProgram(ShellProgram(), {});
    screen::DrawStatusLine();
    screen::DrawMainScreen();
    screen::RefreshMainScreen();
    if (error != 0)
        screen::ShowError(std::string("Ошибка DOS  #"_cp866) +
                          ui::WordToHex(static_cast<uint16_t>(error)));
}

}  // namespace tools
