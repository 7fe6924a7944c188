// The external editor link: the editor's argument vector, a stand-in editor
// program (a script that records its arguments) started by OpenInEditor,
// the editors' windows found by their titles in the window model and the
// messages of their jumps, moves and close commands, the Hidemaru macro and
// command ids, and the NC reader's calls through the registered services.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "nc/nc_reader.h"
#include "nc/optimized_output.h"
#include "shell/editor_link.h"
#include "shell/keyboard_input.h"
#include "tests/shell/shell_test_support.h"

namespace {

namespace fs = std::filesystem;

// What the stand-in editor windows received.
struct Received {
    Message message;
    uintptr_t wparam;
    intptr_t lparam;
};
std::vector<Received> gReceived;

// Keeps the messages the editor link may send: commands, key releases and everything from
// Message::user upwards, where the user and registered messages lie. Other window traffic is
// passed on unrecorded, because the tests compare the exact number of messages.
intptr_t EditorWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (message == Message::command || message == Message::keyUp ||
        uint32_t(message) >= uint32_t(Message::user))
        gReceived.push_back({message, wparam, lparam});
    return DefaultWindowProc(window, message, wparam, lparam);
}

// Gives each test a folder of its own and an NC program in it whose path is awkward on purpose:
// blanks, double quotes and an apostrophe would each break a command line put together as one
// text.
class EditorLinkTest : public testing::Test {
  protected:
    void SetUp() override {
        shell_test::ResetAll();
        gReceived.clear();
        UseFakeClock(0); // the window search's pauses return at once
        // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/velmor_editor_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // A folder and a program name with blanks and quotes.
        const fs::path nc = folder_ / "my \"best\" parts" / "it's a part.nc";
        fs::create_directories(nc.parent_path());
        shell_test::WriteFile(nc.string(), "%\nG0 X0\n%\n");
        gNcProgramPath = nc.string();
    }
    void TearDown() override {
        shell_test::ResetAll();
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A stand-in editor: writes each of its arguments on a line of its own
    // into "arguments.txt", then renames it into place.
    std::string StandInEditor(const std::string& name) {
        // The blank in the folder name makes the program's own path a test as well: it must not be
        // split when the editor is started.
        const fs::path dir = folder_ / "editor bin";
        fs::create_directories(dir);
        const fs::path script = dir / name;
        // The quoted $@ keeps each argument whole, so an argument with blanks still fills one
        // line. The rename within one folder happens in one step, so a waiting test cannot read a
        // half-written list.
        shell_test::WriteFile(script.string(),
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  (folder_ / "arguments.tmp").string() + "\"\nmv \"" +
                                  (folder_ / "arguments.tmp").string() + "\" \"" +
                                  (folder_ / "arguments.txt").string() + "\"\n");
        ::chmod(script.c_str(), 0700);
        return script.string();
    }

    // The stand-in's arguments, once it has run (it is waited for, within a
    // generous limit for a busy machine).
    std::vector<std::string> RecordedArguments() {
        const fs::path record = folder_ / "arguments.txt";
        // Waits at most 1000 x 20 ms = 20 seconds. A record left from an earlier start would end
        // the wait at once, so tests that start an editor twice remove the file in between.
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::istringstream in(shell_test::ReadFile(record.string()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    WindowHandle EditorWindow(const std::string& title) {
        return CreateWindowRecord("StandInEditor", title, EditorWindowProc);
    }

    fs::path folder_;
};

TEST_F(EditorLinkTest, TheOptionBecomesAnArgumentVectorWithThePathWhole) {
    const std::string blank = "/data/my \"best\" part.nc";
    struct Case {
        const char* option;
        std::string path;
        int quoteAtEnd;
        std::vector<std::string> arguments;
    } cases[] = {
        {"%1", blank, 0, {blank}},
        {"/j%2 %1", blank, 0, {"/j12", blank}},
        {"/j=%2   %1", blank, 0, {"/j=12", blank}},
        {"\"-title a b\" %1:%2", "/p.nc", 0, {"-title a b", "/p.nc:12"}},
        {"%1 -r", blank, 1, {blank + " -r"}}, // MIW: the quote went at the very end
        {"%1 -r", "/p.nc", 1, {"/p.nc", "-r"}},
        {"%1", "-x.nc", 0, {"./-x.nc"}},
        {"", blank, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(EditorArguments(c.option, c.path, 12, c.quoteAtEnd), c.arguments);
    }
}

TEST_F(EditorLinkTest, AStandInEditorReceivesTheLineAndThePathAsSeparateArguments) {
    // The program name merely contains "terapad" and still selects the TeraPad kind, which in turn
    // decides the default option and the window title searched for.
    gIniSettings.execProgram = StandInEditor("stand-in terapad.exe");
    // This line number replaces %2, which gives the "/j=7" expected below.
    gNcReaderState.mainLine = 7;
    const WindowHandle window = EditorWindow(gNcProgramPath + " - TeraPad");
    OpenInEditor(kNoWindow);
    // The two-character "%1" became TeraPad's "/j=%2 %1".
    EXPECT_EQ(gIniSettings.execOption, "/j=%2 %1");
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"/j=7", gNcProgramPath}));
    EXPECT_EQ(gIniSettings.editorKind, kEditorTeraPad);
    EXPECT_EQ(gEditorLinkState.windowFound, 1);
    EXPECT_EQ(gEditorLinkState.jumpPossible, 1);
    EXPECT_EQ(gEditorLinkState.editorWindow, window);
    EXPECT_EQ(gEditorLinkState.lastOpenedPath, gNcProgramPath);

    // Opening the same program again only brings its window to the front.
    fs::remove(folder_ / "arguments.txt");
    // With no window in front beforehand, the check after the second call proves that the call
    // itself raised the editor.
    SetForegroundWindowRecord(kNoWindow);
    OpenInEditor(kNoWindow);
    EXPECT_EQ(GetForegroundWindowRecord(), window);
    // A program whose path only begins like the last one is opened anew.
    const std::string longer = gNcProgramPath + ".bak";
    shell_test::WriteFile(longer, "%\n");
    gNcProgramPath = longer;
    OpenInEditor(kNoWindow);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"/j=7", longer}));
    EXPECT_EQ(gEditorLinkState.windowFound, 0); // no window of that title
}

