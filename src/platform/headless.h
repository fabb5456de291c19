// The platform for tests: the same screen buffer, a queue of keys, a virtual clock
// and a record of tones. Nothing here waits.
//
// Reading a key when the queue is empty means the test's key script ran dry: the
// read throws KeysExhausted with the position in the script, and a second read after
// that (code that swallowed the exception) aborts the process, so a test never hangs.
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

class HeadlessPlatform : public Platform {
  public:
    KeyCode ReadKey() override;
    bool KeyWaiting() override;
    void ToneOn(unsigned hertz) override;
    void ToneOff() override;
    void Delay(unsigned milliseconds) override;
    uint64_t ClockMs() override { return clockMs; }
    void Present() override { ++presentCount; }
    void SuspendForChild() override { ++childHandovers; }
    void ResumeAfterChild() override {}

    void QueueKey(KeyCode key) { keys.push_back(key); }
    void QueueKeys(const std::vector<KeyCode>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
    }

    std::deque<KeyCode> keys;      // still to be read
    std::size_t keysRead = 0;      // read so far
    uint64_t clockMs = 0;          // advanced only by Delay
    std::vector<ToneEvent> tones;  // every ToneOn / ToneOff
    unsigned toneHertz = 0;        // the tone sounding now, 0 for silence
    int presentCount = 0;
    int childHandovers = 0;
    // When non-zero, KeyWaiting called this many times in a row with an empty queue
    // throws KeysExhausted too: a free run that waits for a key that never comes.
    uint64_t idlePollLimit = 0;

  private:
    uint64_t idlePolls = 0;
    bool exhausted = false;
};

}  // namespace platform
