#include "app/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "debugger/register_names.h"
#include "app/profile_files.h"
#include "app/run_options.h"
#include "app/run_report.h"
#include "cpm/cpm_machine.h"
#include "debugger/debugger.h"
#include "files/program_files.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/file_io.h"
#include "platform/standard_input.h"
#include "platform/stop_signals.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace app {

using debugger::FindRegister;
using debugger::RegisterName;

namespace {

using machine::Regs;

// The address a --call returns to; the return counts only with the stack back
// where it was before the call, so the routine may pass there on its own.
constexpr uint16_t CallReturnAddress = 0x0000;

// One source of bytes for a port's queue.
struct InputSource {
    std::vector<uint8_t> bytes;
    std::size_t next = 0;
    bool standardInput = false;

    int Next() {
        if (standardInput) return platform::ReadStandardInputByte();
        return next < bytes.size() ? bytes[next++] : -1;
    }
};

struct InputQueue {
    std::vector<InputSource> sources;
    std::size_t current = 0;

    int Next() {
        for (; current < sources.size(); ++current) {
            const int value = sources[current].Next();
            if (value >= 0) return value;
        }
        return -1;
    }
};

struct Stop {
    RunExit exit;
    std::string kind;
    std::string message;
};

// The CP/M console on the standard streams. Input: a LF ends a line as Enter
// does, so it reaches the program as CR (one CR for a CR LF); output: with
// --cpm-text a CR right before a LF is left out.
struct StreamConsole {
    bool text = false;
    bool heldCr = false;  // output: a CR waiting to see whether a LF follows
    bool lastCr = false;  // input: the last byte given was a CR
    int lookahead = -2;   // input: a byte taken to answer a status call

