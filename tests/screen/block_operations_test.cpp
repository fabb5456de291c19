// Fill, clear breakpoints, move and search: the ranges, their edge cases, the
// remembered parameters and the search's windows, headless.
#include "debugger/debugger.h"
#include "screen/block_operations.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "support/memory_pattern.h"
#include "z80text/symbol_table.h"

namespace {

namespace keys = platform::keys;
using platform::KeysExhausted;
using namespace machine;

// Keys are scripted in a session and the screen code runs against them. A script that runs out
// throws KeysExhausted at the next read, which leaves the open window on the screen, so many tests
// expect that throw and then read the window's rows.
class BlockTest : public ::testing::Test {
  protected:
    // gtest constructs the fixture, and with it the headless session, before SetUp runs, so the
    // windows are built with the session already in place.
    void SetUp() override {
        InitialiseMachine();
        files::SetConfigDefaults();
        screen::BuildScreenWindows();
    }
    // Tone starts only: each beep is an on and an off.
    std::size_t Beeps() const { return session.platform.tones.size() / 2; }
    // Beeps() counts this session's tones alone. A test that opens a session of its own must read
    // that one's tones.
    platform::HeadlessSession session;
};

using test_support::MemorySnapshot;
using test_support::WriteCounting;

// --- fill ---

TEST_F(BlockTest, FillChangesExactlyTheRangeAndIsRememberedAcrossARestart) {
    // The three fields in turn, then OK.
    session.Keys("Down E5 Enter 1000 Enter 1003 Enter Enter");
    const auto ended = screen::FillBlock(debugger::theDebugger.Labels());
    EXPECT_EQ(ended.key, keys::Enter);
    // The loop looks two bytes past either end, so a fill that is off by one shows at 0FFF or
    // 1004. Both 1000 and 1003 belong to the range.
    for (uint16_t a = 0x0FFE; a <= 0x1005; ++a)
        EXPECT_EQ(ReadByte(a), a >= 0x1000 && a <= 0x1003 ? 0xE5 : 0x00) << std::hex << a;
    EXPECT_TRUE(ended.changed);
    EXPECT_EQ(Beeps(), 0u);

    // Saved with the configuration and read back at the next start.
    std::stringstream file;
    ASSERT_TRUE(files::WriteConfigRecord(file));
    // Emptied so that the values offered below can come from nowhere but the record.
    files::settings = {};
    ASSERT_TRUE(files::ReadConfigRecord(file));
    platform::HeadlessSession again("");
    // With no keys scripted, the window draws its fields and then throws at its first read, so the
    // rows below show what is offered before anything is typed.
    EXPECT_THROW(screen::FillBlock(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_NE(platform::RowText(14).find("Код заполнения:  E5"), std::string::npos);
    // The word "адpес" is spelled with a Latin p among Cyrillic letters. The comparison is by
    // bytes, so retyping it with the Cyrillic letter would make the find fail.
    EXPECT_NE(platform::RowText(15).find("Начальный адpес: 1000"), std::string::npos);
    EXPECT_NE(platform::RowText(16).find("Конечный адpес: 1003"), std::string::npos);
    EXPECT_NE(platform::RowText(10).find("Заполнение кодом"), std::string::npos);
}

// The values are stored whether or not the fill runs: a refused range and a cancelled window keep
// what was typed, while memory stays as it was.
TEST_F(BlockTest, FillThatDoesNotRunStillRemembersTheValues) {
    struct Case {
        const char* keys;
        std::size_t beeps;
    } const cases[] = {
        {"Down 77 Enter 2000 Enter 1000 Enter Enter", 1},  // start above end: refused
        {"Down 77 Enter 1000 Enter 2000 Esc", 0},          // cancelled
        {"Down 77 Enter 1000 Enter 2000 Alt-S", 0},        // a hot key cancels too
    };
    for (const Case& c : cases) {
        platform::HeadlessSession s(c.keys);
        // Back to the defaults for each case, or the 77 stored by the case before would satisfy
        // the checks.
        files::SetConfigDefaults();
        screen::FillBlock(debugger::theDebugger.Labels());
        EXPECT_EQ(s.platform.tones.size() / 2, c.beeps) << c.keys;
        EXPECT_EQ(files::settings.blocks.fillCode, 0x77) << c.keys;
        // The typed end differs between the cases (1000, then 2000), so the shared check asks only
        // that it is not FFFF.
        EXPECT_NE(files::settings.blocks.fillEnd, 0xFFFF) << c.keys;
        // Both ends and the middle of 1000-2000, so a fill running in either direction would be
        // noticed.
        for (uint16_t a : {0x1000, 0x1800, 0x2000}) EXPECT_EQ(ReadByte(a), 0) << c.keys;
    }
}

// A 16-bit address goes from FFFF to 0000, so a loop that steps first and compares afterwards
// could run on into low memory. The byte at 0000 is the witness.
TEST_F(BlockTest, FillUpToFFFFStopsThere) {
    session.Keys("Down AA Enter FFFE Enter FFFF Enter Enter");
    screen::FillBlock(debugger::theDebugger.Labels());
    EXPECT_EQ(ReadByte(0xFFFE), 0xAA);
    EXPECT_EQ(ReadByte(0xFFFF), 0xAA);
    EXPECT_EQ(ReadByte(0x0000), 0x00);
}

// --- clear breakpoints ---

TEST_F(BlockTest, ClearBreakpointsOverARange) {
    struct Case {
        const char* keys;
        bool left[3];  // 0010, 0020, 0030 still set
    } const cases[] = {
        {"Down 0015 Enter 0025 Enter Enter", {true, false, true}},
        {"Down 0020 Enter 0020 Enter Enter", {true, false, true}},  // one address
        {"Down 0025 Enter 0015 Enter Enter", {true, true, true}},   // reversed: nothing
        {"Down 0000 Enter 0025 Esc", {true, true, true}},           // cancelled
        {"Enter", {false, false, false}},                           // 0000-FFFF offered
    };
    for (const Case& c : cases) {
        platform::HeadlessSession s(c.keys);
        // Set again for every case, since an earlier one may have cleared some. In the first case
        // 0015-0025 encloses 0020 alone, so 0010 and 0030 stay.
        for (uint16_t a : {0x0010, 0x0020, 0x0030}) SetBreakpoint(a, true);
        screen::ClearBlockBreakpoints(debugger::theDebugger.Labels());
        EXPECT_EQ(IsBreakpoint(0x0010), c.left[0]) << c.keys;
        EXPECT_EQ(IsBreakpoint(0x0020), c.left[1]) << c.keys;
        EXPECT_EQ(IsBreakpoint(0x0030), c.left[2]) << c.keys;
    }
}

// Unlike fill and move, this window does not keep its range: after a run over 0015-0025 it offers
// 0000-FFFF again.
TEST_F(BlockTest, ClearBreakpointsOffersTheWholeMemoryEachTime) {
    session.Keys("Down 0015 Enter 0025 Enter Enter");
    screen::ClearBlockBreakpoints(debugger::theDebugger.Labels());
    platform::HeadlessSession again("");
    EXPECT_THROW(screen::ClearBlockBreakpoints(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_NE(platform::RowText(10).find("Очистка контpольных точек"), std::string::npos);
    EXPECT_NE(platform::RowText(14).find("Начальный адpес: 0000"), std::string::npos);
    EXPECT_NE(platform::RowText(15).find("Конечный адpес: FFFF"), std::string::npos);
}

// --- move ---

TEST_F(BlockTest, MoveBlockFollowsTheDestinationAndRemembersItsValues) {
    // Source 3000-300F and destination 3008-3017 overlap in 3008-300F. A plain ascending copy
    // would overwrite those bytes before reading them: 3010 should get byte 8 (8 * 7 + 1 = 57) but
    // would get byte 0, which is 1.
    WriteCounting(0x3000, 16);
    session.Keys("Down 3000 Enter 300F Enter 3008 Enter Enter");
    const screen::WindowResult moved = screen::MoveBlock(debugger::theDebugger.Labels());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ReadByte(static_cast<uint16_t>(0x3008 + i)), static_cast<uint8_t>(i * 7 + 1));
    // A completed move takes the view along to the destination.
    EXPECT_EQ(screen::session.viewAddress, 0x3008);
    EXPECT_TRUE(moved.changed);
    EXPECT_EQ(moved.key, keys::Enter);
    EXPECT_EQ(files::settings.blocks.moveStart, 0x3000);
    EXPECT_EQ(files::settings.blocks.moveEnd, 0x300F);
    EXPECT_EQ(files::settings.blocks.moveDestination, 0x3008);

    // The settings are not reset here, so the window must offer the three values of the move
    // above.
    platform::HeadlessSession again("");
    EXPECT_THROW(screen::MoveBlock(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_NE(platform::RowText(10).find("Сдвиг фpагмента"), std::string::npos);
    EXPECT_NE(platform::RowText(14).find("Начальный адpес: 3000"), std::string::npos);
    EXPECT_NE(platform::RowText(15).find("Конечный адpес: 300F"), std::string::npos);
    EXPECT_NE(platform::RowText(16).find("Адpес назначения: 3008"), std::string::npos);
}

// A reversed range is refused as in fill, but silently. The typed values are still remembered, and
// neither memory nor the view changes.
TEST_F(BlockTest, ReversedMoveIsIgnoredWithoutASignal) {
    WriteCounting(0x3000, 16);
    const auto before = MemorySnapshot();
    screen::session.viewAddress = 0x0042;
    session.Keys("Down 300F Enter 3000 Enter 5000 Enter Enter");
    const screen::WindowResult moved = screen::MoveBlock(debugger::theDebugger.Labels());
    // Compares the whole snapshot, so a stray write far from the three typed addresses is caught
    // too. A failure tells that something differs, not where.
    EXPECT_TRUE(MemorySnapshot() == before);
    EXPECT_EQ(screen::session.viewAddress, 0x0042);
    EXPECT_FALSE(moved.changed);
    EXPECT_EQ(Beeps(), 0u);
    EXPECT_EQ(files::settings.blocks.moveDestination, 0x5000);
}

// --- search ---

// The result window: (31,13)-(50,18); window row r is screen row 12 + r.
std::string ResultRow(int r) {
    // Columns 32-49 are the 18 cells inside the frame, which is why the expected texts are padded
    // with blanks to 18. Row 2, for example, is screen row 14.
    return platform::RowText(12 + r, 32, 49);
}

TEST_F(BlockTest, SearchShowsEachMatchAndGoesOnWithY) {
    // Three copies of the bytes 12 03. The typed "12 3" must match them, its single digit standing
    // for 03, and so must the remembered "123", read as 12 and then 3.
    for (uint16_t a : {0x4000, 0x5000, 0x6000}) {
        WriteByte(a, 0x12);
        WriteByte(static_cast<uint16_t>(a + 1), 0x03);
    }
    // The range window offers the view address as its start, so the first match lies on the very
    // first address searched.
    screen::session.viewAddress = 0x4000;
    session.Keys("\"12 3\" Enter Enter");  // the pattern, then OK on 4000-FFFF
    EXPECT_THROW(screen::SearchPattern(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_EQ(platform::RowText(11, 3, 78).find("Модель поиска") != std::string::npos, true);
    // The pattern field, window row 2 columns 3-74, black on cyan.
    EXPECT_EQ(platform::RowText(12, 5, 9), "12 3 ");
    // The field's 72 columns are screen columns 5 to 76. Column 77 is checked to prove that the
    // colour stops there.
    EXPECT_EQ(platform::AttributeAt(5, 12), 0x30);
    EXPECT_EQ(platform::AttributeAt(76, 12), 0x30);
    EXPECT_EQ(platform::AttributeAt(77, 12), 0x70);
    EXPECT_EQ(platform::RowText(13, 31, 31), "╔");
    EXPECT_EQ(platform::RowText(18, 50, 50), "╝");
    EXPECT_EQ(ResultRow(2), "Модель найдена    ");
    EXPECT_EQ(ResultRow(3), "по адpесу         ");
    EXPECT_EQ(platform::RowText(16, 39, 42), "4000");
    EXPECT_EQ(ResultRow(5), "Пpодолжить ? (Y/N)");
    EXPECT_EQ(platform::AttributeAt(32, 14), 0x70);
    EXPECT_EQ(screen::session.viewAddress, 0x4000);
    // The remembered pattern has no blanks.
    EXPECT_EQ(files::settings.blocks.searchText, "123");

    // A lower-case y goes on to the next match; anything else stops there.
    platform::HeadlessSession again("Enter Enter y x");
    const auto ended = screen::SearchPattern(
        debugger::theDebugger.Labels());  // the remembered 123 offered and taken as it is
    // The search starts at 4000 again, y moves on to 5000 and x stops there, so 6000 is not
    // reached. The result reports Enter, not the x that ended it.
    EXPECT_EQ(screen::session.viewAddress, 0x5000);
    EXPECT_EQ(ended.key, keys::Enter);
    EXPECT_EQ(platform::RowText(11, 3, 78).find("Модель поиска"), std::string::npos);
}

// "Not found" also ends a search that has already shown matches: Y after the one at 7000 finds
// nothing more up to FFFF.
TEST_F(BlockTest, SearchThatFindsNothingSaysSo) {
    WriteByte(0x7000, 0xC3);
    screen::session.viewAddress = 0x7000;
    session.Keys("C3 Enter Enter Y");
    EXPECT_THROW(screen::SearchPattern(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_EQ(ResultRow(2), "Модель не найдена ");
    // The address line and the question of the previous match must be blanked, as the same window
    // now holds the shorter message.
    EXPECT_EQ(ResultRow(3), std::string(18, ' '));
    EXPECT_EQ(ResultRow(5), std::string(18, ' '));
    EXPECT_EQ(platform::RowText(16, 39, 42), " OK ");
    EXPECT_EQ(platform::AttributeAt(39, 16), 0x30);
    EXPECT_EQ(screen::session.viewAddress, 0x7000);  // the last match shown

    // The one key after it only closes the windows.
    platform::HeadlessSession again("Enter Down 7001 Enter Enter Enter F5");
    const auto ended = screen::SearchPattern(debugger::theDebugger.Labels());
    // Started at 7001, the search misses the byte at 7000, and a failed search leaves the view
    // alone. F5 is swallowed: the result carries Enter, so the caller does not act on F5.
    EXPECT_EQ(screen::session.viewAddress, 0x7000);
    EXPECT_EQ(ended.key, keys::Enter);
    EXPECT_EQ(platform::RowTextTrimmed(16), "");
}

// Leaving the pattern box with Esc or with nothing but blanks ends the command at once and keeps
// the remembered pattern. The key that closed the box is handed back.
TEST_F(BlockTest, SearchEndsBeforeTheRangeOnEscOrAnEmptyPattern) {
    files::settings.blocks.searchText = "AB";
    struct Case {
        const char* keys;
        uint8_t pending;
    } const cases[] = {
        {"Esc", keys::Esc},
        {"Del Del Enter", keys::Enter},
        {"Space Enter", keys::Enter},  // blanks only
    };
    for (const Case& c : cases) {
        // Asking for the range would read past the script.
        platform::HeadlessSession s(c.keys);
        const auto ended = screen::SearchPattern(debugger::theDebugger.Labels());
        EXPECT_EQ(ended.key, c.pending) << c.keys;
        // "AB" is set once, before the loop, so a case that overwrote it would also spoil the
        // cases after it.
        EXPECT_EQ(files::settings.blocks.searchText, "AB") << c.keys;
        EXPECT_EQ(platform::RowTextTrimmed(12), "") << c.keys;  // the input box is gone
    }
}

TEST_F(BlockTest, SearchRangeOffersViewAddressToFFFF) {
    screen::session.viewAddress = 0x1234;
    session.Keys("1 Enter");
    // The pattern "1" is accepted, so the throw comes from the range window, whose fields are then
    // read.
    EXPECT_THROW(screen::SearchPattern(debugger::theDebugger.Labels()), KeysExhausted);
    EXPECT_NE(platform::RowText(10).find("Поиск модели"), std::string::npos);
    EXPECT_NE(platform::RowText(14).find("Начальный адpес: 1234"), std::string::npos);
    EXPECT_NE(platform::RowText(15).find("Конечный адpес: FFFF"), std::string::npos);
}

// --- the key handler ---

TEST_F(BlockTest, HandleMemoryKeyDispatchesAndIgnoresOtherKeys) {
    struct Case {
        uint8_t key;
        const char* title;
    } const cases[] = {
        {keys::F3, "Заполнение кодом"},
        {keys::F5, "Очистка контpольных точек"},
        {keys::F6, "Сдвиг фpагмента"},
        {keys::F10, "Модель поиска"},
        {keys::CtrlF8, "Контpольная точка останова"},
    };
    for (const Case& c : cases) {
        platform::HeadlessSession s("");
        // A title on the screen shows which window the key opened; the throw shows that it went on
        // to wait for input.
        EXPECT_THROW(screen::HandleMemoryKey(debugger::theDebugger, c.key), KeysExhausted) << c.title;
        EXPECT_NE(platform::ScreenText().find(c.title), std::string::npos) << c.title;
    }
    // The braces give 'A' the type of the key constants. A plain char would leave the list without
    // one common type, and it would not compile.
    for (uint8_t key : {keys::F2, keys::F4, keys::Ins, keys::Enter, uint8_t{'A'}}) {
        platform::HeadlessSession s("");
        const auto ended = screen::HandleMemoryKey(debugger::theDebugger, key);  // reads nothing
        // An unhandled key comes back unchanged. If a window had opened, the empty script would
        // have thrown instead.
        EXPECT_EQ(ended.key, key);  // the window goes on with its own key
        EXPECT_FALSE(ended.changed);
        EXPECT_EQ(platform::ScreenText().find_first_not_of("\n "), std::string::npos);
    }
}

}  // namespace
