// The NC reader: the memory copy with its subprogram index, line reading from
// every source, text replacement, the character check, optional block skip,
// the look-ahead buffer's bookkeeping, the stop tests and the reader plug-in's
// elements.
//
// A physical line longer than the line buffer stays one block: its first
// kNcLineCapacity - 2 bytes are kept with a line feed, the rest is dropped.
#include "nc/nc_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_words.h"
#include "platform/text_file.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"

EditorServices gEditorServices;
PluginElement gPluginElement;
PluginDisplayElement gPluginDisplayElement;

namespace {

constexpr int kMaxLineContent = kNcLineCapacity - 2; // bytes before the line feed
constexpr int kMaxReplaceMatches = 30;               // matches recorded per line

// Scan states of LoadNcProgram.
constexpr int kScanMain = 0;       // the main program, before its end code
constexpr int kScanBetween = 1;    // after M30/M02 or a closed subprogram
constexpr int kScanSubprogram = 2; // inside a subprogram

bool StartsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

int ClampToInt(int64_t value) {
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Line counters are int: a program of more than INT_MAX lines stops counting.
void CountLine(int& counter) {
    if (counter < INT_MAX) ++counter;
}

// Reads one physical line (up to its line end or the end of the file) into
// out, which holds kNcLineCapacity bytes: at most kMaxLineContent bytes of
// text, then the line feed when the line had one or was too long. LF, CR LF
// and a CR alone all end a line; a CR LF stays in the text (the line-end
// repair makes it one LF), a CR alone is kept as the line feed. A NUL byte
// ends the text (the rest of the line is dropped). stored is the length kept.
// Returns the bytes the line took in the file, or -1 at the end of the file.
int64_t ReadBoundedLine(FILE* file, char* out, int& stored) {
    int64_t bytes = 0;
    int kept = 0;
    bool textEnded = false;
    bool tooLong = false;
    bool lineFeed = false;
    int c;
    while ((c = getc_unlocked(file)) != EOF) {
        ++bytes;
        if (c == '\n') {
            lineFeed = true;
            break;
        }
        if (c == '\r') {
            const int next = getc_unlocked(file);
            if (next != EOF) ungetc(next, file);
            if (next != '\n') {
                lineFeed = true;
                break;
            }
        }
        if (c == '\0') textEnded = true;
        if (textEnded) continue;
        if (kept < kMaxLineContent)
            out[kept++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    if (bytes == 0) return -1;
    if (lineFeed || tooLong) out[kept++] = '\n';
    out[kept] = '\0';
    stored = kept;
    return bytes;
}

ReaderPlugin* ActiveReaderPlugin() {
    const int slot = gReaderPluginIndex;
    if (slot < 0 || slot >= kPluginSlots) return nullptr;
    return &gPluginTables.reader[slot];
}

// The end of the main file or of the plug-in's elements.
void EndOfSource() {
    gNcModalState.incremental = 0;
    const bool pending = gCycleStepList.count > 0 || gPreReadBuffer.count > 0;
    gNcModalState.endState = pending ? 1 : 2;
}

// A line handed out ends in one line feed: CR LF becomes LF, a missing line
// feed is added (the text never fills the buffer, see ReadBoundedLine).
void RepairLineEnd() {
    char* line = gNcReaderState.lineText;
    int length = static_cast<int>(std::strlen(line));
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    } else if (length == 0 || line[length - 1] != '\n') {
        if (length > kMaxLineContent) length = kMaxLineContent;
        line[length] = '\n';
        line[length + 1] = '\0';
    }
}

// Leaves the current subprogram level at the end of its source.
void DropLevel() {
    NcReaderState& reader = gNcReaderState;
    SubprogramLevel& level = reader.levels[reader.level];
    if (level.file != nullptr) std::fclose(level.file);
    level = SubprogramLevel{};
    --reader.level;
}

void CountExecutedLine() {
    if (gCompensationState == 0) CountLine(gNcReaderState.executedBlock);
}

// Level 0: the main NC file.
int ReadMainFileLine() {
    NcReaderState& reader = gNcReaderState;
    int stored = 0;
    const int64_t bytes =
        reader.ncFile != nullptr ? ReadBoundedLine(reader.ncFile, reader.lineText, stored) : -1;
    if (bytes < 0) {
        EndOfSource();
        return 0;
    }
    reader.lineLength = stored;
    CountLine(reader.mainLine);
    CountExecutedLine();
    if (gControllerSettings.preRead == 0 || gPreReadBuffer.count == 0)
        KeepEditorOnLine(reader.mainLine, 0, 0);
    if (gIniSettings.progressBar) AddProgress(ClampToInt(bytes));
    return 1;
}

// A subprogram file level; at its end the level is left.
int ReadFileLevelLine(SubprogramLevel& level) {
    NcReaderState& reader = gNcReaderState;
    int stored = 0;
    const int64_t bytes =
        level.file != nullptr ? ReadBoundedLine(level.file, reader.lineText, stored) : -1;
    if (bytes < 0) {
        DropLevel();
        return 0;
    }
    reader.lineLength = stored;
    CountLine(level.lineCounter);
    CountExecutedLine();
    return 1;
}

// A memory subprogram level. A subprogram that runs past the end of the copy
// without M99 or RTS ends there, as a file would.
int ReadMemoryLevelLine(SubprogramLevel& level) {
    NcReaderState& reader = gNcReaderState;
    const int index = level.memoryIndex;
    const int64_t copySize = static_cast<int64_t>(reader.memoryCopy.size());
    int64_t start = -1;
    if (index >= 0 && index < reader.subprogramCount &&
        index < static_cast<int>(reader.subprogramOffsets.size()))
        start = reader.subprogramOffsets[index] + level.readOffset;
    if (start < 0 || start >= copySize) {
        DropLevel();
        return 0;
    }
    const char* text = reader.memoryCopy.data() + start;
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(copySize - start));
    const int64_t length = nul != nullptr ? static_cast<const char*>(nul) - text : copySize - start;
    const int kept = static_cast<int>(std::min<int64_t>(length, kMaxLineContent));
    std::memcpy(reader.lineText, text, static_cast<size_t>(kept));
    reader.lineText[kept] = '\n';
    reader.lineText[kept + 1] = '\0';
    reader.lineLength = kept + 1;
    const bool firstLine = level.readOffset == 0;
    CountLine(level.lineCounter);
    reader.paneLine = level.lineCounter;
    CountExecutedLine();
    level.readOffset += length + 1;
    KeepEditorOnLine(reader.paneLine, firstLine ? 1 : 0, 1);
    return 1;
}

// One line of the current source into lineText; 0 when the source ended.
int ReadSourceLine(bool& fromMemory) {
    NcReaderState& reader = gNcReaderState;
    fromMemory = false;
    if (reader.level <= 0 || reader.level > kMaxSubprogramLevel) return ReadMainFileLine();
    SubprogramLevel& level = reader.levels[reader.level];
    if (level.inMemory) {
        fromMemory = true;
        return ReadMemoryLevelLine(level);
    }
    return ReadFileLevelLine(level);
}

// Reader plug-in: one element is one block.
int ReadPluginLine() {
    NcReaderState& reader = gNcReaderState;
    int more = 0;
    if (!ReadPluginBlock(more)) {
        EndOfSource();
        return 0;
    }
    const ReaderPlugin* plugin = ActiveReaderPlugin();
    if (plugin != nullptr && plugin->VLREADTOTALBLOCK != nullptr) AddProgress(1);
    const int block = reader.pluginBlockNumber;
    if (block != 0)
        reader.mainLine = block;
    else
        CountLine(reader.mainLine);
    if (gCompensationState == 0) {
        if (block != 0)
            reader.executedBlock = block;
        else
            CountLine(reader.executedBlock);
    }
    if (!more) {
        EndOfSource();
        return 0;
    }
    return 1;
}

struct OpenSubprogram {
    int number = 0;
    int64_t offset = 0;
    int line = 0;
};

// Index of the first letter, "(", ";" (when withSemicolon) or line feed at or
// after from; -1 when none.
int FirstClassCharacter(const char* line, int from, bool withSemicolon) {
    for (int p = from; line[p] != '\0'; ++p) {
        const char c = line[p];
        if (IsLetter(c) || c == '(' || c == '\n' || (withSemicolon && c == ';')) return p;
    }
    return -1;
}

void CloseSubprogramEntry(const OpenSubprogram& open) {
    NcReaderState& reader = gNcReaderState;
    const int count = reader.subprogramCount;
    // Beyond the index's capacity a subprogram is not indexed.
    if (count >= kSubprogramIndexSize || count >= static_cast<int>(reader.subprogramNumbers.size()))
        return;
    reader.subprogramNumbers[count] = open.number;
    reader.subprogramOffsets[count] = open.offset;
    reader.subprogramStartLines[count] = open.line - 1;
    reader.subprogramCount = count + 1;
}

// Step 4 of the memory load: subprogram starts and ends by the first
// significant character of the line.
void ClassifyMemoryLine(const char* line, int64_t offset, int lineNumber, int& state,
                        OpenSubprogram& open) {
    int p = FirstClassCharacter(line, 0, true);
    if (p < 0) return;
    if (line[p] == 'N' || line[p] == 'n') {
        p = FirstClassCharacter(line, p + 1, false);
        if (p < 0) return;
    }
    const char* word = line + p;
    if (word[0] == 'O' && state != kScanMain) {
        int pos = p + 1;
        int number = 0;
        ScanIntWord(pos, line, number);
        open = OpenSubprogram{number, offset, lineNumber};
        state = kScanSubprogram;
    } else if (word[0] == 'M') {
        if (StartsWith(word, "M30") || StartsWith(word, "M02")) {
            state = kScanBetween;
        } else if (StartsWith(word, "M99") && state == kScanSubprogram) {
            CloseSubprogramEntry(open);
            state = kScanBetween;
        }
    } else if (gControllerSettings.dialect == kDialectOsp && StartsWith(word, "RTS") &&
               state == kScanSubprogram) {
        CloseSubprogramEntry(open);
        state = kScanBetween;
    }
}

// Fills memoryCopy from an open file; may throw std::bad_alloc.
void FillMemoryCopy(FILE* file) {
    NcReaderState& reader = gNcReaderState;
    const bool replacing = gControllerSettings.replaceTable.count > 0;
    char line[kNcLineCapacity];
    int stored = 0;
    int lineNumber = 0;
    int state = kScanMain;
    OpenSubprogram open;
    int64_t bytes = 0;
    while ((bytes = ReadBoundedLine(file, line, stored)) >= 0) {
        CountLine(lineNumber);
        if (reader.subprogramCount == 0 && state == kScanMain) reader.mainLength += bytes;
        int length = stored;
        if (replacing) ApplyReplaceTable(length, line, kNcLineCapacity);
        const int64_t offset = static_cast<int64_t>(reader.memoryCopy.size());
        ClassifyMemoryLine(line, offset, lineNumber, state, open);
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') --length;
        reader.memoryCopy.insert(reader.memoryCopy.end(), line, line + length);
        // The last line without a line feed still ends in a NUL.
        if (length == 0 || (line[length - 1] != '\n' && line[length - 1] != '\r'))
            reader.memoryCopy.push_back('\0');
    }
    for (char& c : reader.memoryCopy) {
        if (c == '\r' || c == '\n') c = '\0';
    }
}

} // namespace

void KeepEditorOnLine(int line, int jump, int needLineJumps) {
    if (gRunState.runMode <= 0 || gEditorServices.linkState == nullptr) return;
    int kind = 0, windowFound = 0, lineJumps = 0;
    gEditorServices.linkState(&kind, &windowFound, &lineJumps);
    if (!windowFound || (needLineJumps && !lineJumps)) return;
    if (jump) {
        if (gEditorServices.jumpToLine != nullptr) gEditorServices.jumpToLine(kind, line, 0);
    } else if (gEditorServices.moveToLine != nullptr) {
        gEditorServices.moveToLine(kind, line);
    }
}

int LoadNcProgram() {
    if (gReaderPluginIndex >= 0) return 0;
    NcReaderState& reader = gNcReaderState;
    // 1. The copy is current while the file's last-write time is unchanged.
    struct stat info {};
    if (gNcProgramPath.empty() || stat(gNcProgramPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return -1;
    const int64_t writeTime =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (writeTime == reader.memoryFileTime) return 0;

    // 2. A new copy with room for the file; the index and counts start empty.
    FILE* file = OpenRegularFileForReading(gNcProgramPath.c_str());
    if (file == nullptr) return -1;
    std::vector<char>().swap(reader.memoryCopy);
    char folder[kNcLineCapacity] = {};
    DirectoryOfPath(gNcProgramPath.c_str(), folder);
    reader.programFolder = folder;
    AllocNcSubprogramIndex();
    reader.subprogramCount = 0;
    reader.mainLength = 0;

    // 3.-5. Lines, replacements, the index; CR and LF become NUL.
    try {
        reader.memoryCopy.reserve(static_cast<size_t>(info.st_size) + 1);
        FillMemoryCopy(file);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        std::vector<char>().swap(reader.memoryCopy);
        reader.subprogramCount = 0;
        reader.memoryFileTime = 0;
        return -9;
    }
    std::fclose(file);
    reader.memoryFileTime = writeTime;
    return 1;
}

int ReadNcLine() {
    NcReaderState& reader = gNcReaderState;
    // 1. A held line is handed out again.
    if (gRunState.runPaused) {
        gRunState.runPaused = 0;
        return 1;
    }
    // 2. Reader plug-in.
    if (gReaderPluginIndex >= 0) return ReadPluginLine();
    // 3. PRE READ: buffered lines are handed out by the look-ahead.
    if (gControllerSettings.preRead != 0) {
        if (gCompensationState == 3 && gLookaheadActive) {
            const PreReadBuffer& buffer = gPreReadBuffer;
            if (buffer.count > 1 && buffer.index < buffer.count - 1) return 1;
            NextPreReadLine();
        } else if (gCompensationState >= 4) {
            return 1;
        }
    }
    // 4.-5. Read, replace, check; optional blocks are read but not handed out.
    const ControllerSettings& settings = gControllerSettings;
    for (;;) {
        bool fromMemory = false;
        if (!ReadSourceLine(fromMemory)) return 0;
        // Lines of the memory copy were replaced when the copy was made.
        if (settings.replaceTable.count > 0 && !fromMemory)
            ApplyReplaceTable(reader.lineLength, reader.lineText, kNcLineCapacity);
        if (settings.codeCheck) {
            int column = 0;
            if (CheckLineCharacters(reader.lineText, column)) {
                RepairLineEnd();
                return 0;
            }
        }
        if (settings.blockSkipActive && IsBlockSkipped()) continue;
        break;
    }
    // 7. Line-end repair.
    RepairLineEnd();
    return 1;
}

int AppendPreReadLine() {
    PreReadBuffer& buffer = gPreReadBuffer;
    if (buffer.count < 0 || buffer.count >= kPreReadCapacity) return 0;
    std::memcpy(buffer.lines[buffer.count], gNcReaderState.lineText, kNcLineCapacity);
    buffer.lines[buffer.count][kNcLineCapacity - 1] = '\0';
    buffer.mainLines[buffer.count] = gNcReaderState.mainLine;
    ++buffer.count;
    return 1;
}

void NextPreReadLine() {
    PreReadBuffer& buffer = gPreReadBuffer;
    if (buffer.count <= 0) return;
    if (buffer.count > kPreReadCapacity) buffer.count = kPreReadCapacity;
    if (buffer.count == 1) {
        buffer.index = 0;
        gLookaheadActive = 0;
    } else {
        ++buffer.index;
        if (buffer.index < 0 || buffer.index >= buffer.count) {
            const int last = buffer.count - 1;
            std::memcpy(buffer.lines[0], buffer.lines[last], kNcLineCapacity);
            buffer.mainLines[0] = buffer.mainLines[last];
            buffer.count = 1;
            buffer.index = 0;
            gLookaheadActive = 0;
        }
    }
    if (buffer.index > 0) KeepEditorOnLine(buffer.mainLines[buffer.index], 0, 0);
}

int TestStopAtLine(const char* line) {
    // 1. A one-shot request stops in every mode.
    if (gRunState.stopAtNextBlock) {
        gRunState.stopAtNextBlock = 0;
        return 1;
    }
    const bool builtInReader = gReaderPluginIndex < 0;
    const int mode = gRunState.stopMode;
    switch (mode) {
    case 1:
    case 2: {
        // 2.-3. The last M value outside comments: M00 (and M01 in mode 2).
        if (!builtInReader || std::strstr(line, mode == 1 ? "M0" : "M") == nullptr) return 0;
        const int last = static_cast<int>(std::strlen(line)) - 1;
        int lastM = -1;
        int pos = 0;
        while (pos < last) {
            if (line[pos] == 'M') {
                ++pos;
                ScanIntWord(pos, line, lastM);
            } else if (line[pos] == '(') {
                ReadToolFromCommentLine();
                SkipComment(pos, line);
            } else {
                ++pos;
            }
        }
        return (lastM == 0 || (mode == 2 && lastM == 1)) ? 1 : 0;
    }
    case 3:
        return 1;
    case 4:
        if (!builtInReader) return 0;
        for (const std::string& stop : gControllerSettings.stopStrings) {
            if (!stop.empty() && std::strstr(line, stop.c_str()) != nullptr) return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int TestStopAtCurrentLine() {
    const PreReadBuffer& buffer = gPreReadBuffer;
    if (gControllerSettings.preRead != 0 && buffer.count > 0 && buffer.index >= 0 &&
        buffer.index < kPreReadCapacity)
        return TestStopAtLine(buffer.lines[buffer.index]);
    return TestStopAtLine(gNcReaderState.lineText);
}

int IsBlockSkipped() {
    const char* line = gNcReaderState.lineText;
    int p = 0;
    while (line[p] == ' ' || line[p] == '\t')
        ++p;
    if (line[p] != '/') return 0;
    const auto& switches = gControllerSettings.blockSkipSwitches;
    const char next = line[p + 1];
    if (next >= '2' && next <= '9') return switches[next - '0'] ? 1 : 0;
    return (switches[0] || switches[1]) ? 1 : 0;
}

void SpliceReplacement(std::string& line, size_t place, size_t replacedLength,
                       const std::string& text) {
    if (place > line.size()) return;
    line.replace(place, std::min(replacedLength, line.size() - place), text);
}

int ApplyReplaceTable(int& length, char* line, int capacity) {
    const ReplaceTable& table = gControllerSettings.replaceTable;
    const int pairCount = std::min(table.count, kMaxReplacePairs);
    if (pairCount <= 0 || length <= 0 || capacity < 2) return 0;
    // Matches from the left: the first pair that matches at a place wins and
    // matching resumes behind the matched text.
    struct Match {
        int place;
        int pair;
    };
    Match matches[kMaxReplaceMatches];
    int matchCount = 0;
    for (int pos = 0; pos < length && matchCount < kMaxReplaceMatches;) {
        int hit = -1;
        for (int k = 0; k < pairCount && hit < 0; ++k) {
            const std::string& from = table.pairs[k].from;
            if (from.empty() || from.size() > static_cast<size_t>(length - pos)) continue;
            bool same = true;
            for (size_t i = 0; i < from.size() && same; ++i)
                same = AsciiUpper(line[pos + i]) == AsciiUpper(from[i]);
            if (same) hit = k;
        }
        if (hit < 0) {
            ++pos;
            continue;
        }
        matches[matchCount++] = Match{pos, hit};
        pos += static_cast<int>(table.pairs[hit].from.size());
    }
    if (matchCount == 0) return 0;
    // Replace left to right, each place shifted by the growth before it.
    std::string text(line, static_cast<size_t>(length));
    const bool lineFeed = text.back() == '\n';
    int64_t shift = 0;
    for (int m = 0; m < matchCount; ++m) {
        const ReplacePair& pair = table.pairs[matches[m].pair];
        SpliceReplacement(text, static_cast<size_t>(matches[m].place + shift), pair.from.size(),
                          pair.to);
        shift += static_cast<int64_t>(pair.to.size()) - static_cast<int64_t>(pair.from.size());
    }
    // A line that outgrew the buffer is cut; it keeps its line feed and room
    // for the one the line-end repair may add.
    const size_t maxContent = static_cast<size_t>(capacity - 2);
    if (text.size() > maxContent + 1 || (text.size() == maxContent + 1 && text.back() != '\n')) {
        text.resize(maxContent);
        if (lineFeed) text += '\n';
    }
    std::memcpy(line, text.data(), text.size());
    line[text.size()] = '\0';
    length = static_cast<int>(text.size());
    return matchCount;
}

int CheckLineCharacters(const char* line, int& column) {
    int length = static_cast<int>(std::strlen(line));
    for (int k = 0; k < 2 && length > 0; ++k) {
        if (line[length - 1] != '\r' && line[length - 1] != '\n') break;
        --length;
    }
    const std::string& allowed = gControllerSettings.checkCharList;
    bool inComment = false;
    int points = 0;
    for (int i = 0; i < length; ++i) {
        const char c = line[i];
        if (inComment) {
            if (c != ')') continue;
            inComment = false; // ")" ends the comment and is tested like any other
        }
        if (!IsDigit(c) && !allowed.empty() && allowed.find(c) == std::string::npos) {
            column = i + 1;
            gNcErrorCode = kNcErrorInvalidChar;
            gNcErrorDetail.column = column;
            gNcErrorDetail.character = c;
            return 1;
        }
        if (c == '#' || (c >= 'A' && c <= 'Z')) {
            points = 0;
        } else if (c == '(') {
            inComment = true;
        } else if (c == '.' && ++points >= 2) {
            column = i + 1;
            gNcErrorCode = kNcErrorDoubleDecimal;
            gNcErrorDetail.column = column;
            gNcErrorDetail.character = c;
            return 1;
        }
    }
    return 0;
}

int FindMemorySubprogram(int oNumber) {
    const NcReaderState& reader = gNcReaderState;
    if (reader.memoryCopy.empty()) return -1;
    const int count =
        std::min<int>(reader.subprogramCount, static_cast<int>(reader.subprogramNumbers.size()));
    for (int k = 0; k < count; ++k) {
        if (reader.subprogramNumbers[k] == oNumber) return k;
    }
    return -1;
}

int ReadPluginBlock(int& more) {
    more = 0;
    ReaderPlugin* plugin = ActiveReaderPlugin();
    if (plugin == nullptr || plugin->VLREADPATH == nullptr) return 0;
    PluginElement& element = gPluginElement;
    int32_t block = 0; // stays 0 when the plug-in gives no block number
    int32_t next = 0;
    plugin->VLREADPATH(&block, &element.kind, element.point.data(), element.end.data(),
                       element.centre.data(), &element.plane, &element.feed, element.extra,
                       &element.colourIndex, &next);
    gNcReaderState.pluginBlockNumber = block;
    plugin->pathColours.lastIndex = element.colourIndex;
    more = next != 0 ? 1 : 0;
    return 1;
}

int ReadPluginBlockForDisplay(int& more) {
    more = 0;
    ReaderPlugin* plugin = ActiveReaderPlugin();
    if (plugin == nullptr || plugin->VLREADPATH == nullptr) return 0;
    PluginElement scratch;
    int32_t block = 0;
    int32_t next = 0;
    plugin->VLREADPATH(&block, &gPluginDisplayElement.kind, scratch.point.data(),
                       gPluginDisplayElement.end.data(), scratch.centre.data(), &scratch.plane,
                       &scratch.feed, scratch.extra, &scratch.colourIndex, &next);
    more = next != 0 ? 1 : 0;
    return 1;
}

void ResetNcReader() {
    gEditorServices = EditorServices{};
    gPluginElement = PluginElement{};
    gPluginDisplayElement = PluginDisplayElement{};
    ResetNcErrorDetail();
}