    int Take() {
        if (lookahead != -2) return std::exchange(lookahead, -2);
        return platform::ReadStandardInputByte();
    }
    // The next byte as the program sees it, or -1 at the end.
    int Translate(int c) {
        if (c == '\n' && lastCr) {
            lastCr = false;
            return -2;  // the LF of a CR LF: nothing
        }
        lastCr = c == '\r';
        return c == '\n' ? '\r' : c;
    }
};

// Everything the run keeps from its set-up to its report; the run's callbacks
// and the CP/M console's are handed it.
struct HeadlessState {
    RunOptions options;
    RunReport report;
    bool cpm = false;
    std::bitset<65536> breaks;
    std::optional<uint16_t> until;
    // Where the run stops to look (--until, --break, the counted stretch, the
    // return of a --call): the debugger's stop addresses, and the same as a set.
    std::vector<uint16_t> stopAddresses;
    std::bitset<65536> watched;
    bool calling = false;
    uint16_t spAfterReturn = 0;
    uint64_t stepLimit = UINT64_MAX;
    uint64_t tStateLimit = UINT64_MAX;
    // A port named with one or two digits is the 8-bit port the low address
    // byte selects, whatever B or A put on the high byte (as most Z80 systems
    // decode ports); three or four digits name one full 16-bit address.
    std::map<uint16_t, InputQueue> inputs;      // full addresses
    std::map<uint8_t, InputQueue> shortInputs;  // low byte only
    std::bitset<65536> outPorts;
    std::bitset<256> shortOutPorts;
    std::FILE* trace = nullptr;
    bool ownTrace = false;
    bool countOpen = false;
    StepsAndStates countMark;
    uint64_t steps = 0;
    int lastOutput = '\n';
    // Set by a callback inside a step; the loop looks at it after the run.
    bool inputEvent = false;
    std::string inputMessage;
    std::optional<Stop> stop;
    StreamConsole console;
    std::unique_ptr<cpm::CpmMachine> cpmMachine;
};

uint64_t TStates() {
    return machine::theMachine.tStateCounter;
}

// The first reason given ends the run; later ones are what followed from it.
void StopWith(HeadlessState& s, RunExit exit, std::string kind, std::string message) {
    if (!s.stop) s.stop = Stop{exit, std::move(kind), std::move(message)};
}

// Output that cannot be written ends the run: what it prints is no longer whole,
// and a program printing into a closed pipe would otherwise run for ever.
void StopForLostOutput(HeadlessState& s, const std::string& where, int error) {
    StopWith(s, RunExit::outputLost, "output-lost",
             "writing " + where + ": " + std::strerror(error));
}

// A stop signal ends the run at its next look; true when one came.
bool StopForSignal(HeadlessState& s) {
    const int signal = platform::CaughtStopSignal();
    if (signal == 0) return false;
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
    StopWith(s, static_cast<RunExit>(static_cast<int>(RunExit::signalBase) + signal), "signal",
             std::string("stopped by ") + name + " (" + std::to_string(signal) + ")");
    return true;
}

// What the program prints: to stdout as it comes, or kept for the JSON report.
void Emit(HeadlessState& s, uint8_t byte) {
    if (s.options.json) {
        s.report.output += static_cast<char>(byte);
    } else if (std::fputc(byte, stdout) == EOF) {
        StopForLostOutput(s, "stdout", errno);
    }
    s.lastOutput = byte;
}

void FlushHeldCr(HeadlessState& s) {
    if (s.console.heldCr) Emit(s, '\r');
    s.console.heldCr = false;
}

int ReadConsole(HeadlessState& s) {
    // Whatever was printed so far is on the way before the program waits.
    FlushHeldCr(s);
    std::fflush(stdout);
    for (;;) {
        const int c = s.console.Take();
        // A stop signal gives up the wait too; the run then ends with it.
        if (c < 0) return platform::CaughtStopSignal() != 0 ? cpm::StopAsked : cpm::EndOfInput;
        const int seen = s.console.Translate(c);
        if (seen >= 0) return seen;
    }
}

cpm::InputState ConsoleStatus(StreamConsole& in) {
    while (in.lookahead == -2 && platform::StandardInputReady()) {
        // Taken now, so that the LF of a CR LF does not show as a key.
        const int c = platform::ReadStandardInputByte();
        if (c < 0) break;
        if (c == '\n' && in.lastCr) {
            in.lastCr = false;
            continue;
        }
        in.lookahead = c;
    }
    if (in.lookahead != -2) return cpm::InputState::waiting;
    return platform::StandardInputEnded() ? cpm::InputState::ended : cpm::InputState::none;
}

void ConsoleOutput(HeadlessState& s, uint8_t c) {
    StreamConsole& out = s.console;
    if (out.text) {
        if (out.heldCr) {
            out.heldCr = false;
            if (c != '\n') Emit(s, '\r');
        }
        if (c == '\r') {
            out.heldCr = true;
            return;
        }
    }
    Emit(s, c);
}

// The console the CP/M machine of this run talks to.
cpm::Console StreamConsoleOf(HeadlessState& s) {
    return {.read = [&s] { return ReadConsole(s); },
            .status = [&s] { return ConsoleStatus(s.console); },
            .write = [&s](uint8_t c) { ConsoleOutput(s, c); }};
}

HeadlessState& StateOf(void* context) {
    return *static_cast<HeadlessState*>(context);
}

// An IN reads the next queued byte; with none left the run ends after the step.
debugger::PortAnswer QueuedPortInput(void* context, uint16_t port) {
    HeadlessState& s = StateOf(context);
    InputQueue* queue = nullptr;
    if (const auto full = s.inputs.find(port); full != s.inputs.end()) {
        queue = &full->second;
    } else if (const auto low = s.shortInputs.find(static_cast<uint8_t>(port));
               low != s.shortInputs.end()) {
        queue = &low->second;
    }
    const int value = queue ? queue->Next() : -1;
    if (value < 0) {
        if (!s.inputEvent) {
            s.inputEvent = true;
            s.inputMessage = "port input exhausted: IN at " + Hex(machine::theMachine.machineState.pc, 4) +
                             " from port " + Hex(port, 4) +
                             (queue ? " (its queue is empty)" : " (nothing queued for it)");
        }
        return {.value = machine::ReadPort(port), .stop = true};
    }
    return {.value = static_cast<uint8_t>(value)};
}

// IN r,(C) and IN (C) take from a port's queue as the other inputs do; a port
// with nothing queued is read from its cell, as in the debugger.
debugger::PortAnswer QueuedPortRead(void* context, uint16_t port) {
    const HeadlessState& s = StateOf(context);
    if (!s.inputs.contains(port) && !s.shortInputs.contains(static_cast<uint8_t>(port)))
        return {.value = machine::ReadPort(port)};
    return QueuedPortInput(context, port);
}

// Output lost while printing ends the run.
bool WatchedPortOutput(void* context, uint16_t port, uint8_t value) {
    HeadlessState& s = StateOf(context);
    if (s.outPorts[port] || s.shortOutPorts[port & 0xFF]) {
        Emit(s, value);
        if (s.options.json)
            s.report.portOutput[s.outPorts[port] ? Hex(port, 4) : Hex(port & 0xFF, 2)] +=
                static_cast<char>(value);
    }
    if (s.options.outLog) s.report.portWrites.push_back({machine::theMachine.machineState.pc, port, value});
    return s.stop.has_value();
}

// A trap of the CP/M machine ending the run, as the report says it.
void StopAtTrap(HeadlessState& s, uint16_t pc, cpm::TrapOutcome outcome) {
    switch (outcome.ending) {
        case cpm::Ending::none: return;
        case cpm::Ending::stopAsked: StopForSignal(s); return;
        case cpm::Ending::programEnded:
            StopWith(s, RunExit::stoppedAsAsked, "cpm-exit", std::move(outcome.message));
            return;
        case cpm::Ending::inputEnded:
            StopWith(s, RunExit::inputExhausted, "input-exhausted", std::move(outcome.message));
            return;
        case cpm::Ending::notProvided:
            StopWith(s, RunExit::unsupportedCall,
                     pc >= cpm::BiosTraps ? "unsupported-bios" : "unsupported-bdos",
                     std::move(outcome.message));
            return;
        case cpm::Ending::bdosError:
            StopWith(s, RunExit::unsupportedCall, "bdos-error", std::move(outcome.message));
            return;
    }
}

// Execution has reached pc, a watched address. first: before the first step,
// when only counting and the CP/M entry points apply.
void Arrive(HeadlessState& s, uint16_t pc, bool first) {
    RunReport& r = s.report;
    if (r.counting) {
        if (s.countOpen && pc == r.countTo) {
            r.counted.steps += s.steps - s.countMark.steps;
            r.counted.tStates += TStates() - s.countMark.tStates;
            ++r.countPasses;
            s.countOpen = false;
        }
        if (!s.countOpen && pc == r.countFrom) {
            s.countOpen = true;
            s.countMark = {s.steps, TStates()};
        }
    }
    if (!first) {
        if (s.calling && pc == CallReturnAddress && machine::theMachine.machineState.sp == s.spAfterReturn) {
            r.callReturned = true;
            StopWith(s, RunExit::stoppedAsAsked, "return", *r.call + " returned");
            return;
        }
        if (s.until && pc == *s.until) {
            StopWith(s, RunExit::stoppedAsAsked, "until", "reached --until " + Hex(pc, 4));
            return;
        }
        if (s.breaks[pc]) {
            StopWith(s, RunExit::stoppedAsAsked, "break", "breakpoint at " + Hex(pc, 4));
            return;
        }
    }
    if (s.cpm && cpm::CpmMachine::IsTrap(pc)) StopAtTrap(s, pc, s.cpmMachine->Arrive(pc));
}

std::string UndefinedOpcodeMessage(uint16_t pc) {
    std::string bytes;
    const int length = machine::InstructionLength(pc);
    for (int k = 0; k < length; ++k)
        bytes += (k ? " " : "") + Hex(machine::ReadByte(static_cast<uint16_t>(pc + k)), 2);
    std::string message = "undefined opcode " + bytes + " at " + Hex(pc, 4);
    // Most such opcodes are the chip's undocumented ones: say where they run.
    if (machine::processorMode == machine::Mode::Documented)
        message += ": the documented processor refuses it; --silicon runs every opcode";
    return message;
}

// After a run of the debugger's, or any traced step: true when the run ends.
bool LookAfterRun(HeadlessState& s, const debugger::StopReport& stop) {
    const uint16_t pc = machine::theMachine.machineState.pc;
    if (stop.reason == debugger::StopReason::UndefinedOpcode) {
        StopWith(s, RunExit::undefinedOpcode, "undefined-opcode", UndefinedOpcodeMessage(pc));
        return true;
    }
    // A signal or lost output during the run ends it, whatever else holds.
    if (StopForSignal(s) || s.stop) return true;
    if (s.inputEvent) {
        StopWith(s, RunExit::inputExhausted, "input-exhausted", s.inputMessage);
        return true;
    }
    if (machine::theMachine.machineState.halted) {
        StopWith(s, RunExit::stoppedAsAsked, "halt",
                 "HALT at " + Hex(static_cast<uint16_t>(pc - 1), 4));
        return true;
    }
    if (s.watched[pc] || machine::IsBreakpoint(pc)) Arrive(s, pc, false);
    if (s.stop) return true;
    if (s.steps >= s.stepLimit) {
        StopWith(s, RunExit::limitReached, "max-steps",
                 "step limit reached (--max-steps " + std::to_string(s.stepLimit) + ")");
        return true;
    }
    if (TStates() >= s.tStateLimit) {
        StopWith(s, RunExit::limitReached, "max-tstates",
                 "clock-state limit reached (--max-tstates " + std::to_string(s.tStateLimit) + ")");
        return true;
    }
    return false;
}

// A signal or lost output is noticed this often during a free run: well within
// a tenth of a second.
constexpr uint32_t SignalPollInterval = 1u << 20;

debugger::RunCallbacks HeadlessCallbacks(HeadlessState& s) {
    return {.context = &s,
            .portInput = QueuedPortInput,
            .portRead = QueuedPortRead,
            .portOutput = WatchedPortOutput,
            .pollKeys =
                [](void* context) {
                    return StateOf(context).stop || platform::CaughtStopSignal() != 0;
                },
            .pollInterval = SignalPollInterval};
}

// The debugger's free run up to the next place that needs a look: a stop
// address, a CP/M trap, HALT, a port event or a limit.
debugger::StopReport RunFast(HeadlessState& s, debugger::Debugger& d) {
    const debugger::StopReport stop =
        d.RunFree(HeadlessCallbacks(s), {.steps = s.stepLimit - s.steps,
                                        .tStates = s.tStateLimit,
                                        .stopAt = s.stopAddresses});
    s.steps += stop.instructions;
    return stop;
}

// One step with its trace line.
debugger::StopReport StepTraced(HeadlessState& s, debugger::Debugger& d) {
    const uint16_t pc = machine::theMachine.machineState.pc;
    uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) bytes[k] = machine::ReadByte(static_cast<uint16_t>(pc + k));
    const int length = machine::InstructionLength(pc);
    const z80text::SymbolTable& labels = d.Labels();
    z80text::FieldBuffer field;
    const std::string text(
        z80text::DisassemblyField(pc, d.Code(labels.count > 0 ? &labels : nullptr), field));
    const debugger::StopReport stop = d.Step(HeadlessCallbacks(s));
    if (stop.reason == debugger::StopReason::UndefinedOpcode) return stop;
    s.steps += stop.instructions;
    if (std::fputs(TraceLine(pc, bytes, length, text).c_str(), s.trace) == EOF) {
        StopForLostOutput(s, s.trace == stdout ? "stdout" : "--trace-file " + s.options.traceFile,
                          errno);
    }
    return stop;
}

