// Cutting workers run on every processor even when the main thread is pinned
// to one (the command line's processor option pins it).
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "engine/worker_pool.h"
#include "platform/system_info.h"
#include "settings/ini_settings.h"

namespace {

// The processors each thread of this process may run on, except the caller.
std::vector<int> OtherThreadsProcessorCounts() {
    std::vector<int> counts;
    const std::string self = std::to_string(::gettid());
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return counts;
    while (dirent* entry = ::readdir(dir)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == ".." || tid == self) continue;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(std::stoi(tid), sizeof set, &set) == 0)
            counts.push_back(CPU_COUNT(&set));
    }
    ::closedir(dir);
    return counts;
}

} // namespace

TEST(WorkerAffinity, WorkersDoNotInheritTheMainThreadsPin) {
    if (CountOnlineProcessors() < 4) GTEST_SKIP() << "needs at least 4 processors";
    cpu_set_t before;
    ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof before, &before), 0);
    ASSERT_EQ(PinCurrentThreadToProcessor(0), 1);

    ResetSettings();
    gIniSettings.cutBands = 3;
    gIniSettings.cutWorkers = 2;
    gCutPool.processorCount = 16;
    ASSERT_EQ(AllocWorkerTables(), 1);
    StartCutWorkers();
    ASSERT_EQ(gCutPool.workers, 2);
    const std::vector<int> counts = OtherThreadsProcessorCounts();
    StopCutWorkers();
    FreeWorkerTables();
    gCutPool = CutPool{};
    ::pthread_setaffinity_np(::pthread_self(), sizeof before, &before);

    ASSERT_GE(counts.size(), 2u);
    for (int count : counts)
        EXPECT_GT(count, 1);
}
