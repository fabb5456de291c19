#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app_fixture.h"
#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/dialogs.h"
#include "screen/session.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace {

using app_test::AppTest;
namespace keys = platform::keys;

// What the recorders saw, in order: "run 3", "memory", "registers", ...
std::vector<std::string> calls;

// A run command, by its menu item.
template <int Item>
app::CommandResult RecordRun(debugger::Debugger&, uint8_t) {
    calls.push_back("run " + std::to_string(Item));
    return {};
}
app::CommandResult RecordMemory(debugger::Debugger&, uint8_t) {
    calls.push_back("memory");
    return {};
}
app::CommandResult RecordPorts(debugger::Debugger&, uint8_t) {
    calls.push_back("ports");
    return {};
}
app::CommandResult RecordDisk(debugger::Debugger&, uint8_t) {
    calls.push_back("disk");
    return {};
}
app::CommandResult RecordBreakpoints(debugger::Debugger&, uint8_t) {
    calls.push_back("breakpoints");
    return {};
}
app::CommandResult RecordConditions(debugger::Debugger&, uint8_t) {
    calls.push_back("conditions");
    return {.nextKey = keys::Esc};
}
app::CommandResult RecordEditCompile(debugger::Debugger&, uint8_t startKey) {
    calls.push_back("edit " + std::string(platform::KeyName(startKey)));
    return {};
}

// A main window as the loop sees one: takes the focus, reads one key and
// hands it back (Tab moves on, a hot key is carried out).
template <int Number>
screen::WindowResult FocusWindow(debugger::Debugger&) {
    static const char* const names[] = {"", "registers", "trace", "program", "stack"};
    calls.push_back(names[Number]);
    screen::session.activeWindowNumber = Number;
    return {.key = ui::ReadKeyCode()};
}

class MainLoopTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        calls.clear();
        app::commands[app::Step].handler = &RecordRun<app::Step>;
        app::commands[app::Over].handler = &RecordRun<app::Over>;
        app::commands[app::Go].handler = &RecordRun<app::Go>;
        app::commands[app::Nstep].handler = &RecordRun<app::Nstep>;
        app::commands[app::StepOut].handler = &RecordRun<app::StepOut>;
        app::commands[app::Memory].handler = &RecordMemory;
        app::commands[app::Ports].handler = &RecordPorts;
        app::commands[app::Disk].handler = &RecordDisk;
        app::commands[app::Breakpoints].handler = &RecordBreakpoints;
        app::commands[app::Break].handler = &RecordConditions;
        app::commands[app::Edit].handler = &RecordEditCompile;
        app::focusWindows = {&FocusWindow<1>, &FocusWindow<2>, &FocusWindow<3>, &FocusWindow<4>};
    }
};

// The menu bar's items on row 23, from their laid-out columns.
constexpr int RamColumn = 2;
constexpr int StepColumn = 16;
constexpr int DiskColumn = 51;
constexpr int BreakColumn = 58;
constexpr int EditColumn = 66;
constexpr uint8_t Selected = 0x70;  // black on light grey

TEST_F(MainLoopTest, StartUpDrawsTheMainScreen) {
    StartAndRun("");
    EXPECT_EQ(platform::RowText(25, 1, 12), " Модель Z80 ");
    EXPECT_EQ(platform::RowText(25, 13, 50), std::string(38, ' '));
    EXPECT_EQ(platform::RowText(25, 52, 55), "F10:");
    EXPECT_EQ(platform::RowText(25, 56, 77), "              0 тактов");
    EXPECT_EQ(platform::AttributeAt(56, 25), 0x4E);  // yellow on red
    EXPECT_EQ(platform::AttributeAt(1, 25), 0x0B);   // light cyan on black
    // The menu bar starts on Disk.
    EXPECT_EQ(platform::RowText(23, DiskColumn, DiskColumn + 5), " Disk ");
    EXPECT_EQ(platform::AttributeAt(DiskColumn, 23), Selected);
    EXPECT_NE(platform::AttributeAt(RamColumn, 23), Selected);
    EXPECT_EQ(platform::RowTextTrimmed(24),
              " Выбоp pабочего диска, чтение/запись файла пpогpаммы (Alt-D)");
    EXPECT_EQ(screen::session.menuChoice, 8);
    EXPECT_EQ(screen::session.programFileName, "");
}