void Run(HeadlessState& s, debugger::Debugger& d) {
    Arrive(s, machine::theMachine.machineState.pc, true);
    while (!s.stop) {
        if (LookAfterRun(s, s.trace ? StepTraced(s, d) : RunFast(s, d))) break;
    }
}

// --- set-up -----------------------------------------------------------------

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool LoadProgram(HeadlessState& s, z80text::SymbolTable& labels, std::string& error) {
    const std::filesystem::path path = s.options.file;
    std::error_code problem;
    if (!std::filesystem::exists(path, problem))
        return Fail(error, s.options.file + ": no such file");
    if (!std::filesystem::is_regular_file(path, problem))
        return Fail(error, s.options.file + ": not a regular file");
    if (s.cpm) {
        const std::string problem = s.cpmMachine->Load(s.options.file, s.options.cpmImage, labels);
        if (problem.empty()) return true;
        return Fail(error, problem.find(": not a CP/M .COM program") != std::string::npos
                               ? problem + " (--cpm-image runs it as one all the same)"
                               : problem);
    }
    const files::LoadResult load = files::ReadProgramFile(path, labels);
    switch (load.outcome) {
        case files::LoadOutcome::loaded:
            if (load.errors.bytesLeftOut)
                std::fprintf(stderr,
                             "z80model: %s: the listing shows \"..\" in place of some bytes, which "
                             "are not loaded; run the binary with its label file instead\n",
                             s.options.file.c_str());
            return true;
        case files::LoadOutcome::cannotOpen:
            return Fail(error, s.options.file + ": cannot read: " + std::strerror(errno));
        case files::LoadOutcome::structureError:
            return Fail(
                error,
                s.options.file + (files::ProgramKindOf(path) == files::ProgramKind::assemblerListing
                                      ? ": no code line in the listing"
                                      : ": not Intel HEX (a line does not begin with \":\")"));
        case files::LoadOutcome::checksumError:
            return Fail(error, s.options.file + ": a record's checksum does not match");
    }
    return true;
}

