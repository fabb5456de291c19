// Sets of key codes, as the editors and key loops use them for allowed and ending keys.
// Built at compile time; combine with + (union) and - (difference).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace ui {

class KeySet {
  public:
    constexpr KeySet() = default;
    constexpr KeySet(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys) Add(k);
    }

    constexpr KeySet& Add(uint8_t key) {
        bits_[key >> 6] |= uint64_t{1} << (key & 63);
        return *this;
    }
    constexpr KeySet& AddRange(uint8_t first, uint8_t last) {
        for (unsigned k = first; k <= last; ++k) Add(static_cast<uint8_t>(k));
        return *this;
    }
    constexpr KeySet& Remove(uint8_t key) {
        bits_[key >> 6] &= ~(uint64_t{1} << (key & 63));
        return *this;
    }
    constexpr bool Contains(uint8_t key) const { return (bits_[key >> 6] >> (key & 63)) & 1; }

    friend constexpr KeySet operator+(KeySet a, const KeySet& b) {
        for (int i = 0; i < 4; ++i) a.bits_[i] |= b.bits_[i];
        return a;
    }
    friend constexpr KeySet operator-(KeySet a, const KeySet& b) {
        for (int i = 0; i < 4; ++i) a.bits_[i] &= ~b.bits_[i];
        return a;
    }
    friend constexpr bool operator==(const KeySet&, const KeySet&) = default;

  private:
    std::array<uint64_t, 4> bits_{};
};

constexpr KeySet KeyRange(uint8_t first, uint8_t last) {
    return KeySet{}.AddRange(first, last);
}

}  // namespace ui
