// The adapter in the test's own process, for the edges of its requests: memory
// at the end of the address space, instructions before an address, breakpoints
// in files no listing maps, exit codes.
#include "dap/adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dap/base64.h"
#include "machine/machine_state.h"

namespace {

using dap::Json;

bool NeverPoll() {
    return false;
}

class AdapterTest : public ::testing::Test {
  protected:
    AdapterTest()
        : adapter_(debugger::theDebugger, [this](const Json& m) { sent_.push_back(m); }, NeverPoll) {}

    // The response to one request.
    Json Ask(const std::string& command, Json arguments = Json::object()) {
        sent_.clear();
        adapter_.Handle(Json{
            {"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", arguments}}
                            .dump());
        for (const Json& m : sent_)
            if (m["type"] == "response") return m;
        ADD_FAILURE() << "no response to " << command;
        return Json::object();
    }
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> found;
        for (const Json& m : sent_)
            if (m.value("event", "") == name) found.push_back(m);
        return found;
    }
    void LaunchCount() {
        Ask("initialize");
        ASSERT_TRUE(Ask("launch", {{"program", Z80_EXAMPLES_DIR "/count.lst"},
                                   {"stopOnEntry", true}})["success"]);
        Ask("configurationDone");
    }

    std::vector<Json> sent_;
    dap::Adapter adapter_;
    int seq_ = 0;
};

TEST_F(AdapterTest, MemoryEndsAtFFFF) {
    LaunchCount();
    const Json read = Ask("readMemory", {{"memoryReference", "0xFFFE"}, {"count", 4}});
    EXPECT_EQ(read["body"]["address"], "0xFFFE");
    EXPECT_EQ(dap::DecodeBase64(read["body"]["data"].get<std::string>())->size(), 2u);
    EXPECT_EQ(read["body"]["unreadableBytes"], 2);
    const Json before =
        Ask("readMemory", {{"memoryReference", "0x0000"}, {"offset", -2}, {"count", 3}});
    EXPECT_EQ(dap::DecodeBase64(before["body"]["data"].get<std::string>())->size(), 1u);

    const std::string bytes = dap::EncodeBase64(std::vector<uint8_t>{1, 2, 3}.data(), 3);
    EXPECT_FALSE(Ask("writeMemory", {{"memoryReference", "0xFFFE"}, {"data", bytes}})["success"]);
    const Json partial = Ask(
        "writeMemory", {{"memoryReference", "0xFFFE"}, {"data", bytes}, {"allowPartial", true}});
    EXPECT_EQ(partial["body"]["bytesWritten"], 2);
    EXPECT_FALSE(
        Ask("writeMemory", {{"memoryReference", "total"}, {"data", "not base64!"}})["success"]);
}

TEST_F(AdapterTest, SetVariableChangesOnlyWhatItsScopeShows) {
    LaunchCount();
    const uint16_t sp = machine::theMachine.machineState.sp;
    const uint8_t a = machine::Regs().a;
    const uint16_t below = machine::ReadWord(static_cast<uint16_t>(sp - 2));
    const uint16_t top = machine::ReadWord(sp);
    // Scopes 1 to 5 are the registers, flags, alternate set, control and stack.
    for (const auto& [reference, name] : std::vector<std::pair<int, std::string>>{
             {99999, "A"}, {2, "A"}, {5, "A"}, {5, "SP+-2"}, {5, "SP+1"}, {5, "SP+x"}, {5, "SP+"}}) {
        SCOPED_TRACE(name + " in " + std::to_string(reference));
        EXPECT_FALSE(Ask("setVariable", {{"variablesReference", reference},
                                         {"name", name},
                                         {"value", "1234"}})["success"]);
    }
    EXPECT_EQ(machine::Regs().a, a);
    EXPECT_EQ(machine::ReadWord(static_cast<uint16_t>(sp - 2)), below);
    EXPECT_EQ(machine::ReadWord(sp), top);
    EXPECT_TRUE(Ask("setVariable", {{"variablesReference", 5}, {"name", "SP+0"}, {"value", "1234"}})
                    ["success"]);
    EXPECT_EQ(machine::ReadWord(sp), 0x1234);
    EXPECT_TRUE(
        Ask("setVariable", {{"variablesReference", 1}, {"name", "A"}, {"value", "12"}})["success"]);
    EXPECT_EQ(machine::Regs().a, 0x12);
}

TEST_F(AdapterTest, InstructionsBeforeAnAddressLeadUpToIt) {
    LaunchCount();
    // 0000 ld sp (3 bytes), 0003 xor a, 0004 ld b,5 (2), 0006 call addb.
    const Json code =
        Ask("disassemble",
            {{"memoryReference", "0x0006"}, {"instructionOffset", -2}, {"instructionCount", 3}});
    std::vector<std::string> addresses;
    for (const Json& i : code["body"]["instructions"]) addresses.push_back(i["address"]);
    EXPECT_EQ(addresses, (std::vector<std::string>{"0x0003", "0x0004", "0x0006"}));
    // Before 0000 there is nothing: place holders fill the count.
    const Json start =
        Ask("disassemble",
            {{"memoryReference", "0x0000"}, {"instructionOffset", -2}, {"instructionCount", 3}});
    ASSERT_EQ(start["body"]["instructions"].size(), 3u);
    EXPECT_EQ(start["body"]["instructions"][0]["presentationHint"], "invalid");
    EXPECT_EQ(start["body"]["instructions"][2]["address"], "0x0000");
}

TEST_F(AdapterTest, BreakpointsWhereNoCodeIsAreNotVerified) {
    LaunchCount();
    const Json other = Ask("setBreakpoints", {{"source", {{"path", "/elsewhere/other.asm"}}},
                                              {"breakpoints", {{{"line", 3}}}}});
    EXPECT_FALSE(other["body"]["breakpoints"][0]["verified"]);
    EXPECT_NE(other["body"]["breakpoints"][0]["message"].get<std::string>().find("maps"),
              std::string::npos);
    const Json after = Ask("setBreakpoints", {{"source", {{"path", Z80_EXAMPLES_DIR "/count.asm"}}},
                                              {"breakpoints", {{{"line", 19}}}}});
    EXPECT_FALSE(after["body"]["breakpoints"][0]["verified"]);
    // Only writes are watched; a watch needs a range this debugger made.
    const Json data =
        Ask("setDataBreakpoints",
            {{"breakpoints",
              {{{"dataId", "0011-0011"}, {"accessType", "read"}}, {{"dataId", "nonsense"}}}}});
    EXPECT_FALSE(data["body"]["breakpoints"][0]["verified"]);
    EXPECT_FALSE(data["body"]["breakpoints"][1]["verified"]);
}

TEST_F(AdapterTest, AnUndefinedOpcodeStopsOrEndsWithCodeFour) {
    LaunchCount();
    // ED 00 at PC: no instruction of the documented processor.
    Ask("writeMemory", {{"memoryReference", "0x0000"},
                        {"data", dap::EncodeBase64(std::vector<uint8_t>{0xED, 0x00}.data(), 2)}});
    Ask("continue", {{"threadId", 1}});
    ASSERT_EQ(Events("stopped").size(), 1u);
    EXPECT_EQ(Events("stopped")[0]["body"]["reason"], "exception");
    Ask("setExceptionBreakpoints", {{"filters", Json::array()}});
    Ask("continue", {{"threadId", 1}});
    ASSERT_EQ(Events("exited").size(), 1u);
    EXPECT_EQ(Events("exited")[0]["body"]["exitCode"], 4);
    EXPECT_FALSE(Ask("continue", {{"threadId", 1}})["success"]);  // it has ended
}

}  // namespace
