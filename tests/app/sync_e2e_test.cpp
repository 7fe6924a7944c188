// Velmor processes in lockstep on one sync name. The test takes part in the
// barrier as one more instance, as a controlling program would: while every
// velmor waits at a barrier for it, it compares what each velmor has cut so
// far (the line numbers of their shared workpiece grids), then arrives and is
// released with them. It also kills one velmor in the middle of the program:
// the others must end at the barrier's time limit with a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shared_memory.h"
#include "shell/instance_sync.h"
#include "tests/app/velmor_process.h"

namespace {

using velmor_process::ReadFile;
using velmor_process::WriteFile;

namespace fs = std::filesystem;

constexpr size_t kBarrierBytes = 9;
// How long the test itself waits for the velmors at most before it gives up
// (they hung); not a measure of their speed.
constexpr int kObserverLimitSeconds = 150;

const char kStock[] = "-D(20,20,10,0,0,-10)";

// A zigzag of many short blocks: every block cuts cells of its own line.
std::string ZigzagProgram() {
    std::string p = "%\nT1 M06\nG90 G00 X2. Y2. Z5.\nG01 Z-1. F500\n";
    for (int row = 0; row < 16; ++row) {
        p += row % 2 == 0 ? "X18.\n" : "X2.\n";
        p += "Y" + std::to_string(3 + row) + ".\n";
    }
    return p + "G00 Z5.\nM30\n%\n";
}

uint8_t Load(uint8_t* bytes, int i) {
    return std::atomic_ref<uint8_t>(bytes[i]).load(std::memory_order_acquire);
}
void Store(uint8_t* bytes, int i, uint8_t v) {
    std::atomic_ref<uint8_t>(bytes[i]).store(v, std::memory_order_release);
}

// A started velmor and what became of it.
struct Child {
    pid_t pid = -1;
    std::string folder;
    bool ended = false;
    int exitCode = -1000;
};

bool Ended(Child& c) {
    if (c.ended) return true;
    int status = 0;
    if (::waitpid(c.pid, &status, WNOHANG) != c.pid) return false;
    c.ended = true;
    if (WIFEXITED(status)) c.exitCode = WEXITSTATUS(status);
    return true;
}

// Waits for the child; kills it when it has not ended by the limit.
int Finish(Child& c) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(velmor_process::kTimeLimitSeconds);
    while (!Ended(c)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, nullptr, 0);
            c.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return c.exitCode;
}

// The line-number array of a velmor's shared grid, mapped for reading.
struct GridView {
    const int32_t* lines = nullptr;
    size_t count = 0;
    size_t bytes = 0;
};

bool MapGrid(const std::string& name, GridView* out) {
    const int fd = ::shm_open(("/" + name + "_TOPN").c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    void* data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return false;
    out->lines = static_cast<const int32_t*>(data);
    out->bytes = size_t(st.st_size);
    out->count = out->bytes / sizeof(int32_t);
    return true;
}

class SyncE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmor_sync_e2e_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(fs::exists(std::string(VELMOR_BINARY_DIR) + "/velmor"));
        syncName_ = "vsync" + std::to_string(::getpid());
    }
    void TearDown() override {
        for (Child& c : children_) {
            if (!Ended(c)) {
                ::kill(c.pid, SIGKILL);
                ::waitpid(c.pid, nullptr, 0);
            }
        }
        for (GridView& g : grids_)
            if (g.lines) ::munmap(const_cast<int32_t*>(g.lines), g.bytes);
        CloseSharedBlock(barrier_);
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    std::string GridName(int k) const { return syncName_ + "g" + std::to_string(k); }

    // The barrier block opened first, by the test, so that no velmor passes a
    // barrier before the test has arrived; then the velmors, SYNC NO 1 to n.
    void Start(int velmors, int timeoutSeconds) {
        velmors_ = velmors;
        ASSERT_EQ(OpenSharedBlock(syncName_, kBarrierBytes, barrier_, nullptr), 1);
        bytes_ = static_cast<uint8_t*>(barrier_.data);
        for (int k = 0; k < velmors; ++k) {
            const std::string dir = folder_ + "/i" + std::to_string(k + 1);
            fs::create_directories(dir);
            WriteFile(dir + "/velmor.ini",
                      "[Table]\nTOOL_TABLE=tools.ttl\nCONTROLLER_TABLE=ctl.ctl\n"
                      "MACHINE_TABLE=mach.mtl\n"
                      "[OUTPUTdata]\nTarget_LOGdir=\nTarget_LENGTHdir=\n"
                      "[Optimize]\nOPT-NC=NO\nCUT-DATA=NO\n"
                      "[Define]\nPITCH(WORK)=0.5\nPITCH(MOVE)=0.25\nCONTROL POINT=(0,0,50)\n"
                      "PROGRESS BAR=NO\nSOUND=OFF\nthreadnc=1\n"
                      "[DMFdata]\nSHARE MODE=YES\nSHARE NAME=" +
                          GridName(k) +
                          "\n[Sync]\nSYNC MODE=SYNC\nSYNC TOTAL=" + std::to_string(velmors + 1) +
                          "\nSYNC NO=" + std::to_string(k + 1) + "\nSHARE NAME=" + syncName_ +
                          "\nSYNC TIMEOUT=" + std::to_string(timeoutSeconds) + "\n");
            WriteFile(dir + "/tools.ttl", "I1\nMAGAZINE1 FLAT 4,20\nLENGTH 50\n");
            WriteFile(dir + "/ctl.ctl", "PRODUCT = FANUC\nUNIT = 1/1000\n");
            WriteFile(dir + "/mach.mtl", "NAME TEST\nATC TYPE DIRECT\n");
            WriteFile(dir + "/zigzag.nc", ZigzagProgram());
            Child c;
            c.folder = dir;
            c.pid = velmor_process::StartVelmor(dir, {"-X6", kStock, "zigzag.nc"});
            ASSERT_GT(c.pid, 0);
            children_.push_back(c);
        }
    }

    // Waits until every velmor that still takes part waits at the barrier
    // (1), their runs have ended (0) or the test's own limit passed (-1).
    int AwaitVelmorsAtBarrier(const std::vector<bool>& out) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kObserverLimitSeconds);
        for (;;) {
            if (Load(bytes_, velmors_ + 1) == kSyncControlAbort) return 0;
            bool all = true;
            for (int k = 0; k < velmors_; ++k)
                if (!out[size_t(k)] && Load(bytes_, k) != kSyncArrived) all = false;
            if (all) return Load(bytes_, velmors_ + 1) == kSyncControlAbort ? 0 : 1;
            bool anyRunning = false;
            for (Child& c : children_)
                if (!Ended(c)) anyRunning = true;
            if (!anyRunning || std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::yield();
        }
    }

    // The test arrives and waits for the leader to release it: 1, or 0 when
    // the runs ended instead.
    int ArriveAndAwaitRelease() {
        const int own = velmors_;
        Store(bytes_, own, kSyncArrived);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(kObserverLimitSeconds);
        while (Load(bytes_, own) != kSyncReleased) {
            if (Load(bytes_, velmors_ + 1) == kSyncControlAbort) return 0;
            if (std::chrono::steady_clock::now() > deadline) return 0;
            std::this_thread::yield();
        }
        Store(bytes_, own, kSyncRunning);
        return 1;
    }

    // The highest NC line in each velmor's grid; empty when a grid is not
    // there; the grids' line arrays must be alike.
    std::vector<int32_t> LatestLines() {
        if (grids_.empty()) {
            for (int k = 0; k < velmors_; ++k) {
                GridView g;
                if (!MapGrid(GridName(k), &g)) return {};
                grids_.push_back(g);
            }
        }
        std::vector<int32_t> latest;
        for (const GridView& g : grids_)
            latest.push_back(*std::max_element(g.lines, g.lines + g.count));
        for (const GridView& g : grids_) {
            EXPECT_EQ(g.bytes, grids_[0].bytes);
            EXPECT_EQ(std::memcmp(g.lines, grids_[0].lines, std::min(g.bytes, grids_[0].bytes)), 0);
        }
        return latest;
    }

    std::string Log(int k) const { return ReadFile(children_[size_t(k)].folder + "/velmor.log"); }
    std::string Errors(int k) const {
        return ReadFile(children_[size_t(k)].folder + "/stderr.txt");
    }

    void RunInLockstep(int velmors);

    std::string folder_, syncName_;
    SharedBlock barrier_;
    uint8_t* bytes_ = nullptr;
    int velmors_ = 0;
    std::vector<Child> children_;
    std::vector<GridView> grids_;
};

