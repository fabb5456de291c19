// `z80model --dap`: the editor protocol over standard input and output, or
// over one connection on 127.0.0.1 with --dap-port.
#pragma once

#include "debugger/debugger.h"
#include "platform/byte_stream.h"

namespace dap {

// Serves one session on the stream; returns the process's exit code: 0 after
// a disconnect or the end of the input between messages, 2 after input that
// is not the protocol (the reason on stderr). The session drives d.
int Serve(debugger::Debugger& d, const platform::ByteStream& stream);

}  // namespace dap
