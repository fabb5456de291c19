#include "platform/headless.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace platform {
namespace {

TEST(KeyScript, NamesAndTypedWords) {
    const std::vector<KeyCode> expected = {
        keys::Alt3, '3',        'E',         keys::Enter, keys::Esc, keys::CtrlPgUp,
        keys::F10,  keys::AltX, keys::Space, 0x8F,        'p',       keys::Backspace,
        'a',        ' ',        'b',         keys::CtrlC,
    };
    EXPECT_EQ(KeyScriptCodes("Alt-3 3E Enter  Esc Ctrl-PgUp F10 Alt-X Space Пp BS \"a b\" Ctrl-C"),
              expected);
    EXPECT_TRUE(ParseKeyScript("").empty());
}

TEST(KeyScript, NamedKeysAboveAsciiAreExtendedTypedLettersAreNot) {
    // Alt-A and the letter "Ю" share the code 158; only the flag tells them apart.
    const std::vector<KeyPress> expected = {
        {keys::AltA, true}, {158, false}, {keys::F7, true}, {keys::Enter, false}, {'a', false}};
    EXPECT_EQ(ParseKeyScript("Alt-A Ю F7 Enter a"), expected);
}

TEST(KeyScript, EveryNamedKeyParsesBack) {
    for (int code = 1; code < 256; ++code) {
        const char* name = KeyName(static_cast<KeyCode>(code));
        if (*name == '\0') continue;
        EXPECT_EQ(KeyScriptCodes(name), std::vector<KeyCode>{static_cast<KeyCode>(code)}) << name;
    }
}

TEST(KeyScript, TyposAreRefused) {
    EXPECT_THROW(ParseKeyScript("Alt-5"), std::invalid_argument);
    EXPECT_THROW(ParseKeyScript("Ctrl-Q"), std::invalid_argument);
    EXPECT_THROW(ParseKeyScript("\"open"), std::invalid_argument);
}

TEST(Headless, SessionInstallsAndRestoresThePlatform) {
    Platform* before = &CurrentPlatform();
    {
        HeadlessSession session("F1 x");
        EXPECT_EQ(&CurrentPlatform(), &session.platform);
        EXPECT_TRUE(KeyWaiting());
        EXPECT_EQ(ReadKey(), keys::F1);
        EXPECT_EQ(ReadKey(), 'x');
        EXPECT_FALSE(KeyWaiting());
    }
    EXPECT_EQ(&CurrentPlatform(), before);
}

TEST(Headless, ReadingPastTheScriptFailsAtOnce) {
    HeadlessSession session("Enter");
    EXPECT_EQ(ReadKey(), keys::Enter);
    EXPECT_THROW(ReadKey(), KeysExhausted);
    // Code that swallows the exception and reads again does not loop forever.
    EXPECT_DEATH(ReadKey(), "ran dry");
}

TEST(Headless, IdlePollLimitEndsAnEndlessWait) {
    HeadlessSession session;
    session.platform.idlePollLimit = 1000;
    EXPECT_THROW(
        {
            while (!KeyWaiting()) {
            }
        },
        KeysExhausted);
}

TEST(Headless, VirtualClockAndToneRecord) {
    HeadlessSession session;
    EXPECT_EQ(ClockMs(), 0u);
    ToneOn(220);
    Delay(200);
    ToneOff();
    EXPECT_EQ(ClockMs(), 200u);
    const std::vector<ToneEvent> expected = {{0, 220}, {200, 0}};
    EXPECT_EQ(session.platform.tones, expected);
    EXPECT_EQ(session.platform.toneHertz, 0u);
}

TEST(Headless, TimedKeysArriveWhenTheVirtualClockGetsThere) {
    HeadlessSession session;
    session.KeysAt(600, "Enter");
    EXPECT_FALSE(KeyWaiting());
    Delay(599);
    EXPECT_FALSE(KeyWaiting());
    Delay(1);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), keys::Enter);

    session.KeysAt(5000, "x");
    EXPECT_EQ(ReadKey(), 'x');  // waiting for it moves the clock on
    EXPECT_EQ(ClockMs(), 5000u);
}

TEST(Headless, ChildProgramsAreRecordedNotRun) {
    HeadlessSession session;
    session.platform.childResult = 2;
    session.platform.childExitStatus = 1;
    const ChildEnd failed = RunChild("/bin/sh", {"-c", "exit 1"});
    EXPECT_EQ(failed.startError, 2);
    EXPECT_EQ(failed.exitStatus, 0);  // a program that did not start has no status
    ASSERT_EQ(session.platform.children.size(), 1u);
    EXPECT_EQ(session.platform.children[0], (ChildRun{"/bin/sh", {"-c", "exit 1"}}));
}

TEST(Headless, AShellHandOverKeepsTheTextForThePlainTerminal) {
    HeadlessSession session;
    SuspendForChild();
    WriteToTerminal("EXIT\n");
    EXPECT_EQ(RunChild("sh", {}).startError, 0);
    EXPECT_TRUE(session.platform.suspended);  // RunChild inside a hand-over leaves it open
    ResumeAfterChild();
    EXPECT_FALSE(session.platform.suspended);
    EXPECT_EQ(session.platform.terminalText, "EXIT\n");
    EXPECT_EQ(session.platform.childHandovers, 1);
}

TEST(Headless, ScreenHelpersReadRowsAsUtf8) {
    HeadlessSession session;
    WriteAbsolute(2, 3, "╔═ Пpогpамма ►"_cp866, 0x1E);
    EXPECT_EQ(RowText(3, 2, 15), "╔═ Пpогpамма ►");
    EXPECT_EQ(RowTextTrimmed(3), " ╔═ Пpогpамма ►");
    EXPECT_EQ(RectRowText({2, 2, 4, 4}, 2), "╔═ ");
    EXPECT_EQ(AttributeAt(2, 3), 0x1E);
    EXPECT_EQ(CharacterAt(2, 3), 0xC9);
    EXPECT_EQ(ScreenText().substr(0, 2), "\n\n");
}

}  // namespace
}  // namespace platform
