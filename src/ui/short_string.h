// A text of at most N characters held inside its owner: the windows, labels and menus are
// built once and keep their texts without touching the heap, and a table of layouts can be
// constexpr. Assigning a longer text keeps its first N characters.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ui {

template <std::size_t N>
class ShortString {
    static_assert(N <= 255);

  public:
    constexpr ShortString() = default;
    constexpr ShortString(std::string_view text) { Assign(text); }
    constexpr ShortString(const char* text) : ShortString(std::string_view(text)) {}

    constexpr void Assign(std::string_view text) {
        length_ = 0;
        Append(text);
    }
    constexpr void Append(std::string_view text) {
        for (char c : text) PushBack(c);
    }
    constexpr void Append(std::size_t count, char c) {
        for (std::size_t i = 0; i < count; ++i) PushBack(c);
    }
    constexpr void PushBack(char c) {
        if (length_ < N) chars_[length_++] = c;
    }
    constexpr void Clear() { length_ = 0; }

    constexpr std::string_view View() const { return {chars_.data(), length_}; }
    constexpr operator std::string_view() const { return View(); }
    constexpr std::size_t size() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr char operator[](std::size_t i) const { return chars_[i]; }
    static constexpr std::size_t Capacity() { return N; }

    friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
        return a.View() == b.View();
    }
    friend constexpr bool operator==(const ShortString& a, std::string_view b) {
        return a.View() == b;
    }

  private:
    std::array<char, N> chars_{};
    std::size_t length_ = 0;
};

}  // namespace ui
