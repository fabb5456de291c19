#include "app/run_report.h"

#include "debugger/register_names.h"
#include "machine/machine_state.h"

namespace app {

using debugger::FindRegister;
using debugger::RegisterName;
using debugger::RegisterNameAt;
using debugger::RegisterNameCount;

namespace {

std::string RegisterText(std::string_view name) {
    const auto r = FindRegister(name);
    return Hex(r->read(), r->digits);
}

// name=value for each, separated by blanks.
std::string RegisterList(std::initializer_list<std::string_view> names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty()) text += ' ';
        text += name;
        text += '=';
        text += RegisterText(name);
    }
    return text;
}

std::string FlagDigits() {
    std::string text;
    for (std::string_view flag : {"F.S", "F.Z", "F.H", "F.PV", "F.N", "F.C"})
        text += RegisterText(flag);
    return text;
}

std::string DumpLine(uint32_t from, uint32_t to) {
    std::string text = "  " + Hex(from, 4) + " ";
    std::string chars;
    for (uint32_t a = from; a < from + 16; ++a) {
        if (a <= to) {
            const uint8_t b = machine::ReadByte(static_cast<uint16_t>(a));
            text += ' ' + Hex(b, 2);
            chars += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
        } else {
            text += "   ";
        }
    }
    return text + "  " + chars;
}

std::string DumpBytes(uint16_t from, uint16_t to) {
    std::string text;
    for (uint32_t a = from; a <= to; ++a)
        text += Hex(machine::ReadByte(static_cast<uint16_t>(a)), 2);
    return text;
}

// Minimal JSON writing: the object is built as text, strings escaped.
// One byte of a JSON string: quotes, backslashes and controls escaped.
// Bytes, not UTF-8: each one above 7E is its own code point, so a reader gets
// back exactly the bytes the program sent.
void AppendJsonByte(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F)
                out += "\\u00" + Hex(c, 2);
            else
                out += static_cast<char>(c);
    }
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) AppendJsonByte(out, c);
    return out + "\"";
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when
// it starts with a byte that is not one (a stray continuation byte, an overlong
// form, a surrogate, a value past 10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const auto continues = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned b0 = byte(0), b1 = byte(1);
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return continues(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const bool second = b0 == 0xE0 ? b1 >= 0xA0 && b1 <= 0xBF
                            : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F
                                         : continues(1);
        return second && continues(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const bool second = b0 == 0xF0 ? b1 >= 0x90 && b1 <= 0xBF
                            : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F
                                         : continues(1);
        return second && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// A file name as JSON text: Linux names are bytes, almost always UTF-8, and a
// reader wants the characters. Well-formed UTF-8 passes as it is; any other byte
// XX becomes the lone surrogate \uDCXX, as Python's "surrogateescape" reads
// such bytes, so os.fsencode (or the same rule) gives the exact name back.
std::string QuotedFileName(std::string_view name) {
    std::string out = "\"";
    while (!name.empty()) {
        const std::size_t length = Utf8SequenceLength(name);
        const auto c = static_cast<unsigned char>(name[0]);
        if (length == 0) {
            out += "\\uDC" + Hex(c, 2);
            name.remove_prefix(1);
            continue;
        }
        if (length == 1) {
            AppendJsonByte(out, c);
        } else {
            out += name.substr(0, length);
        }
        name.remove_prefix(length);
    }
    return out + "\"";
}

std::string Field(std::string_view name, const std::string& jsonValue) {
    return Quoted(name) + ": " + jsonValue;
}

std::string Number(uint64_t n) {
    return std::to_string(n);
}

std::string Bool(bool b) {
    return b ? "true" : "false";
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) text += separator;
        text += parts[k];
    }
    return text;
}

std::string Object(const std::vector<std::string>& fields) {
    return "{" + Join(fields, ", ") + "}";
}

std::string Counts(const StepsAndStates& c) {
    return Number(c.steps) + " steps, " + Number(c.tStates) + " clock states";
}

}  // namespace

void WriteTextReport(const RunReport& r, std::FILE* out) {
    std::string text;
    text += "stopped:   " + r.stopMessage + "\n";
    text += "registers: " + RegisterList({"A", "F", "B", "C", "D", "E", "H", "L"}) + "\n";
    text += "           " + RegisterList({"AF", "BC", "DE", "HL", "IX", "IY", "SP", "PC"}) + "\n";
    text += "           " +
            RegisterList({"AF'", "BC'", "DE'", "HL'", "I", "R", "IM", "IFF1", "IFF2"}) + "\n";
    text += "flags:     S=" + RegisterText("F.S") + " Z=" + RegisterText("F.Z") +
            " H=" + RegisterText("F.H") + " P/V=" + RegisterText("F.PV") +
            " N=" + RegisterText("F.N") + " C=" + RegisterText("F.C") + "\n";
    text += "run:       " + Counts(r.run) + "\n";
    if (r.call) {
        text += "call:      " + *r.call + " (" + Hex(r.callAddress, 4) + ") " +
                (r.callReturned ? "returned after " : "did not return; ran ") + Counts(r.run) +
                "\n";
    }
    if (r.counting) {
        text += "count:     " + Hex(r.countFrom, 4) + " to " + Hex(r.countTo, 4) + ": " +
                Number(r.countPasses) + (r.countPasses == 1 ? " pass, " : " passes, ") +
                Counts(r.counted) + "\n";
    }
    for (const auto& [from, to] : r.dumps) {
        text += "dump " + Hex(from, 4) + "-" + Hex(to, 4) + ":\n";
        for (uint32_t a = from; a <= to; a += 16) text += DumpLine(a, to) + "\n";
    }
    for (const CheckResult& c : r.checks) {
        text += "expect " + c.what + "=" + c.expected +
                (c.ok ? ": ok\n" : ": FAILED, actual " + c.actual + "\n");
    }
    if (r.outLog) {
        text += "port writes: " + Number(r.portWrites.size()) + "\n";
        for (const PortWrite& w : r.portWrites)
            text += "  PC=" + Hex(w.pc, 4) + " port " + Hex(w.port, 4) + " <- " + Hex(w.value, 2) +
                    "\n";
    }
    std::fputs(text.c_str(), out);
}