TEST_F(EditorLinkTest, TheOptimisedProgramOpensInTheEditorUnlessTheRunLogIsOpen) {
    gIniSettings.execProgram = StandInEditor("optnc viewer");
    gIniSettings.optNc = 2;
    // With the run log open nothing starts; then the program opens.
    gRunLog.openForRun = 1;
    // The two calls use different names, so the recorded argument tells which of them started the
    // editor.
    gOptimizedNcWriter.ncPath = (folder_ / "logged run.NC").string();
    OpenOptimizedOutputsInEditors(kNoWindow);
    gRunLog.openForRun = 0;
    gOptimizedNcWriter.ncPath = (folder_ / "out put" / "OPT NC.NC").string();
    OpenOptimizedOutputsInEditors(kNoWindow);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{gOptimizedNcWriter.ncPath});
    gRunLog.openForRun = 0;
    // Puts the writer back to its initial state, so that the path set here does not reach later
    // tests.
    gOptimizedNcWriter = OptimizedNcWriter{};
}

// A program name that fits none of the known editors is treated as plain: it gets the path without
// a line number, and no jump is offered.
TEST_F(EditorLinkTest, APlainEditorGetsThePathOnlyAndNoJumps) {
    gIniSettings.execProgram = StandInEditor("my editor");
    OpenInEditor(kNoWindow);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{gNcProgramPath});
    EXPECT_EQ(gEditorLinkState.windowFound, 0);
    EXPECT_EQ(gEditorLinkState.jumpPossible, 0);
    EXPECT_EQ(EditorCanJump(kEditorPlain), 0);
}

