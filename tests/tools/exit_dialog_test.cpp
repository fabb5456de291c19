/*
 * Runs the exit dialog, the shell started from it and the title screen on a headless platform:
 * scripted keys go in, and screen cells, terminal text and started children are checked. A script
 * that runs dry throws KeysExhausted out of the dialog, which lets a test look at a window that is
 * still open. RowText takes the row first, while AttributeAt and WriteAbsolute take the column
 * first.
 */
#include "tools/exit_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "tools/shell.h"
#include "tools/title_screen.h"

namespace {

using platform::operator""_cp866;

class ExitDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { screen::BuildScreenWindows(); }
    platform::HeadlessSession session;
};

TEST_F(ExitDialogTest, ShowsBothItemsOverASavedBackground) {
    // The text covers columns 30 to 50 of row 12, so it runs under the whole box (32 to 47) and
    // past both its sides. Cells not put back on Esc would differ from the saved copy.
    platform::WriteAbsolute(30, 12, "underneath the dialog", 0x17);
    const std::string before = platform::ScreenText();
    session.Keys("Esc");
    EXPECT_FALSE(tools::RunExitDialog(debugger::theDebugger));
    EXPECT_EQ(platform::ScreenText(), before);

    EXPECT_THROW(tools::RunExitDialog(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(11, 32, 47), "╔══════════════╗");
    EXPECT_EQ(platform::RowText(12, 32, 47), "║ Конец pаботы ║");
    EXPECT_EQ(platform::RowText(13, 32, 47), "║ MS DOS       ║");
    EXPECT_EQ(platform::RowText(14, 32, 47), "╚══════════════╝");
    EXPECT_EQ(platform::AttributeAt(33, 12), 0x30);  // item 0 selected, black on cyan
    // Column 46 is the last one inside the frame: the highlight fills the full width 33 to 46, not
    // just the item's text.
    EXPECT_EQ(platform::AttributeAt(46, 12), 0x30);
    EXPECT_EQ(platform::AttributeAt(33, 13), 0x4F);  // white on red
    EXPECT_EQ(platform::AttributeAt(32, 11), 0x4F);
}

TEST_F(ExitDialogTest, ResultByItemAndKey) {
    struct Case {
        const char* script;
        bool ends;
    };
    // "Down Down" comes back to item 0 by wrapping round; a highlight that stopped at item 1 would
    // start the shell and give false. Esc gives false whichever item is selected.
    const Case cases[] = {
        {"Enter", true}, {"Down Up Enter", true}, {"Down Down Enter", true}, {"Up Up Enter", true},
        {"Esc", false},  {"Down Esc", false},     {"x 5 Tab Enter", true},
    };
    for (const Case& c : cases) {
        session.Keys(c.script);
        EXPECT_EQ(tools::RunExitDialog(debugger::theDebugger), c.ends) << c.script;
        // A key left unread here would be taken by the next case's dialog.
        EXPECT_TRUE(session.platform.keys.empty()) << c.script;
    }
}

TEST_F(ExitDialogTest, DownMovesTheHighlight) {
    session.Keys("Down");
    EXPECT_THROW(tools::RunExitDialog(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::AttributeAt(33, 13), 0x30);
    EXPECT_EQ(platform::AttributeAt(33, 12), 0x4F);
}

TEST_F(ExitDialogTest, ShellItemRunsTheShellAndGoesOn) {
    setenv("SHELL", "/bin/true", 1);
    session.Keys("Down Enter");
    EXPECT_FALSE(tools::RunExitDialog(debugger::theDebugger));
    ASSERT_EQ(session.platform.children.size(), 1u);
    EXPECT_EQ(session.platform.children[0].program, "/bin/true");
    EXPECT_TRUE(session.platform.children[0].args.empty());
    EXPECT_EQ(session.platform.terminalText,
              // A Linux shell knows "exit", not "EXIT".
              std::string("Для возвpата в Z80 набеpите команду exit"_cp866) + "\n");
    // The main screen is drawn again.
    EXPECT_EQ(platform::RowText(25, 1, 12), " Модель Z80 ");
    EXPECT_EQ(platform::RowText(22, 59, 70), "F3:[Sym Off]");
}

TEST_F(ExitDialogTest, ShellThatCannotStartIsReportedWithItsErrorNumber) {
    setenv("SHELL", "/nonexistent/shell", 1);
    session.platform.childResult = 2;  // ENOENT
    session.Keys("Down Enter");
    // The error box waits for a key: the script runs dry while it is shown.
    EXPECT_THROW(tools::RunExitDialog(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_NE(platform::RowText(12).find("Ошибка DOS  #0002"), std::string::npos);
    // The main screen is already drawn again while the error box is up.
    EXPECT_EQ(platform::RowText(25, 1, 12), " Модель Z80 ");
}

TEST(Shell, ShellProgramFromTheEnvironment) {
    setenv("SHELL", "/bin/zsh", 1);
    EXPECT_EQ(tools::ShellProgram(), "/bin/zsh");
    setenv("SHELL", "", 1);
    EXPECT_EQ(tools::ShellProgram(), "/bin/sh");
    unsetenv("SHELL");
    EXPECT_EQ(tools::ShellProgram(), "/bin/sh");
}

// The pause is the time the title is seen: the version line must be on the screen
// then, and be the version --version reports.
struct TitleWatch : platform::HeadlessPlatform {
    std::string versionRowDuringPause;
    void Delay(unsigned milliseconds) override {
        // The row is read before the call is passed on, while the title is as the user sees it.
        versionRowDuringPause = platform::RowTextTrimmed(18);
        HeadlessPlatform::Delay(milliseconds);
    }
};

TEST(TitleScreen, VersionLineIsShownDuringThePause) {
    platform::HeadlessSession session;
    TitleWatch watch;
    platform::InstallPlatform(&watch);
    tools::ShowTitleScreen();
    // The session's platform goes back in because watch is destroyed before session.
    platform::InstallPlatform(&session.platform);
    // Centred: "Веpсия " is seven characters on the screen.
    const std::string version = Z80MODEL_VERSION;
    // A version of 5 characters gives (80 - 7 - 5) / 2 = 34 blanks in front; an odd remainder
    // rounds down.
    EXPECT_EQ(watch.versionRowDuringPause,
              std::string((80 - 7 - version.size()) / 2, ' ') + "Веpсия " + version);
    EXPECT_EQ(watch.clockMs, 300u);
    EXPECT_NE(platform::RowTextTrimmed(12), "");
    EXPECT_NE(platform::RowTextTrimmed(13), "");
}

}  // namespace
