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

bool MemoryWatches::Add(uint16_t first, uint16_t last) {
    if (count == MaxWatches) return false;
    if (first > last) std::swap(first, last);
    ranges[static_cast<std::size_t>(count++)] = {first, last};
    return true;
}

bool MemoryWatches::RemoveAt(uint16_t address) {
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        const WatchRange r = ranges[static_cast<std::size_t>(k)];
        if (address >= r.first && address <= r.last) continue;
        ranges[static_cast<std::size_t>(kept++)] = r;
    }
    const bool removed = kept != count;
    count = kept;
    return removed;
}

bool MemoryWatches::Covers(uint16_t address) const {
    for (int k = 0; k < count; ++k) {
        const WatchRange& r = ranges[static_cast<std::size_t>(k)];
        if (address >= r.first && address <= r.last) return true;
    }
    return false;
}

void WatchedBytes::Take(const MemoryWatches& watches) {
    watches_ = &watches;
    bytes_.clear();
    for (int k = 0; k < watches.count; ++k) {
        const WatchRange& r = watches.ranges[static_cast<std::size_t>(k)];
        const uint8_t* from = machine::MemoryBytes() + r.first;
        bytes_.insert(bytes_.end(), from, from + Length(r));
    }
}

bool WatchedBytes::ChangedAnywhere(WatchHit& hit) const {
    const uint8_t* seen = bytes_.data();
    for (int k = 0; k < watches_->count; ++k) {
        const WatchRange& r = watches_->ranges[static_cast<std::size_t>(k)];
        const std::size_t length = Length(r);
        const uint8_t* now = machine::MemoryBytes() + r.first;
        if (std::memcmp(now, seen, length) != 0) {
            std::size_t i = 0;
            while (now[i] == seen[i]) ++i;
            return Report(k, i, hit);
        }
        seen += length;
    }
    return false;
}

machine::BatchWatches WatchedBytes::ForBatch() const {
    machine::BatchWatches batch;
    if (watches_ == nullptr) return batch;
    const uint8_t* seen = bytes_.data();
    for (int k = 0; k < watches_->count; ++k) {
        const WatchRange& r = watches_->ranges[static_cast<std::size_t>(k)];
        batch.Add(r.first, static_cast<uint32_t>(Length(r)), seen);
        seen += Length(r);
    }
    return batch;
}

bool WatchedBytes::Report(int k, std::size_t i, WatchHit& hit) const {
    std::size_t offset = 0;
    for (int j = 0; j < k; ++j) offset += Length(watches_->ranges[static_cast<std::size_t>(j)]);
    const auto address =
        static_cast<uint16_t>(watches_->ranges[static_cast<std::size_t>(k)].first + i);
    hit = {address, bytes_[offset + i], machine::ReadByte(address)};
    return true;
}

}  // namespace debugger