// The --sym files, after what the load found beside the program.
bool ReadSymbolOptions(const std::vector<std::string>& symbolFiles, z80text::SymbolTable& labels,
                       std::string& error) {
    for (const std::string& file : symbolFiles)
        if (!files::ReadNamedSymbolFile(file, labels))
            return Fail(error, file + ": cannot read the symbol file (not a readable regular file)");
    return true;
}

bool ResolveRegisterValue(const z80text::SymbolTable& labels, const RegisterCheck& check,
                          RegisterName& name, uint16_t& value, std::string& error) {
    name = *FindRegister(check.name.text);
    const std::string what = check.value.option + " " + check.name.text + "=" + check.value.text;
    // A 16-bit register may hold a label's value; everything else is a number.
    if (name.digits == 4) {
        std::string unused;
        if (ResolveAddress(labels, check.value, value, unused)) return true;
        return Fail(error, what + ": neither a hexadecimal value nor a label");
    }
    const auto v = ParseHexNumber(check.value.text);
    if (!v) return Fail(error, what + ": not a hexadecimal value");
    if (*v > name.maximum)
        return Fail(error, what + ": " + std::string(name.name) + " holds at most " +
                               Hex(name.maximum, name.digits));
    value = *v;
    return true;
}

bool ReadInputFile(const std::string& option, const std::string& file, InputSource& source,
                   std::string& error) {
    if (file == "-") {
        source.standardInput = true;
        return true;
    }
    std::error_code problem;
    if (!std::filesystem::is_regular_file(file, problem))
        return Fail(error, option + " " + file + ": no such regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(error, option + " " + file + ": cannot read: " + std::strerror(errno));
    source.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Whether two names lead to one existing file (a symbolic link, another path).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code problem;
    return std::filesystem::equivalent(a, b, problem);
}

// An output named like a file the run reads (a slip of the shell's completion)
// would replace that file: the program, its labels or its input is lost.
bool OutputsSpareTheInputs(const RunOptions& o, std::string& error) {
    std::vector<std::pair<std::string, std::string>> inputs = {{"the program", o.file}};
    // The label files the load looks for beside the program.
    for (const char* extension : {"sym", "noi", "map"})
        inputs.push_back({"a label file of the program",
                          std::filesystem::path(o.file).replace_extension(extension).string()});
    for (const std::string& file : o.symbolFiles) inputs.push_back({"the --sym file", file});
    for (const std::string& file : ListingSources(o.file))
        inputs.push_back({"a source file of the listing", file});
    for (const PortBytes& input : o.inputs)
        if (!input.file.empty() && input.file != "-")
            inputs.push_back({"the " + input.port.option + " file", input.file});
    const std::pair<const char*, std::string> outputs[] = {
        {"--trace-file", o.traceFile},
        {"--profile", o.profileFile},
        {"--coverage", o.coverageFile},
        {"--coverage-map", o.coverageMapFile}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [option, output] = outputs[i];
        if (output.empty()) continue;
        // Two outputs in one file: the one written later would replace the other.
        for (std::size_t j = 0; j < i; ++j)
            if (outputs[j].second == output ||
                (!outputs[j].second.empty() && SameFile(outputs[j].second, output)))
                return Fail(error, std::string(option) + " " + output + ": is also the " +
                                       outputs[j].first + " file");
        for (const auto& [what, input] : inputs) {
            if (SameFile(output, input))
                return Fail(error, std::string(option) + " " + output + ": is " + what + " " +
                                       input + ", which it would replace");
        }
    }
    return true;
}

// Machine state, watched addresses, ports and output, all from the options;
// the program is in memory already.
bool SetUpRun(HeadlessState& s, const z80text::SymbolTable& labels, std::string& error) {
    RunOptions& o = s.options;
    RunReport& r = s.report;
    if (s.cpm) {
        cpm::Settings settings;
        for (const Typed& dir : o.cpmDirs)
            settings.drives.push_back({dir.text[0], dir.text.substr(1)});
        settings.tail = o.cpmTail;
        const std::string problem = s.cpmMachine->Prepare(settings);
        // The run stops at each trap, and Arrive answers it.
        for (uint16_t trap : cpm::CpmMachine::TrapAddresses()) machine::SetBreakpoint(trap, true);
        if (!problem.empty())
            return Fail(error, (o.cpmDirs.empty() ? "--cpm: " : "--cpm-dir: ") + problem);
    }
    uint16_t address = 0;
    if (o.pc) {
        if (!ResolveAddress(labels, *o.pc, address, error)) return false;
        machine::theMachine.machineState.pc = address;
    }
    if (o.sp) {
        if (!ResolveAddress(labels, *o.sp, address, error)) return false;
        machine::theMachine.machineState.sp = address;
    }
    for (const RegisterCheck& set : o.sets) {
        RegisterName name{};
        uint16_t value = 0;
        if (!ResolveRegisterValue(labels, set, name, value, error)) return false;
        name.write(value);
    }
    // Bytes past FFFF would land on 0000 and the program there.
    auto pastTheEnd = [&](const MemoryCheck& bytes) {
        if (address + bytes.bytes.size() <= 0x10000) return false;
        Fail(error, bytes.address.option + " " + bytes.address.text +
                        "=...: the bytes run past FFFF");
        return true;
    };
    for (const MemoryCheck& poke : o.pokes) {
        if (!ResolveAddress(labels, poke.address, address, error) || pastTheEnd(poke)) return false;
        for (uint8_t b : poke.bytes) machine::WriteByte(address++, b);
    }
    if (o.until) {
        if (!ResolveAddress(labels, *o.until, address, error)) return false;
        s.until = address;
        s.stopAddresses.push_back(address);
    }
    for (const Typed& b : o.breaks) {
        if (!ResolveAddress(labels, b, address, error)) return false;
        s.breaks[address] = true;
        s.stopAddresses.push_back(address);
    }
    if (o.countFrom) {
        if (!ResolveAddress(labels, *o.countFrom, r.countFrom, error)) return false;
        if (!ResolveAddress(labels, *o.countTo, r.countTo, error)) return false;
        r.counting = true;
        s.stopAddresses.push_back(r.countFrom);
        s.stopAddresses.push_back(r.countTo);
    }
    for (const auto& [from, to] : o.dumps) {
        uint16_t start = 0, end = 0;
        if (!ResolveAddress(labels, from, start, error) || !ResolveAddress(labels, to, end, error)) return false;
        if (end < start)
            return Fail(error,
                        "--dump " + from.text + "-" + to.text + ": the end lies before the start");
        r.dumps.emplace_back(start, end);
    }
    // The expected values are checked now, so a typing error costs no run.
    for (const RegisterCheck& expect : o.expects) {
        RegisterName name{};
        uint16_t value = 0;
        if (!ResolveRegisterValue(labels, expect, name, value, error)) return false;
    }
    for (const MemoryCheck& expect : o.expectMems)
        if (!ResolveAddress(labels, expect.address, address, error) || pastTheEnd(expect)) return false;
    for (const PortBytes& input : o.inputs) {
        std::size_t digits = 0;
        const auto port = ParseHexNumber(input.port.text, &digits);
        if (!port)
            return Fail(error, input.port.option + " " + input.port.text +
                                   "=...: the port is not a hexadecimal number");
        InputSource source;
        source.bytes = input.bytes;
        if (!input.file.empty() && !ReadInputFile(input.port.option, input.file, source, error))
            return false;
        InputQueue& queue = digits <= 2 ? s.shortInputs[static_cast<uint8_t>(*port)]
                                                        : s.inputs[*port];
        queue.sources.push_back(std::move(source));
    }
    for (const Typed& out : o.outPorts) {
        std::size_t digits = 0;
        const auto port = ParseHexNumber(out.text, &digits);
        if (!port)
            return Fail(error,
                        out.option + " " + out.text + ": the port is not a hexadecimal number");
        if (digits <= 2)
            s.shortOutPorts[*port] = true;
        else
            s.outPorts[*port] = true;
    }
    if (o.maxSteps) s.stepLimit = *o.maxSteps;
    if (o.maxTStates) s.tStateLimit = *o.maxTStates;
    if (o.trace) {
        if (o.traceFile.empty()) {
            s.trace = stdout;
        } else {
            s.trace = std::fopen(o.traceFile.c_str(), "w");
            if (!s.trace)
                return Fail(error, "--trace-file " + o.traceFile +
                                       ": cannot create: " + std::strerror(errno));
            s.ownTrace = true;
        }
    }
    if (o.call) {
        if (!ResolveAddress(labels, *o.call, r.callAddress, error)) return false;
        r.call = o.call->text;
        s.calling = true;
        s.spAfterReturn = machine::theMachine.machineState.sp;
        machine::theMachine.machineState.sp = static_cast<uint16_t>(machine::theMachine.machineState.sp - 2);
        machine::WriteWord(machine::theMachine.machineState.sp, CallReturnAddress);
        machine::theMachine.machineState.pc = r.callAddress;
        s.stopAddresses.push_back(CallReturnAddress);
    }
    r.outLog = o.outLog;
    for (uint16_t a : s.stopAddresses) s.watched[a] = true;
    return true;
}

// A fresh machine as the debugger has it after a load and a reset, with no one
// to drive the INT line and the stack at the top of memory, and a debugger that
// records no step history (nobody steps back here).
void ResetMachine(debugger::Debugger& d) {
    machine::InitialiseMachine();
    d.Reset();
    d.SetStepRecording(false);
    machine::theMachine.machineState.intLine = false;
    // Nobody looks at the trace ring here; --trace prints each step itself.
    machine::theMachine.traceRing.recording = false;
    machine::theMachine.machineState.sp = 0x0000;
}

void CheckExpectations(HeadlessState& s, const z80text::SymbolTable& labels) {
    for (const RegisterCheck& expect : s.options.expects) {
        RegisterName name{};
        uint16_t value = 0;
        std::string unused;
        ResolveRegisterValue(labels, expect, name, value, unused);
        const uint16_t actual = name.read();
        s.report.checks.push_back({std::string(name.name), Hex(value, name.digits),
                                   Hex(actual, name.digits), actual == value});
    }
    for (const MemoryCheck& expect : s.options.expectMems) {
        uint16_t address = 0;
        std::string unused;
        ResolveAddress(labels, expect.address, address, unused);
        std::string wanted, actual;
        for (std::size_t k = 0; k < expect.bytes.size(); ++k) {
            wanted += Hex(expect.bytes[k], 2);
            actual += Hex(machine::ReadByte(static_cast<uint16_t>(address + k)), 2);
        }
        s.report.checks.push_back({"memory " + Hex(address, 4), wanted, actual, wanted == actual});
    }
}

}  // namespace

