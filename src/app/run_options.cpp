#include "app/run_options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "debugger/register_names.h"
#include "z80text/symbol_table.h"

namespace app {

using debugger::FindRegister;

namespace {

enum class CountProblem { none, notACount, tooLarge };

CountProblem ParseCount(const std::string& text, uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (problem == std::errc::result_out_of_range && stop == end) return CountProblem::tooLarge;
    return problem == std::errc{} && stop == end && value > 0 ? CountProblem::none
                                                              : CountProblem::notACount;
}

// NAME=VALUE, both parts non-empty.
bool SplitAssignment(const std::string& text, std::string& left, std::string& right) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
    left = text.substr(0, equals);
    right = text.substr(equals + 1);
    return true;
}

enum class Takes { nothing, value };

struct OptionName {
    std::string_view name;
    Takes takes;
};

constexpr OptionName Options[] = {
    {"--pc", Takes::value},         {"--sp", Takes::value},         {"--set", Takes::value},
    {"--poke", Takes::value},       {"--call", Takes::value},       {"--until", Takes::value},
    {"--break", Takes::value},      {"--max-steps", Takes::value},  {"--max-tstates", Takes::value},
    {"--in", Takes::value},         {"--in-file", Takes::value},    {"--out", Takes::value},
    {"--out-log", Takes::nothing},  {"--cpm", Takes::nothing},      {"--dump", Takes::value},
    {"--expect", Takes::value},     {"--expect-mem", Takes::value}, {"--json", Takes::nothing},
    {"--quiet", Takes::nothing},    {"--trace", Takes::nothing},    {"--trace-file", Takes::value},
    {"--count-from", Takes::value}, {"--count-to", Takes::value},   {"--help", Takes::nothing},
    {"--silicon", Takes::nothing},  {"--sym", Takes::value},        {"--cpm-image", Takes::nothing},
    {"--cpm-dir", Takes::value},    {"--cpm-text", Takes::nothing}, {"--profile", Takes::value},
    {"--coverage", Takes::value},   {"--coverage-map", Takes::value},
};

const OptionName* FindOption(std::string_view name) {
    for (const OptionName& o : Options)
        if (o.name == name) return &o;
    return nullptr;
}

class Parser {
  public:
    Parser(RunOptions& options, std::string& error) : options_(options), error_(error) {}

    bool Take(const std::string& option, const std::string& value) {
        RunOptions& o = options_;
        const Typed typed{option, value};
        if (option == "--pc") return Once(o.pc, typed);
        if (option == "--sp") return Once(o.sp, typed);
        if (option == "--call") return Once(o.call, typed);
        if (option == "--until") return Once(o.until, typed);
        if (option == "--sym") {
            o.symbolFiles.push_back(value);
            return true;
        }
        if (option == "--count-from") return Once(o.countFrom, typed);
        if (option == "--count-to") return Once(o.countTo, typed);
        if (option == "--break") {
            o.breaks.push_back(typed);
            return true;
        }
        if (option == "--out") {
            o.outPorts.push_back(typed);
            return true;
        }
        if (option == "--set" || option == "--expect") return TakeRegister(typed);
        if (option == "--poke" || option == "--expect-mem") return TakeMemory(typed);
        if (option == "--in" || option == "--in-file") return TakeInput(typed);
        if (option == "--max-steps") return TakeCount(typed, o.maxSteps);
        if (option == "--max-tstates") return TakeCount(typed, o.maxTStates);
        if (option == "--dump") return TakeDump(typed);
        if (option == "--cpm-dir") return TakeDrive(typed);
        if (option == "--profile") return OnceFile(o.profileFile, typed);
        if (option == "--coverage") return OnceFile(o.coverageFile, typed);
        if (option == "--coverage-map") return OnceFile(o.coverageMapFile, typed);
        if (option == "--trace-file") {
            if (!o.traceFile.empty()) return Fail(option + " given twice");
            o.traceFile = value;
            o.trace = true;
            return true;
        }
        return Fail("unknown option " + option);
    }

    bool Flag(const std::string& option) {
        RunOptions& o = options_;
        if (option == "--out-log") o.outLog = true;
        if (option == "--cpm") o.cpm = true;
        if (option == "--json") o.json = true;
        if (option == "--quiet") o.quiet = true;
        if (option == "--trace") o.trace = true;
        if (option == "--help") o.help = true;
        if (option == "--silicon") o.silicon = true;
        if (option == "--cpm-image") o.cpm = o.cpmImage = true;
        if (option == "--cpm-text") o.cpmText = true;
        return true;
    }

    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

