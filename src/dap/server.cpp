#include "dap/server.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dap/adapter.h"
#include "dap/framing.h"

namespace dap {

namespace {

// What the reading thread hands the one that runs the debugger. The machine
// and everything else stay on the debugger's thread; this queue and its flag
// are all the two share.
struct Inbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> bodies;
    bool closed = false;  // no more bodies will come
    std::string problem;  // why: empty at a clean end of the input
    // Set with each body, read by a run every few hundred instructions: one
    // relaxed load is all a run pays for being interruptible.
    std::atomic<bool> waiting{false};
};

// The inbox is shared with the reader: it may outlive Serve, blocked in a read
// that only the end of the input ends.
void ReadMessages(int fd, std::shared_ptr<Inbox> shared) {
    Inbox& box = *shared;
    FrameDecoder decoder;
    char buffer[65536];
    std::string body, error;
    for (;;) {
        const long got = platform::ReadSome(fd, buffer, sizeof buffer);
        if (got <= 0) {
            const std::lock_guard lock(box.mutex);
            if (decoder.Partial()) box.problem = "the input ended inside a message";
            if (got < 0) box.problem = "reading the input failed";
            box.closed = true;
            box.arrived.notify_one();
            box.waiting.store(true, std::memory_order_relaxed);
            return;
        }
        decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        for (;;) {
            const FrameDecoder::Result result = decoder.Next(body, error);
            if (result == FrameDecoder::Result::needMore) break;
            const std::lock_guard lock(box.mutex);
            if (result == FrameDecoder::Result::malformed) {
                box.problem = error;
                box.closed = true;
            } else {
                box.bodies.push_back(std::move(body));
            }
            box.arrived.notify_one();
            box.waiting.store(true, std::memory_order_relaxed);
            if (box.closed) return;
        }
    }
}

// Serves what has come in while a run goes on; true ends the run.
bool ServeDuringRun(Inbox& box, Adapter& adapter) {
    if (!box.waiting.load(std::memory_order_relaxed)) return false;
    std::deque<std::string> bodies;
    bool closed = false;
    {
        const std::lock_guard lock(box.mutex);
        bodies.swap(box.bodies);
        closed = box.closed;
        box.waiting.store(closed, std::memory_order_relaxed);
    }
    for (const std::string& body : bodies) adapter.Handle(body);
    return closed || adapter.RunShouldEnd();
}

}  // namespace

int Serve(debugger::Debugger& d, const platform::ByteStream& stream) {
    platform::IgnoreBrokenPipe();
    const auto shared = std::make_shared<Inbox>();
    Inbox& box = *shared;
    bool writeFailed = false;
    Adapter session(
        d,
        [&](const Json& message) {
            if (writeFailed) return;
            // Bytes that are not UTF-8 (a program's output) are replaced, not thrown.
            const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
            writeFailed = !platform::WriteAll(stream.out, Frame(text));
        },
        // The adapter asks while it runs, by then long constructed.
        [&box, &session] { return ServeDuringRun(box, session); });
    std::thread reader(ReadMessages, stream.in, shared);

    int status = 0;
    while (!session.Finished() && !writeFailed) {
        std::string body;
        {
            std::unique_lock lock(box.mutex);
            box.arrived.wait(lock, [&] { return !box.bodies.empty() || box.closed; });
            if (box.bodies.empty()) {
                if (!box.problem.empty()) {
                    std::fprintf(stderr, "z80model --dap: %s\n", box.problem.c_str());
                    status = 2;
                }
                break;
            }
            body = std::move(box.bodies.front());
            box.bodies.pop_front();
            box.waiting.store(!box.bodies.empty() || box.closed, std::memory_order_relaxed);
        }
        session.Handle(body);
    }
    platform::StopReading(stream);
    // The reader may still wait on standard input, which cannot be woken:
    // the process ends without it.
    reader.detach();
    return status;
}

}  // namespace dap