// Each editor with line jumps: the title it is found by, and the messages of
// a jump, a move and the close command.
TEST_F(EditorLinkTest, EditorsAreFoundByTheirTitlesAndGetTheirMessages) {
    // The titles below are built from the full path, the bare name or the name with its folder in
    // brackets, since the editors differ in what they show. The name must stay equal to the last
    // part of the path made in SetUp.
    const std::string path = gNcProgramPath;
    const std::string name = "it's a part.nc";
    const std::string folder = (folder_ / "my \"best\" parts").string() + "/";
    // The number of a registered message is assigned at run time, so the expected messages are
    // built from it here.
    const Message k2Jump = RegisterMessageName(kK2LineJumpMessage);
    struct Case {
        const char* program;
        std::string title;
        int kind;
        std::vector<Received> jump, move, top, close;
    } cases[] = {
        {"/opt/ed/hidemaru.exe",
         path + " - 秀丸",
         kEditorHidemaru,
         {{Message::command, 283, 0}},
         {{Message::command, 15, 0}, {Message::keyUp, 0x28, 1}},
         {{Message::command, 23, 0}},
         {{Message::command, 10, 0}}},
        {"/opt/ed/Maruo",
         name + " - Maruo",
         kEditorHidemaru,
         {{Message::command, 283, 0}},
         {{Message::command, 15, 0}, {Message::keyUp, 0x28, 1}},
         {{Message::command, 23, 0}},
         {{Message::command, 10, 0}}},
        {"/opt/ed/terapad.exe",
         name + " * - TeraPad",
         kEditorTeraPad,
         {{UserMessage(100), 20, 0}},
         {{UserMessage(100), 20, 0}},
         {{UserMessage(100), 1, 0}},
         {{Message::command, 31, 0}}},
        {"/opt/ed/K2Editor.exe",
         name + "[" + folder + "] - K2Editor",
         kEditorK2,
         {{k2Jump, 1, 20}},
         {{k2Jump, 1, 20}},
         {{k2Jump, 1, 1}},
         {{Message::command, 17, 0}}},
    };
    // ASSERT_EQ leaves just this lambda, not the test. After a wrong count the old records
    // therefore stay in the list and also spoil the next comparison of the same case; the clear
    // before the first jump of each case ends that.
    auto expectReceived = [](const std::vector<Received>& want) {
        ASSERT_EQ(gReceived.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(gReceived[i].message, want[i].message) << i;
            EXPECT_EQ(gReceived[i].wparam, want[i].wparam) << i;
            EXPECT_EQ(gReceived[i].lparam, want[i].lparam) << i;
        }
        gReceived.clear();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Forgets the last opened path. The NC program is the same in all cases, so without this
        // the next editor would be taken for one that already has it open.
        ResetEditorLink();
        // Set again for each case because OpenInEditor can rewrite a plain "%1" into the editor's
        // own option, as it does for TeraPad.
        gIniSettings.execOption = "%1";
        gIniSettings.execProgram = c.program;
        gIniSettings.execMacroName = "DEVEZADUVO.MAC";
        // A decoy, created before the right window: its title ends like TeraPad's but names
        // another file, so matching the program name alone would pick the wrong one.
        EditorWindow("another file - TeraPad");
        const WindowHandle window = EditorWindow(c.title);
        OpenInEditor(kNoWindow);
        ASSERT_EQ(gEditorLinkState.windowFound, 1);
        EXPECT_EQ(gEditorLinkState.editorWindow, window);
        EXPECT_EQ(gIniSettings.editorKind, c.kind);
        // Drops whatever opening the editor may have sent, so that the comparison starts with the
        // jump.
        gReceived.clear();
        EditorJumpToLine(c.kind, 20, 0);
        expectReceived(c.jump);
        EditorMove(c.kind, 20);
        expectReceived(c.move);
        EditorMove(c.kind, 1);
        expectReceived(c.top);
        EditorCommand(c.kind);
        expectReceived(c.close);
        // After the close command the link must no longer hold the window, since later jumps would
        // go to an editor that is gone.
        EXPECT_EQ(gEditorLinkState.editorWindow, kNoWindow);
        // Removes this case's windows. The next case may look for the same editor and must not
        // find the old one.
        ResetUi();
    }
}

