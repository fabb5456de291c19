#include "debugger/debugger.h"
#include "screen/dialogs.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/session.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace {

namespace keys = platform::keys;
using platform::operator""_cp866;

TEST(PromptValue, TwoDigitsShowTheLowByteAndStoreWhatWasTyped) {
    platform::HeadlessSession session("7");
    uint16_t value = 0x1234;
    // "Title" (5 characters): frame columns 36-44, the field at window column 4.
    EXPECT_THROW(screen::PromptValue("Title", 2, value), platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(12, 39, 40), "7 ");
    EXPECT_EQ(platform::RowText(11, 36, 44), "┌─Title─┐");

    platform::HeadlessSession again("7 Enter");
    value = 0x1234;
    const screen::DialogResult answer = screen::PromptValue("Title", 2, value);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(answer.key, keys::Enter);
}

TEST(PromptValue, ShowsTheCurrentValueCentredInTheField) {
    platform::HeadlessSession session("");
    uint16_t value = 0x1234;
    EXPECT_THROW(screen::PromptValue("Title", 2, value), platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(12, 39, 40), "34");
    EXPECT_EQ(platform::AttributeAt(39, 12), 0x30);  // black on cyan
    platform::HeadlessSession again("");
    value = 0xBEEF;
    EXPECT_THROW(screen::PromptValue("Title", 4, value), platform::KeysExhausted);
    // Four digits start one column further left than two (38 instead of 39) and end one further
    // right, which keeps the field centred under the title.
    EXPECT_EQ(platform::RowText(12, 38, 41), "BEEF");
}

TEST(PromptValue, EscAndHotKeysCancelLeavingTheValue) {
    for (const char* script : {"5 Esc", "5 Alt-S"}) {
        platform::HeadlessSession session(script);
        uint16_t value = 0x1234;
        const screen::DialogResult answer = screen::PromptValue("Title", 4, value);
        EXPECT_FALSE(answer.confirmed) << script;
        EXPECT_EQ(value, 0x1234) << script;
        EXPECT_EQ(answer.key, platform::ParseKeyScript(script).back().code) << script;
    }
}

TEST(PromptValue, LongTitleIsShownWhole) {
    platform::HeadlessSession session("");
    const std::string title(76, 'T');
    uint16_t value = 0;
    EXPECT_THROW(screen::PromptValue(title, 2, value), platform::KeysExhausted);
    // 76 characters plus two frame characters on either side fill the 80 columns exactly.
    EXPECT_EQ(platform::RowText(11), "┌─" + title + "─┐");
    // Longer titles are cut to what the screen holds.
    platform::HeadlessSession again("");
    EXPECT_THROW(screen::PromptValue(std::string(90, 'L'), 2, value), platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(11), "┌─" + std::string(76, 'L') + "─┐");
}

TEST(PromptValue, ClosingPutsTheScreenBack) {
    platform::HeadlessSession session("Enter");
    // Row 12 is the field's row, and columns 30-39 lie inside the frame of a 19-character title,
    // so the prompt really covers this text and has to restore it.
    platform::WriteAbsolute(30, 12, "underneath", 0x17);
    const std::string before = platform::ScreenText();
    uint16_t value = 0;
    screen::PromptValue("A longer title here", 4, value);
    EXPECT_EQ(platform::ScreenText(), before);
}

TEST(PromptPage, ReplacesTheHighByte) {
    platform::HeadlessSession session("40 Enter");
    uint16_t address = 0x12AB;
    EXPECT_TRUE(screen::PromptPage(debugger::theDebugger.Labels(), address));
    EXPECT_EQ(address, 0x40AB);

    platform::HeadlessSession shown("");
    address = 0x12AB;
    EXPECT_THROW(screen::PromptPage(debugger::theDebugger.Labels(), address), platform::KeysExhausted);
    EXPECT_NE(platform::RowText(11).find("Новая стpаница"), std::string::npos);
    EXPECT_NE(platform::RowText(12).find("12"), std::string::npos);
}

