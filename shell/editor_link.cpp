// The external editor link. Editors are outside programs: this file starts
// them with an argument vector and sends their windows the messages of their
// line jumps and cursor moves. An editor's window is looked for among the
// top-level windows of the window model by its title; an editor plug-in can
// take over finding it and moving its cursor.
#include "shell/editor_link.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "nc/optimized_output.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/shell_open.h"
#include "plugins/plugin_host.h"
#include "settings/ini_settings.h"
#include "settings/setting_file_watch.h"
#include "shell/command_line.h"
#include "shell/main_window.h"
#include "shell/run_log.h"
#include "workpiece/shell_services.h"

EditorLinkState gEditorLinkState;

namespace {

constexpr size_t kPathText = 256; // FileNameOfPath and DirectoryOfPath buffers
constexpr int kFindTries = 10;    // the window search gives up after about a second
constexpr int kFindPauseMs = 100;
constexpr size_t kLongPath = 64;       // Hidemaru shortens titles of paths this long
constexpr int kTeraPadNewCloseId = 31; // TeraPad from 2023 on
constexpr int kTeraPadOldCloseId = 42;
constexpr int kTeraPadNewYear = 2023;
// Editor commands (WM_COMMAND ids) and messages.
constexpr int kHidemaruClose = 10;
constexpr int kHidemaruTop = 23;
constexpr int kHidemaruLineStart = 15;
constexpr int kK2Close = 17;
constexpr uint32_t kTeraPadJump = 100; // WM_USER + 100
// "OPT-NC" and "CUT-DATA" values whose output is opened at the run's end.
constexpr int kOptNcOpen = 2;
constexpr int kCutDataTextOpen = 2;
constexpr int kCutDataBinaryOpen = 4;

// A file as one argument; a name that starts with "-" would be read as an option.
std::string FileArgument(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The program's name ends with the word, or with the word and exactly four
// more characters (an extension such as ".exe"), without regard to case.
bool EndsWithWord(const std::string& program, const std::string& word) {
    const std::string p = Lower(program), w = Lower(word);
    if (p.size() >= w.size() && p.compare(p.size() - w.size(), w.size(), w) == 0) return true;
    return p.size() >= w.size() + 4 && p.compare(p.size() - w.size() - 4, w.size(), w) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    return !start.empty() && text.size() >= start.size() &&
           Lower(text.substr(0, start.size())) == Lower(start);
}

EditorPlugin& Plugin() {
    return gPluginTables.editor;
}

bool PluginLoaded() {
    return Plugin().library != nullptr;
}

// The line of "%2": the picked line of the NC pane is not kept by this build
// (no surface pick), so the main file's line read last; at least 1.
int LineForOptions() {
    return std::max(gNcReaderState.mainLine, 1);
}

std::string NameOf(const std::string& path) {
    char out[kPathText] = {};
    FileNameOfPath(path.c_str(), 1, out);
    return out;
}

std::string FolderOf(const std::string& path) {
    char out[kPathText] = {};
    DirectoryOfPath(path.c_str(), out);
    return out;
}

// TeraPad's close command by the date of its program file; 31 (the current
// versions) when the date cannot be read.
int TeraPadCloseIdOf(const std::string& program) {
    struct stat info {};
    if (stat(program.c_str(), &info) != 0) return kTeraPadNewCloseId;
    std::tm date{};
    const std::time_t when = info.st_mtime;
    if (localtime_r(&when, &date) == nullptr) return kTeraPadNewCloseId;
    return date.tm_year + 1900 >= kTeraPadNewYear ? kTeraPadNewCloseId : kTeraPadOldCloseId;
}

// Step 2 of OpenInEditor: the kind, the title texts, the macro file and the
// option that opens the editor at the line.
void ClassifyEditor() {
    EditorLinkState& e = gEditorLinkState;
    IniSettings& s = gIniSettings;
    const std::string path = gNcProgramPath, name = NameOf(path), folder = FolderOf(path);
    const char* option = nullptr;
    int kind = -1; // -1: the kind stays
    bool plainNotepad = false;
    if (EndsWithWord(s.execProgram, "maruo") || EndsWithWord(s.execProgram, "hidemaru")) {
        const bool maruo = EndsWithWord(s.execProgram, "maruo");
        kind = kEditorHidemaru;
        option = "/j%2 %1";
        e.startA = path + " ";
        e.startB = name + " ";
        e.endText = maruo ? " - Maruo" : " - 秀丸";
        e.endCompared = maruo ? e.endText.size() : 3; // Hidemaru: " - " only
        e.programTitle = maruo ? "Maruo" : "秀丸エディタ";
    } else if (EndsWithWord(s.execProgram, "terapad")) {
        kind = kEditorTeraPad;
        option = "/j=%2 %1";
        e.titles = {path + " - TeraPad", path + " * - TeraPad", name + " - TeraPad",
                    name + " * - TeraPad"};
        if (Lower(s.execProgram).ends_with("terapad")) s.execProgram += ".exe";
        e.teraPadCloseId = TeraPadCloseIdOf(s.execProgram);
    } else if (EndsWithWord(s.execProgram, "K2editor")) {
        kind = kEditorK2;
        option = "/j%2 %1";
        e.titles = {name + "[" + folder + "] - K2Editor", path + " - K2Editor",
                    name + " - K2Editor", "[変更]" + name + "[" + folder + "] - K2Editor"};
    } else if (EndsWithWord(s.execProgram, "MIW")) {
        e.quoteAtEnd = 1;
    } else if (EndsWithWord(s.execProgram, "notepad")) {
        kind = kEditorPlain;
        plainNotepad = true;
    }
    if (kind < 0) return;
    // The recognised editors are driven directly, not by the editor plug-in.
    if (PluginLoaded()) DisableEditorPlugin();
    s.editorKind = kind;
    if (kind == kEditorHidemaru) {
        EditorJumpCommandId();
        WriteEditorJumpMacro(1, 1);
    }
    if (!plainNotepad && option != nullptr && s.execOption.size() == 2) s.execOption = option;
}

// One look for a TeraPad or K2Editor window by its titles, in their order.
WindowHandle FindWindowByTitles(const std::vector<std::string>& titles) {
    const std::vector<WindowHandle> windows = ListTopLevelWindows();
    for (const std::string& title : titles) {
        for (WindowHandle w : windows)
            if (GetWindowTitle(w) == title) return w;
    }
    return kNoWindow;
}

// Step 7: up to ten looks, 100 ms apart, for the editor's window.
void FindEditorWindow(int kind) {
    EditorLinkState& e = gEditorLinkState;
    for (int attempt = 0; attempt < kFindTries && e.editorWindow == kNoWindow; ++attempt) {
        SleepMilliseconds(kFindPauseMs);
        if (kind == kEditorHidemaru) {
            e.programWindow = kNoWindow;
            for (WindowHandle w : ListTopLevelWindows())
                FindEditorWindowProc(w, 0);
            // The editor shows a box of its own over the file's window.
            if (e.editorWindow != kNoWindow && e.programWindow != kNoWindow &&
                GetWindowOwner(e.programWindow) == e.editorWindow)
                e.editorWindow = kNoWindow;
        } else {
            e.editorWindow = FindWindowByTitles(e.titles);
        }
    }
}

void SendToEditor(Message message, uintptr_t wparam, intptr_t lparam) {
    const WindowHandle w = gEditorLinkState.editorWindow;
    if (w != kNoWindow && IsWindowRecord(w)) SendMessageTo(w, message, wparam, lparam);
}

// The line jump of the built-in kinds 2 and 3 (the same for a move).
void SendLineJump(int kind, int line) {
    if (kind == kEditorTeraPad) SendToEditor(UserMessage(kTeraPadJump), uintptr_t(line), 0);
    if (kind == kEditorK2) SendToEditor(RegisterMessageName(kK2LineJumpMessage), 1, line);
}

void LinkState(int* editorKind, int* windowFound, int* lineJumps) {
    *editorKind = gIniSettings.editorKind;
    *windowFound = gEditorLinkState.windowFound;
    *lineJumps = gEditorLinkState.jumpPossible;
}

void JumpForReader(int kind, int line, int count) {
    EditorJumpToLine(kind, line, count);
}

} // namespace

int CloseEditorAtEnd() {
    if (gEditorLinkState.windowFound) EditorCommand(gIniSettings.editorKind);
    return 1;
}

intptr_t OnOpenInEditorCommand(WindowHandle window) {
    // A reader plug-in reads the program: the editor is not opened on it.
    if (gReaderPluginIndex < 0) OpenInEditor(window);
    return 0;
}

int ShellOpen(WindowHandle owner, const std::string& program,
              const std::vector<std::string>& arguments) {
    (void)owner;
    return StartProgram(program, arguments);
}

std::vector<std::string> EditorArguments(const std::string& option, const std::string& path,
                                         int line, int quoteAtEnd) {
    const std::string file = FileArgument(path);
    // 1. The words of the option.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : option) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    // 2. "%1" and "%2" in every word; nothing in a path or line is split.
    std::vector<std::string> arguments;
    int pathWord = -1;
    for (const std::string& w : words) {
        std::string a;
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size() && (w[i + 1] == '1' || w[i + 1] == '2')) {
                if (w[i + 1] == '1' && pathWord < 0) pathWord = int(arguments.size());
                a += w[i + 1] == '1' ? file : std::to_string(line);
                ++i;
            } else {
                a += w[i];
            }
        }
        arguments.push_back(a);
    }
    // 3. MIW reads the path with a blank and everything after it as one text.
    if (quoteAtEnd && pathWord >= 0 && file.find(' ') != std::string::npos) {
        std::string joined;
        for (size_t i = size_t(pathWord); i < arguments.size(); ++i)
            joined += (i > size_t(pathWord) ? " " : "") + arguments[i];
        arguments.resize(size_t(pathWord));
        arguments.push_back(joined);
    }
    return arguments;
}