// Runs the velmors with the test at every barrier to the end of their
// program: at each barrier all have cut the same cells with the same lines.
void SyncE2eTest::RunInLockstep(int velmors) {
    Start(velmors, 600);
    const std::vector<bool> out(size_t(velmors), false);
    int barriers = 0;
    int32_t previous = 0;
    for (;;) {
        const int at = AwaitVelmorsAtBarrier(out);
        ASSERT_NE(at, -1) << "the velmors neither met at a barrier nor ended\n" << Errors(0);
        if (at == 0) break;
        const std::vector<int32_t> latest = LatestLines();
        ASSERT_EQ(latest.size(), size_t(velmors));
        for (int32_t line : latest)
            EXPECT_EQ(line, latest[0]);
        EXPECT_GE(latest[0], previous);
        previous = latest[0];
        ++barriers;
        if (!ArriveAndAwaitRelease()) break;
    }
    // A barrier before every block; the zigzag's last lines were cut.
    EXPECT_GE(barriers, 30);
    EXPECT_GE(previous, 30);
    for (int k = 0; k < velmors; ++k) {
        EXPECT_EQ(Finish(children_[size_t(k)]), 0) << Errors(k) << Log(k);
        EXPECT_EQ(Errors(k).find("did not reach"), std::string::npos);
    }
}

TEST_F(SyncE2eTest, TwoVelmorsMachineInLockstep) {
    RunInLockstep(2);
}

TEST_F(SyncE2eTest, ThreeVelmorsMachineInLockstep) {
    RunInLockstep(3);
}

TEST_F(SyncE2eTest, AKilledVelmorReleasesTheOthersAtTheTimeLimitWithAMessage) {
    Start(3, 2);
    std::vector<bool> out(3, false);
    for (int barrier = 0; barrier < 4; ++barrier) {
        ASSERT_EQ(AwaitVelmorsAtBarrier(out), 1) << Errors(0);
        ASSERT_EQ(ArriveAndAwaitRelease(), 1);
    }
    // In the middle of the program, velmor 2 dies; the test leaves the
    // barrier (9: not taking part) and only watches.
    ::kill(children_[1].pid, SIGKILL);
    Finish(children_[1]);
    Store(bytes_, 3, kSyncNotTakingPart);
    for (int k : {0, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Finish(children_[size_t(k)]), 255) << Errors(k) << Log(k);
        // The message goes to the run log in the language of the program,
        // and to the error stream.
        const std::string errors = Errors(k);
        EXPECT_NE(errors.find("instance 2 did not reach the barrier within 2 s"), std::string::npos)
            << errors;
        EXPECT_NE(Log(k).find("SYNC"), std::string::npos) << Log(k);
    }
    EXPECT_EQ(Load(bytes_, 4), kSyncControlAbort);
}

} // namespace