  private:
    bool OnceFile(std::string& slot, const Typed& typed) {
        if (!slot.empty()) return Fail(typed.option + " given twice");
        if (typed.text.empty()) return Fail(typed.option + " needs a file name");
        slot = typed.text;
        return true;
    }
    bool Once(std::optional<Typed>& slot, const Typed& typed) {
        if (slot) return Fail(typed.option + " given twice");
        slot = typed;
        return true;
    }

    bool TakeRegister(const Typed& typed) {
        std::string name, value;
        if (!SplitAssignment(typed.text, name, value))
            return Fail(typed.option + " " + typed.text + ": expected REGISTER=VALUE");
        if (!FindRegister(name))
            return Fail(typed.option + " " + typed.text + ": no register or flag named " + name);
        RegisterCheck check{{typed.option, name}, {typed.option, value}};
        (typed.option == "--set" ? options_.sets : options_.expects).push_back(check);
        return true;
    }

    bool TakeMemory(const Typed& typed) {
        std::string address, bytes;
        MemoryCheck check;
        if (!SplitAssignment(typed.text, address, bytes) ||
            !z80text::ParseHexBytes(bytes, check.bytes)) {
            return Fail(typed.option + " " + typed.text +
                        ": expected ADDRESS=BYTES, the bytes as pairs of hexadecimal digits");
        }
        check.address = {typed.option, address};
        (typed.option == "--poke" ? options_.pokes : options_.expectMems).push_back(check);
        return true;
    }

    bool TakeInput(const Typed& typed) {
        std::string port, source;
        const bool fromFile = typed.option == "--in-file";
        if (!SplitAssignment(typed.text, port, source))
            return Fail(typed.option + " " + typed.text +
                        (fromFile ? ": expected PORT=FILE" : ": expected PORT=BYTES"));
        PortBytes input{{typed.option, port}, {}, {}};
        if (fromFile) {
            input.file = source;
        } else if (!z80text::ParseHexBytes(source, input.bytes)) {
            return Fail(typed.option + " " + typed.text +
                        ": the bytes must be pairs of hexadecimal digits");
        }
        options_.inputs.push_back(input);
        return true;
    }

    bool TakeCount(const Typed& typed, std::optional<uint64_t>& slot) {
        uint64_t value = 0;
        switch (ParseCount(typed.text, value)) {
            case CountProblem::none: break;
            case CountProblem::notACount:
                return Fail(typed.option + " " + typed.text +
                            ": expected a decimal number above 0");
            case CountProblem::tooLarge:
                return Fail(typed.option + " " + typed.text + ": too large (at most " +
                            std::to_string(UINT64_MAX) + ")");
        }
        if (slot) return Fail(typed.option + " given twice");
        slot = value;
        return true;
    }

    // DIR for drive A:, or X:DIR for drive X (A to P); each drive once.
    bool TakeDrive(const Typed& typed) {
        std::string text = typed.text;
        char drive = 'A';
        if (text.size() >= 2 && text[1] == ':') {
            drive =
                static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
            if (drive < 'A' || drive > 'P')
                return Fail(typed.option + " " + typed.text +
                            ": the drive is a letter from A to P");
            text = text.substr(2);
        }
        if (text.empty()) return Fail(typed.option + " " + typed.text + ": no folder named");
        for (const Typed& given : options_.cpmDirs)
            if (given.text[0] == drive)
                return Fail(typed.option + " " + typed.text + ": drive " + drive + ": given twice");
        options_.cpmDirs.push_back({typed.option, std::string(1, drive) + text});
        return true;
    }

