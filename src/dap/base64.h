// The protocol carries memory contents as base64 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dap {

std::string EncodeBase64(const uint8_t* bytes, std::size_t count);
// Nothing when the text is not base64 (a wrong character, a wrong length, a
// pad in the middle). Line breaks and blanks are not allowed either.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace dap
