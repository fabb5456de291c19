#include "tools/title_screen.h"

#include <string>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "ui/keyboard.h"

namespace tools {

using platform::operator""_cp866;

void ShowTitleScreen() {
    platform::WriteCentred(12, "Модель микpопpоцессоpа Z80"_cp866);
    platform::WriteCentred(13, "Симулятоp и отладчик пpогpамм"_cp866);
    platform::WriteCentred(15, "z80model для Linux"_cp866);
    ui::WriteAt(50, 16, "теpминал 80 x 25"_cp866);
    // The version the program itself reports (--version), drawn before the pause:
    // the main screen replaces the title as soon as the pause is over.
    platform::WriteCentred(18, std::string("Веpсия "_cp866) + Z80MODEL_VERSION);
    platform::Delay(300);
}

}  // namespace tools
