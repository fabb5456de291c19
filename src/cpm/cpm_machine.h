// The CP/M 2.2 machine around the simulated Z80: a .COM program at 0100, the
// page-zero vectors, a BIOS jump table and the BDOS, the last two answered here
// when execution reaches their addresses (each holds a RET, which then returns
// to the caller). Drive A: and any other drive given are host folders.
//
// The machine knows no terminal and no standard streams: whoever runs it (the
// headless run, the debugger, the editor protocol) hands it a Console, and
// every run loop asks Arrive at each trap address it reaches (all of them are
// set in the machine's breakpoint map by Prepare).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/program_files.h"

namespace cpm {

constexpr uint16_t ProgramStart = 0x0100;
constexpr uint16_t WarmBootVector = 0x0000;
constexpr uint16_t BdosCall = 0x0005;
// The top of the program area (the word at 0006), which is also an entry of
// the BDOS for programs that call it there. The BIOS and its data lie above.
constexpr uint16_t BdosBase = 0xF000;
constexpr uint16_t BiosBase = 0xF200;  // 17 JPs, BOOT first; the word at 0001 is WBOOT's
constexpr int BiosEntryCount = 17;
constexpr uint16_t BiosTraps = 0xF240;  // where those JPs go: one RET per entry
constexpr uint16_t DefaultDma = 0x0080;

// What a console read gives besides a byte.
constexpr int EndOfInput = -1;  // no byte will ever come
constexpr int StopAsked = -2;   // the front end stops the run (its Esc, say)

enum class InputState { waiting, none, ended };

// The front end's console. read waits for the next byte; status says whether one
// is waiting without taking it; write shows one byte as the program sent it.
struct Console {
    std::function<int()> read;
    std::function<InputState()> status;
    std::function<void(uint8_t)> write;
};

struct Drive {
    char letter = 'A';  // 'A' to 'P'
    std::string folder;
};

struct Settings {
    std::vector<Drive> drives;      // none: A: is the current folder
    std::vector<std::string> tail;  // the command tail, one argument each
};

// How a trap ends the run, if it does.
enum class Ending {
    none,          // the program goes on
    programEnded,  // warm boot, cold boot, BDOS 0, ^C at the start of a line
    inputEnded,    // a console read at the end of the input, or endless polling there
    notProvided,   // a BIOS entry or a BDOS function this machine does not give
    bdosError,     // what CP/M ends a program with: a read-only file or disk, a bad drive
    stopAsked,     // the console's read said so; PC stays on the call, to be made again
};

struct TrapOutcome {
    Ending ending = Ending::none;
    std::string message;  // for people: "BDOS function 1 (console input) at the end of ..."
};

class Disks;

class CpmMachine {
  public:
    explicit CpmMachine(Console console);
    ~CpmMachine();
    CpmMachine(const CpmMachine&) = delete;
    CpmMachine& operator=(const CpmMachine&) = delete;

    // Loads a program at 0100 into the machine's memory, with the labels of a
    // .sym beside it into labels; the labels there were go, also when nothing
    // can be loaded. A name that does not end in .COM is refused, naming the
    // format the name says, unless anyName. Returns "" or the reason.
    std::string Load(const std::string& path, bool anyName, z80text::SymbolTable& labels);
    // Where the program Load read lies: 0100 to its last byte.
    files::ProgramRange LoadedRange() const { return loadedRange; }

    // Page zero, the BIOS table, the traps, the command tail and its two FCBs,
    // the stack (a RET from the program goes to the warm boot) and PC at 0100;
    // opens the drives' folders. Returns "" or the reason.
    std::string Prepare(const Settings& settings);

    // The addresses Arrive answers, for the run loops to stop or call back at.
    static std::span<const uint16_t> TrapAddresses();
    // The program from its start again (after a processor reset): PC 0100 and
    // the stack with the warm boot on it; memory stays as it is.
    void Restart();

    static bool IsTrap(uint16_t pc) {
        return pc == WarmBootVector || pc == BdosCall || pc == BdosBase ||
               (pc >= BiosTraps && pc < BiosTraps + BiosEntryCount);
    }

    // Execution has reached a trap address: answers the call made there, or
    // says how the run ends.
    TrapOutcome Arrive(uint16_t pc);

    // The number of console status calls that answered "no key" at the end of
    // the input, in a row, after which a program is taken to wait for ever.
    static constexpr int EndlessPolling = 10000;

  private:
    TrapOutcome Bdos();
    TrapOutcome Bios(int entry);
    TrapOutcome ReadLine();
    int ReadKey(const char* caller, TrapOutcome& outcome);
    bool Status(TrapOutcome& outcome, const char* caller);
    void Output(uint8_t c);  // with CP/M's tab expansion
    void Raw(uint8_t c);     // as it is, the column followed
    void Echo(uint8_t c);    // a control character shown as ^X
    std::string CalledFrom() const;

    Console console;
    std::unique_ptr<Disks> disks;
    int column = 0;
    int pollsInARow = 0;
    files::ProgramRange loadedRange{.rangeStart = ProgramStart, .rangeEnd = ProgramStart};
};

}  // namespace cpm
