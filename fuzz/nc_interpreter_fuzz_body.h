// The body of the NC front-end fuzz target, shared by the libFuzzer entry
// point and the GoogleTest that runs it over generated and mutated programs.
// The first bytes of an input choose the controller (dialect, number format,
// feed mode, replacements, character check, block skip, PRE READ, memory
// run, reader plug-in); the rest is the NC program, read by ReadNcLine and
// interpreted by InterpretBlock until it ends or kMaxBlocks blocks ran. The
// records must stay inside their bounds whatever the program says.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/active_tool.h"
#include "nc/block_interpreter.h"
#include "nc/nc_error_texts.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "settings/machine_settings.h"
#include "settings/tool_table.h"
#include "workpiece/shell_services.h"

namespace nc_fuzz {

inline constexpr int kMaxBlocks = 2000; // blocks interpreted per input
inline constexpr size_t kConfigBytes = 4;
inline constexpr double kTwoPi = 6.283185307179586;

// Stops the run on a broken invariant (a finding for the fuzzer, a crash for the test).
inline void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "nc fuzz: requirement of line %d broken\n", line);
    std::abort();
}

// A folder of its own with subprogram files the programs may call; removed
// when the process ends.
struct FuzzFolder {
    std::string path; // with its trailing separator; empty when none was made
    FuzzFolder() {
        char pattern[] = "/tmp/velmor_nc_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        path = std::string(pattern) + "/";
        const char* files[][2] = {
            {"SUB", "G1X1.Y1.\nM98 <SUB>\nG02X0Y0I-1.\nM99\n"},
            {"O5", "G91G1X1.\nM99\n"},
            {"O0007", "G0Z5.\nCALL O5\nRTS\n"},
        };
        for (const auto& file : files) {
            if (FILE* out = std::fopen((path + file[0]).c_str(), "wb")) {
                std::fputs(file[1], out);
                std::fclose(out);
            }
        }
    }
    ~FuzzFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

inline const std::string& ProgramFolder() {
    static const FuzzFolder folder;
    return folder.path;
}

// The reader plug-in's elements come from the program bytes.
struct PluginFeed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t next = 0;
};

inline PluginFeed gPluginFeed;

inline double FeedByte() {
    PluginFeed& feed = gPluginFeed;
    if (feed.next >= feed.size) return 0.0;
    return static_cast<double>(static_cast<int8_t>(feed.data[feed.next++]));
}

inline void FuzzReadPath(int32_t* block, int32_t* kind, double*, double end[3], double centre[3],
                         int32_t* plane, double* feed, char*, int32_t* colour, int32_t* more) {
    static const int32_t kKinds[] = {0, 1, 2, 3, 7, 1000, 1003, -1};
    *block = static_cast<int32_t>(FeedByte());
    *kind = kKinds[static_cast<int>(std::fabs(FeedByte())) % 8];
    for (int k = 0; k < 3; ++k) {
        end[k] = FeedByte() * 0.5;
        centre[k] = FeedByte() * 0.5;
    }
    *plane = 17 + static_cast<int>(std::fabs(FeedByte())) % 4;
    *feed = FeedByte();
    *colour = static_cast<int32_t>(FeedByte());
    *more = gPluginFeed.next < gPluginFeed.size ? 1 : 0;
}

inline void ResetAll() {
    ResetNcRecords();
    ResetControllerSettings();
    ResetNcReader();
    ResetBlockInterpreter();
    ResetNcHandoverState();
    ResetToolTable();
    ResetMachineSettings();
    ResetActiveTool();
    ResetPluginHost();
    ResetShellServices();
    gReaderPluginIndex = -1;
    gNcProgramPath.clear();
}

// The controller the first bytes choose.
inline void Configure(const uint8_t* config) {
    ControllerSettings& c = gControllerSettings;
    static const int kDialects[] = {kDialectFanuc, kDialectOsp, kDialectHeidenhain, kDialectFanuc};
    c.dialect = kDialects[config[0] & 3];
    c.ospProduct = c.dialect == kDialectOsp;
    c.heidenhainProduct = c.dialect == kDialectHeidenhain;
    c.siemensProduct = (config[0] & 3) == 3;
    c.runTypeMemory = (config[0] >> 2) & 1;
    c.codeCheck = (config[0] >> 3) & 1;
    c.checkCharList = ((config[0] >> 4) & 1) ? "GXYZIJKFRPQLDHMSTNO .-()/;<>=\"%#" : "";
    c.preRead = (config[0] >> 5) & 1;
    c.decimalPoint = config[1] & 3;
    c.feedrateMode = (config[1] >> 2) & 3;
    c.checkF0 = (config[1] >> 4) & 1;
    c.cycleK0Ignore = (config[1] >> 5) & 1;
    c.dCodeAuto = (config[1] >> 6) & 1;
    c.hCodeAuto = (config[1] >> 7) & 1;
    c.rTolerance = (config[2] & 1) ? 0.001f : 1000000.0f;
    if (config[2] & 2) {
        c.replaceTable.pairs[0] = {"G0 ", "G00 "};
        c.replaceTable.pairs[1] = {"X", "XXXXXXXX"}; // grows the line
        c.replaceTable.pairs[2] = {"#", ""};
        c.replaceTable.count = 3;
    }
    if (config[2] & 4) {
        c.blockSkipSwitches[(config[2] >> 4) % kBlockSkipSwitchCount] = 1;
        c.blockSkipActive = 1;
    }
    if (config[2] & 8) {
        gMachineSettings.tWordSplit = 4;
        gMachineSettings.tWordSplitSecond = 1 + (config[3] & 7);
    }
    c.endOfRecord = (config[3] & 8) ? '%' : ' ';
    c.offsetMemoryType = (config[3] >> 4) & 3;
    if (config[3] & 64) {
        c.axisAssignment.negate[0] = 1;
        DeriveAxisPermutation();
    }
    gRunState.stopMode = (config[3] >> 7) ? 1 + config[0] % 4 : 0;
    AllocToolTable(20);
    gToolTable.tools[3].defined = 1;
    gToolTable.tools[3].name = "BALL6";
}

