#include "dap/base64.h"

namespace dap {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(const uint8_t* bytes, std::size_t count) {
    std::string text;
    text.reserve((count + 2) / 3 * 4);
    for (std::size_t k = 0; k < count; k += 3) {
        const std::size_t left = count - k;
        const uint32_t group = uint32_t(bytes[k]) << 16 |
                               (left > 1 ? uint32_t(bytes[k + 1]) << 8 : 0) |
                               (left > 2 ? uint32_t(bytes[k + 2]) : 0);
        text += Alphabet[(group >> 18) & 63];
        text += Alphabet[(group >> 12) & 63];
        text += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? Alphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t k = 0; k < text.size(); k += 4) {
        const bool last = k + 4 == text.size();
        int pads = 0;
        uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[k + j];
            if (c == '=' && last && j >= 2) {
                ++pads;
                group <<= 6;
                continue;
            }
            const int sextet = SextetOf(c);
            if (sextet < 0 || pads > 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(sextet);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (pads < 2) bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (pads < 1) bytes.push_back(static_cast<uint8_t>(group));
    }
    return bytes;
}

}  // namespace dap
