// Arbitrary bytes as the editor protocol's input: the framing, the message
// decoder, and the adapter answering each request that does not run the
// machine (a run of fuzzed code could go on for ever). Whatever comes in, the
// adapter answers with JSON objects, one response per request, and never
// throws.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "dap/adapter.h"
#include "dap/framing.h"
#include "dap/requests.h"

namespace {

bool NeverPoll() {
    return false;
}

// A program to launch: count.lst's first lines, written once.
const std::string& ProgramPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/z80model_fuzz_dap_" + std::to_string(getpid()) + ".lst";
        std::ofstream(p) << "# File p.asm\n0000 3e 05\t\tstart:\tld a,5 \n0002 76\t\t\t\thalt \n"
                            "# End of file p.asm\n0003\n";
        return p;
    }();
    return path;
}

bool RunsTheMachine(std::string_view command) {
    for (std::string_view c : {"continue", "next", "stepIn", "stepOut", "reverseContinue",
                               "restart", "configurationDone"})
        if (command == c) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    int responses = 0;
    dap::Adapter adapter(
        debugger::theDebugger,
        [&](const dap::Json& message) {
            if (!message.is_object() || !message.contains("type")) __builtin_trap();
            if (message["type"] == "response") ++responses;
            // What goes out must frame and decode again.
            const std::string text = message.dump(-1, ' ', false, dap::Json::error_handler_t::replace);
            dap::FrameDecoder again;
            again.Feed(dap::Frame(text));
            std::string body, error;
            if (again.Next(body, error) != dap::FrameDecoder::Result::message || body != text)
                __builtin_trap();
        },
        NeverPoll);
    // Most inputs get past initialize and launch so the other requests are reached.
    const std::string start =
        R"({"seq":1,"type":"request","command":"initialize","arguments":{}})";
    const std::string launch = R"({"seq":2,"type":"request","command":"launch","arguments":{"program":")" +
                               ProgramPath() + R"(","stopOnEntry":true}})";
    if (size > 0 && data[0] & 1) adapter.Handle(start);
    if (size > 0 && data[0] & 2) adapter.Handle(launch);
    const int before = responses;

    dap::FrameDecoder decoder;
    // The bytes in pieces whose sizes come from the input itself.
    std::size_t fed = 0;
    int requests = 0;
    std::string body, error;
    for (std::size_t k = 1; k < size;) {
        const std::size_t piece = 1 + data[k] % 64;
        const std::size_t end = k + piece < size ? k + piece : size;
        decoder.Feed(std::string_view(reinterpret_cast<const char*>(data) + k, end - k));
        fed += end - k;
        k = end;
        for (;;) {
            const auto result = decoder.Next(body, error);
            if (result == dap::FrameDecoder::Result::needMore) break;
            if (result == dap::FrameDecoder::Result::malformed) {
                if (error.empty()) __builtin_trap();
                return 0;
            }
            if (body.size() > fed) __builtin_trap();
            const dap::Decoded decoded = dap::DecodeMessage(body);
            if (decoded.kind == dap::Decoded::Kind::ignored) continue;
            if (decoded.kind == dap::Decoded::Kind::request && RunsTheMachine(decoded.request.command))
                continue;
            if (decoded.kind == dap::Decoded::Kind::request && decoded.request.command == "launch" &&
                !(data[0] & 4))
                continue;
            ++requests;
            adapter.Handle(body);
        }
    }
    // Exactly one response to each request (and to each malformed message).
    if (responses - before != requests) __builtin_trap();
    return 0;
}
