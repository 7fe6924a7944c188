// The velmor program opens its NC program in the configured editor after
// the selection ("SELECT OPEN"): a stand-in editor, a script that records its
// arguments, receives the option's words, the line and the program's path
// as separate arguments, the path whole with its blanks and quotes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/velmor_process.h"

namespace {

using velmor_process::ReadFile;
using velmor_process::RunVelmor;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

TEST(EditorE2eTest, TheSelectedProgramOpensInTheStandInEditorWithItsLine) {
    char pattern[] = "/tmp/velmor_editor_e2e_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path record = folder / "arguments.txt";
    const fs::path editor = folder / "editor bin" / "stand-in editor";
    fs::create_directories(editor.parent_path());
    WriteFile(editor.string(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   record.string() + ".tmp\"\nmv \"" + record.string() +
                                   ".tmp\" \"" + record.string() + "\"\n");
    ::chmod(editor.c_str(), 0700);
    const fs::path nc = folder / "my \"best\" parts" / "it's a part.nc";
    fs::create_directories(nc.parent_path());
    WriteFile(nc.string(), "%\nT1 M06\nG90 G00 X5. Y10. Z5.\nG01 Z-2. F500\nX15.\nM30\n%\n");
    WriteFile((folder / "velmor.ini").string(),
              "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\nMACHINE_TABLE=mach.mtl\n"
              "[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\n"
              "[Optimize]\nOPT-NC=NO\nCUT-DATA=NO\n"
              "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
              "PROGRESS BAR=NO\nSOUND=OFF\n"
              "[ExecEditor]\nEXEC_PROGRAM=" +
                  editor.string() + "\nEXEC_OPTION=--line %2 \"--file=%1\" %1\nSELECT OPEN=YES\n");
    WriteFile((folder / "tools.ttl").string(), "I1\nMAGAZINE1 FLAT 4,20\nLENGTH 50\n");
    WriteFile((folder / "ctl.ctl").string(), "PRODUCT = FANUC\nUNIT = 1/1000\n");
    WriteFile((folder / "mach.mtl").string(), "NAME TEST\nATC TYPE DIRECT\n");

    const velmor_process::Outcome out =
        RunVelmor(folder.string(), {"-X5", "-D(20,20,10,0,0,-10)", nc.string()});
    EXPECT_EQ(out.exitCode, 0) << out.errors;
    // The editor runs on its own; it is waited for within a generous limit.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> arguments;
    std::istringstream in(ReadFile(record.string()));
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"--line", "1", "--file=" + nc.string(), nc.string()}));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