void OpenToolFilesInEditor(WindowHandle owner) {
    const SettingFilePaths& paths = gSettingFilePaths;
    if (gSettingFileWatch.arborStatus == 1)
        ShellOpen(owner, gIniSettings.execTtlEditor, {paths.defaultArborFile});
    ShellOpen(owner, gIniSettings.execTtlEditor, {paths.toolFile});
}

void OpenOptimizedOutputsInEditors(WindowHandle owner) {
    const IniSettings& s = gIniSettings;
    const OptimizedNcWriter& w = gOptimizedNcWriter;
    if (gRunLog.openForRun || gCommandLineRequest.noOpenOutputs) return;
    if (s.optNc == kOptNcOpen && !w.ncOpenFailed && !w.ncPath.empty())
        ShellOpen(owner, s.execProgram, {FileArgument(w.ncPath)});
    if ((s.cutData == kCutDataTextOpen || s.cutData == kCutDataBinaryOpen) &&
        !w.cutDataOpenFailed && !w.cutDataPath.empty())
        ShellOpen(owner, s.execMonEditor, {FileArgument(w.cutDataPath)});
}

void OpenInEditor(WindowHandle owner) {
    EditorLinkState& e = gEditorLinkState;
    IniSettings& s = gIniSettings;
    // 1. The same program in a live editor window: only brought to the front.
    if (e.editorWindow != kNoWindow && IsWindowRecord(e.editorWindow) &&
        gNcProgramPath == e.lastOpenedPath) {
        SetForegroundWindowRecord(e.editorWindow);
        return;
    }
    // 2.-4. The kind, the arguments and the start.
    ClassifyEditor();
    const int kind = s.editorKind;
    ShellOpen(owner, s.execProgram,
              EditorArguments(s.execOption, gNcProgramPath, LineForOptions(), e.quoteAtEnd));
    // 5. The link starts anew.
    e.windowFound = 0;
    e.jumpPossible = EditorCanJump(kind);
    // 6. The editor plug-in finds its window itself.
    if (Plugin().VLEDITORFINDWINDOW != nullptr) {
        VlWindow found = 0;
        Plugin().VLEDITORFINDWINDOW(gNcProgramPath.c_str(), &found);
        e.windowFound = found != 0 ? 1 : 0;
        return;
    }
    // 7.-8. The editors with line jumps: their window by its title.
    e.editorWindow = kNoWindow;
    if (kind != kEditorHidemaru && kind != kEditorTeraPad && kind != kEditorK2) return;
    FindEditorWindow(kind);
    if (e.editorWindow != kNoWindow) {
        e.windowFound = 1;
        e.lastOpenedPath = gNcProgramPath;
    }
}