// The title shows a shortened path, so just the file name at its end can be compared. That loose
// match is accepted for long paths alone: the path has 35 characters with the folder "d" and is
// not found, and 94 with sixty of them and is found.
TEST_F(EditorLinkTest, HidemaruIsFoundByTheNameAtTheTitlesEndOnlyForLongPaths) {
    gIniSettings.execProgram = "/opt/ed/hidemaru.exe";
    struct Case {
        bool longPath;
        bool found;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longPath);
        ResetEditorLink();
        ResetUi();
        const fs::path dir = folder_ / (c.longPath ? std::string(60, 'd') : std::string("d"));
        fs::create_directories(dir);
        gNcProgramPath = (dir / "part.nc").string();
        EditorWindow("C:\\...\\part.nc  - 秀丸");
        OpenInEditor(kNoWindow);
        EXPECT_EQ(gEditorLinkState.windowFound, c.found ? 1 : 0);
    }
}

TEST_F(EditorLinkTest, TheHidemaruMacroAndCommandIds) {
    // Both ends of each range of macro numbers. From 16 to 30 the id rises by the same 14, from
    // 205 to 219, while 31 starts anew at 234. Both -1 and 80 give 283, and 81 is out of range and
    // leaves the id as it was.
    struct IdCase {
        int macroNo, id;
    } ids[] = {{-1, 283}, {15, 160}, {16, 205}, {30, 219}, {31, 234}, {80, 283}, {81, 7}};
    for (const IdCase& c : ids) {
        // A marker that no valid number produces, so an untouched id can be told from a computed
        // one.
        gEditorLinkState.macroCommandId = 7;
        gIniSettings.execMacroNo = c.macroNo;
        EditorJumpCommandId();
        EXPECT_EQ(gEditorLinkState.macroCommandId, c.id) << c.macroNo;
    }
    const std::string dir = folder_.string() + "/";
    // A bare macro name is placed in the folder of the editor program, whichever way that program
    // is spelled; a name with an absolute path is kept as it is.
    struct PathCase {
        std::string program, macroName, path;
    } paths[] = {
        {dir + "hidemaru", "M.MAC", dir + "M.MAC"},
        {dir + "Hidemaru.exe", "M.MAC", dir + "M.MAC"},
        {dir + "maruo", "M.MAC", dir + "M.MAC"},
        {dir + "Maruo.exe", "M.MAC", dir + "M.MAC"},
        {dir + "hidemaru", "/elsewhere/M.MAC", "/elsewhere/M.MAC"},
    };
    for (const PathCase& c : paths) {
        gIniSettings.execProgram = c.program;
        gIniSettings.execMacroName = c.macroName;
        EXPECT_EQ(EditorMacroPath(), c.path) << c.program;
    }
    gIniSettings.execProgram = dir + "hidemaru";
    gIniSettings.execMacroName = "DEVEZADUVO.MAC";
    for (auto [line, text] :
         {std::pair{0, "moveto 0,0;\n"}, {1, "moveto 0,0;\n"}, {25, "moveto 0,24;\n"}}) {
        WriteEditorJumpMacro(1, line);
        EXPECT_EQ(shell_test::ReadFile(dir + "DEVEZADUVO.MAC"), text) << line;
    }
    WriteEditorJumpMacro(0, 99);
    EXPECT_EQ(shell_test::ReadFile(dir + "DEVEZADUVO.MAC"), "moveto 0,24;\n");
}