TEST_F(MainLoopTest, MainFramesMeetInTPiecesWithTitlesAndMarkers) {
    StartAndRun("");
    EXPECT_EQ(platform::RowText(1, 1, 1), "┌");
    EXPECT_EQ(platform::RowText(1, 16, 16), "┬");
    EXPECT_EQ(platform::RowText(1, 37, 37), "┬");
    EXPECT_EQ(platform::RowText(1, 71, 71), "┬");
    EXPECT_EQ(platform::RowText(1, 80, 80), "┐");
    EXPECT_EQ(platform::RowText(22, 1, 1), "└");
    EXPECT_EQ(platform::RowText(22, 16, 16), "┴");
    EXPECT_EQ(platform::RowText(22, 37, 37), "┴");
    EXPECT_EQ(platform::RowText(22, 71, 71), "┴");
    EXPECT_EQ(platform::RowText(22, 80, 80), "┘");
    EXPECT_EQ(platform::RowText(12, 16, 16), "│");
    EXPECT_EQ(platform::RowText(1, 5, 12), "Pегистpы");
    EXPECT_EQ(platform::RowText(1, 50, 58), "Пpогpамма");
    EXPECT_EQ(platform::RowText(1, 74, 77), "Стек");
    EXPECT_NE(platform::RowText(1).find("Тpасса пpогpаммы"), std::string::npos);
    EXPECT_EQ(platform::RowText(22, 3, 5), "[1]");
    EXPECT_EQ(platform::RowText(22, 18, 20), "[2]");
    EXPECT_EQ(platform::RowText(22, 39, 41), "[3]");
    EXPECT_EQ(platform::RowText(22, 73, 75), "[4]");
    EXPECT_EQ(platform::AttributeAt(3, 22), 0x1E);  // yellow on blue
    EXPECT_EQ(platform::RowText(22, 59, 70), "F3:[Sym Off]");
    EXPECT_EQ(platform::AttributeAt(59, 22), 0x1F);
    EXPECT_EQ(platform::AttributeAt(62, 22), 0x1E);
}

TEST_F(MainLoopTest, HotKeysAreCarriedOutAtOnce) {
    StartAndRun("Alt-S Alt-O Alt-G Ctrl-F9 Alt-N Alt-A Alt-P Alt-D Ctrl-F8 F9");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"run 3", "run 4", "run 5", "run 5", "run 6", "memory",
                                        "ports", "disk", "breakpoints", "edit F9"}));
    EXPECT_EQ(screen::session.menuChoice, 10);
}

TEST_F(MainLoopTest, SelectingKeysOnlyMoveTheHighlight) {
    struct Case {
        const char* key;
        int choice;
        int column;
    };
    const Case cases[] = {
        {"F7", 3, StepColumn}, {"F8", 4, 23}, {"Alt-B", 9, BreakColumn}, {"Alt-E", 10, EditColumn}};
    app::StartUp(debugger::theDebugger, {});
    for (const Case& c : cases) {
        calls.clear();
        RunOn(c.key);
        EXPECT_TRUE(calls.empty()) << c.key;
        EXPECT_EQ(screen::session.menuChoice, c.choice) << c.key;
        EXPECT_EQ(platform::AttributeAt(c.column, 23), Selected) << c.key;
    }
}

TEST_F(MainLoopTest, EnterRepeatsTheLastCommandAndAltMCarriesItOutAgain) {
    StartAndRun("Alt-S Enter Enter F8 Enter Alt-M Alt-B Enter");
    EXPECT_EQ(calls, (std::vector<std::string>{"run 3", "run 3", "run 3", "run 4", "run 4",
                                               "conditions"}));
}