// The labels an address field takes are the table's it is given: the same
// name in the program's table means another address.
TEST(PromptAddress, ReadsTheLabelsOfTheTableItIsGiven) {
    debugger::theDebugger.Labels().Clear();
    debugger::theDebugger.Labels().Add(0x1234, "START");
    z80text::SymbolTable mine{};
    mine.entries[0] = {0x4321, "START"};
    mine.count = 1;
    platform::HeadlessSession session("start Enter");
    uint16_t address = 0;
    EXPECT_TRUE(screen::PromptAddress(mine, "Where", address));
    EXPECT_EQ(address, 0x4321);
    platform::HeadlessSession none("start Enter");
    EXPECT_THROW(screen::PromptAddress(z80text::SymbolTable{}, "Where", address),
                 platform::KeysExhausted);  // a text that names nothing stays to be corrected
    EXPECT_EQ(address, 0x4321);
}

// A 30-character title makes the inner width 30 + 6 + 2 = 38: columns 21-58,
// rows 10-16 for two fields.
const std::string Title30(30, 'T');

TEST(RangeDialog, WindowFitsTheLongestTextAndShowsTheFields) {
    platform::HeadlessSession session("");
    uint16_t start = 0x0100, end = 0xFFFF;
    EXPECT_THROW(screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "Начальный адpес"_cp866,
                                      "Конечный адpес"_cp866, start, end),
                 platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(10, 21, 21), "╔");
    EXPECT_EQ(platform::RowText(10, 58, 58), "╗");
    EXPECT_EQ(platform::RowText(16, 21, 21), "╚");
    EXPECT_EQ(platform::RowText(16, 58, 58), "╝");
    EXPECT_EQ(platform::RowText(11, 21, 58).find("Диапазон") != std::string::npos, true);
    // Labels right-aligned in W - 8 = 30 columns from window column 2.
    EXPECT_EQ(platform::RowText(14, 22, 58), std::string(15, ' ') + "Начальный адpес: 0100║");
    EXPECT_EQ(platform::RowText(15, 22, 58), std::string(16, ' ') + "Конечный адpес: FFFF║");
    // Focus starts on OK (window column W / 2 - 1 = 18).
    EXPECT_EQ(platform::RowText(13, 38, 39), "OK");
    EXPECT_EQ(platform::AttributeAt(38, 13), 0x30);
}

TEST(RangeDialog, ShortTextsGiveTheMinimumWidth) {
    platform::HeadlessSession session("");
    uint16_t code = 0x1AB, start = 0, end = 0;
    // W = 10 + 2: columns 34-45; three fields reach down to row 17.
    EXPECT_THROW(screen::PromptRange3(debugger::theDebugger.Labels(), "F", "C", "S", "E", code, start, end),
                 platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(10, 34, 34), "╔");
    EXPECT_EQ(platform::RowText(10, 45, 45), "╗");
    EXPECT_EQ(platform::RowText(17, 34, 34), "╚");
    // The 2-digit field shows the low byte, its text at W - 3 = column 9.
    EXPECT_EQ(platform::RowText(14, 35, 45), "   C:  AB ║");
    EXPECT_EQ(platform::RowText(15, 35, 45), "   S: 0000║");
}

TEST(RangeDialog, UpOnOkGoesToTheLastFieldAndOnlyEnterOnOkConfirms) {
    platform::HeadlessSession session("Up 1234 Enter Enter");
    uint16_t start = 0, end = 0xFFFF;
    EXPECT_TRUE(screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0x1234);
}

