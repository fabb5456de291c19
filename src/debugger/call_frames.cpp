#include "debugger/call_frames.h"

namespace debugger {

std::span<const CallFrame> CallFrames::Live(uint16_t sp) const {
    std::size_t live = frames_.size();
    while (live > 0 && frames_[live - 1].sp < sp) --live;
    return std::span<const CallFrame>(frames_).first(live);
}

}  // namespace debugger
