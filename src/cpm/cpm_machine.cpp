#include "cpm/cpm_machine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "cpm/disks.h"
#include "files/program_files.h"
#include "machine/machine_state.h"
#include "platform/file_io.h"
#include "z80text/symbol_table.h"

namespace cpm {

namespace {

using machine::ReadByte;
using machine::WriteByte;
using machine::WriteWord;

constexpr uint8_t Jp = 0xC3;
constexpr uint8_t Ret = 0xC9;
constexpr uint8_t Cr = 0x0D, Lf = 0x0A, Tab = 0x09, Backspace = 0x08, Delete = 0x7F;
constexpr uint16_t Tail = 0x0080;
constexpr uint16_t FirstFcb = 0x005C, SecondFcb = 0x006C;
constexpr std::size_t LongestTail = 127;

const char* const BiosNames[BiosEntryCount] = {
    "BOOT",   "WBOOT",  "CONST",  "CONIN",  "CONOUT", "LIST",  "PUNCH",  "READER",  "HOME",
    "SELDSK", "SETTRK", "SETSEC", "SETDMA", "READ",   "WRITE", "LISTST", "SECTRAN",
};

std::string Hex(unsigned value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        text[static_cast<std::size_t>(k)] = hex[value & 15];
    return text;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One argument of the command line into an FCB as the CCP does it: an
// optional drive "B:", the name and type cut to 8 and 3, "*" filling the
// rest of its part with "?", all in upper case.
void ParseIntoFcb(const std::string& argument, uint16_t fcb) {
    std::string text = argument;
    uint8_t drive = 0;
    if (text.size() >= 2 && text[1] == ':' && Upper(text[0]) >= 'A' && Upper(text[0]) <= 'P') {
        drive = static_cast<uint8_t>(Upper(text[0]) - 'A' + 1);
        text = text.substr(2);
    }
    WriteByte(fcb, drive);
    const std::size_t dot = text.find('.');
    const std::string parts[2] = {text.substr(0, dot),
                                  dot == std::string::npos ? "" : text.substr(dot + 1)};
    const int lengths[2] = {8, 3};
    uint16_t at = static_cast<uint16_t>(fcb + 1);
    for (int p = 0; p < 2; ++p) {
        bool star = false;
        for (int k = 0; k < lengths[p]; ++k) {
            char c = ' ';
            if (!star && static_cast<std::size_t>(k) < parts[p].size()) {
                c = Upper(parts[p][static_cast<std::size_t>(k)]);
                if (c == '*') star = true;
            }
            WriteByte(at++, static_cast<uint8_t>(star ? '?' : c));
        }
    }
    for (int k = 12; k < 16; ++k) WriteByte(static_cast<uint16_t>(fcb + k), 0);
}

// The format a file name says a program file is, for the refusal of anything
// but a .COM.
std::string FormatOfName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : extension) c = Upper(c);
    if (extension == "HEX" || extension == "IHX") return "Intel HEX";
    if (extension == "BIN") return "a binary memory image";
    if (extension == "LST") return "an assembler listing";
    if (extension.empty()) return "no format (it has no extension)";
    return "." + extension + ", not .COM";
}

bool IsCom(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = Upper(c);
    return extension == ".COM";
}

bool Shown(uint8_t c) {
    return c >= 0x20 || c == Cr || c == Lf || c == Tab || c == Backspace;
}

}  // namespace

CpmMachine::CpmMachine(Console consoleGiven) : console(std::move(consoleGiven)) {}

CpmMachine::~CpmMachine() = default;

std::string CpmMachine::Load(const std::string& path, bool anyName, z80text::SymbolTable& labels) {
    labels.Clear();
    std::error_code problem;
    if (!std::filesystem::exists(path, problem)) return path + ": no such file";
    if (!std::filesystem::is_regular_file(path, problem)) return path + ": not a regular file";
    if (!anyName && !IsCom(path))
        return path + ": not a CP/M .COM program: the name says " + FormatOfName(path);
    // Opened once and read from what was opened: the file checked is the file read.
    platform::InputFile in(path);
    if (!in.IsOpen()) return path + ": cannot read: " + std::strerror(errno);
    constexpr std::size_t Room = BdosBase - ProgramStart;
    std::string image(Room + 1, '\0');
    in.Stream().read(image.data(), static_cast<std::streamsize>(image.size()));
    image.resize(static_cast<std::size_t>(in.Stream().gcount()));
    if (image.empty() || image.size() > Room)
        return path + ": a CP/M program must hold 1 to " + std::to_string(Room) + " bytes";
    std::istringstream bytes(image);
    loadedRange = files::ReadBinaryImage(bytes, ProgramStart).range;
    files::ReadSymbolFile(path, labels);
    return "";
}