TEST(RangeDialog, EnterInAFieldMovesOnAndDownWrapsToOk) {
    // Down to field 1, Enter to field 2, Down back to OK, Down to field 1 again.
    platform::HeadlessSession session("Down 12 Enter 34 Down Down");
    uint16_t start = 0, end = 0;
    EXPECT_THROW(screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end),
                 platform::KeysExhausted);
    // Field 1 has the focus again, showing its value re-formed to 4 digits.
    EXPECT_EQ(platform::RowText(14, 54, 57), "0012");
    EXPECT_EQ(platform::AttributeAt(54, 14), 0x30);
    EXPECT_EQ(platform::RowText(15, 54, 57), "34  ");
}

TEST(RangeDialog, CancelledValuesAreHandedBack) {
    for (const char* script : {"Down 12 Enter 5 Esc", "Down 12 Enter 5 Alt-P"}) {
        platform::HeadlessSession session(script);
        uint16_t start = 0xAAAA, end = 0xBBBB;
        const screen::DialogResult range =
            screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end);
        EXPECT_FALSE(range.confirmed) << script;
        EXPECT_EQ(start, 0x12) << script;
        EXPECT_EQ(end, 0x5) << script;
        EXPECT_EQ(range.key, platform::ParseKeyScript(script).back().code) << script;
    }
}

TEST(RangeDialog, OtherKeysOnOkAreIgnored) {
    platform::HeadlessSession session("X F7 Left Enter");
    uint16_t start = 1, end = 2;
    EXPECT_TRUE(screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}

// An address field of a range dialog reads its text as the other address
// fields do: hex wins ("add" is 0ADD although a label is called so), a label
// names its value in either case, and a text naming nothing beeps and stays in
// its field to be corrected; left by Esc it keeps the field's old value.
TEST(RangeDialog, AddressFieldsTakeLabelsAndHexWins) {
    struct Case {
        const char* script;
        bool confirmed;
        uint16_t start, end;
        int beeps;
    };
    const Case cases[] = {
        {"Down add Enter Enter Enter", true, 0x0ADD, 0x2222, 0},
        {"Down loop Enter LOOP Enter Enter", true, 0x0150, 0x0150, 0},
        {"Down countdown Enter Enter Enter", true, 0x0A07, 0x2222, 0},
        {"Down nosuch Enter 10 Enter Enter Enter", true, 0x0010, 0x2222, 1},
        {"Down nosuch Down Up Esc", false, 0x1111, 0x2222, 1},
        {"Down 12 Enter nosuch Esc", false, 0x0012, 0x2222, 0},
        {"Up Ctrl-Y Enter Enter", true, 0x1111, 0x0000, 0},
        {"Down 1234 Enter 12345 Enter End Backspace Enter Enter", true, 0x1234, 0x1234, 1},
    };
    for (const Case& c : cases) {
        platform::HeadlessSession session(c.script);
        ui::refusalBell = {};  // each case rings on its own clock
        debugger::theDebugger.Labels().Clear();
        debugger::theDebugger.Labels().Add(0x0200, "add");
        debugger::theDebugger.Labels().Add(0x0150, "Loop");
        debugger::theDebugger.Labels().Add(0x0A07, "COUNTDOWN");
        uint16_t start = 0x1111, end = 0x2222;
        const screen::DialogResult range =
            screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end);
        EXPECT_EQ(range.confirmed, c.confirmed) << c.script;
        EXPECT_EQ(start, c.start) << c.script;
        EXPECT_EQ(end, c.end) << c.script;
        EXPECT_EQ(static_cast<int>(session.platform.tones.size() / 2), c.beeps) << c.script;
    }
}

// The text that names nothing is still there after the beep, the cursor after it.
TEST(RangeDialog, ATextNamingNothingStaysInItsField) {
    platform::HeadlessSession session("Down nosuch Enter");
    uint16_t start = 0x1111, end = 0x2222;
    EXPECT_THROW(screen::PromptRange2(debugger::theDebugger.Labels(), Title30, "S", "E", start, end),
                 platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(14, 54, 57), "nosu");
    EXPECT_EQ(platform::AttributeAt(54, 14), 0x30);  // the field still has the focus
    EXPECT_EQ(session.platform.tones.size(), 2u);
}