TEST_F(EditorLinkTest, TheTeraPadCloseIdFollowsTheProgramFilesDate) {
    // The year of the file's date decides: 2022 still gives 42, and from 2023 on it is 31. The
    // program is an empty file, since its date is all that matters here.
    for (auto [year, id] : {std::pair{2022, 42}, {2023, 31}, {2025, 31}}) {
        const fs::path program = folder_ / std::to_string(year) / "TeraPad.exe";
        fs::create_directories(program.parent_path());
        shell_test::WriteFile(program.string(), "");
        std::tm date{};
        // tm_year counts from 1900 and tm_mon from 0, so this is 15 June. A day in the middle of
        // the year stays in that year in every time zone.
        date.tm_year = year - 1900;
        date.tm_mon = 5;
        date.tm_mday = 15;
        const std::time_t when = std::mktime(&date);
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, program.c_str(), times, 0), 0);
        // Makes each round a first opening, so that the id is worked out from this program file
        // and not kept from the one before.
        ResetEditorLink();
        gIniSettings.execProgram = program.string();
        OpenInEditor(kNoWindow);
        EXPECT_EQ(gEditorLinkState.teraPadCloseId, id) << year;
    }
    // A bare name whose file is not found: the current versions' id.
    ResetEditorLink();
    // The bare name also gets its ".exe" added, and the completed name is written back to the
    // settings.
    gIniSettings.execProgram = "terapad";
    OpenInEditor(kNoWindow);
    EXPECT_EQ(gIniSettings.execProgram, "terapad.exe");
    EXPECT_EQ(gEditorLinkState.teraPadCloseId, 31);
}

TEST_F(EditorLinkTest, TheReaderAndTheMainWindowReachTheEditorThroughTheirServices) {
    // Connects the NC reader and the main window to the editor link. KeepEditorOnLine and
    // closeEditorAtEnd below reach the editor through what is registered here.
    RegisterEditorServices();
    gIniSettings.execProgram = "/opt/ed/K2Editor";
    const WindowHandle window = EditorWindow("it's a part.nc - K2Editor");
    OpenInEditor(kNoWindow);
    ASSERT_EQ(gEditorLinkState.editorWindow, window);
    const Message k2Jump = RegisterMessageName(kK2LineJumpMessage);
    gReceived.clear();
    KeepEditorOnLine(9, 1, 1); // no run: nothing
    EXPECT_TRUE(gReceived.empty());
    gRunState.runMode = 1;
    KeepEditorOnLine(9, 1, 1);
    KeepEditorOnLine(10, 0, 0);
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].message, k2Jump);
    EXPECT_EQ(gReceived[0].lparam, 9);
    EXPECT_EQ(gReceived[1].lparam, 10);
    gRunState.runMode = 0;
    gReceived.clear();
    EXPECT_EQ(gMainWindowServices.closeEditorAtEnd(), 1);
    ASSERT_EQ(gReceived.size(), 1u);
    // This is K2Editor's close command, the same id as in the table of editor messages above.
    EXPECT_EQ(gReceived[0].wparam, 17u);
}

// F3 and F4 open the controller and machine files in their editors, the
// path arriving whole as one argument.
TEST_F(EditorLinkTest, TheSettingFileKeysOpenTheirFilesInTheirEditors) {
    const WindowHandle window = CreateWindowRecord("VELMOR", "VELMOR", DefaultWindowProc);
    struct Case {
        int key;
        // Pointers to members let one loop check both keys: each case names the setting that holds
        // its editor and the one that holds its file.
        std::string IniSettings::*editor;
        std::string SettingFilePaths::*file;
    } cases[] = {{kKeyF1 + 2, &IniSettings::execCtlEditor, &SettingFilePaths::controllerFile},
                 {kKeyF1 + 3, &IniSettings::execMtlEditor, &SettingFilePaths::machineFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::error_code ignored;
        // The first key's record would otherwise satisfy the second wait before the second editor
        // had run.
        fs::remove(folder_ / "arguments.txt", ignored);
        gIniSettings.*(c.editor) = StandInEditor("editor");
        // The file itself is not created; the blank and the apostrophe are there to show that the
        // path is not split or quoted on its way to the editor.
        gSettingFilePaths.*(c.file) = (folder_ / "my settings" / "it's.ctl").string();
        OnMainWindowKey(window, Message::keyDown, uintptr_t(c.key), 0);
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{gSettingFilePaths.*(c.file)});
    }
    DestroyWindowRecord(window);
}

} // namespace