// The records after a block: every count and index inside its bounds.
inline void RequireBoundedRecords() {
    const NcReaderState& reader = gNcReaderState;
    Require(reader.level >= 0 && reader.level <= kMaxSubprogramLevel);
    Require(std::memchr(reader.lineText, '\0', kNcLineCapacity) != nullptr);
    Require(gNcErrorCode >= 0 && gNcErrorCode <= kNcErrorWordRange);
    const NcModalState& modal = gNcModalState;
    Require(modal.dNumber >= 0 && modal.dNumber < kOffsetMemorySize);
    Require(modal.hNumber >= 0 && modal.hNumber < kOffsetMemorySize);
    Require(modal.fNumber >= 0 && modal.fNumber < kFeedTableSize);
    Require(gReferenceReturn.pointNumber >= 0 &&
            gReferenceReturn.pointNumber < kReferencePointCount);
    Require(modal.repeatCount >= 0 && modal.repeatCount <= kMaxRepeatCount);
    Require(gPreReadBuffer.count >= 0 && gPreReadBuffer.count <= kPreReadCapacity);
    const CurrentMove& move = gCurrentMove;
    Require(move.planeAxis1 >= 0 && move.planeAxis1 < 3 && move.planeAxis2 >= 0 &&
            move.planeAxis2 < 3 && move.toolAxis >= 0 && move.toolAxis < 3);
    if (move.motion == kMoveArcCw || move.motion == kMoveArcCcw)
        Require(!(move.sweep < 0.0) && !(move.sweep > kTwoPi) && !std::isinf(move.arcLength));
    if (gNcErrorCode > 0) {
        std::string text;
        Require(FormatNcErrorText(gNcErrorCode, 1, 0, text) == 1 && !text.empty());
    }
}

inline int RunNcInterpreterFuzzInput(const uint8_t* data, size_t size) {
    if (size < kConfigBytes) return 0;
    ResetAll();
    Configure(data);
    const uint8_t* program = data + kConfigBytes;
    const size_t programSize = size - kConfigBytes;
    const std::string& folder = ProgramFolder();

    // The program as the main file: a file of the folder for a memory run,
    // else a stream over the bytes.
    std::vector<char> bytes(program, program + programSize);
    bytes.push_back('\0'); // fmemopen needs a buffer of at least one byte
    const bool pluginRun = (data[3] & 32) != 0;
    if (pluginRun) {
        gPluginFeed = PluginFeed{program, programSize, 0};
        gPluginTables.reader[0].VLREADPATH = FuzzReadPath;
        gReaderPluginIndex = 0;
    } else if (gControllerSettings.runTypeMemory && !folder.empty()) {
        gNcProgramPath = folder + "main.nc";
        if (FILE* out = std::fopen(gNcProgramPath.c_str(), "wb")) {
            std::fwrite(program, 1, programSize, out);
            std::fclose(out);
        }
        AllocNcSubprogramIndex();
        gNcReaderState.memoryFileTime = 0;
        LoadNcProgram();
        gNcReaderState.ncFile = std::fopen(gNcProgramPath.c_str(), "rb");
    } else {
        gNcReaderState.ncFile = fmemopen(bytes.data(), programSize, "rb");
    }
    ResetNcState();
    gNcReaderState.programFolder = folder;

    // Read and interpret as the move generator does.
    for (int block = 0; block < kMaxBlocks; ++block) {
        NcModalState& modal = gNcModalState;
        modal.gWord = 0;
        modal.mWord = -1;
        modal.nWord = modal.oWord = modal.sWord = modal.toolCall = 0;
        modal.repeatCount = 1;
        gCurrentMove.sweep = gCurrentMove.arcLength = 0.0;
        gCurrentMove.produced = 0;
        const int level = gNcReaderState.level;
        if (!ReadNcLine()) {
            RequireBoundedRecords();
            if (level == 0 || gNcErrorCode > 0) break;
            continue; // a subprogram file ended: the outer level goes on
        }
        if (!pluginRun) {
            const size_t length = std::strlen(gNcReaderState.lineText);
            Require(length > 0 && length < size_t(kNcLineCapacity));
            Require(gNcReaderState.lineText[length - 1] == '\n');
        }
        if (TestStopAtCurrentLine() && block % 3 == 0) gRunState.runPaused = 1;
        if (gControllerSettings.preRead && block % 5 == 0) {
            AppendPreReadLine();
            NextPreReadLine();
        }
        InterpretBlock();
        RequireBoundedRecords();
        if (modal.endState == 2) break;
    }
    if (gNcReaderState.ncFile != nullptr) {
        std::fclose(gNcReaderState.ncFile);
        gNcReaderState.ncFile = nullptr;
    }
    ResetAll();
    return 0;
}

} // namespace nc_fuzz