// Step out has no item on the bar; Enter repeats it all the same until another
// command runs.
TEST_F(MainLoopTest, EnterAfterStepOutStepsOutAgain) {
    StartAndRun("Alt-S Alt-U Enter Enter Alt-O Enter Alt-U F10 Enter");
    const std::string stepOut = "run " + std::to_string(app::StepOut);
    EXPECT_EQ(calls, (std::vector<std::string>{"run 3", stepOut, stepOut, stepOut, "run 4", "run 4",
                                               stepOut, "run 4"}));
}

TEST_F(MainLoopTest, EscOpensTheExitDialogAndEscComesBackOnRam) {
    StartAndRun("Esc Esc");  // the loop goes on until the keys run dry
    EXPECT_EQ(platform::AttributeAt(RamColumn, 23), Selected);
    EXPECT_NE(platform::AttributeAt(DiskColumn, 23), Selected);
}

TEST_F(MainLoopTest, EnterOnEndOfWorkLeavesTheLoop) {
    app::StartUp(debugger::theDebugger, {});
    session.Keys("Esc Enter");
    EXPECT_NO_THROW(app::RunMainLoop(debugger::theDebugger));  // it returned before the keys ran dry
}

// A window that asks for a value; a hot key typed in the prompt ends both.
app::CommandResult MemoryWindowWithPrompt(debugger::Debugger&, uint8_t) {
    calls.push_back("memory");
    uint16_t value = 0;
    return {.nextKey = screen::PromptValue("Value", 2, value).key};
}

TEST_F(MainLoopTest, HotKeyPressedInsideAPromptIsCarriedOutAfterwards) {
    app::commands[app::Memory].handler = &MemoryWindowWithPrompt;
    StartAndRun("Alt-A Alt-S");
    EXPECT_EQ(calls, (std::vector<std::string>{"memory", "run 3"}));
}

TEST_F(MainLoopTest, TabWalksTheFourWindowsInOrder) {
    StartAndRun("Tab Tab Tab Tab Tab");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"registers", "trace", "program", "stack", "registers"}));
}

TEST_F(MainLoopTest, TabSkipsTheTraceWhileSymbolsAreShown) {
    debugger::theDebugger.Labels().Add(0x1234, "START");
    StartAndRun("F3 Tab Tab Tab Tab");
    EXPECT_EQ(calls, (std::vector<std::string>{"registers", "program", "stack", "registers"}));
}

TEST_F(MainLoopTest, AltDigitFocusesThatWindowAndEscReturnsToTheMenu) {
    StartAndRun("Alt-3 Esc Alt-1 Alt-4 Tab");
    EXPECT_EQ(calls, (std::vector<std::string>{"program", "registers", "stack", "registers"}));
}

TEST_F(MainLoopTest, LeavingAWindowWithoutTabForgetsTheFocus) {
    StartAndRun("Alt-2 Esc Tab Esc");
    EXPECT_EQ(calls, (std::vector<std::string>{"trace", "registers"}));
}

// The memory window left with Alt-P: the ports window opens next, without
// the menu bar reading a key in between.
app::CommandResult MemoryWindowLeftWithAltP(debugger::Debugger&, uint8_t) {
    calls.push_back("memory");
    return {.nextKey = keys::AltP};
}

TEST_F(MainLoopTest, HotKeyEndingAWindowOpensTheNextDirectly) {
    app::commands[app::Memory].handler = &MemoryWindowLeftWithAltP;
    StartAndRun("Alt-A");
    EXPECT_EQ(calls, (std::vector<std::string>{"memory", "ports"}));
    EXPECT_EQ(screen::session.menuChoice, 2);
}

app::CommandResult StepThatChangesTheMachine(debugger::Debugger&, uint8_t) {
    calls.push_back("changed");
    machine::theMachine.tStateCounter = 77;
    return {.redraw = true};
}

