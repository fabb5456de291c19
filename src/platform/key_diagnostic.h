// `z80model --keys`: shows the KeyCode of every key pressed, to check how a terminal's
// keys arrive. Esc twice in a row leaves.
#pragma once

namespace platform {

// Runs on the real terminal; returns the program's exit code.
int RunKeyDiagnostic();

}  // namespace platform
