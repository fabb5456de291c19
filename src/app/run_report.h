// What the headless run prints once it has stopped: the report as text or as
// one JSON object, and the trace line of one executed instruction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_options.h"
#include "z80text/symbol_table.h"

namespace app {

struct PortWrite {
    uint16_t pc;  // the OUT instruction
    uint16_t port;
    uint8_t value;
};

struct CheckResult {
    std::string what;  // "HL", "memory 0016"
    std::string expected;
    std::string actual;
    bool ok;
};

struct StepsAndStates {
    uint64_t steps = 0;
    uint64_t tStates = 0;
};

struct RunReport {
    std::string file;
    std::string stopKind;     // halt, until, break, return, cpm-exit, max-steps, max-tstates,
                              // undefined-opcode, input-exhausted, unsupported-bdos
    std::string stopMessage;  // for people: "HALT at 0016"
    RunExit exit = RunExit::stoppedAsAsked;
    StepsAndStates run;
    std::optional<std::string> call;  // the routine as typed, with --call
    uint16_t callAddress = 0;
    bool callReturned = false;
    bool counting = false;
    uint16_t countFrom = 0, countTo = 0;
    uint64_t countPasses = 0;
    StepsAndStates counted;
    std::vector<std::pair<uint16_t, uint16_t>> dumps;
    std::vector<CheckResult> checks;
    std::string output;  // what the program printed, kept for --json
    // With --json, also each --out port's bytes on their own, keyed by the port
    // as it was named: "01" for a low address byte, "0001" for a full address.
    std::map<std::string, std::string> portOutput;
    bool outLog = false;
    std::vector<PortWrite> portWrites;
};

using z80text::Hex;

// Both read the registers and memory from the machine as they are now.
void WriteTextReport(const RunReport& report, std::FILE* out);
void WriteJsonReport(const RunReport& report, std::FILE* out);

// "0009  DD 5E 00     ld   e,(ix+0)    A=00 BC=0800 ... SZHPNC=000000": the
// address and bytes of the instruction that ran, its text as the trace window
// shows it (taken before it ran), then the registers and flags after it.
std::string TraceLine(uint16_t pc, const uint8_t* bytes, int length, std::string_view text);

}  // namespace app