void WriteJsonReport(const RunReport& r, std::FILE* out) {
    std::vector<std::string> fields;
    fields.push_back(Field("file", QuotedFileName(r.file)));
    fields.push_back(Field("exitCode", Number(static_cast<int>(r.exit))));
    fields.push_back(Field("stop", Object({Field("reason", Quoted(r.stopKind)),
                                           Field("message", Quoted(r.stopMessage))})));
    std::vector<std::string> registers;
    std::vector<std::string> flags;
    for (int k = 0; k < RegisterNameCount(); ++k) {
        const RegisterName& name = RegisterNameAt(k);
        if (name.name.starts_with("F.")) {
            flags.push_back(Field(name.name.substr(2), Number(name.read())));
        } else if (name.digits == 1) {
            fields.push_back(Field(name.name, Number(name.read())));
        } else {
            registers.push_back(Field(name.name, Quoted(Hex(name.read(), name.digits))));
        }
    }
    fields.push_back(Field("registers", Object(registers)));
    fields.push_back(Field("flags", Object(flags)));
    fields.push_back(Field("halted", Bool(machine::theMachine.machineState.halted)));
    fields.push_back(Field("steps", Number(r.run.steps)));
    fields.push_back(Field("tstates", Number(r.run.tStates)));
    if (r.call) {
        fields.push_back(Field("call", Object({Field("routine", Quoted(*r.call)),
                                               Field("address", Quoted(Hex(r.callAddress, 4))),
                                               Field("returned", Bool(r.callReturned)),
                                               Field("steps", Number(r.run.steps)),
                                               Field("tstates", Number(r.run.tStates))})));
    }
    if (r.counting) {
        fields.push_back(Field("count", Object({Field("from", Quoted(Hex(r.countFrom, 4))),
                                                Field("to", Quoted(Hex(r.countTo, 4))),
                                                Field("passes", Number(r.countPasses)),
                                                Field("steps", Number(r.counted.steps)),
                                                Field("tstates", Number(r.counted.tStates))})));
    }
    std::vector<std::string> dumps;
    for (const auto& [from, to] : r.dumps) {
        dumps.push_back(
            Object({Field("start", Quoted(Hex(from, 4))), Field("end", Quoted(Hex(to, 4))),
                    Field("bytes", Quoted(DumpBytes(from, to)))}));
    }
    fields.push_back(Field("dumps", "[" + Join(dumps, ", ") + "]"));
    std::vector<std::string> checks;
    for (const CheckResult& c : r.checks) {
        checks.push_back(
            Object({Field("check", Quoted(c.what)), Field("expected", Quoted(c.expected)),
                    Field("actual", Quoted(c.actual)), Field("ok", Bool(c.ok))}));
    }
    fields.push_back(Field("expects", "[" + Join(checks, ", ") + "]"));
    fields.push_back(Field("output", Quoted(r.output)));
    std::vector<std::string> ports;
    for (const auto& [port, bytes] : r.portOutput) ports.push_back(Field(port, Quoted(bytes)));
    fields.push_back(Field("portOutput", Object(ports)));
    if (r.outLog) {
        std::vector<std::string> writes;
        writes.reserve(r.portWrites.size());
        for (const PortWrite& w : r.portWrites) {
            writes.push_back(
                Object({Field("pc", Quoted(Hex(w.pc, 4))), Field("port", Quoted(Hex(w.port, 4))),
                        Field("value", Quoted(Hex(w.value, 2)))}));
        }
        fields.push_back(Field("portWrites", "[" + Join(writes, ", ") + "]"));
    }
    const std::string text = "{\n  " + Join(fields, ",\n  ") + "\n}\n";
    std::fputs(text.c_str(), out);
}

std::string TraceLine(uint16_t pc, const uint8_t* bytes, int length, std::string_view text) {
    std::string line = Hex(pc, 4) + " ";
    for (int k = 0; k < 4; ++k) line += k < length ? " " + Hex(bytes[k], 2) : "   ";
    line += "  ";
    line += text;
    line += "  " + RegisterList({"AF", "BC", "DE", "HL", "IX", "IY", "SP"});
    line += " SZHPNC=" + FlagDigits() + "\n";
    return line;
}

}  // namespace app