TEST_F(MainLoopTest, StaleDisplayIsRefreshedAfterTheCommand) {
    app::commands[app::Step].handler = &StepThatChangesTheMachine;
    StartAndRun("Alt-S");
    EXPECT_EQ(calls, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(platform::RowText(25, 56, 70), "             77");
}

TEST_F(MainLoopTest, CtrlCAtTheMenuBarIsDropped) {
    StartAndRun("Ctrl-C Alt-S");
    EXPECT_EQ(calls, (std::vector<std::string>{"run 3"}));
}

TEST_F(MainLoopTest, F10ClearsTheClockCount) {
    app::StartUp(debugger::theDebugger, {});
    machine::theMachine.tStateCounter = 123456;
    session.Keys("F10");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(machine::theMachine.tStateCounter, 0u);
    EXPECT_EQ(platform::RowText(25, 52, 77), "F10:              0 тактов");
}

TEST_F(MainLoopTest, F3WithoutSymbolsStaysOff) {
    StartAndRun("F3");
    EXPECT_FALSE(screen::session.symbolsShown);
    EXPECT_EQ(platform::RowText(22, 59, 70), "F3:[Sym Off]");
    EXPECT_EQ(platform::RowText(1, 37, 37), "┬");
}

TEST_F(MainLoopTest, F3WithSymbolsWidensTheProgramWindow) {
    debugger::theDebugger.Labels().Add(0x1234, "START");
    StartAndRun("F3");
    EXPECT_TRUE(screen::session.symbolsShown);
    EXPECT_EQ(platform::RowText(22, 59, 70), "F3:[Sym On ]");
    // The program window now starts at column 16 and covers the trace.
    EXPECT_EQ(platform::RowText(1).find("Тpасса"), std::string::npos);
    EXPECT_EQ(platform::RowText(22, 18, 20), "[3]");
    RunOn("F3");
    EXPECT_FALSE(screen::session.symbolsShown);
    EXPECT_EQ(platform::RowText(22, 18, 20), "[2]");
    EXPECT_NE(platform::RowText(1).find("Тpасса пpогpаммы"), std::string::npos);
}

TEST_F(MainLoopTest, ResetSoundsThreeTonesAndKeepsTheRegisters) {
    app::StartUp(debugger::theDebugger, {});
    machine::Regs().a = 0x12;
    machine::Regs().h = 0x34;
    machine::theMachine.machineState.sp = 0x8000;
    machine::theMachine.machineState.ix = 0x4321;
    machine::theMachine.machineState.pc = 0x1234;
    machine::WriteByte(0x100, 0x77);
    machine::theMachine.tStateCounter = 99;
    const uint64_t start = session.platform.clockMs;
    session.Keys("Alt-R");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(session.platform.tones,
              (std::vector<platform::ToneEvent>{
                  {start, 1200}, {start + 300, 800}, {start + 600, 1200}, {start + 900, 0}}));
    EXPECT_EQ(machine::theMachine.machineState.pc, 0);
    EXPECT_EQ(machine::Regs().a, 0x12);
    EXPECT_EQ(machine::Regs().h, 0x34);
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(machine::theMachine.machineState.ix, 0x4321);
    EXPECT_EQ(machine::ReadByte(0x100), 0x77);
    EXPECT_EQ(machine::theMachine.tStateCounter, 0u);
    // Reset leaves no key for the next pass.
    EXPECT_EQ(app::CarryOutKey(debugger::theDebugger, keys::AltR).nextKey, 0);
}

// A key typed while the reset's tones sound acts once the reset is done, as a
// key typed ahead does anywhere else.
TEST_F(MainLoopTest, AKeyTypedDuringTheResetTonesActsAfterTheReset) {
    app::StartUp(debugger::theDebugger, {});
    machine::theMachine.machineState.pc = 0x1234;
    const uint64_t start = session.platform.clockMs;
    session.Keys("Alt-R");
    session.KeysAt(start + 400, "Alt-G");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(session.platform.tones.size(), 4u);
    EXPECT_EQ(machine::theMachine.machineState.pc, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"run " + std::to_string(app::Go)});
}

TEST_F(MainLoopTest, CommandLineFileIsNamedButNotReadAtStart) {
    StartAndRun("", {"prog", "other"});
    EXPECT_EQ(screen::session.programFileName, "prog.HEX");
    EXPECT_TRUE(screen::session.commandLineFile);
    EXPECT_FALSE(screen::session.programLoaded);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80");
}

