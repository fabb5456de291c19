// The real terminal: the screen buffer presented through terminfo, keys decoded from
// the raw byte stream, the bell for tones, real time.
//
// StartTerminal takes the terminal (raw mode, the alternate screen, UTF-8) and
// installs the terminal platform; StopTerminal gives it back and may be called any
// number of times. The terminal is also given back on exit(), on SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and every other signal that would end the process, on a crash
// signal and on an uncaught exception; stopped from outside (SIGTSTP) the program
// gives it back until it is continued, then paints the screen afresh. A terminal
// that cannot move the cursor (TERM=dumb) is refused with a message.
#pragma once

#include <string>

namespace platform {

// False, with the reason in error, when standard input or output is not a terminal
// or its type is unknown or cannot move the cursor.
bool StartTerminal(std::string& error);
void StopTerminal();

}  // namespace platform