std::string CpmMachine::Prepare(const Settings& settings) {
    disks = std::make_unique<Disks>();
    if (std::string error = disks->Open(settings.drives); !error.empty()) return error;

    std::string tail;
    for (const std::string& argument : settings.tail) {
        tail += ' ';
        for (char c : argument) tail += Upper(c);
    }
    if (tail.size() > LongestTail)
        return "the command tail holds " + std::to_string(tail.size()) +
               " characters; CP/M has room for " + std::to_string(LongestTail);

    // Page zero: the warm boot through the BIOS table, the I/O byte, drive
    // and user 0, the BDOS entry with the top of the program area beside it.
    WriteByte(WarmBootVector, Jp);
    WriteWord(WarmBootVector + 1, BiosBase + 3);
    WriteByte(0x0003, 0x00);
    WriteByte(0x0004, 0x00);
    WriteByte(BdosCall, Ret);
    WriteWord(BdosCall + 1, BdosBase);
    WriteByte(BdosBase, Ret);
    for (int k = 0; k < BiosEntryCount; ++k) {
        const uint16_t entry = static_cast<uint16_t>(BiosBase + 3 * k);
        WriteByte(entry, Jp);
        WriteWord(static_cast<uint16_t>(entry + 1), static_cast<uint16_t>(BiosTraps + k));
        WriteByte(static_cast<uint16_t>(BiosTraps + k), Ret);
    }
    disks->WriteTables();

    for (uint16_t a = FirstFcb; a < Tail; ++a) WriteByte(a, 0);
    ParseIntoFcb(settings.tail.size() > 0 ? settings.tail[0] : "", FirstFcb);
    ParseIntoFcb(settings.tail.size() > 1 ? settings.tail[1] : "", SecondFcb);
    WriteByte(Tail, static_cast<uint8_t>(tail.size()));
    for (std::size_t k = 0; k < tail.size(); ++k)
        WriteByte(static_cast<uint16_t>(Tail + 1 + k), static_cast<uint8_t>(tail[k]));
    if (tail.size() < LongestTail) WriteByte(static_cast<uint16_t>(Tail + 1 + tail.size()), 0);

    Restart();
    column = 0;
    pollsInARow = 0;
    return "";
}

void CpmMachine::Restart() {
    // A RET from the program ends in the warm boot, as under CP/M.
    machine::theMachine.machineState.sp = BdosBase - 2;
    WriteWord(machine::theMachine.machineState.sp, WarmBootVector);
    machine::theMachine.machineState.pc = ProgramStart;
}

std::span<const uint16_t> CpmMachine::TrapAddresses() {
    static const auto addresses = [] {
        std::array<uint16_t, 3 + BiosEntryCount> all{WarmBootVector, BdosCall, BdosBase};
        for (int k = 0; k < BiosEntryCount; ++k) all[3 + k] = static_cast<uint16_t>(BiosTraps + k);
        return all;
    }();
    return addresses;
}

std::string CpmMachine::CalledFrom() const {
    return Hex(machine::ReadWord(machine::theMachine.machineState.sp), 4);
}

TrapOutcome CpmMachine::Arrive(uint16_t pc) {
    if (pc == WarmBootVector) return {Ending::programEnded, "CP/M warm boot (jump to 0000)"};
    const int polls = pollsInARow;
    TrapOutcome outcome = pc >= BiosTraps ? Bios(pc - BiosTraps) : Bdos();
    // Only status calls one after the other count as waiting for a key.
    if (pollsInARow == polls) pollsInARow = 0;
    return outcome;
}

void CpmMachine::Raw(uint8_t c) {
    console.write(c);
    if (c == Cr) {
        column = 0;
    } else if (c == Backspace) {
        column = std::max(0, column - 1);
    } else if (c >= 0x20 && c < Delete) {
        ++column;
    }
}

