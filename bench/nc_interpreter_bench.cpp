// Lines read and interpreted per second on a large generated program: a mix
// of rapid, feed and arc blocks (centre and radius forms) with comments, N
// numbers and M and S words, read from a stream over the program text by
// ReadNcLine and interpreted by InterpretBlock, plainly and with REPLACE
// pairs and the character check switched on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/active_tool.h"
#include "nc/block_interpreter.h"
#include "nc/nc_handover.h"
#include "nc/nc_reader.h"
#include "nc/nc_records.h"
#include "plugins/plugin_host.h"
#include "settings/controller_settings.h"
#include "settings/ini_settings.h"
#include "workpiece/shell_services.h"

namespace {

constexpr int kProgramLines = 2000000;

// A program of lineCount lines, generated once.
const std::string& Program() {
    static const std::string text = [] {
        std::string program;
        program.reserve(size_t(kProgramLines) * 32);
        char line[128];
        for (int n = 0; n < kProgramLines; ++n) {
            const double x = (n % 2000) * 0.05, y = (n % 700) * 0.1;
            switch (n % 8) {
            case 0:
                std::snprintf(line, sizeof line, "N%d G00 X%.3f Y%.3f Z5.\n", n, x, y);
                break;
            case 1:
                std::snprintf(line, sizeof line, "G01 Z-1.5 F300.\n");
                break;
            case 2:
                std::snprintf(line, sizeof line, "G02 X%.3f Y%.3f I2.5 J0\n", x + 5.0, y);
                break;
            case 3:
                std::snprintf(line, sizeof line, "G03 X%.3f Y%.3f R-2.5\n", x, y);
                break;
            case 4:
                std::snprintf(line, sizeof line, "X%.3f Y%.3f (pocket wall)\n", x + 1.0, y + 1.0);
                break;
            case 5:
                std::snprintf(line, sizeof line, "G91 X1.25 Y-0.5\n");
                break;
            case 6:
                std::snprintf(line, sizeof line, "G90 S%d M03\n", 8000 + n % 4000);
                break;
            default:
                std::snprintf(line, sizeof line, "G1 X%d Y%d F1200\n", (n % 900) * 10,
                              (n % 300) * 20);
                break;
            }
            program += line;
        }
        return program;
    }();
    return text;
}

void ResetForRun() {
    ResetNcRecords();
    ResetNcReader();
    ResetBlockInterpreter();
    ResetNcHandoverState();
    gReaderPluginIndex = -1;
    gRunState = RunState{};
    gIniSettings.progressBar = 0;
}

// One pass over the whole program; returns the lines interpreted.
int64_t InterpretProgram(const std::string& program) {
    ResetForRun();
    FILE* stream = fmemopen(const_cast<char*>(program.data()), program.size(), "rb");
    if (stream == nullptr) return 0;
    gNcReaderState.ncFile = stream;
    ResetNcState();
    int64_t lines = 0;
    while (ReadNcLine() == 1) {
        NcModalState& modal = gNcModalState;
        modal.gWord = 0;
        modal.mWord = -1;
        modal.repeatCount = 1;
        InterpretBlock();
        ++lines;
    }
    std::fclose(stream);
    gNcReaderState.ncFile = nullptr;
    return lines;
}

void BM_InterpretProgram(benchmark::State& state) {
    ResetControllerSettings();
    if (state.range(0) == 1) {
        ControllerSettings& c = gControllerSettings;
        c.replaceTable.pairs[0] = {"G0 ", "G00 "};
        c.replaceTable.pairs[1] = {"G1 ", "G01 "};
        c.replaceTable.count = 2;
        c.codeCheck = 1;
        c.checkCharList = "GXYZIJKRFNSM .-()abcdefghijklmnopqrstuvwxyz";
    }
    const std::string& program = Program();
    int64_t lines = 0;
    for (auto _ : state) {
        lines += InterpretProgram(program);
        benchmark::DoNotOptimize(gCurrentMove.end);
    }
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(program.size()));
    ResetControllerSettings();
}

} // namespace

BENCHMARK(BM_InterpretProgram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