int FindEditorWindowProc(WindowHandle window, intptr_t ignored) {
    (void)ignored;
    EditorLinkState& e = gEditorLinkState;
    const std::string title = GetWindowTitle(window);
    if (title.empty()) return 1;
    if (title == e.programTitle) e.programWindow = window;
    if (title.size() < e.endText.size()) return 1;
    const size_t endAt = title.size() - e.endText.size();
    bool match = StartsWithNoCase(title, e.startA) || StartsWithNoCase(title, e.startB);
    // Hidemaru shortens the title of a long path to the name before its end.
    if (!match && gNcProgramPath.size() >= kLongPath &&
        title.size() > e.startB.size() + e.endText.size())
        match = title.compare(endAt - e.startB.size(), e.startB.size(), e.startB) == 0;
    if (!match || title.compare(endAt, e.endCompared, e.endText, 0, e.endCompared) != 0) return 1;
    // Every window of the model belongs to one process: the first match wins.
    if (e.editorWindow == kNoWindow) e.editorWindow = window;
    return 1;
}

void EditorJumpCommandId() {
    const int n = gIniSettings.execMacroNo;
    int& id = gEditorLinkState.macroCommandId;
    if (n == -1)
        id = 283;
    else if (n <= 15)
        id = n + 145;
    else if (n <= 30)
        id = n + 189;
    else if (n <= 80)
        id = n + 203;
}