void CpmMachine::Output(uint8_t c) {
    if (c != Tab) {
        Raw(c);
        return;
    }
    do Raw(' ');
    while (column % 8 != 0);
}

void CpmMachine::Echo(uint8_t c) {
    if (c >= 0x20 || c == Tab) {
        Output(c);
        return;
    }
    Raw('^');
    Raw(static_cast<uint8_t>(c + '@'));
}

int CpmMachine::ReadKey(const char* caller, TrapOutcome& outcome) {
    const int c = console.read();
    if (c == EndOfInput)
        outcome = {Ending::inputEnded, std::string("CP/M console input exhausted (") + caller +
                                           " called from " + CalledFrom() + ")"};
    if (c == StopAsked) outcome = {Ending::stopAsked, ""};
    return c;
}

bool CpmMachine::Status(TrapOutcome& outcome, const char* caller) {
    const InputState state = console.status();
    if (state == InputState::waiting) return true;
    if (state == InputState::ended && ++pollsInARow >= EndlessPolling)
        outcome = {Ending::inputEnded,
                   "CP/M console status asked " + std::to_string(pollsInARow) +
                       " times in a row at the end of the input with nothing else called (" +
                       caller + " called from " + CalledFrom() +
                       "): a wait for a key that cannot come"};
    return false;
}

TrapOutcome CpmMachine::Bios(int entry) {
    machine::RegisterSet& r = machine::Regs();
    TrapOutcome outcome;
    switch (entry) {
        case 0:
            return {Ending::programEnded,
                    "CP/M cold boot (BIOS BOOT called from " + CalledFrom() + ")"};
        case 1:
            return {Ending::programEnded,
                    "CP/M warm boot (BIOS WBOOT called from " + CalledFrom() + ")"};
        case 2: r.a = Status(outcome, "BIOS CONST") ? 0xFF : 0x00; return outcome;
        case 3: {
            const int c = ReadKey("BIOS CONIN", outcome);
            if (c >= 0) r.a = static_cast<uint8_t>(c);
            return outcome;
        }
        case 4: Raw(r.c); return outcome;
        default:
            return {Ending::notProvided,
                    std::string("BIOS ") + BiosNames[entry] + " (entry " + std::to_string(entry) +
                        " at " + Hex(BiosBase + 3 * entry, 4) + ") is not provided (called from " +
                        CalledFrom() + ")"};
    }
}

TrapOutcome CpmMachine::ReadLine() {
    const uint16_t buffer = machine::PairDE();
    const int room = ReadByte(buffer);
    std::string line;
    TrapOutcome outcome;
    const int startColumn = column;
    std::size_t physicalStart = 0;  // where the line continues after ^E
    // The width a character takes on the screen from a column, as Echo shows it.
    auto width = [](uint8_t c, int at) { return c == Tab ? 8 - at % 8 : c < 0x20 ? 2 : 1; };
    auto columnAfter = [&](std::size_t count) {
        int at = physicalStart == 0 ? startColumn : 0;
        for (std::size_t k = physicalStart; k < count; ++k)
            at += width(static_cast<uint8_t>(line[k]), at);
        return at;
    };
    auto eraseTo = [&](std::size_t count) {
        for (int n = columnAfter(line.size()) - columnAfter(count); n > 0; --n) {
            Raw(Backspace);
            Raw(' ');
            Raw(Backspace);
        }
        line.resize(count);
    };
    auto newLineAtStart = [&]() {
        Raw('#');
        Raw(Cr);
        Raw(Lf);
        for (int k = 0; k < startColumn; ++k) Raw(' ');
        physicalStart = 0;
    };
    while (room > 0 && static_cast<int>(line.size()) < room) {
        const int key = ReadKey("BDOS function 10", outcome);
        if (key == EndOfInput && !line.empty()) {  // a last line without its end
            outcome = {};
            break;
        }
        if (key < 0) return outcome;
        const uint8_t c = static_cast<uint8_t>(key);
        if (c == Cr || c == Lf) {
            Raw(Cr);
            break;
        }
        switch (c) {
            case 0x03:
                if (line.empty())
                    return {Ending::programEnded,
                            "CP/M warm boot (^C typed at the start of a line)"};
                line += static_cast<char>(c);
                Echo(c);
                break;
            case Backspace:
            case Delete:
                if (line.size() > physicalStart) {
                    eraseTo(line.size() - 1);
                } else if (!line.empty()) {
                    line.pop_back();  // on the line above: nothing to rub out on the screen
                    if (physicalStart > line.size()) physicalStart = line.size();
                }
                break;
            case 0x05:  // a new screen line, the same input line
                Raw(Cr);
                Raw(Lf);
                physicalStart = line.size();
                break;
            case 0x10: break;  // the printer echo: there is no printer
            case 0x12: {       // the line again, under itself
                newLineAtStart();
                const std::string again = line;
                line.clear();
                for (char k : again) {
                    line += k;
                    Echo(static_cast<uint8_t>(k));
                }
                break;
            }
            case 0x15:  // the line dropped, a fresh one below
                newLineAtStart();
                line.clear();
                break;
            case 0x18:  // the line rubbed out where it stands
                if (physicalStart == 0) {
                    eraseTo(0);
                } else {
                    newLineAtStart();
                    line.clear();
                }
                break;
            default: line += static_cast<char>(c); Echo(c);
        }
    }
    WriteByte(static_cast<uint16_t>(buffer + 1), static_cast<uint8_t>(line.size()));
    for (std::size_t k = 0; k < line.size(); ++k)
        WriteByte(static_cast<uint16_t>(buffer + 2 + k), static_cast<uint8_t>(line[k]));
    return outcome;
}

