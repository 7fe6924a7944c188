// Shared set-up of the transform, move generator and run tests: clean records
// for every test, a temporary folder, and NC programs run through the
// headless run loop with the moves it would cut collected in workpiece
// coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "nc/nc_records.h"
#include "tests/nc/nc_test_support.h"
#include "tests/nc/run_driver.h"
#include "workpiece/shell_services.h"

namespace move_test {

// One move as the cutter sees it: start and end in workpiece coordinates
// (the transformed points plus TotalWorkOffset in force for the move).
struct MoveRecord {
    int motion = 0;
    Vec3 start, end;
    SlotTriple centre{};    // transformed centre plus the offset (arcs)
    SlotTriple startUnit{}; // from the centre towards the start (arcs)
};

inline std::vector<MoveRecord> gCollected;

inline void CollectMove(void*) {
    const CurrentMove& m = gCurrentMove;
    const Vec3& o = gTotalWorkOffset;
    MoveRecord r;
    r.motion = m.motion;
    r.start =
        Vec3{m.transformedStart[0] + o.x, m.transformedStart[1] + o.y, m.transformedStart[2] + o.z};
    r.end = Vec3{m.transformedEnd[0] + o.x, m.transformedEnd[1] + o.y, m.transformedEnd[2] + o.z};
    r.centre = {m.transformedCentre[0] + o.x, m.transformedCentre[1] + o.y,
                m.transformedCentre[2] + o.z};
    r.startUnit = m.startUnit;
    gCollected.push_back(r);
}

// A coordinate as the expectations write it: rounded to 1e-6, no "-0".
inline std::string Number(double v) {
    double r = std::round(v * 1e6) / 1e6;
    if (r == 0.0) r = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%g", r);
    return text;
}

inline std::string Point(const Vec3& p) {
    return Number(p.x) + "," + Number(p.y) + "," + Number(p.z);
}

// "motion:x,y,z" of each move's end.
inline std::vector<std::string> Ends(const std::vector<MoveRecord>& moves) {
    std::vector<std::string> out;
    for (const MoveRecord& m : moves)
        out.push_back(std::to_string(m.motion) + ":" + Point(m.end));
    return out;
}

// Index of the first move that does not start where the one before ended
// (the tool would have jumped without cutting), -1 when none.
inline int FirstGap(const std::vector<MoveRecord>& moves) {
    for (size_t k = 1; k < moves.size(); ++k) {
        const Vec3& a = moves[k - 1].end;
        const Vec3& b = moves[k].start;
        if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9 ||
            std::fabs(a.z - b.z) > 1e-9)
            return int(k);
    }
    return -1;
}

// Blocks separated by "|" as the lines of a program.
inline std::string ProgramText(const std::string& blocks) {
    std::string text;
    size_t start = 0;
    for (;;) {
        const size_t bar = blocks.find('|', start);
        text += blocks.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        text += '\n';
        if (bar == std::string::npos) return text;
        start = bar + 1;
    }
}

// A program with its set-up and the move ends it gives.
struct ProgramCase {
    const char* what;
    void (*setUp)();
    const char* blocks;
    std::vector<std::string> moves;
    bool continuous = true; // every move starts where the one before ended
};

class MoveTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetRunRecords();
        gIniSettings.movePitch = 1.0;
    }
    void TearDown() override { ResetRunRecords(); }

    // Writes the blocks ("|" between lines) as a program file and runs it
    // from the origin without cutting; the moves go to gCollected.
    int Run(const std::string& blocks, RunDriverResult* outcome = nullptr, int cut = 0) {
        gCollected.clear();
        gToolPosition = Vec3{};
        const std::string path = folder_.folder() + "program.nc";
        EXPECT_EQ(WriteProgramFile(path, ProgramText(blocks)), 1);
        RunDriverOptions options;
        options.cut = cut;
        options.onMove = CollectMove;
        RunDriverResult result;
        const int code = RunNcProgram(path, options, result);
        if (outcome != nullptr) *outcome = result;
        return code;
    }
    std::vector<std::string> EndsOf(const std::string& blocks) {
        Run(blocks);
        return Ends(gCollected);
    }
    // Each case from clean records: its move ends, and no gap between moves
    // unless the case allows one.
    void RunCases(const std::vector<ProgramCase>& cases) {
        for (const ProgramCase& c : cases) {
            SCOPED_TRACE(c.what);
            ResetRunRecords();
            gIniSettings.movePitch = 1.0;
            if (c.setUp != nullptr) c.setUp();
            ASSERT_EQ(Run(c.blocks), 1) << c.blocks;
            EXPECT_EQ(Ends(gCollected), c.moves) << c.blocks;
            if (c.continuous) {
                EXPECT_EQ(FirstGap(gCollected), -1) << c.blocks;
            }
        }
    }

    nc_test::TempFolder folder_;
};

} // namespace move_test