std::string EditorMacroPath() {
    const IniSettings& s = gIniSettings;
    const std::string& macro = s.execMacroName;
    if (macro.find('\\') != std::string::npos || macro.find('/') != std::string::npos) return macro;
    const std::string program = Lower(s.execProgram);
    size_t cut = 9; // "maruo.exe"
    if (program.ends_with("hidemaru"))
        cut = 8;
    else if (program.size() >= 12 && program.compare(program.size() - 12, 8, "hidemaru") == 0)
        cut = 12;
    else if (program.ends_with("maruo"))
        cut = 5;
    const std::string& p = s.execProgram;
    return p.substr(0, p.size() >= cut ? p.size() - cut : 0) + macro;
}

void WriteEditorJumpMacro(int flag, int line) {
    if (flag != 1) return;
    if (line < 1) line = 1;
    std::FILE* file = OpenStream(EditorMacroPath().c_str(), "w");
    if (file == nullptr) return;
    std::fprintf(file, "moveto 0,%d;\n", line - 1);
    std::fclose(file);
}

int EditorCanJump(int kind) {
    if (Plugin().VLEDITORJUMP != nullptr) return 1;
    return kind == kEditorHidemaru || kind == kEditorTeraPad || kind == kEditorK2 ? 1 : 0;
}

void EditorJumpToLine(int kind, int line, int count) {
    EditorPlugin& p = Plugin();
    if (p.VLEDITORJUMP2 != nullptr) {
        int32_t value = count;
        p.VLEDITORJUMP2(&value);
        return;
    }
    if (p.VLEDITORJUMP != nullptr) {
        int32_t value = line;
        p.VLEDITORJUMP(&value);
        return;
    }
    if (kind == kEditorHidemaru) {
        WriteEditorJumpMacro(1, line);
        SendToEditor(Message::command, uintptr_t(gEditorLinkState.macroCommandId), 0);
        return;
    }
    SendLineJump(kind, line);
}

void EditorMove(int kind, int line) {
    EditorPlugin& p = Plugin();
    if (PluginLoaded()) {
        if (line == 1 && p.VLEDITORTOP != nullptr) {
            p.VLEDITORTOP();
            return;
        }
        if (p.VLEDITORDOWN2 != nullptr) {
            int32_t progress = int32_t(GetProgress());
            p.VLEDITORDOWN2(&progress);
            return;
        }
        if (p.VLEDITORDOWN != nullptr) {
            int32_t value = line;
            p.VLEDITORDOWN(&value);
            return;
        }
    }
    if (kind == kEditorHidemaru) {
        if (line == 1) {
            SendToEditor(Message::command, kHidemaruTop, 0);
        } else {
            SendToEditor(Message::command, kHidemaruLineStart, 0);
            SendToEditor(Message::keyUp, kKeyDown, 1);
        }
        return;
    }
    SendLineJump(kind, line);
}

void EditorCommand(int kind) {
    EditorLinkState& e = gEditorLinkState;
    if (PluginLoaded()) {
        if (Plugin().VLEDITOREXIT != nullptr) Plugin().VLEDITOREXIT();
        return;
    }
    if (e.editorWindow == kNoWindow) return;
    if (kind == kEditorHidemaru) SendToEditor(Message::command, kHidemaruClose, 0);
    if (kind == kEditorTeraPad) SendToEditor(Message::command, uintptr_t(e.teraPadCloseId), 0);
    if (kind == kEditorK2) SendToEditor(Message::command, kK2Close, 0);
    if (kind == kEditorHidemaru || kind == kEditorTeraPad || kind == kEditorK2)
        e.editorWindow = kNoWindow;
}

void RegisterEditorServices() {
    gEditorServices.linkState = LinkState;
    gEditorServices.jumpToLine = JumpForReader;
    gEditorServices.moveToLine = EditorMove;
}

void ResetEditorLink() {
    gEditorLinkState = EditorLinkState{};
}
