#include "z80text/symbol_table.h"

namespace z80text {

namespace {

// Labels come from assembler files in plain ASCII; bytes above 127 compare as they are.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameIgnoringCase(std::string_view x, std::string_view y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (UpperAscii(x[i]) != UpperAscii(y[i])) return false;
    }
    return true;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void SymbolTable::Clear() {
    for (int i = 0; i < count; ++i) entries[i].name.clear();
    count = 0;
}

void SymbolTable::Add(uint16_t value, std::string_view name) {
    // A nameless entry would print as nothing in place of an address and make
    // an empty answer to a prompt read as a label.
    if (name.empty()) return;
    if (count >= MaxSymbols) return;
    Symbol& entry = entries[count];
    entry.value = value;
    entry.name.assign(name.substr(0, MaxSymbolName));
    ++count;
}

std::optional<std::string_view> FindSymbolName(const SymbolTable& table, uint16_t value) {
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].value == value) return table.entries[i].name;
    }
    return std::nullopt;
}

std::optional<uint16_t> FindSymbolValue(const SymbolTable& table, std::string_view name) {
    for (int i = 0; i < table.count; ++i) {
        if (SameNameIgnoringCase(table.entries[i].name, name)) return table.entries[i].value;
    }
    return std::nullopt;
}

std::optional<uint16_t> ParseHexWord(std::string_view text) {
    // Four digits at most keep the value within FFFF, so the final cast loses nothing; 1F gives 1,
    // then 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint16_t>(value);
}

std::optional<uint16_t> ParseNumberOrSymbol(std::string_view text, const SymbolTable* labels) {
    if (auto number = ParseHexWord(text)) return number;
    if (!labels) return std::nullopt;
    return FindSymbolValue(*labels, text);
}

std::optional<uint16_t> ParseHexNumber(std::string_view text, std::size_t* digits) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    else if (text.size() > 1 && text[0] == '$')
        text.remove_prefix(1);
    else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        text.remove_suffix(1);
    if (digits) *digits = text.size();
    return ParseHexWord(text);
}

std::string Hex(unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        text[static_cast<std::size_t>(k)] = Digits[value & 15];
    return text;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    int pending = -1;  // the first digit of a pair
    for (char c : text) {
        if (c == ' ' || c == ',') {
            if (pending >= 0) return false;
            continue;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    return pending < 0 && !bytes.empty();
}

}  // namespace z80text
