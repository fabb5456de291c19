// The calls a run made and has not returned from, matched by where their
// return address lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/call_frames.h"

namespace {

using debugger::CallFrame;
using debugger::CallFrames;
using debugger::CallKind;
using machine::ClassifyTransfer;
using machine::Transfer;

TEST(ClassifyTransfer, TakenCallsAndReturnsByTheirSpChange) {
    struct Case {
        uint8_t op, op2;
        uint16_t before, after;
        Transfer expected;
    };
    const Case cases[] = {
        {0xCD, 0x00, 0x8000, 0x7FFE, Transfer::Call},     // CALL nn
        {0xC4, 0x00, 0x8000, 0x7FFE, Transfer::Call},     // CALL NZ taken
        {0xFC, 0x00, 0x8000, 0x8000, Transfer::None},     // CALL M not taken
        {0xFF, 0x00, 0x0000, 0xFFFE, Transfer::Restart},  // RST 38 wrapping SP
        {0xC7, 0x00, 0x8000, 0x7FFE, Transfer::Restart},  // RST 00
        {0xC9, 0x00, 0x7FFE, 0x8000, Transfer::Return},   // RET
        {0xD8, 0x00, 0x7FFE, 0x7FFE, Transfer::None},     // RET C not taken
        {0xF0, 0x00, 0xFFFE, 0x0000, Transfer::Return},   // RET P, SP wrapping
        {0xED, 0x4D, 0x7FFE, 0x8000, Transfer::Return},   // RETI
        {0xED, 0x45, 0x7FFE, 0x8000, Transfer::Return},   // RETN
        {0xED, 0x55, 0x7FFE, 0x8000, Transfer::Return},   // a mirror of RETN
        {0xED, 0xB0, 0x7FFE, 0x7FFE, Transfer::None},     // LDIR
        {0xE5, 0x00, 0x8000, 0x7FFE, Transfer::None},     // PUSH HL
        {0xC1, 0x00, 0x7FFE, 0x8000, Transfer::None},     // POP BC
        {0xDD, 0xE1, 0x7FFE, 0x8000, Transfer::None},     // POP IX
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTransfer(c.op, c.op2, c.before, c.after), c.expected)
            << std::hex << int(c.op) << " " << int(c.op2);
}

TEST(ClassifyTransfer, TheQuickTestLetsEveryCallAndReturnThrough) {
    for (int op = 0; op < 256; ++op) {
        for (int op2 : {0x45, 0x4D, 0x55}) {
            const auto o = static_cast<uint8_t>(op);
            const auto o2 = static_cast<uint8_t>(op2);
            const bool any = ClassifyTransfer(o, o2, 0x8000, 0x7FFE) != Transfer::None ||
                             ClassifyTransfer(o, o2, 0x8000, 0x8002) != Transfer::None;
            if (any) {
                EXPECT_TRUE(machine::MayTransfer[o]) << std::hex << op;
            }
        }
    }
    EXPECT_FALSE(machine::MayTransfer[0x3E]);  // LD A,n
    EXPECT_FALSE(machine::MayTransfer[0xC3]);  // JP nn
}

// Records each frame an operation ends, as "target:returned".
struct Ends {
    std::vector<std::string> seen;
    auto Hook() {
        return [this](const CallFrame& f, bool returned) {
            seen.push_back(std::to_string(f.target) + (returned ? ":ret" : ":left"));
        };
    }
};

CallFrame FrameAt(uint16_t target, uint16_t sp) {
    return {.callSite = 0, .target = target, .returnAddress = 0, .sp = sp, .kind = CallKind::Call};
}

TEST(CallFrames, NestedCallsReturnInnermostFirst) {
    CallFrames frames;
    Ends ends;
    frames.Call(FrameAt(1, 0x7FFE), ends.Hook());
    frames.Call(FrameAt(2, 0x7FFC), ends.Hook());
    frames.Call(FrameAt(3, 0x7FFA), ends.Hook());
    EXPECT_EQ(frames.Depth(), 3u);
    EXPECT_TRUE(frames.Return(0x7FFA, ends.Hook()));
    EXPECT_TRUE(frames.Return(0x7FFC, ends.Hook()));
    EXPECT_TRUE(frames.Return(0x7FFE, ends.Hook()));
    EXPECT_EQ(ends.seen, (std::vector<std::string>{"3:ret", "2:ret", "1:ret"}));
    EXPECT_EQ(frames.Depth(), 0u);
}

TEST(CallFrames, AReturnEndsTheFrameAtItsSpWhateverItPops) {
    CallFrames frames;
    Ends ends;
    frames.Call(FrameAt(1, 0x7FFE), ends.Hook());
    // The routine pops its return address, steps over inline data, pushes it
    // back: the RET at 7FFE is its return all the same.
    EXPECT_TRUE(frames.Return(0x7FFE, ends.Hook()));
    EXPECT_EQ(ends.seen, (std::vector<std::string>{"1:ret"}));
}

TEST(CallFrames, AReturnAboveInnerFramesEndsThemUnreturned) {
    CallFrames frames;
    Ends ends;
    frames.Call(FrameAt(1, 0x7FFE), ends.Hook());
    frames.Call(FrameAt(2, 0x7FFC), ends.Hook());
    frames.Call(FrameAt(3, 0x7FF8), ends.Hook());  // a PUSH between the calls
    // The inner routines dropped their return addresses (POP, POP, JP) and the
    // outer one returns.
    EXPECT_TRUE(frames.Return(0x7FFE, ends.Hook()));
    EXPECT_EQ(ends.seen, (std::vector<std::string>{"3:left", "2:left", "1:ret"}));
}

TEST(CallFrames, ARetUsedAsAJumpEndsNothing) {
    CallFrames frames;
    Ends ends;
    frames.Call(FrameAt(1, 0x7FFE), ends.Hook());
    // PUSH HL; RET inside the routine: the RET pops at 7FFC, above no frame.
    EXPECT_FALSE(frames.Return(0x7FFC, ends.Hook()));
    EXPECT_TRUE(ends.seen.empty());
    EXPECT_EQ(frames.Depth(), 1u);
    EXPECT_FALSE(CallFrames().Return(0x8000));  // nothing called at all
}

TEST(CallFrames, ACallOverAStaleFrameEndsIt) {
    CallFrames frames;
    Ends ends;
    frames.Call(FrameAt(1, 0x7FFE), ends.Hook());
    frames.Call(FrameAt(2, 0x7FFC), ends.Hook());
    // Routine 2 left by POP and JP: the next call pushes over its return address.
    frames.Call(FrameAt(3, 0x7FFC), ends.Hook());
    EXPECT_EQ(ends.seen, (std::vector<std::string>{"2:left"}));
    ASSERT_EQ(frames.Depth(), 2u);
    EXPECT_EQ(frames.All()[1].target, 3);
}

TEST(CallFrames, LiveFramesAreThoseStillOnTheStack) {
    CallFrames frames;
    frames.Call(FrameAt(1, 0x7FFE));
    frames.Call(FrameAt(2, 0x7FFC));
    frames.Call(FrameAt(3, 0x7FFA));
    EXPECT_EQ(frames.Live(0x7FFA).size(), 3u);
    EXPECT_EQ(frames.Live(0x7FF0).size(), 3u);
    // LD SP,7FFE inside routine 3: 2 and 3 are gone, 1's address still there.
    const auto live = frames.Live(0x7FFE);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].target, 1);
    EXPECT_EQ(frames.Live(0x8000).size(), 0u);
    EXPECT_EQ(frames.Depth(), 3u);
}

}  // namespace