// The byte field of a three-field dialog stays hexadecimal: letters past F are
// refused as they are typed.
TEST(RangeDialog, TheByteFieldTakesHexDigitsOnly) {
    platform::HeadlessSession session("Down 7g Enter Enter Enter Enter");
    debugger::theDebugger.Labels().Add(0x0150, "g");
    uint16_t code = 0xE5, start = 0x1111, end = 0x2222;
    EXPECT_TRUE(screen::PromptRange3(debugger::theDebugger.Labels(), "F", "C", "S", "E", code, start, end));
    EXPECT_EQ(code, 0x07);
    EXPECT_EQ(session.platform.tones.size(), 2u);
}

TEST(MessageBox, WindowIsSizedByTheTextWithOkBelowIt) {
    platform::HeadlessSession session("");
    // 20 characters: frame columns 28-50, rows 11-15.
    EXPECT_THROW(screen::ShowError("Twenty characters!!!"), platform::KeysExhausted);
    // The frame is three columns wider than the text: 20 + 3 = 23, columns 28 to 50.
    EXPECT_EQ(platform::RowText(11, 28, 28), "╔");
    EXPECT_EQ(platform::RowText(15, 50, 50), "╝");
    EXPECT_EQ(platform::RowText(12, 30, 49), "Twenty characters!!!");
    EXPECT_EQ(platform::AttributeAt(30, 12), 0x4F);  // white on red
    EXPECT_EQ(platform::AttributeAt(28, 11), 0x40);  // black frame
    EXPECT_EQ(platform::RowText(14, 39, 40), "OK");
    EXPECT_EQ(platform::AttributeAt(39, 14), 0x30);
}

TEST(MessageBox, WaitingBoxesHandTheKeyOn) {
    platform::HeadlessSession session("Alt-S");
    EXPECT_EQ(screen::ShowInfo("Done"), keys::AltS);
}

TEST(ShowNotice, SoundsWaitsAndClosesByItself) {
    platform::HeadlessSession session("");
    const std::string before = platform::ScreenText();
    EXPECT_EQ(screen::ShowNotice("Stopped"), 0);
    EXPECT_EQ(session.platform.tones, (std::vector<platform::ToneEvent>{{0, 350}, {100, 0}}));
    EXPECT_EQ(session.platform.clockMs, 700u);
    EXPECT_EQ(platform::ScreenText(), before);
}

TEST(ShowNotice, KeyPressedMeanwhileIsHandedBack) {
    platform::HeadlessSession session("Alt-G");
    EXPECT_EQ(screen::ShowNotice("Stopped"), keys::AltG);
    EXPECT_TRUE(session.platform.keys.empty());
}

TEST(ShowNotice, KeyAfterTheWaitIsLeftForLater) {
    platform::HeadlessSession session;
    session.KeysAt(800, "Alt-G");
    EXPECT_EQ(screen::ShowNotice("Stopped"), 0);
    EXPECT_EQ(session.platform.keys.size(), 1u);
}

TEST(Dialogs, NoMemoryForTheBackgroundSkipsTheDialog) {
    platform::HeadlessSession session("Enter");
    const std::string before = platform::ScreenText();
    uint16_t value = 0x12;
    platform::FailNextSave();
    EXPECT_FALSE(screen::PromptValue("Title", 2, value));
    platform::FailNextSave();
    uint16_t start = 1, end = 2;
    EXPECT_FALSE(screen::PromptRange2(debugger::theDebugger.Labels(), "Title", "S", "E", start, end));
    platform::FailNextSave();
    screen::ShowError("Error");
    EXPECT_EQ(value, 0x12);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(platform::ScreenText(), before);
    EXPECT_EQ(session.platform.keys.size(), 1u);  // nothing was asked
}

}  // namespace
