// The protocol's framing: each message is a header of "Name: value" lines
// ended by an empty line, with a Content-Length giving the size in bytes of
// the JSON body that follows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dap {

// A header longer than this is no header; a body larger than this is refused
// before any of it is buffered (no editor sends one near it).
constexpr std::size_t MaxHeaderBytes = 4096;
constexpr std::size_t MaxBodyBytes = 16u << 20;

// Takes the bytes as they arrive, in any pieces, and hands out whole bodies.
class FrameDecoder {
  public:
    enum class Result { message, needMore, malformed };

    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next whole body, or needMore, or malformed with a message for people:
    // after that the stream cannot be trusted to find the next header.
    Result Next(std::string& body, std::string& error);
    // Bytes of a message that has not come in whole yet.
    bool Partial() const { return start_ < buffer_.size(); }

  private:
    std::string buffer_;
    std::size_t start_ = 0;
};

// The framed message of one body.
std::string Frame(std::string_view body);

}  // namespace dap