TrapOutcome CpmMachine::Bdos() {
    machine::RegisterSet& r = machine::Regs();
    auto answer = [&](uint8_t value) {
        r.a = r.l = value;
        r.b = r.h = 0;
    };
    TrapOutcome outcome;
    switch (r.c) {
        case 0: return {Ending::programEnded, "CP/M BDOS function 0 (system reset)"};
        case 1: {
            const int c = ReadKey("BDOS function 1", outcome);
            if (c < 0) return outcome;
            if (Shown(static_cast<uint8_t>(c))) Output(static_cast<uint8_t>(c));
            answer(static_cast<uint8_t>(c));
            return outcome;
        }
        case 2: Output(r.e); return outcome;
        case 6:
            if (r.e == 0xFF) {
                // Direct input: a key when one waits, else 0 at once.
                if (!Status(outcome, "BDOS function 6")) {
                    answer(0);
                    return outcome;
                }
                const int c = ReadKey("BDOS function 6", outcome);
                if (c >= 0) answer(static_cast<uint8_t>(c));
            } else if (r.e == 0xFE) {
                answer(Status(outcome, "BDOS function 6") ? 0xFF : 0x00);
            } else if (r.e == 0xFD) {
                const int c = ReadKey("BDOS function 6", outcome);
                if (c >= 0) answer(static_cast<uint8_t>(c));
            } else {
                Raw(r.e);
            }
            return outcome;
        case 7: answer(ReadByte(0x0003)); return outcome;
        case 8: WriteByte(0x0003, r.e); return outcome;
        case 9: {
            // At most the whole memory once, should the "$" be missing.
            uint16_t a = machine::PairDE();
            for (int n = 0; n < 0x10000 && ReadByte(a) != '$'; ++n, ++a) Output(ReadByte(a));
            return outcome;
        }
        case 10: return ReadLine();
        case 11: answer(Status(outcome, "BDOS function 11") ? 0xFF : 0x00); return outcome;
        case 12:  // CP/M 2.2
            answer(0x22);
            return outcome;
        case 3:
        case 4:
        case 5: {
            static const char* const devices[] = {"reader input", "punch output", "list output"};
            return {Ending::notProvided, "BDOS function " + Hex(r.c, 2) + " (" + devices[r.c - 3] +
                                             ") is not provided (called from " + CalledFrom() +
                                             ")"};
        }
        default:
            if (r.c >= 13 && r.c <= 40) return disks->Call(r.c, CalledFrom());
            return {Ending::notProvided, "BDOS function " + Hex(r.c, 2) +
                                             " is not a CP/M 2.2 function (called from " +
                                             CalledFrom() + ")"};
    }
}

}  // namespace cpm