int RunHeadless(debugger::Debugger& d, const std::vector<std::string>& arguments) {
    auto s = std::make_unique<HeadlessState>();
    std::string error;
    auto bad = [&](const std::string& message) {
        std::fprintf(stderr, "z80model --run: %s\n", message.c_str());
        return static_cast<int>(RunExit::badArguments);
    };
    if (!ParseRunOptions(arguments, s->options, error)) return bad(error);
    if (s->options.help) {
        std::fputs(RunUsage(), stdout);
        return 0;
    }
    s->cpm = s->options.cpm;
    if (s->cpm) {
        s->console.text = s->options.cpmText;
        s->cpmMachine = std::make_unique<cpm::CpmMachine>(StreamConsoleOf(*s));
    }
    s->report.file = s->options.file;
    d.SetProcessorMode(s->options.silicon ? machine::Mode::Silicon : machine::Mode::Documented);
    ResetMachine(d);
    if (!LoadProgram(*s, d.Labels(), error)) return bad(error);
    if (!ReadSymbolOptions(s->options.symbolFiles, d.Labels(), error)) return bad(error);
    if (!OutputsSpareTheInputs(s->options, error)) return bad(error);
    if (!SetUpRun(*s, d.Labels(), error) || !CoverageSourceReady(s->options, error)) {
        if (s->ownTrace) std::fclose(s->trace);
        return bad(error);
    }
    const uint16_t entry = machine::theMachine.machineState.pc;
    const bool profiled = WantsProfile(s->options);
    d.SetProfiling(profiled);

    // What the program prints shows up line by line, also in a pipe; a trace
    // on stdout would pay a write per line for that, so it keeps full buffers.
    // A CP/M program's prompt shows at a terminal before its line ends.
    if (!s->options.json && !(s->options.trace && s->trace == stdout))
        std::setvbuf(stdout, nullptr, s->cpm && isatty(STDOUT_FILENO) ? _IONBF : _IOLBF, 0);
    // From here on SIGINT and SIGTERM end the run with its report, not the process.
    platform::CatchStopSignals();
    {
        std::optional<platform::RawStandardInput> keys;
        if (s->cpm) keys.emplace();
        Run(*s, d);
        FlushHeldCr(*s);
    }

    RunReport& r = s->report;
    r.run = {s->steps, machine::theMachine.tStateCounter};
    r.exit = s->stop->exit;
    r.stopKind = s->stop->kind;
    r.stopMessage = s->stop->message;
    CheckExpectations(*s, d.Labels());
    // The trace's last lines may fail only as the file is closed: the run stopped
    // as it did, but its output is not whole.
    std::string lostOutput;
    if (s->ownTrace && std::fclose(s->trace) != 0 && r.exit != RunExit::outputLost) {
        lostOutput = "writing --trace-file " + s->options.traceFile + ": " + std::strerror(errno);
        if (r.exit < RunExit::signalBase) r.exit = RunExit::outputLost;
    }
    if (profiled) {
        d.SetProfiling(false);
        std::string problem;
        if (!WriteProfileFiles(s->options, d.CurrentProfile(), d.Labels(), entry, s->cpm,
                               problem)) {
            if (lostOutput.empty()) lostOutput = problem;
            if (r.exit < RunExit::signalBase) r.exit = RunExit::outputLost;
        }
    }
    bool failed = false;
    for (const CheckResult& c : r.checks) failed = failed || !c.ok;
    if (r.exit == RunExit::stoppedAsAsked && failed) r.exit = RunExit::expectFailed;

    if (s->options.json) {
        WriteJsonReport(r, stdout);
    } else if (!s->options.quiet) {
        // The report starts on a line of its own after what the program printed.
        if (s->lastOutput != '\n') std::fputc('\n', stdout);
        WriteTextReport(r, stdout);
    }
    // The text report says it already, unless it was the output that was lost;
    // otherwise a script's log shows why.
    const bool reportShown = !s->options.quiet && !s->options.json;
    const RunExit stopExit = s->stop->exit;
    if (!lostOutput.empty()) std::fprintf(stderr, "z80model --run: %s\n", lostOutput.c_str());
    if ((!reportShown || stopExit == RunExit::outputLost) && stopExit != RunExit::stoppedAsAsked)
        std::fprintf(stderr, "z80model --run: %s\n", r.stopMessage.c_str());
    if (!reportShown) {
        for (const CheckResult& c : r.checks)
            if (!c.ok)
                std::fprintf(stderr, "z80model --run: expect %s=%s failed, actual %s\n",
                             c.what.c_str(), c.expected.c_str(), c.actual.c_str());
    }
    // The report itself may be what is lost (a full disk, a closed stdout).
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && r.exit != RunExit::outputLost) {
        std::fprintf(stderr, "z80model --run: writing stdout: %s\n", std::strerror(errno));
        if (r.exit < RunExit::signalBase) r.exit = RunExit::outputLost;
    }
    return static_cast<int>(r.exit);
}

}  // namespace app
