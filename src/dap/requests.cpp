#include "dap/requests.h"

namespace dap {

Decoded DecodeMessage(std::string_view body) {
    Decoded decoded;
    const Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        decoded.error = "the message is not JSON";
        return decoded;
    }
    if (!message.is_object()) {
        decoded.error = "the message is not a JSON object";
        return decoded;
    }
    const auto seq = message.find("seq");
    if (seq != message.end() && seq->is_number_integer()) decoded.request.seq = seq->get<int64_t>();
    const auto command = message.find("command");
    if (command != message.end() && command->is_string())
        decoded.request.command = command->get<std::string>();
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) {
        decoded.error = "the message has no \"type\"";
        return decoded;
    }
    if (*type != "request") {
        decoded.kind = Decoded::Kind::ignored;
        return decoded;
    }
    if (seq == message.end() || !seq->is_number_integer()) {
        decoded.error = "the request has no integer \"seq\"";
        return decoded;
    }
    if (command == message.end() || !command->is_string()) {
        decoded.error = "the request has no \"command\" string";
        return decoded;
    }
    if (const auto arguments = message.find("arguments"); arguments != message.end()) {
        if (!arguments->is_object() && !arguments->is_null()) {
            decoded.error = "the request's \"arguments\" are not an object";
            return decoded;
        }
        if (arguments->is_object()) decoded.request.arguments = *arguments;
    }
    decoded.kind = Decoded::Kind::request;
    return decoded;
}

const Json* Arguments::Find(std::string_view name) const {
    if (!json_.is_object()) return nullptr;
    const auto it = json_.find(name);
    if (it == json_.end() || it->is_null()) return nullptr;
    return &*it;
}

bool Arguments::Has(std::string_view name) const {
    return Find(name) != nullptr;
}

namespace {

[[noreturn]] void Wrong(std::string_view name, std::string_view what) {
    throw BadRequest("argument \"" + std::string(name) + "\" " + std::string(what));
}

}  // namespace

std::string Arguments::String(std::string_view name) const {
    const auto value = OptionalString(name);
    if (!value) Wrong(name, "is missing");
    return *value;
}

std::optional<std::string> Arguments::OptionalString(std::string_view name) const {
    const Json* value = Find(name);
    if (!value) return std::nullopt;
    if (!value->is_string()) Wrong(name, "must be a string");
    return value->get<std::string>();
}

int64_t Arguments::Integer(std::string_view name) const {
    const auto value = OptionalInteger(name);
    if (!value) Wrong(name, "is missing");
    return *value;
}

std::optional<int64_t> Arguments::OptionalInteger(std::string_view name) const {
    const Json* value = Find(name);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) Wrong(name, "must be an integer");
    return value->get<int64_t>();
}

bool Arguments::Boolean(std::string_view name, bool otherwise) const {
    const Json* value = Find(name);
    if (!value) return otherwise;
    if (!value->is_boolean()) Wrong(name, "must be true or false");
    return value->get<bool>();
}

const Json& Arguments::Array(std::string_view name) const {
    static const Json empty = Json::array();
    const Json* value = Find(name);
    if (!value) return empty;
    if (!value->is_array()) Wrong(name, "must be an array");
    return *value;
}

const Json& Arguments::Object(std::string_view name) const {
    static const Json empty = Json::object();
    const Json* value = Find(name);
    if (!value) return empty;
    if (!value->is_object()) Wrong(name, "must be an object");
    return *value;
}

}  // namespace dap
