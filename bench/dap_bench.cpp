// The editor protocol's costs: a continue through the adapter beside the
// debugger's own free run (Go) on the same program, the time from a pause
// request to its stopped event while an endless loop runs, and a step's round
// trip (stepIn request to stopped event) through the real server on pipes.
//   bench_dap [ROUNDS]   (5 by default)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dap/adapter.h"
#include "dap/framing.h"
#include "dap/server.h"
#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/byte_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 256 x 65,536 turns of a four-instruction loop, then HALT: 67 million instructions.
const std::vector<uint8_t> CountingLoop = {
    0x31, 0x00, 0xFF,  // 0000 ld sp,FF00
    0x16, 0x00,        // 0003 ld d,00 (256 rounds)
    0x01, 0x00, 0x00,  // 0005 ld bc,0000 (65,536 turns)
    0x0B,              // 0008 dec bc
    0x78,              // 0009 ld a,b
    0xB1,              // 000A or c
    0x20, 0xFB,        // 000B jr nz,0008
    0x15,              // 000D dec d
    0x20, 0xF5,        // 000E jr nz,0005
    0x76,              // 0010 halt
};
const std::vector<uint8_t> EndlessLoop = {0x18, 0xFE};  // 0000 jr 0000

std::string WriteProgram(const std::vector<uint8_t>& bytes, const char* name) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string(name) + std::to_string(getpid()) + ".bin"))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string RequestText(int seq, const std::string& command, const std::string& arguments) {
    return R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":")" + command +
           R"(","arguments":)" + arguments + "}";
}

bool NeverPoll() {
    return false;
}
bool NoKey(void*) {
    return false;
}

// Go: the debugger's free run with a keyboard look that finds nothing, as
// the screen's Go does while nobody types.
double Go() {
    machine::InitialiseMachine();
    for (std::size_t k = 0; k < CountingLoop.size(); ++k)
        machine::WriteByte(static_cast<uint16_t>(k), CountingLoop[k]);
    machine::theMachine.machineState.intLine = false;
    debugger::theDebugger.Reset();
    debugger::RunCallbacks callbacks;
    callbacks.pollKeys = NoKey;
    const auto start = Clock::now();
    const debugger::StopReport stop = debugger::theDebugger.RunFree(callbacks);
    const double seconds = Seconds(start);
    if (stop.reason != debugger::StopReason::Halted)
        std::fprintf(stderr, "Go did not reach HALT\n");
    return seconds;
}

// The same program launched through the adapter and continued to its end.
double Continue(const std::string& program) {
    bool exited = false;
    dap::Adapter adapter(
        debugger::theDebugger,
        [&](const dap::Json& m) {
            if (m.value("event", "") == "exited") exited = true;
        },
        NeverPoll);
    adapter.Handle(RequestText(1, "initialize", "{}"));
    adapter.Handle(
        RequestText(2, "launch", R"({"program":")" + program + R"(","stopOnEntry":true})"));
    adapter.Handle(RequestText(3, "configurationDone", "{}"));
    const auto start = Clock::now();
    adapter.Handle(RequestText(4, "continue", R"({"threadId":1})"));
    const double seconds = Seconds(start);
    if (!exited) std::fprintf(stderr, "continue did not end the program\n");
    return seconds;
}

// The editor's end of the pipes to a server running in a thread.
class Editor {
  public:
    Editor() {
        int toServer[2], fromServer[2];
        if (pipe(toServer) != 0 || pipe(fromServer) != 0) std::abort();
        write_ = toServer[1];
        read_ = fromServer[0];
        server_ = std::thread([=] {
            dap::Serve(debugger::theDebugger, {toServer[0], fromServer[1]});
            close(fromServer[1]);
            close(toServer[0]);
        });
    }
    ~Editor() {
        close(write_);
        server_.join();
        close(read_);
    }
    void Send(const std::string& command, const std::string& arguments = "{}") {
        platform::WriteAll(write_, dap::Frame(RequestText(++seq_, command, arguments)));
    }
    // Reads messages until an event of this name.
    void WaitFor(const std::string& event) {
        std::string body, error;
        for (;;) {
            while (decoder_.Next(body, error) == dap::FrameDecoder::Result::message)
                if (dap::Json::parse(body).value("event", "") == event) return;
            char buffer[4096];
            const long got = platform::ReadSome(read_, buffer, sizeof buffer);
            if (got <= 0) std::abort();
            decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }

  private:
    int write_ = -1, read_ = -1, seq_ = 0;
    dap::FrameDecoder decoder_;
    std::thread server_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string counting = WriteProgram(CountingLoop, "z80dap_bench_count");
    const std::string endless = WriteProgram(EndlessLoop, "z80dap_bench_loop");
    constexpr double Instructions = 256.0 * 65536 * 4 + 4;

    std::vector<double> go, cont;
    for (int r = 0; r < rounds; ++r) {
        go.push_back(Go());
        cont.push_back(Continue(counting));
    }
    const double goBest = *std::min_element(go.begin(), go.end());
    const double contBest = *std::min_element(cont.begin(), cont.end());
    std::printf("Go (RunFree)        %8.1f M instructions/s (best of %d)\n",
                Instructions / goBest / 1e6, rounds);
    std::printf("DAP continue        %8.1f M instructions/s (best of %d): %.1f %% of Go\n",
                Instructions / contBest / 1e6, rounds, 100.0 * goBest / contBest);

    std::vector<double> pauses, steps;
    {
        Editor editor;
        editor.Send("initialize");
        editor.Send("launch", R"({"program":")" + endless + R"("})");
        editor.WaitFor("initialized");
        editor.Send("configurationDone");
        for (int r = 0; r < 20 * rounds; ++r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto asked = Clock::now();
            editor.Send("pause", R"({"threadId":1})");
            editor.WaitFor("stopped");
            pauses.push_back(Seconds(asked));
            if (r + 1 < 20 * rounds) editor.Send("continue", R"({"threadId":1})");
        }
        for (int r = 0; r < 200 * rounds; ++r) {
            const auto asked = Clock::now();
            editor.Send("stepIn", R"({"threadId":1})");
            editor.WaitFor("stopped");
            steps.push_back(Seconds(asked));
        }
        editor.Send("disconnect");
    }
    std::printf("pause to stopped    median %.3f ms, worst %.3f ms (%zu pauses)\n",
                Median(pauses) * 1e3, *std::max_element(pauses.begin(), pauses.end()) * 1e3,
                pauses.size());
    std::printf("step round trip     median %.3f ms, worst %.3f ms (%zu steps)\n",
                Median(steps) * 1e3, *std::max_element(steps.begin(), steps.end()) * 1e3,
                steps.size());
    std::filesystem::remove(counting);
    std::filesystem::remove(endless);
    return 0;
}
