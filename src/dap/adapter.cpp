#include "dap/adapter.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <optional>
#include <utility>

#include "dap/base64.h"
#include "debugger/register_names.h"
#include "debugger/run_exit.h"
#include "files/program_files.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace dap {

namespace {

namespace fs = std::filesystem;
using debugger::StopReason;
using z80text::Hex;

constexpr int ThreadId = 1;

// The variables the scopes show, by reference number.
enum Scope : int { registersScope = 1, flagsScope, alternateScope, controlScope, stackScope };
constexpr int StackWordsShown = 8;

std::string Address(uint16_t address) {
    return "0x" + Hex(address, 4);
}

// An address typed by a person, by the headless run's rule: a label of the
// program first (so "addb" is the routine, not ADDB), then a hex number as
// 47, 0x47, 47h or $47.
std::optional<uint16_t> AddressOf(const z80text::SymbolTable& labels, std::string_view text) {
    if (const auto value = z80text::FindSymbolValue(labels, text)) return value;
    return z80text::ParseHexNumber(text);
}

uint16_t MemoryReference(const z80text::SymbolTable& labels, const Arguments& arguments,
                         std::string_view name) {
    const std::string text = arguments.String(name);
    const auto address = AddressOf(labels, text);
    if (!address) throw BadRequest("\"" + text + "\" is not an address");
    return *address;
}

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// The scope a register of the report's list belongs to.
int ScopeOf(std::string_view name) {
    if (name.substr(0, 2) == "F.") return flagsScope;
    if (name.back() == '\'') return alternateScope;
    for (std::string_view control :
         {"IX", "IY", "SP", "PC", "I", "R", "WZ", "Q", "IM", "IFF1", "IFF2"})
        if (name == control) return controlScope;
    return registersScope;
}

std::string LabelAt(const z80text::SymbolTable& labels, uint16_t address) {
    const auto name = z80text::FindSymbolName(labels, address);
    return name ? std::string(*name) : std::string();
}

// The nearest label at or below address, for naming the routine it is in.
std::string RoutineName(const z80text::SymbolTable& labels, uint16_t address) {
    int best = -1;
    const auto at = [&labels](int k) -> const z80text::Symbol& {
        return labels.entries[static_cast<std::size_t>(k)];
    };
    for (int k = 0; k < labels.count; ++k) {
        if (at(k).value <= address && (best < 0 || at(k).value > at(best).value)) best = k;
    }
    if (best < 0) return Hex(address, 4);
    const z80text::Symbol& symbol = at(best);
    return symbol.value == address
               ? symbol.name
               : symbol.name + "+" +
                     Hex(address - symbol.value,
                         1 + (address - symbol.value > 15) + (address - symbol.value > 255));
}

// A call of the stack trace: where it was made and the routine it entered.
struct StackCall {
    uint16_t callSite;
    uint16_t target;
};

// The calls whose return addresses are on the stack now, innermost first: a
// word above SP that follows a CALL nn, a CALL cc,nn or an RST. The batch run
// that a continue uses sees no single call go by, so the frames are read back
// from the stack the calls left.
std::vector<StackCall> CallsOnStack() {
    constexpr int MaxFrames = 64;
    constexpr unsigned SearchedBytes = 512;
    std::vector<StackCall> calls;
    const uint16_t sp = machine::theMachine.machineState.sp;
    for (unsigned offset = 0; offset + 1 < SearchedBytes && calls.size() < MaxFrames; offset += 2) {
        if (sp + offset + 1 > 0xFFFF) break;
        const uint16_t back = machine::ReadWord(static_cast<uint16_t>(sp + offset));
        const uint8_t callOp = machine::ReadByte(static_cast<uint16_t>(back - 3));
        const uint8_t rstOp = machine::ReadByte(static_cast<uint16_t>(back - 1));
        if (callOp == 0xCD || (callOp & 0xC7) == 0xC4) {
            calls.push_back({static_cast<uint16_t>(back - 3),
                             machine::ReadWord(static_cast<uint16_t>(back - 2))});
        } else if ((rstOp & 0xC7) == 0xC7) {
            calls.push_back({static_cast<uint16_t>(back - 1), static_cast<uint16_t>(rstOp & 0x38)});
        }
    }
    return calls;
}

}  // namespace

Adapter::Adapter(debugger::Debugger& d, Send send, Poll poll)
    : debugger_(d), send_(std::move(send)), poll_(std::move(poll)) {}

Adapter::~Adapter() = default;

// --- messages ---------------------------------------------------------------

void Adapter::Respond(const Request& request, Json body) {
    send_({{"seq", nextSeq_++},
           {"type", "response"},
           {"request_seq", request.seq},
           {"success", true},
           {"command", request.command},
           {"body", std::move(body)}});
}

void Adapter::Fail(const Request& request, const std::string& message) {
    send_({{"seq", nextSeq_++},
           {"type", "response"},
           {"request_seq", request.seq},
           {"success", false},
           {"command", request.command},
           {"message", message},
           {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}});
}

