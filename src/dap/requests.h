// A message from the editor taken apart: a request's sequence number, its
// command and its arguments, each argument read with its type checked. A bad
// argument throws BadRequest, which the adapter answers with an error response.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dap {

using Json = nlohmann::json;

struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Request {
    int64_t seq = 0;
    std::string command;
    Json arguments = Json::object();
};

// What one message body is.
struct Decoded {
    enum class Kind { request, ignored, malformed } kind = Kind::malformed;
    Request request;    // a request; for a malformed one, as much as could be read
    std::string error;  // why it is malformed
};
// Not JSON, not an object, no integer "seq", a request without a string
// "command" or with "arguments" that are no object: malformed. Responses and
// events from the editor are ignored (the adapter sends it no requests).
Decoded DecodeMessage(std::string_view body);

// The arguments of one request, read by name.
class Arguments {
  public:
    explicit Arguments(const Json& json) : json_(json) {}
    bool Has(std::string_view name) const;
    std::string String(std::string_view name) const;  // required
    std::optional<std::string> OptionalString(std::string_view name) const;
    int64_t Integer(std::string_view name) const;  // required
    std::optional<int64_t> OptionalInteger(std::string_view name) const;
    bool Boolean(std::string_view name, bool otherwise) const;
    // An array or object argument, required or absent (empty).
    const Json& Array(std::string_view name) const;
    const Json& Object(std::string_view name) const;

  private:
    const Json* Find(std::string_view name) const;
    const Json& json_;
};

}  // namespace dap
