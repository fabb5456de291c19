// The labels of the loaded program, and the one rule by which typed or read
// text becomes a 16-bit number: hexadecimal first, a label name only after that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z80text {

constexpr int MaxSymbols = 1024;
constexpr int MaxSymbolName = 9;

struct Symbol {
    uint16_t value;
    std::string name;  // at most MaxSymbolName characters, so it never leaves the small buffer
};

// Kept in the order the entries were added; names and values may repeat and the
// first match wins. The debugger owns the session's table; a load fills the
// table it is given.
struct SymbolTable {
    std::array<Symbol, MaxSymbols> entries;
    uint16_t count;

    // Keeps the names' buffers, so refilling the table allocates nothing new.
    void Clear();
    // A name longer than nine characters is cut; an empty name or a full table
    // makes the call do nothing.
    void Add(uint16_t value, std::string_view name);
};

// The name returned points into the table and stays valid until the table changes.
std::optional<std::string_view> FindSymbolName(const SymbolTable& table, uint16_t value);
// Ignores case.
std::optional<uint16_t> FindSymbolValue(const SymbolTable& table, std::string_view name);

// 0-15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);
// One to four hexadecimal digits, either case, nothing else.
std::optional<uint16_t> ParseHexWord(std::string_view text);
// A hexadecimal number as people type it: 47, 0x47, 47h or $47, one to four
// digits; `digits` (when given) gets how many digits it had.
std::optional<uint16_t> ParseHexNumber(std::string_view text, std::size_t* digits = nullptr);
// Upper-case hexadecimal with the given number of digits, as numbers are shown.
std::string Hex(unsigned value, int digits);
// Hexadecimal bytes: pairs of digits, optionally separated by blanks or commas
// ("3E 05", "3E,05", "3E05"). Empty input is an error.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes);
// A number when the text is one, so "ADD", "BEEF" or "C" never reach the table;
// otherwise a label of the table given (null: numbers only).
std::optional<uint16_t> ParseNumberOrSymbol(std::string_view text, const SymbolTable* labels);

}  // namespace z80text
