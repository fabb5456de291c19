// The platform for tests: the same screen buffer, a queue of keys, a virtual clock,
// a record of tones and of child programs. Nothing here waits.
//
// Reading a key when the queue is empty means the test's key script ran dry: the
// read throws KeysExhausted, and a second read after that (code that swallowed the
// exception) aborts the process, so a test never hangs.
//
// A key may be queued to arrive at a virtual time: KeyWaiting reports it only once
// the clock has reached that time, and ReadKeyPress waits for it by moving the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct KeysExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ToneEvent {
    uint64_t atMs;   // virtual clock when it happened
    unsigned hertz;  // 0: the tone stopped
    bool operator==(const ToneEvent&) const = default;
};

struct ChildRun {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const ChildRun&) const = default;
};

class HeadlessPlatform : public Platform {
  public:
    KeyPress ReadKeyPress() override;
    bool KeyWaiting() override;
    void ToneOn(unsigned hertz) override;
    void ToneOff() override;
    void Delay(unsigned milliseconds) override;
    uint64_t ClockMs() override { return clockMs; }
    void Present() override { ++presentCount; }
    void SuspendForChild() override;
    void WriteToTerminal(std::string_view cp866Text) override { terminalText += cp866Text; }
    void ResumeAfterChild() override { suspended = false; }
    ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args) override;

    void QueueKey(KeyPress key, uint64_t arrivesAtMs = 0) { keys.push_back({key, arrivesAtMs}); }
    void QueueKeys(const std::vector<KeyPress>& more, uint64_t arriveAtMs = 0) {
        for (const KeyPress& k : more) QueueKey(k, arriveAtMs);
    }

    struct QueuedKey {
        KeyPress key;
        uint64_t arrivesAtMs;
    };
    std::deque<QueuedKey> keys;      // still to be read, in order
    std::size_t keysRead = 0;        // read so far
    uint64_t clockMs = 0;            // moved by Delay and by waiting for a timed key
    std::vector<ToneEvent> tones;    // every ToneOn / ToneOff
    unsigned toneHertz = 0;          // the tone sounding now, 0 for silence
    std::vector<ChildRun> children;  // every RunChild call
    int childResult = 0;             // the start error RunChild reports
    int childExitStatus = 0;         // the exit status it reports when the start did not fail
    std::string terminalText;        // everything WriteToTerminal wrote (cp866)
    bool suspended = false;          // between SuspendForChild and ResumeAfterChild
    int presentCount = 0;
    int childHandovers = 0;
    // When non-zero, KeyWaiting called this many times in a row without a key throws
    // KeysExhausted too: a free run waiting for a key that never comes.
    uint64_t idlePollLimit = 0;
    // The next window's copy of what it covers fails, as if memory had run out.
    bool failNextSave = false;
    bool RoomForSavedCells() override {
        const bool room = !failNextSave;
        failNextSave = false;
        return room;
    }

  private:
    uint64_t idlePolls = 0;
    bool exhausted = false;
};

}  // namespace platform
