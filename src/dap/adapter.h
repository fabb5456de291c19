// The editor protocol's side of the debugger: requests in, responses and events
// out, one message at a time. It drives the debugger's own run loops and owns
// nothing of a run but what the protocol adds: breakpoints by source line,
// label or instruction, the source map, the port queues and the stop events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dap/requests.h"
#include "cpm/cpm_machine.h"
#include "debugger/debugger.h"
#include "files/source_map.h"

namespace dap {

class Adapter {
  public:
    // Writes one message to the editor.
    using Send = std::function<void(const Json&)>;
    // While a run goes on, asked every few hundred instructions; true ends the
    // run. The server looks at its queue there and hands what came in to
    // Handle, so a pause (or any other request) is served within microseconds.
    using Poll = std::function<bool()>;

    // Drives d for the editor, from the launch to the disconnect.
    Adapter(debugger::Debugger& d, Send send, Poll poll);
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // One message body. Never throws: whatever is wrong with it is answered.
    void Handle(std::string_view body);
    // After disconnect, or terminate: the server stops reading.
    bool Finished() const { return finished_; }
    // A run is in progress (Handle was called from within Poll), and whether
    // it has been asked to end.
    bool Running() const { return running_; }
    bool RunShouldEnd() const { return pauseRequested_ || finished_; }

  private:
    struct SourceBreakpoint {
        int id = 0;
        int line = 0;  // the line it was asked for, in the editor's counting
    };
    struct Placed {
        int id = 0;
        uint16_t address = 0;
    };
    enum class RunKind { continueRun, next, stepIn, stepOut };

    void Dispatch(const Request& request);
    void Respond(const Request& request, Json body = Json::object());
    void Fail(const Request& request, const std::string& message);
    void SendEvent(std::string_view name, Json body = Json::object());

    void Initialize(const Request& request);
    void Launch(const Request& request);
    void ConfigurationDone(const Request& request);
    void SetBreakpoints(const Request& request);
    void SetFunctionBreakpoints(const Request& request);
    void SetInstructionBreakpoints(const Request& request);
    void DataBreakpointInfo(const Request& request);
    void SetDataBreakpoints(const Request& request);
    void SetExceptionBreakpoints(const Request& request);
    void StackTrace(const Request& request);
    void Scopes(const Request& request);
    void Variables(const Request& request);
    void SetVariable(const Request& request);
    void Evaluate(const Request& request);
    void ReadMemory(const Request& request);
    void WriteMemory(const Request& request);
    void Disassemble(const Request& request);
    void Run(const Request& request, RunKind kind);
    void StepBack(const Request& request);
    void ReverseContinue(const Request& request);
    void Pause(const Request& request);
    void Restart(const Request& request);
    void Disconnect(const Request& request, bool terminate);

    // Loads the program of a launch request's arguments; false with the reason.
    bool LoadProgram(const Json& arguments, std::string& error);
    void ReadSourceMap(const Arguments& arguments, const std::filesystem::path& program);
    void ResolveSourceBreakpoints(const std::string& path, Json* answers);
    void PlaceBreakpoints();
    void Start();
    void RunAndReport(RunKind kind);
    debugger::StopReport RunOnce(RunKind kind, const debugger::RunCallbacks& callbacks,
                                 uint16_t outOfSp);
    // A CP/M program's run stopped at a trap: answered, and whether the run
    // goes on (false: the program ended, and the editor has been told).
    bool AnswerTrap(uint16_t pc);
    void ReportStop(const debugger::StopReport& stop, RunKind kind);
    void Stopped(std::string_view reason, std::string description = {}, Json hits = nullptr);
    void Exit(int code, const std::string& why);
    void FlushOutput();

    Json SourceOf(uint16_t address, int& line) const;
    std::optional<int> FileIndexOf(const std::string& path) const;
    int EditorLine(int line) const { return line - 1 + lineBase_; }
    int SourceLine(int editorLine) const { return editorLine + 1 - lineBase_; }

    // The run's callbacks, with the adapter as their context: port input from
    // the launch's queues, output to the editor, the look at the server's queue.
    static debugger::PortAnswer QueuedInput(void* self, uint16_t port);
    static bool WatchedOutput(void* self, uint16_t port, uint8_t value);
    static bool PollDuringRun(void* self);

    debugger::Debugger& debugger_;
    Send send_;
    Poll poll_;
    int64_t nextSeq_ = 1;
    bool initialized_ = false;
    bool launched_ = false;
    bool configured_ = false;
    bool ended_ = false;     // the program has exited
    bool finished_ = false;  // the session is over
    bool running_ = false;
    bool pauseRequested_ = false;
    int lineBase_ = 1;

    Json launchArguments_;
    bool stopOnEntry_ = false;
    // The call stack from the calls the runs made (the debugger's profile of
    // them), not read back from the stack: exact, at about half the speed.
    bool trackedFrames_ = false;
    files::SourceMap sourceMap_;
    std::vector<std::filesystem::path> sourcePaths_;  // by the map's file index
    std::map<std::string, std::vector<SourceBreakpoint>> sourceBreakpoints_;
    std::map<std::string, std::vector<Placed>> sourcePlaced_;  // by file
    std::vector<Placed> functionPlaced_, instructionPlaced_;
    std::vector<int> dataBreakpointIds_;
    int nextBreakpointId_ = 1;
    bool stopOnHalt_ = false;
    bool stopOnUndefined_ = true;

    // A port named with one or two digits is the 8-bit port of the low address
    // byte, as in the headless run; three or four digits name a full address.
    std::map<uint16_t, std::vector<uint8_t>> inputs_;
    std::map<uint8_t, std::vector<uint8_t>> shortInputs_;
    std::map<const std::vector<uint8_t>*, std::size_t> inputTaken_;
    std::set<uint16_t> outputPorts_;
    std::set<uint8_t> shortOutputPorts_;
    std::string output_;
    // A CP/M program (launch's "cpm": true): the machine around it, and its
    // console input from the launch's "console" text.
    std::unique_ptr<cpm::CpmMachine> cpm_;
    std::string consoleInput_;
    std::size_t consoleTaken_ = 0;
    bool inputExhausted_ = false;
    std::string inputMessage_;
};

}  // namespace dap
