#include "debugger/memory_watches.h"

#include <cstring>
#include <utility>

#include "machine/machine_state.h"

namespace debugger {

namespace {

std::size_t Length(const WatchRange& r) {
    return static_cast<std::size_t>(r.last - r.first) + 1;
}

}  // namespace

bool AddWatch(uint16_t first, uint16_t last) {
    if (memoryWatches.count == MaxWatches) return false;
    if (first > last) std::swap(first, last);
    memoryWatches.ranges[static_cast<std::size_t>(memoryWatches.count++)] = {first, last};
    return true;
}

bool RemoveWatchAt(uint16_t address) {
    int kept = 0;
    for (int k = 0; k < memoryWatches.count; ++k) {
        const WatchRange r = memoryWatches.ranges[static_cast<std::size_t>(k)];
        if (address >= r.first && address <= r.last) continue;
        memoryWatches.ranges[static_cast<std::size_t>(kept++)] = r;
    }
    const bool removed = kept != memoryWatches.count;
    memoryWatches.count = kept;
    return removed;
}

bool IsWatched(uint16_t address) {
    for (int k = 0; k < memoryWatches.count; ++k) {
        const WatchRange& r = memoryWatches.ranges[static_cast<std::size_t>(k)];
        if (address >= r.first && address <= r.last) return true;
    }
    return false;
}

void ClearWatches() {
    memoryWatches.count = 0;
}

void WatchedBytes::Take() {
    bytes_.clear();
    for (int k = 0; k < memoryWatches.count; ++k) {
        const WatchRange& r = memoryWatches.ranges[static_cast<std::size_t>(k)];
        const uint8_t* from = machine::MemoryBytes() + r.first;
        bytes_.insert(bytes_.end(), from, from + Length(r));
    }
}

bool WatchedBytes::ChangedAnywhere() const {
    const uint8_t* seen = bytes_.data();
    for (int k = 0; k < memoryWatches.count; ++k) {
        const WatchRange& r = memoryWatches.ranges[static_cast<std::size_t>(k)];
        const std::size_t length = Length(r);
        const uint8_t* now = machine::MemoryBytes() + r.first;
        if (std::memcmp(now, seen, length) != 0) {
            std::size_t i = 0;
            while (now[i] == seen[i]) ++i;
            return Report(k, i);
        }
        seen += length;
    }
    return false;
}

machine::BatchWatches WatchedBytes::ForBatch() const {
    machine::BatchWatches watches;
    const uint8_t* seen = bytes_.data();
    for (int k = 0; k < memoryWatches.count; ++k) {
        const WatchRange& r = memoryWatches.ranges[static_cast<std::size_t>(k)];
        watches.Add(r.first, static_cast<uint32_t>(Length(r)), seen);
        seen += Length(r);
    }
    return watches;
}

bool WatchedBytes::Report(int k, std::size_t i) const {
    std::size_t offset = 0;
    for (int j = 0; j < k; ++j) offset += Length(memoryWatches.ranges[static_cast<std::size_t>(j)]);
    const uint16_t address =
        static_cast<uint16_t>(memoryWatches.ranges[static_cast<std::size_t>(k)].first + i);
    watchHit = {address, bytes_[offset + i], machine::ReadByte(address)};
    return true;
}

}  // namespace debugger