TEST_F(MainLoopTest, RunEndsNormallyThroughTheExitDialog) {
    session.Keys("Esc Enter");
    EXPECT_EQ(app::Run(debugger::theDebugger, {}).ending, app::Ending::Normal);
    EXPECT_EQ(std::filesystem::file_size("Config.z80"), 725u);
    EXPECT_TRUE(platform::screen.cursorShown);
    EXPECT_EQ(platform::RowTextTrimmed(25), "");
}

TEST_F(MainLoopTest, CtrlCInADialogEndsAtOnceWritingNothing) {
    session.Keys("Esc Down Ctrl-C");
    EXPECT_EQ(app::Run(debugger::theDebugger, {"prog"}).ending, app::Ending::Terminated);
    EXPECT_FALSE(std::filesystem::exists("Config.z80"));
    EXPECT_EQ(platform::RowTextTrimmed(25), "Program terminated by user");
}

TEST_F(MainLoopTest, ShutDownWritesTheConfigurationWithTheNameAsTyped) {
    app::StartUp(debugger::theDebugger, {"dir.d/prog"});
    app::ShutDown(debugger::theDebugger);
    const auto size = std::filesystem::file_size("Config.z80");
    EXPECT_EQ(size, 725u);
    std::ifstream in("Config.z80", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 725u);
    EXPECT_EQ(bytes[82], 14);
    EXPECT_EQ(bytes.substr(83, 14), "dir.d/prog.HEX");
}

// The settings that cannot be written at exit are not dropped in silence: the
// run's ending carries the reason, for main to say once the terminal is back.
TEST_F(MainLoopTest, ASettingsFileThatCannotBeWrittenIsReportedAtExit) {
    std::filesystem::create_directories("Config.z80");
    app::StartUp(debugger::theDebugger, {});
    EXPECT_EQ(app::ShutDown(debugger::theDebugger), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory("Config.z80"));
    std::filesystem::remove("Config.z80");
    session.Keys("Esc Enter");
    EXPECT_EQ(app::Run(debugger::theDebugger, {}).settingsError, 0);
}

TEST_F(MainLoopTest, SavedNameComesBackWhenNoFileIsNamed) {
    app::StartUp(debugger::theDebugger, {"prog"});
    app::ShutDown(debugger::theDebugger);
    screen::session.programFileName.clear();
    app::StartUp(debugger::theDebugger, {});
    EXPECT_EQ(screen::session.programFileName, "prog.HEX");
    EXPECT_FALSE(screen::session.commandLineFile);
}

}  // namespace

namespace {

// A message box a run command shows of its own (no step back, the halted step)
// hands the key that closed it on, as the stop boxes do: Alt-A opens the memory
// window, where the page prompt and the typed byte land, and the program stays.
TEST_F(AppTest, AHotKeyClosingARunCommandsOwnBoxIsCarriedOut) {
    struct Case {
        const char* name;
        const char* script;
        uint8_t program[2];
    } const cases[] = {
        {"no step back", "Alt-Z Alt-A F2 A0 Enter Home 77", {0x3E, 0x01}},       // ld a,1
        {"halted step", "Alt-S Alt-S Alt-A F2 A0 Enter Home 77", {0x76, 0x3E}},  // halt
    };
    for (const Case& c : cases) {
        NextKeys(c.script);  // each case on a keyboard of its own
        app::StartUp(debugger::theDebugger, {});
        machine::WriteByte(0x0000, c.program[0]);
        machine::WriteByte(0x0001, c.program[1]);
        EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted) << c.name;
        EXPECT_EQ(machine::ReadByte(0x0000), c.program[0]) << c.name;
        EXPECT_EQ(machine::ReadByte(0x0001), c.program[1]) << c.name;
        EXPECT_EQ(machine::ReadByte(0xA000), 0x77) << c.name;
        EXPECT_NE(platform::RowText(3, 17, 71).find("Память"), std::string::npos) << c.name;
    }
}

}  // namespace