    bool TakeDump(const Typed& typed) {
        const std::size_t dash = typed.text.find('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 == typed.text.size())
            return Fail(typed.option + " " + typed.text + ": expected START-END");
        options_.dumps.emplace_back(Typed{typed.option, typed.text.substr(0, dash)},
                                    Typed{typed.option, typed.text.substr(dash + 1)});
        return true;
    }

    RunOptions& options_;
    std::string& error_;
};

}  // namespace

bool ParseRunOptions(const std::vector<std::string>& arguments, RunOptions& options,
                     std::string& error) {
    Parser parser(options, error);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // What follows "--" is the command tail of a CP/M program, as typed.
        if (argument == "--") {
            options.cpmTail.assign(arguments.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                   arguments.end());
            options.tailGiven = true;
            break;
        }
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            if (!options.file.empty())
                return parser.Fail("more than one program file: " + options.file + " and " +
                                   argument);
            options.file = argument;
            continue;
        }
        // "--until=done" and "--until done" mean the same.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionName* option = FindOption(name);
        if (!option) return parser.Fail("unknown option " + name + " (see --run --help)");
        if (option->takes == Takes::nothing) {
            if (equals != std::string::npos) return parser.Fail(name + " takes no value");
            parser.Flag(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (k + 1 < arguments.size()) {
            value = arguments[++k];
        } else {
            return parser.Fail(name + " needs a value");
        }
        if (value.empty()) return parser.Fail(name + " needs a value");
        if (!parser.Take(name, value)) return false;
    }
    if (options.help) return true;
    if (options.file.empty()) return parser.Fail("no program file named");
    if (options.call && options.pc)
        return parser.Fail("--call and --pc both give the start address; use one");
    if (options.countFrom.has_value() != options.countTo.has_value())
        return parser.Fail("--count-from and --count-to go together");
    if (!options.cpm) {
        if (!options.cpmDirs.empty()) return parser.Fail("--cpm-dir goes with --cpm");
        if (options.cpmText) return parser.Fail("--cpm-text goes with --cpm");
        if (options.tailGiven) return parser.Fail("a command tail after \"--\" goes with --cpm");
    }
    if (options.json && options.quiet) return parser.Fail("--json and --quiet exclude each other");
    if (options.json && options.trace && options.traceFile.empty())
        return parser.Fail("--trace with --json needs --trace-file: stdout holds the JSON");
    return true;
}

bool ResolveAddress(const z80text::SymbolTable& labels, const Typed& typed, uint16_t& address,
                    std::string& error) {
    // NOTE: a label of the program comes before a number here, unlike in the
    // debugger's prompts: a script names routines such as "addb" or "fade" that
    // read as hexadecimal too, and a label never looks like a typed address.
    if (const auto label = z80text::FindSymbolValue(labels, typed.text)) {
        address = *label;
        return true;
    }
    if (const auto value = ParseHexNumber(typed.text)) {
        address = *value;
        return true;
    }
    error = typed.option + " " + typed.text +
            ": neither a hexadecimal address (1 to 4 digits) nor a label of the program";
    return false;
}

const char* RunUsage() {
    return "Usage: z80model --run [options] FILE\n"
           "\n"
           "Loads FILE (binary image .bin at 0000, Intel HEX, or listing .lst; labels\n"
           "from the listing, or from the .sym, else sdcc's .noi or .map, beside it),\n"
           "runs it without a screen and\n"
           "prints why it stopped, the registers and flags, steps and clock states.\n"
           "Addresses are labels or hexadecimal numbers (1-4 digits, as 47, 0x47, 47h or\n"
           "$47; a label of that name comes first); bytes are pairs of hexadecimal\n"
           "digits (\"3E 05\",\n"
           "\"3E,05\" or \"3E05\"); counts are decimal.\n"
           "The run starts as after a load: registers 0, PC 0000, memory as loaded,\n"
           "ports FF, the INT line low; SP is 0000 so the stack begins at the top.\n"
           "Config.z80 is neither read nor written.\n"
           "\n"
           "Labels:\n"
           "  --sym FILE            more labels from FILE: a .sym label file, an\n"
           "                        assembler's NAME EQU VALUE lines, sdcc's .noi or\n"
           "                        .map, an ASxxxx .sym, or GNU nm output; repeatable\n"
           "Processor:\n"
           "  --silicon             the real chip in place of the documented Z80: every\n"
           "                        undocumented opcode runs, flag bits 3 and 5 are\n"
           "                        set, R counts fetches, HALT runs NOPs\n"
           "Start state:\n"
           "  --pc ADDR             start address\n"
           "  --sp ADDR             stack pointer\n"
           "  --set REG=VALUE       A F B C D E H L AF BC DE HL AF' BC' DE' HL' (or AF_ ...)\n"
           "                        IX IY SP PC I R IM IFF1 IFF2 WZ Q, flags F.S F.Z F.H F.PV\n"
           "                        F.N F.C (0 or 1); repeatable\n"
           "  --poke ADDR=BYTES     store bytes; repeatable\n"
           "  --call LABEL          push a return address and run until the routine\n"
           "                        returns to it with the stack as before\n"
           "When to stop (besides HALT, which always stops; an undefined opcode too):\n"
           "  --until ADDR          when execution reaches ADDR\n"
           "  --break ADDR          the same, repeatable\n"
           "  --max-steps N         after N instructions\n"
           "  --max-tstates N       once N clock states have run\n"
           "Ports:\n"
           "  --in PORT=BYTES       what every input instruction (IN A,(n), IN r,(C),\n"
           "                        IN (C), INI/IND/INIR/INDR) reads from PORT,\n"
           "                        in order; repeatable, queues add up. A PORT of one\n"
           "                        or two digits is the low address byte, whatever the\n"
           "                        high byte; three or four digits one 16-bit address\n"
           "  --in-file PORT=FILE   the same from a file, or \"-\" for stdin\n"
           "                        An input from a port with no byte left stops the run\n"
           "                        (exit code 5); a port with no queue at all gives\n"
           "                        IN r,(C) its stored cell, and IN A,(n) stops.\n"
           "  --out PORT            write every byte sent to PORT to stdout; repeatable\n"
           "  --out-log             list every port write in the report\n"
           "CP/M (usage: --run --cpm [options] PROG.COM [-- ARGUMENTS]):\n"
           "  --cpm                 FILE is a CP/M 2.2 program (.COM; another name is\n"
           "                        refused), loaded at 0100 and run there with a BIOS\n"
           "                        and a BDOS: the console, files and the command tail.\n"
           "                        A jump to 0000, BIOS BOOT or WBOOT and BDOS function\n"
           "                        0 end the run. Console input comes from stdin (a\n"
           "                        terminal key by key, unechoed; LF read as CR), its\n"
           "                        end at a read stops the run (exit code 5), console\n"
           "                        status there says \"no key\" (but 10000 status\n"
           "                        calls in a row and nothing else stop it too).\n"
           "                        Output goes to stdout as the program writes it.\n"
           "                        LIST, PUNCH, READER and the BIOS disk entries are\n"
           "                        not provided and stop the run (exit code 6), as do\n"
           "                        the BDOS errors that end a CP/M program: a\n"
           "                        read-only file or disk, a drive with no folder\n"
           "  --cpm-image           the same for a FILE of any name\n"
           "  --cpm-dir [X:]DIR     the folder of drive X (A to P; A when no X:), by\n"
           "                        default A: is the current folder. CP/M names match\n"
           "                        host names in any letter case; new files get lower\n"
           "                        case names; nothing outside the folders is touched\n"
           "  --cpm-text            the program's CR LF printed as LF\n"
           "  -- ARGUMENTS          the command tail at 0080, upper case, with the\n"
           "                        first two arguments parsed into the FCBs at 005C\n"
           "                        and 006C\n"
           "Output:\n"
           "  --dump START-END      hex dump of memory; repeatable\n"
           "  --expect REG=VALUE    check a register or flag after the run; repeatable\n"
           "  --expect-mem ADDR=BYTES  check memory after the run; repeatable\n"
           "  --json                the report as one JSON object; what the program\n"
           "                        prints goes into its \"output\" field, and each\n"
           "                        --out port's bytes into \"portOutput\" under the\n"
           "                        port as named (\"01\", or \"0001\" for 4 digits)\n"
           "  --quiet               no report: only what the program prints\n"
           "  --trace               each instruction: address, bytes, instruction,\n"
           "                        registers and flags after it, to stdout\n"
           "  --trace-file FILE     the same into FILE\n"
           "  --profile FILE        where the clock states went, in callgrind's format\n"
           "                        (callgrind_annotate FILE, or KCachegrind): per\n"
           "                        address and source line, per routine (the labels,\n"
           "                        or the addresses called), and the calls made\n"
           "  --coverage FILE       the source lines whose code ran, as an lcov\n"
           "                        tracefile (genhtml FILE); needs a listing\n"
           "  --coverage-map FILE   the address ranges whose instructions ran\n"
           "  --count-from ADDR --count-to ADDR\n"
           "                        steps and clock states from reaching the first to\n"
           "                        reaching the second, summed over every pass\n"
           "\n"
           "Exit codes:\n"
           "  0  stopped as asked: HALT, --until, --break, the --call returned, CP/M end\n"
           "  1  an --expect or --expect-mem check failed\n"
           "  2  bad arguments, or a file that cannot be read\n"
           "  3  --max-steps or --max-tstates reached\n"
           "  4  undefined opcode\n"
           "  5  port input or CP/M console input exhausted\n"
           "  6  a CP/M BDOS function or BIOS entry that --cpm does not provide, or a\n"
           "     BDOS error that ends the program\n"
           "  7  output lost: stdout or the trace file could not be written (a full\n"
           "     disk, a closed pipe, an I/O error); the run stops there\n"
           "  128+N  ended by signal N (SIGINT 130, SIGTERM 143): the report so far is\n"
           "     printed, with the stop \"signal\"\n";
}

}  // namespace app
