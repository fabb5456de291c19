#include "dap/framing.h"

#include <cctype>
#include <optional>

namespace dap {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only, at most MaxBodyBytes.
std::optional<std::size_t> ContentLength(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > MaxBodyBytes) return std::nullopt;
    }
    return value;
}

}  // namespace

FrameDecoder::Result FrameDecoder::Next(std::string& body, std::string& error) {
    const std::string_view pending = std::string_view(buffer_).substr(start_);
    const std::size_t headerEnd = pending.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        if (pending.size() > MaxHeaderBytes) {
            error = "a message header longer than " + std::to_string(MaxHeaderBytes) +
                    " bytes, or no header at all";
            return Result::malformed;
        }
        return Result::needMore;
    }
    if (headerEnd > MaxHeaderBytes) {
        error = "a message header longer than " + std::to_string(MaxHeaderBytes) + " bytes";
        return Result::malformed;
    }
    std::optional<std::size_t> length;
    std::string_view header = pending.substr(0, headerEnd);
    for (bool more = true; more;) {
        const std::size_t end = header.find("\r\n");
        const std::string_view field = header.substr(0, end);
        more = end != std::string_view::npos;
        if (more) header.remove_prefix(end + 2);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) {
            error = "a header line without \":\": \"" + std::string(field.substr(0, 80)) + "\"";
            return Result::malformed;
        }
        if (SameIgnoringCase(Trimmed(field.substr(0, colon)), "Content-Length")) {
            length = ContentLength(Trimmed(field.substr(colon + 1)));
            if (!length) {
                error = "Content-Length is not a number of at most " +
                        std::to_string(MaxBodyBytes) + " bytes";
                return Result::malformed;
            }
        }
    }
    if (!length) {
        error = "a message header without Content-Length";
        return Result::malformed;
    }
    const std::size_t bodyStart = headerEnd + 4;
    if (pending.size() - bodyStart < *length) return Result::needMore;
    body.assign(pending.substr(bodyStart, *length));
    start_ += bodyStart + *length;
    // Drop what has been handed out once it is most of the buffer.
    if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return Result::message;
}

std::string Frame(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed.append(body);
    return framed;
}

}  // namespace dap
