// Memory watches: address ranges whose bytes a run keeps an eye on, stopping
// after the step that changed one of them. A run with no watch set takes its
// usual loop and pays nothing for them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/batch.h"
#include "machine/machine_state.h"

namespace debugger {

// A handful: enough for a buffer, a flag and a pointer or two.
constexpr int MaxWatches = 8;
static_assert(MaxWatches <= machine::BatchWatches::MaxBlocks);

struct WatchRange {
    uint16_t first = 0;
    uint16_t last = 0;  // inclusive, first <= last
    bool operator==(const WatchRange&) const = default;
};

struct MemoryWatches {
    std::array<WatchRange, MaxWatches> ranges{};
    int count = 0;

    bool Any() const { return count > 0; }
    // Adds first..last (swapped when given the other way round); false when all
    // MaxWatches are in use.
    bool Add(uint16_t first, uint16_t last);
    // Removes every watch that covers address; false when none did.
    bool RemoveAt(uint16_t address);
    bool Covers(uint16_t address) const;
    void Clear() { count = 0; }
};

// The byte whose change stopped a run.
struct WatchHit {
    uint16_t address = 0;
    uint8_t before = 0;
    uint8_t after = 0;
    bool operator==(const WatchHit&) const = default;
};

// The watched bytes as a run found them; Changed compares memory with them
// after a step. Kept from run to run, so taking them again allocates nothing.
class WatchedBytes {
  public:
    // Takes the current contents of every range of watches (which must stay
    // unchanged until the run ends).
    void Take(const MemoryWatches& watches);
    // True when a watched byte differs from what Take saw; hit then names the
    // first such byte. A write of the same value changes nothing.
    bool Changed(WatchHit& hit) const {
        // The usual case, one watch over a few bytes, is a short loop here; the
        // rest goes to the full compare.
        if (watches_->count == 1 && bytes_.size() <= 8) {
            const uint8_t* now = machine::MemoryBytes() + watches_->ranges[0].first;
            for (std::size_t i = 0; i < bytes_.size(); ++i)
                if (now[i] != bytes_[i]) return Report(0, i, hit);
            return false;
        }
        return ChangedAnywhere(hit);
    }
    // The same compare for the batch loop, which stops after the instruction
    // that changed a byte (Changed then names it). Valid while this lives and
    // is not taken again.
    machine::BatchWatches ForBatch() const;

  private:
    bool ChangedAnywhere(WatchHit& hit) const;
    // Sets hit for byte i of range k; true.
    bool Report(int k, std::size_t i, WatchHit& hit) const;
    const MemoryWatches* watches_ = nullptr;
    std::vector<uint8_t> bytes_;
};

}  // namespace debugger