void Adapter::SendEvent(std::string_view name, Json body) {
    send_({{"seq", nextSeq_++}, {"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void Adapter::Handle(std::string_view body) {
    Decoded decoded = DecodeMessage(body);
    if (decoded.kind == Decoded::Kind::ignored) return;
    if (decoded.kind == Decoded::Kind::malformed) {
        Fail(decoded.request, decoded.error);
        return;
    }
    const Request& request = decoded.request;
    try {
        Dispatch(request);
    } catch (const BadRequest& problem) {
        Fail(request, problem.what());
    } catch (const Json::exception& problem) {
        Fail(request, std::string("wrong argument types: ") + problem.what());
    } catch (const std::exception& problem) {
        Fail(request, problem.what());
    }
}

void Adapter::Dispatch(const Request& request) {
    const std::string& c = request.command;
    static constexpr std::string_view Known[] = {"initialize",
                                                 "disconnect",
                                                 "terminate",
                                                 "launch",
                                                 "threads",
                                                 "setExceptionBreakpoints",
                                                 "pause",
                                                 "configurationDone",
                                                 "setBreakpoints",
                                                 "setFunctionBreakpoints",
                                                 "setInstructionBreakpoints",
                                                 "dataBreakpointInfo",
                                                 "setDataBreakpoints",
                                                 "stackTrace",
                                                 "scopes",
                                                 "variables",
                                                 "setVariable",
                                                 "evaluate",
                                                 "readMemory",
                                                 "writeMemory",
                                                 "disassemble",
                                                 "continue",
                                                 "next",
                                                 "stepIn",
                                                 "stepOut",
                                                 "stepBack",
                                                 "reverseContinue",
                                                 "restart"};
    if (std::find(std::begin(Known), std::end(Known), c) == std::end(Known))
        return Fail(request, "unknown command \"" + c + "\"");
    if (c == "initialize") return Initialize(request);
    if (!initialized_) return Fail(request, "the first request must be initialize");
    if (c == "disconnect") return Disconnect(request, false);
    if (c == "terminate") return Disconnect(request, true);
    if (c == "launch") return Launch(request);
    if (c == "threads")
        return Respond(request, {{"threads", {{{"id", ThreadId}, {"name", "Z80"}}}}});
    if (c == "setExceptionBreakpoints") return SetExceptionBreakpoints(request);
    if (!launched_) return Fail(request, "no program yet: launch one first");
    if (c == "pause") return Pause(request);

    if (c == "configurationDone") return ConfigurationDone(request);
    if (c == "setBreakpoints") return SetBreakpoints(request);
    if (c == "setFunctionBreakpoints") return SetFunctionBreakpoints(request);
    if (c == "setInstructionBreakpoints") return SetInstructionBreakpoints(request);
    if (c == "dataBreakpointInfo") return DataBreakpointInfo(request);
    if (c == "setDataBreakpoints") return SetDataBreakpoints(request);
    if (c == "stackTrace") return StackTrace(request);
    if (c == "scopes") return Scopes(request);
    if (c == "variables") return Variables(request);
    if (c == "setVariable") return SetVariable(request);
    if (c == "evaluate") return Evaluate(request);
    if (c == "readMemory") return ReadMemory(request);
    if (c == "writeMemory") return WriteMemory(request);
    if (c == "disassemble") return Disassemble(request);

    if (running_) return Fail(request, "the program is running: pause it first");
    if (c == "restart") return Restart(request);
    if (ended_) return Fail(request, "the program has ended: restart it");
    if (!configured_) return Fail(request, "configurationDone has not come yet");
    if (c == "continue") return Run(request, RunKind::continueRun);
    if (c == "next") return Run(request, RunKind::next);
    if (c == "stepIn") return Run(request, RunKind::stepIn);
    if (c == "stepOut") return Run(request, RunKind::stepOut);
    if (c == "stepBack") return StepBack(request);
    return ReverseContinue(request);
}

// --- session ----------------------------------------------------------------

void Adapter::Initialize(const Request& request) {
    if (initialized_) return Fail(request, "initialize came twice");
    const Arguments arguments(request.arguments);
    lineBase_ = arguments.Boolean("linesStartAt1", true) ? 1 : 0;
    initialized_ = true;
    Respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsFunctionBreakpoints", true},
                      {"supportsInstructionBreakpoints", true},
                      {"supportsDataBreakpoints", true},
                      {"supportsStepBack", true},
                      {"supportsSetVariable", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsReadMemoryRequest", true},
                      {"supportsWriteMemoryRequest", true},
                      {"supportsDisassembleRequest", true},
                      {"supportsRestartRequest", true},
                      {"supportsTerminateRequest", true},
                      {"exceptionBreakpointFilters",
                       {{{"filter", "undefined"}, {"label", "Undefined opcode"}, {"default", true}},
                        {{"filter", "halt"}, {"label", "HALT"}, {"default", false}}}}});
}

void Adapter::Launch(const Request& request) {
    if (launched_) return Fail(request, "a program is launched already");
    std::string error;
    if (!LoadProgram(request.arguments, error)) return Fail(request, error);
    launched_ = true;
    Respond(request);
    // Only now: the editor sends its breakpoints after this event, and source
    // lines need the map the launch has read.
    SendEvent("initialized");
}

void Adapter::ConfigurationDone(const Request& request) {
    if (configured_) return Fail(request, "configurationDone came twice");
    configured_ = true;
    Respond(request);
    Start();
}

void Adapter::Start() {
    if (stopOnEntry_) {
        Stopped("entry");
    } else {
        RunAndReport(RunKind::continueRun);
    }
}

void Adapter::Restart(const Request& request) {
    Json arguments = launchArguments_;
    if (const Arguments given(request.arguments); given.Has("arguments"))
        arguments = given.Object("arguments");
    std::string error;
    if (!LoadProgram(arguments, error)) return Fail(request, error);
    Respond(request);
    for (auto& [path, breakpoints] : sourceBreakpoints_) ResolveSourceBreakpoints(path, nullptr);
    PlaceBreakpoints();
    if (configured_) Start();
}

void Adapter::Disconnect(const Request& request, bool terminate) {
    finished_ = true;
    Respond(request);
    if (terminate && !ended_) SendEvent("terminated");
}

bool Adapter::LoadProgram(const Json& json, std::string& error) {
    const Arguments arguments(json);
    const std::string program = arguments.String("program");
    const bool cpm = arguments.Boolean("cpm", false);
    consoleInput_ = arguments.OptionalString("console").value_or("");
    consoleTaken_ = 0;
    const std::string processor = arguments.OptionalString("processor").value_or("documented");
    if (processor != "documented" && processor != "silicon") {
        error = "processor must be \"documented\" or \"silicon\"";
        return false;
    }
    std::error_code problem;
    if (!fs::is_regular_file(program, problem)) {
        error = program + ": no such regular file";
        return false;
    }

    // A fresh machine, as the headless run starts it: no one drives the INT
    // line, the stack at the top of memory.
    debugger_.SetProcessorMode(processor == "silicon" ? machine::Mode::Silicon
                                                      : machine::Mode::Documented);
    machine::InitialiseMachine();
    machine::theMachine.machineState.intLine = false;
    machine::theMachine.machineState.sp = 0x0000;
    debugger_.Reset();
    cpm_.reset();
    if (cpm) {
        cpm_ = std::make_unique<cpm::CpmMachine>(
            cpm::Console{[this] {
                             return consoleTaken_ < consoleInput_.size()
                                        ? static_cast<uint8_t>(consoleInput_[consoleTaken_++])
                                        : cpm::EndOfInput;
                         },
                         [this] {
                             return consoleTaken_ < consoleInput_.size() ? cpm::InputState::waiting
                                                                         : cpm::InputState::ended;
                         },
                         [this](uint8_t c) { output_ += static_cast<char>(c); }});
        error = cpm_->Load(program, false, debugger_.Labels());
        if (error.empty()) error = cpm_->Prepare({});
        if (!error.empty()) {
            error = program + ": " + error;
            cpm_.reset();
            return false;
        }
    } else
        switch (files::ReadProgramFile(program, debugger_.Labels()).outcome) {
            case files::LoadOutcome::loaded: break;
            case files::LoadOutcome::cannotOpen: error = program + ": cannot read it"; return false;
            case files::LoadOutcome::structureError:
                error = program + ": not a program file this debugger reads (a structure error)";
                return false;
            case files::LoadOutcome::checksumError:
                error = program + ": a record's checksum does not match";
                return false;
        }
    for (const char* name : {"pc", "sp"}) {
        if (const auto text = arguments.OptionalString(name)) {
            const auto value = AddressOf(debugger_.Labels(), *text);
            if (!value) {
                error = std::string(name) + ": \"" + *text + "\" is neither hex nor a label";
                return false;
            }
            (name[0] == 'p' ? machine::theMachine.machineState.pc
                            : machine::theMachine.machineState.sp) = *value;
        }
    }

    inputs_.clear();
    shortInputs_.clear();
    inputTaken_.clear();
    for (const auto& [port, bytes] : arguments.Object("input").items()) {
        std::size_t digits = 0;
        const auto number = z80text::ParseHexNumber(port, &digits);
        std::vector<uint8_t> queued;
        if (!number || !bytes.is_string() ||
            !z80text::ParseHexBytes(bytes.get<std::string>(), queued)) {
            error =
                "input: expected {\"PORT\": \"BYTES\"} with hex ports and bytes (\"01\": \"48 "
                "65\")";
            return false;
        }
        auto& queue = digits <= 2 ? shortInputs_[static_cast<uint8_t>(*number)] : inputs_[*number];
        queue.insert(queue.end(), queued.begin(), queued.end());
    }
    outputPorts_.clear();
    shortOutputPorts_.clear();
    for (const Json& port : arguments.Array("output")) {
        std::size_t digits = 0;
        const auto number = port.is_string()
                                ? z80text::ParseHexNumber(port.get<std::string>(), &digits)
                                : std::nullopt;
        if (!number) {
            error = "output: expected an array of hex port numbers (\"01\")";
            return false;
        }
        if (digits <= 2)
            shortOutputPorts_.insert(static_cast<uint8_t>(*number));
        else
            outputPorts_.insert(*number);
    }

    const std::string frames = arguments.OptionalString("callFrames").value_or("stack");
    if (frames != "stack" && frames != "tracked") {
        error = "callFrames must be \"stack\" or \"tracked\"";
        return false;
    }
    trackedFrames_ = frames == "tracked";
    debugger_.SetProfiling(trackedFrames_);
    if (trackedFrames_) debugger_.CurrentProfile().Clear();

    ReadSourceMap(arguments, fs::absolute(program));
    PlaceBreakpoints();
    stopOnEntry_ = arguments.Boolean("stopOnEntry", false);
    launchArguments_ = json;
    ended_ = false;
    inputExhausted_ = false;
    output_.clear();
    return true;
}

// The listing given, else the program itself when it is one, else a listing
// beside the program with its name; the map's source files are looked for
// where the listing names them, beside it, and among `sources`.
void Adapter::ReadSourceMap(const Arguments& arguments, const fs::path& program) {
    sourceMap_ = {};
    sourcePaths_.clear();
    std::vector<fs::path> sources;
    for (const Json& source : arguments.Array("sources")) {
        if (!source.is_string()) throw BadRequest("argument \"sources\" must hold strings");
        sources.push_back(fs::absolute(source.get<std::string>()));
    }
    fs::path listing;
    std::error_code problem;
    if (const auto given = arguments.OptionalString("listing")) {
        listing = fs::absolute(*given);
    } else if (files::ProgramKindOf(program) == files::ProgramKind::assemblerListing) {
        listing = program;
    } else {
        // The listing of the same name, else sdcc's debug file of a C program.
        listing = fs::path(program).replace_extension(".lst");
        if (!fs::is_regular_file(listing, problem))
            listing = fs::path(program).replace_extension(".cdb");
    }
    if (!fs::is_regular_file(listing, problem)) return;
    std::ifstream in(listing, std::ios::binary);
    std::string extension = listing.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A numbered listing names no source: the first source file given, else
    // the listing's own name with ".asm".
    fs::path numbered = fs::path(listing).replace_extension(".asm");
    for (const fs::path& source : sources)
        if (fs::is_regular_file(source, problem)) {
            numbered = source;
            break;
        }
    if (extension == ".cdb")
        sourceMap_.ReadSdccDebug(in);
    else
        sourceMap_.ReadListing(in, numbered.string());
    for (const std::string& name : sourceMap_.Files()) {
        const fs::path named(name);
        std::vector<fs::path> candidates;
        if (named.is_absolute()) candidates.push_back(named);
        candidates.push_back(listing.parent_path() / named);
        for (const fs::path& source : sources) {
            if (fs::is_directory(source, problem)) candidates.push_back(source / named);
            if (source.filename() == named.filename()) candidates.push_back(source);
        }
        fs::path found = candidates.front();
        for (const fs::path& candidate : candidates)
            if (fs::is_regular_file(candidate, problem)) {
                found = candidate;
                break;
            }
        sourcePaths_.push_back(fs::weakly_canonical(found, problem));
    }
}

std::optional<int> Adapter::FileIndexOf(const std::string& path) const {
    std::error_code problem;
    const fs::path wanted = fs::weakly_canonical(fs::absolute(path), problem);
    for (std::size_t k = 0; k < sourcePaths_.size(); ++k)
        if (sourcePaths_[k] == wanted) return static_cast<int>(k);
    // The editor may know the file by another path (a link, a copy): the name
    // alone, when only one source has it.
    std::optional<int> byName;
    for (std::size_t k = 0; k < sourcePaths_.size(); ++k) {
        if (sourcePaths_[k].filename() != wanted.filename()) continue;
        if (byName) return std::nullopt;
        byName = static_cast<int>(k);
    }
    return byName;
}

Json Adapter::SourceOf(uint16_t address, int& line) const {
    const auto location = sourceMap_.LocationOf(address);
    line = 0;
    if (!location) return nullptr;
    line = EditorLine(location->line);
    const fs::path& path = sourcePaths_[static_cast<std::size_t>(location->file)];
    return {{"name", path.filename().string()}, {"path", path.string()}};
}

// --- breakpoints ------------------------------------------------------------

void Adapter::SetBreakpoints(const Request& request) {
    const Arguments arguments(request.arguments);
    const Arguments source(arguments.Object("source"));
    const std::string path = source.String("path");
    std::vector<SourceBreakpoint>& list = sourceBreakpoints_[path];
    list.clear();
    for (const Json& asked : arguments.Array("breakpoints")) {
        const Arguments breakpoint(asked);
        list.push_back({nextBreakpointId_++, static_cast<int>(breakpoint.Integer("line"))});
    }
    Json answers = Json::array();
    ResolveSourceBreakpoints(path, &answers);
    PlaceBreakpoints();
    Respond(request, {{"breakpoints", answers}});
}

// Each breakpoint of the file at the first line with code at or after its
// own, saying so where that is another line.
void Adapter::ResolveSourceBreakpoints(const std::string& path, Json* answers) {
    std::vector<Placed>& placedHere = sourcePlaced_[path];
    placedHere.clear();
    const std::optional<int> file = FileIndexOf(path);
    for (const SourceBreakpoint& breakpoint : sourceBreakpoints_[path]) {
        Json answer = {{"id", breakpoint.id}, {"verified", false}, {"line", breakpoint.line}};
        const auto code =
            file ? sourceMap_.CodeAtOrAfter(*file, SourceLine(breakpoint.line)) : std::nullopt;
        if (!file) {
            answer["message"] = "no listing of this program maps this file";
        } else if (!code) {
            answer["message"] = "no code at or after this line";
        } else {
            placedHere.push_back({breakpoint.id, code->address});
            answer["verified"] = true;
            answer["line"] = EditorLine(code->line);
            answer["instructionReference"] = Address(code->address);
            if (EditorLine(code->line) != breakpoint.line)
                answer["message"] = "moved to line " + std::to_string(EditorLine(code->line)) +
                                    ", the first with code";
        }
        if (answers) answers->push_back(answer);
    }
}

void Adapter::PlaceBreakpoints() {
    machine::ClearBreakpoints(0x0000, 0xFFFF);
    // The CP/M machine answers its calls where runs stop: at its traps.
    if (cpm_)
        for (const uint16_t trap : cpm::CpmMachine::TrapAddresses())
            debugger_.SetBreakpoint(trap, true);
    for (const auto& [path, placed] : sourcePlaced_)
        for (const Placed& p : placed) debugger_.SetBreakpoint(p.address, true);
    for (const auto* list : {&functionPlaced_, &instructionPlaced_})
        for (const Placed& placed : *list) debugger_.SetBreakpoint(placed.address, true);
}

void Adapter::SetFunctionBreakpoints(const Request& request) {
    const Arguments arguments(request.arguments);
    functionPlaced_.clear();
    Json answers = Json::array();
    for (const Json& asked : arguments.Array("breakpoints")) {
        const std::string name = Trim(Arguments(asked).String("name"));
        const int id = nextBreakpointId_++;
        const auto address = AddressOf(debugger_.Labels(), name);
        Json answer = {{"id", id}, {"verified", address.has_value()}};
        if (address) {
            functionPlaced_.push_back({id, *address});
            answer["instructionReference"] = Address(*address);
            int line = 0;
            const Json source = SourceOf(*address, line);
            if (!source.is_null()) {
                answer["source"] = source;
                answer["line"] = line;
            }
        } else {
            answer["message"] = "\"" + name + "\" is neither a label nor an address";
        }
        answers.push_back(answer);
    }
    PlaceBreakpoints();
    Respond(request, {{"breakpoints", answers}});
}

void Adapter::SetInstructionBreakpoints(const Request& request) {
    const Arguments arguments(request.arguments);
    instructionPlaced_.clear();
    Json answers = Json::array();
    for (const Json& asked : arguments.Array("breakpoints")) {
        const Arguments breakpoint(asked);
        const uint16_t base =
            MemoryReference(debugger_.Labels(), breakpoint, "instructionReference");
        const auto address =
            static_cast<uint16_t>(base + breakpoint.OptionalInteger("offset").value_or(0));
        const int id = nextBreakpointId_++;
        instructionPlaced_.push_back({id, address});
        answers.push_back(
            {{"id", id}, {"verified", true}, {"instructionReference", Address(address)}});
    }
    PlaceBreakpoints();
    Respond(request, {{"breakpoints", answers}});
}

void Adapter::DataBreakpointInfo(const Request& request) {
    const Arguments arguments(request.arguments);
    const std::string name = Trim(arguments.String("name"));
    // A memory cell by address or label, "(HL)" for where a pair points, or
    // a pair's or register's name for the cell it points at.
    std::string_view inner = name;
    if (inner.size() > 2 && inner.front() == '(' && inner.back() == ')')
        inner = inner.substr(1, inner.size() - 2);
    std::optional<uint16_t> address;
    if (const auto reg = debugger::FindRegister(inner); reg && reg->digits == 4)
        address = reg->read();
    else
        address = AddressOf(debugger_.Labels(), inner);
    const int64_t bytes = std::clamp<int64_t>(arguments.OptionalInteger("bytes").value_or(1), 1,
                                              0x10000 - (address ? *address : 0));
    if (!address) {
        Respond(request,
                {{"dataId", nullptr}, {"description", "\"" + name + "\" is no memory address"}});
        return;
    }
    const auto last = static_cast<uint16_t>(*address + bytes - 1);
    Respond(request,
            {{"dataId", Hex(*address, 4) + "-" + Hex(last, 4)},
             {"description", bytes == 1 ? "the byte at " + Hex(*address, 4)
                                        : "the bytes " + Hex(*address, 4) + "-" + Hex(last, 4)},
             {"accessTypes", {"write"}},
             {"canPersist", false}});
}

void Adapter::SetDataBreakpoints(const Request& request) {
    const Arguments arguments(request.arguments);
    debugger_.watches.Clear();
    dataBreakpointIds_.clear();
    Json answers = Json::array();
    for (const Json& asked : arguments.Array("breakpoints")) {
        const Arguments breakpoint(asked);
        const std::string dataId = breakpoint.String("dataId");
        const std::string access = breakpoint.OptionalString("accessType").value_or("write");
        const int id = nextBreakpointId_++;
        Json answer = {{"id", id}, {"verified", false}};
        const std::size_t dash = dataId.find('-');
        const auto first = z80text::ParseHexWord(dataId.substr(0, dash));
        const auto last =
            dash == std::string::npos ? first : z80text::ParseHexWord(dataId.substr(dash + 1));
        if (!first || !last) {
            answer["message"] = "not a data breakpoint of this debugger: " + dataId;
        } else if (access != "write") {
            answer["message"] = "only writes are watched";
        } else if (!debugger_.watches.Add(*first, *last)) {
            answer["message"] =
                "at most " + std::to_string(debugger::MaxWatches) + " memory watches";
        } else {
            answer["verified"] = true;
            dataBreakpointIds_.push_back(id);
        }
        answers.push_back(answer);
    }
    Respond(request, {{"breakpoints", answers}});
}

void Adapter::SetExceptionBreakpoints(const Request& request) {
    const Arguments arguments(request.arguments);
    stopOnHalt_ = false;
    stopOnUndefined_ = false;
    Json answers = Json::array();
    for (const Json& filter : arguments.Array("filters")) {
        if (!filter.is_string()) throw BadRequest("argument \"filters\" must hold strings");
        const bool known = filter == "halt" || filter == "undefined";
        if (filter == "halt") stopOnHalt_ = true;
        if (filter == "undefined") stopOnUndefined_ = true;
        answers.push_back({{"verified", known}});
    }
    Respond(request, {{"breakpoints", answers}});
}

// --- looking at the machine -------------------------------------------------

void Adapter::StackTrace(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t start = std::max<int64_t>(0, arguments.OptionalInteger("startFrame").value_or(0));
    const int64_t levels = arguments.OptionalInteger("levels").value_or(0);
    std::vector<StackCall> calls;
    if (trackedFrames_) {
        const auto live =
            debugger_.CurrentProfile().Frames().Live(machine::theMachine.machineState.sp);
        for (auto frame = live.rbegin(); frame != live.rend(); ++frame)
            calls.push_back({frame->callSite, frame->target});
    } else {
        calls = CallsOnStack();
    }
    Json frames = Json::array();
    const int64_t total = static_cast<int64_t>(calls.size()) + 1;
    for (int64_t k = start; k < total && (levels <= 0 || k < start + levels); ++k) {
        // Frame 0 is at PC, in the routine the innermost call entered; frame k
        // is at the call site of call k - 1, in the routine call k entered.
        const uint16_t pc = k == 0 ? machine::theMachine.machineState.pc
                                   : calls[static_cast<std::size_t>(k - 1)].callSite;
        std::string name;
        if (k < static_cast<int64_t>(calls.size())) {
            const uint16_t entered = calls[static_cast<std::size_t>(k)].target;
            name = LabelAt(debugger_.Labels(), entered).empty()
                       ? Hex(entered, 4)
                       : LabelAt(debugger_.Labels(), entered);
            // A routine that jumped away from where the call entered: where it is now.
            if (RoutineName(debugger_.Labels(), pc) != name && pc < entered)
                name = RoutineName(debugger_.Labels(), pc);
        } else {
            name = RoutineName(debugger_.Labels(), pc);
        }
        int line = 0;
        Json frame = {{"id", k},
                      {"name", name},
                      {"instructionPointerReference", Address(pc)},
                      {"column", line}};
        const Json source = SourceOf(pc, line);
        frame["line"] = line;
        if (!source.is_null()) {
            frame["source"] = source;
            frame["column"] = lineBase_;
        }
        frames.push_back(frame);
    }
    Respond(request, {{"stackFrames", frames}, {"totalFrames", total}});
}

void Adapter::Scopes(const Request& request) {
    const auto scope = [](const char* name, int reference, int count) {
        return Json{{"name", name},
                    {"variablesReference", reference},
                    {"namedVariables", count},
                    {"expensive", false}};
    };
    Respond(request,
            {{"scopes",
              {scope("Registers", registersScope, 12), scope("Flags", flagsScope, 6),
               scope("Alternate set", alternateScope, 4), scope("Control", controlScope, 11),
               scope("Stack", stackScope, StackWordsShown)}}});
}

void Adapter::Variables(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t reference = arguments.Integer("variablesReference");
    Json variables = Json::array();
    if (reference == stackScope) {
        for (int k = 0; k < StackWordsShown; ++k) {
            const auto at = static_cast<uint16_t>(machine::theMachine.machineState.sp + 2 * k);
            const uint16_t word = machine::ReadWord(at);
            variables.push_back({{"name", "SP+" + std::to_string(2 * k)},
                                 {"value", Hex(word, 4)},
                                 {"variablesReference", 0},
                                 {"memoryReference", Address(at)}});
        }
    } else if (reference >= registersScope && reference < stackScope) {
        for (int k = 0; k < debugger::RegisterNameCount(); ++k) {
            const debugger::RegisterName& r = debugger::RegisterNameAt(k);
            if (ScopeOf(r.name) != reference) continue;
            Json variable = {{"name", r.name},
                             {"value", Hex(r.read(), r.digits)},
                             {"evaluateName", r.name},
                             {"variablesReference", 0}};
            if (r.digits == 4) variable["memoryReference"] = Address(r.read());
            variables.push_back(variable);
        }
    } else {
        throw BadRequest("no variables with reference " + std::to_string(reference));
    }
    Respond(request, {{"variables", variables}});
}

void Adapter::SetVariable(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t reference = arguments.Integer("variablesReference");
    const std::string name = arguments.String("name");
    const std::string value = Trim(arguments.String("value"));
    if (reference == stackScope) {
        // Only the words the scope shows: SP+0, SP+2, ...
        int offset = -1;
        for (int k = 0; k < StackWordsShown; ++k)
            if (name == "SP+" + std::to_string(2 * k)) offset = 2 * k;
        const auto address = AddressOf(debugger_.Labels(), value);
        if (offset < 0 || !address) throw BadRequest("expected a word for " + name);
        const auto at = static_cast<uint16_t>(machine::theMachine.machineState.sp + offset);
        machine::WriteWord(at, *address);
        return Respond(request, {{"value", Hex(*address, 4)}});
    }
    const auto r = debugger::FindRegister(name);
    if (!r) throw BadRequest("no register " + name);
    if (ScopeOf(r->name) != reference)
        throw BadRequest("no variable " + name + " with reference " + std::to_string(reference));
    const auto number =
        r->digits == 4 ? AddressOf(debugger_.Labels(), value) : z80text::ParseHexWord(value);
    if (!number || *number > r->maximum)
        throw BadRequest(value + " does not fit " + std::string(r->name) + " (at most " +
                         Hex(r->maximum, r->digits) + ")");
    r->write(*number);
    Respond(request, {{"value", Hex(r->read(), r->digits)}});
}

void Adapter::Evaluate(const Request& request) {
    const Arguments arguments(request.arguments);
    const std::string expression = Trim(arguments.String("expression"));
    std::string_view inner = expression;
    const bool memory = inner.size() > 2 && inner.front() == '(' && inner.back() == ')';
    if (memory) inner = inner.substr(1, inner.size() - 2);
    const auto reg = debugger::FindRegister(inner);
    std::optional<uint16_t> value =
        reg ? std::optional<uint16_t>(reg->read()) : AddressOf(debugger_.Labels(), inner);
    if (!value || (memory && reg && reg->digits != 4))
        throw BadRequest("cannot evaluate \"" + expression +
                         "\": a register, a label, a hex number or (one of them)");
    Json body = {{"variablesReference", 0}};
    if (memory) {
        body["result"] = Hex(machine::ReadByte(*value), 2);
        body["memoryReference"] = Address(*value);
    } else if (reg) {
        body["result"] = Hex(*value, reg->digits);
        if (reg->digits == 4) body["memoryReference"] = Address(*value);
    } else {
        body["result"] = Hex(*value, 4);
        body["memoryReference"] = Address(*value);
    }
    Respond(request, body);
}

void Adapter::ReadMemory(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t start = MemoryReference(debugger_.Labels(), arguments, "memoryReference") +
                          arguments.OptionalInteger("offset").value_or(0);
    const int64_t count = arguments.Integer("count");
    if (count < 0) throw BadRequest("argument \"count\" must not be negative");
    // Memory ends at FFFF: what lies beyond it, or before 0000, is unreadable.
    const int64_t first = std::clamp<int64_t>(start, 0, 0x10000);
    const int64_t last = std::clamp<int64_t>(start + count, 0, 0x10000);
    const int64_t readable = std::max<int64_t>(0, last - first);
    Json body = {{"address", Address(static_cast<uint16_t>(first & 0xFFFF))},
                 {"data", EncodeBase64(machine::MemoryBytes() + (first & 0xFFFF),
                                       static_cast<std::size_t>(readable))}};
    if (readable < count) body["unreadableBytes"] = count - readable;
    Respond(request, body);
}

void Adapter::WriteMemory(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t start = MemoryReference(debugger_.Labels(), arguments, "memoryReference") +
                          arguments.OptionalInteger("offset").value_or(0);
    const auto data = DecodeBase64(arguments.String("data"));
    if (!data) throw BadRequest("argument \"data\" is not base64");
    if (start < 0 || start > 0xFFFF) throw BadRequest("the address lies outside memory");
    const int64_t room = 0x10000 - start;
    const int64_t written = std::min<int64_t>(room, static_cast<int64_t>(data->size()));
    if (written < static_cast<int64_t>(data->size()) && !arguments.Boolean("allowPartial", false))
        throw BadRequest("the bytes run past FFFF");
    for (int64_t k = 0; k < written; ++k)
        machine::WriteByte(static_cast<uint16_t>(start + k), (*data)[static_cast<std::size_t>(k)]);
    Respond(request, {{"bytesWritten", written}});
    SendEvent("memory", {{"memoryReference", Address(static_cast<uint16_t>(start))},
                         {"offset", 0},
                         {"count", written}});
}

void Adapter::Disassemble(const Request& request) {
    const Arguments arguments(request.arguments);
    const int64_t base = MemoryReference(debugger_.Labels(), arguments, "memoryReference") +
                         arguments.OptionalInteger("offset").value_or(0);
    const int64_t offset = arguments.OptionalInteger("instructionOffset").value_or(0);
    const int64_t count = arguments.Integer("instructionCount");
    if (count < 0 || count > 65536)
        throw BadRequest("argument \"instructionCount\" must lie in 0-65536");
    const z80text::SymbolTable& labels = debugger_.Labels();
    const z80text::CodeSource code = debugger_.Code(
        arguments.Boolean("resolveSymbols", true) && labels.count > 0 ? &labels : nullptr);

    // Instructions have no fixed length: those before the base address are
    // found by decoding forward from far enough below it (four bytes each at
    // most), keeping the starts that lead up to it.
    std::vector<int64_t> starts;
    int64_t at = base;
    if (offset < 0) {
        std::vector<int64_t> before;
        for (int64_t a = std::max<int64_t>(0, base + 4 * offset); a < base;)
            before.push_back(a), a += machine::InstructionLength(static_cast<uint16_t>(a));
        const std::size_t wanted = static_cast<std::size_t>(-offset);
        for (std::size_t k = before.size() < wanted ? wanted - before.size() : 0; k > 0; --k)
            starts.push_back(-1);
        starts.insert(starts.end(),
                      before.end() - static_cast<std::ptrdiff_t>(std::min(wanted, before.size())),
                      before.end());
    } else {
        for (int64_t k = 0; k < offset && at <= 0xFFFF; ++k)
            at += machine::InstructionLength(static_cast<uint16_t>(at));
    }
    while (static_cast<int64_t>(starts.size()) < count) {
        starts.push_back(at <= 0xFFFF ? at : -1);
        if (at <= 0xFFFF) at += machine::InstructionLength(static_cast<uint16_t>(at));
    }
    starts.resize(static_cast<std::size_t>(count));

    Json instructions = Json::array();
    for (int64_t a : starts) {
        if (a < 0) {
            // Outside memory: the protocol wants a place holder, not a gap.
            instructions.push_back(
                {{"address", "0x" + Hex(static_cast<unsigned>(std::max<int64_t>(a, 0)), 4)},
                 {"instruction", "??"},
                 {"presentationHint", "invalid"}});
            continue;
        }
        const auto address = static_cast<uint16_t>(a);
        const int length = machine::InstructionLength(address);
        std::string bytes;
        for (int k = 0; k < length; ++k)
            bytes += (k ? " " : "") + Hex(machine::ReadByte(static_cast<uint16_t>(address + k)), 2);
        std::string text = z80text::DisassembleInstruction(address, code);
        Json instruction = {{"address", Address(address)},
                            {"instructionBytes", bytes},
                            {"instruction", text.empty() ? "-?-" : text}};
        if (const std::string label = LabelAt(debugger_.Labels(), address); !label.empty())
            instruction["symbol"] = label;
        int line = 0;
        const Json source = SourceOf(address, line);
        if (!source.is_null()) {
            instruction["location"] = source;
            instruction["line"] = line;
        }
        instructions.push_back(instruction);
    }
    Respond(request, {{"instructions", instructions}});
}

// --- running ----------------------------------------------------------------

debugger::PortAnswer Adapter::QueuedInput(void* self, uint16_t port) {
    Adapter& a = *static_cast<Adapter*>(self);
    std::vector<uint8_t>* queue = nullptr;
    if (const auto full = a.inputs_.find(port); full != a.inputs_.end())
        queue = &full->second;
    else if (const auto low = a.shortInputs_.find(static_cast<uint8_t>(port));
             low != a.shortInputs_.end())
        queue = &low->second;
    std::size_t& taken = a.inputTaken_[queue];
    if (!queue || taken >= queue->size()) {
        if (!a.inputExhausted_) {
            a.inputExhausted_ = true;
            a.inputMessage_ = "port input exhausted: IN at " +
                              Hex(machine::theMachine.machineState.pc, 4) + " from port " +
                              Hex(port, 4) +
                              (queue ? " (its queue is empty)" : " (nothing queued for it)");
        }
        return {a.debugger_.ReadPort(port), true};
    }
    return {(*queue)[taken++], false};
}

bool Adapter::WatchedOutput(void* self, uint16_t port, uint8_t value) {
    Adapter& a = *static_cast<Adapter*>(self);
    if (a.outputPorts_.count(port) || a.shortOutputPorts_.count(static_cast<uint8_t>(port)))
        a.output_ += static_cast<char>(value);
    return false;
}

bool Adapter::PollDuringRun(void* self) {
    Adapter& a = *static_cast<Adapter*>(self);
    if (!a.output_.empty()) a.FlushOutput();
    return a.poll_() || a.RunShouldEnd();
}

void Adapter::FlushOutput() {
    if (output_.empty()) return;
    SendEvent("output", {{"category", "stdout"}, {"output", output_}});
    output_.clear();
}

void Adapter::Run(const Request& request, RunKind kind) {
    Respond(request,
            kind == RunKind::continueRun ? Json{{"allThreadsContinued", true}} : Json::object());
    RunAndReport(kind);
}

void Adapter::RunAndReport(RunKind kind) {
    debugger::RunCallbacks callbacks;
    callbacks.context = this;
    callbacks.portInput = QueuedInput;
    callbacks.portOutput = WatchedOutput;
    callbacks.pollKeys = PollDuringRun;
    running_ = true;
    pauseRequested_ = false;
    const uint16_t startSp = machine::theMachine.machineState.sp;
    debugger::StopReport stop = RunOnce(kind, callbacks, startSp);
    // A CP/M call stops the run at its trap: answered there, and the command
    // goes on (a single step ends with the answer).
    bool goesOn = true;
    while (cpm_ && stop.reason == StopReason::Breakpoint && cpm::CpmMachine::IsTrap(stop.pc) &&
           !finished_) {
        goesOn = AnswerTrap(stop.pc);
        if (!goesOn || kind == RunKind::stepIn || RunShouldEnd()) break;
        stop = RunOnce(kind, callbacks, startSp);
    }
    running_ = false;
    FlushOutput();
    if (finished_ || !goesOn) return;
    if (cpm_ && cpm::CpmMachine::IsTrap(stop.pc) && stop.reason == StopReason::Breakpoint) {
        stop.reason = pauseRequested_ ? StopReason::UserStop : StopReason::Done;
    }
    ReportStop(stop, kind);
}

debugger::StopReport Adapter::RunOnce(RunKind kind, const debugger::RunCallbacks& callbacks,
                                      uint16_t outOfSp) {
    switch (kind) {
        case RunKind::continueRun: return debugger_.RunFree(callbacks);
        case RunKind::stepIn: return debugger_.Step(callbacks);
        case RunKind::next: {
            // Over a call of a CP/M program: a run to the return, so that its
            // BDOS calls stop at their traps (Over's routine looks at no
            // breakpoint).
            const uint8_t op = machine::ReadByte(machine::theMachine.machineState.pc);
            if (!cpm_ || (op != 0xCD && (op & 0xC7) != 0xC4)) return debugger_.StepOver(callbacks);
            const auto back = static_cast<uint16_t>(machine::theMachine.machineState.pc + 3);
            const uint16_t sp = machine::theMachine.machineState.sp;
            debugger::StopReport stop = debugger_.Step(callbacks);
            while (stop.reason == StopReason::Done && machine::theMachine.machineState.pc != back) {
                stop = debugger_.RunTo(back, callbacks);
                if (stop.reason == StopReason::Done && machine::theMachine.machineState.sp != sp)
                    stop = debugger_.Step(callbacks);
            }
            return stop;
        }
        case RunKind::stepOut: {
            // Resumed after a trap, the run still goes out of the routine it
            // began in, not out of the BDOS stub.
            debugger::StopReport stop = debugger_.StepOut(callbacks);
            while (cpm_ && stop.reason == StopReason::Done &&
                   machine::theMachine.machineState.sp <= outOfSp)
                stop = debugger_.StepOut(callbacks);
            return stop;
        }
    }
    return {};
}

bool Adapter::AnswerTrap(uint16_t pc) {
    const cpm::TrapOutcome outcome = cpm_->Arrive(pc);
    using debugger::RunExit;
    switch (outcome.ending) {
        case cpm::Ending::none: return true;
        case cpm::Ending::stopAsked: pauseRequested_ = true; return true;
        case cpm::Ending::programEnded:
            FlushOutput();
            Exit(static_cast<int>(RunExit::stoppedAsAsked), outcome.message);
            return false;
        case cpm::Ending::inputEnded:
            FlushOutput();
            Exit(static_cast<int>(RunExit::inputExhausted), outcome.message);
            return false;
        case cpm::Ending::notProvided:
        case cpm::Ending::bdosError:
            FlushOutput();
            Exit(static_cast<int>(RunExit::unsupportedCall), outcome.message);
            return false;
    }
    return true;
}

void Adapter::ReportStop(const debugger::StopReport& stop, RunKind kind) {
    const uint16_t pc = stop.pc;
    if (inputExhausted_)
        return Exit(static_cast<int>(debugger::RunExit::inputExhausted), inputMessage_);
    const bool stepped = kind == RunKind::next || kind == RunKind::stepIn;
    switch (stop.reason) {
        case StopReason::Done:
        case StopReason::StopAddress:
        case StopReason::StepLimit:
        case StopReason::TStateLimit: return Stopped("step");
        case StopReason::Breakpoint:
        case StopReason::Condition: {
            Json hits = Json::array();
            std::string kindName = "breakpoint";
            const auto look = [&](const std::vector<Placed>& list, const char* name) {
                for (const Placed& placed : list)
                    if (placed.address == pc) {
                        if (hits.empty()) kindName = name;
                        hits.push_back(placed.id);
                    }
            };
            for (const auto& [path, placed] : sourcePlaced_) look(placed, "breakpoint");
            look(functionPlaced_, "function breakpoint");
            look(instructionPlaced_, "instruction breakpoint");
            return Stopped(kindName, {}, hits);
        }
        case StopReason::Halted:
            if (stepped) return Stopped("step", "HALT: waiting for an interrupt");
            if (stopOnHalt_)
                return Stopped("exception", "HALT at " + Hex(static_cast<uint16_t>(pc - 1), 4));
            return Exit(static_cast<int>(debugger::RunExit::stoppedAsAsked),
                        "HALT at " + Hex(static_cast<uint16_t>(pc - 1), 4));
        case StopReason::UndefinedOpcode: {
            std::string bytes;
            for (int k = 0; k < machine::InstructionLength(pc); ++k)
                bytes += (k ? " " : "") + Hex(machine::ReadByte(static_cast<uint16_t>(pc + k)), 2);
            const std::string what = "undefined opcode " + bytes + " at " + Hex(pc, 4);
            if (stopOnUndefined_) return Stopped("exception", what);
            return Exit(static_cast<int>(debugger::RunExit::undefinedOpcode), what);
        }
        case StopReason::UserStop: return Stopped("pause");
        case StopReason::Watch: {
            const debugger::WatchHit& hit = stop.watch;
            return Stopped("data breakpoint",
                           "memory " + Hex(hit.address, 4) + " changed: old " + Hex(hit.before, 2) +
                               ", new " + Hex(hit.after, 2),
                           Json(dataBreakpointIds_));
        }
    }
}

void Adapter::Stopped(std::string_view reason, std::string description, Json hits) {
    Json body = {{"reason", reason}, {"threadId", ThreadId}, {"allThreadsStopped", true}};
    if (!description.empty()) {
        body["description"] = description;
        body["text"] = description;
    }
    if (hits.is_array() && !hits.empty()) body["hitBreakpointIds"] = hits;
    SendEvent("stopped", body);
}

void Adapter::Exit(int code, const std::string& why) {
    ended_ = true;
    SendEvent("output", {{"category", "console"}, {"output", "z80model: " + why + "\n"}});
    SendEvent("exited", {{"exitCode", code}});
    SendEvent("terminated");
}

void Adapter::Pause(const Request& request) {
    if (running_) pauseRequested_ = true;
    Respond(request);
}

void Adapter::StepBack(const Request& request) {
    if (!debugger_.StepBack())
        return Fail(request, "no step to go back to (none since the start, a load or an edit)");
    Respond(request);
    Stopped("step");
}

void Adapter::ReverseContinue(const Request& request) {
    if (debugger_.StepsRecorded() == 0)
        return Fail(request, "no step to go back to (none since the start, a load or an edit)");
    Respond(request);
    while (debugger_.StepBack())
        if (debugger_.IsBreakpoint(machine::theMachine.machineState.pc))
            return ReportStop(
                {.reason = StopReason::Breakpoint, .pc = machine::theMachine.machineState.pc},
                RunKind::continueRun);
    Stopped("step", "back at the oldest step recorded");
}

}  // namespace dap
