// System queries of Linux: uname, /etc/os-release, sysconf, thread affinity,
// sysinfo and the process's own size.
#include "platform/system_info.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The user address space of a 64-bit process, when no limit is set.
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;

// The process's affinity as it started, before main could pin a thread;
// empty when the system did not answer.
cpu_set_t ProcessAffinityAtStart() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
    return set;
}
const cpu_set_t gProcessAffinity = ProcessAffinityAtStart();

// The value of KEY=VALUE with its quotes removed.
std::string Unquote(std::string value) {
    while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

int QueryKernel(KernelDescription& out) {
    struct utsname name {};
    if (::uname(&name) != 0) return 0;
    out.systemName = name.sysname;
    out.release = name.release;
    out.machine = name.machine;
    return 1;
}

std::string ReadOsReleaseName(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::string();
    std::string pretty, name, version, line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.empty() || line[0] == '#') continue;
        const std::string key = line.substr(0, eq);
        const std::string value = Unquote(line.substr(eq + 1));
        if (key == "PRETTY_NAME") pretty = value;
        if (key == "NAME") name = value;
        if (key == "VERSION") version = value;
    }
    if (!pretty.empty()) return pretty;
    if (name.empty()) return version;
    return version.empty() ? name : name + " " + version;
}

int CountOnlineProcessors() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n >= 1 ? int(std::min<long>(n, 1 << 16)) : 1;
}

int PinCurrentThreadToProcessor(int processor) {
    if (processor < 0 || processor >= CPU_SETSIZE) return 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) == 0 ? 1 : 0;
}

int CountUsableProcessors() {
    const int count = CPU_COUNT(&gProcessAffinity);
    return count >= 1 ? count : CountOnlineProcessors();
}

int UnpinCurrentThread() {
    cpu_set_t set = gProcessAffinity;
    if (CPU_COUNT(&set) == 0) {
        const int count = std::min(CountOnlineProcessors(), int(CPU_SETSIZE));
        for (int k = 0; k < count; ++k)
            CPU_SET(k, &set);
    }
    return ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set) == 0 ? 1 : 0;
}

int QueryMemoryStatus(MemoryStatus& out) {
    out = MemoryStatus{};
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    out.totalPhysical = uint64_t(info.totalram) * unit;
    out.availablePhysical = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
    out.totalSwap = uint64_t(info.totalswap) * unit;
    out.availableSwap = uint64_t(info.freeswap) * unit;

    struct rlimit limit {};
    uint64_t total = kUserAddressSpace;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total = std::min<uint64_t>(total, uint64_t(limit.rlim_cur));
    uint64_t used = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1)
            used = uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    out.totalVirtual = total;
    out.availableVirtual = used < total ? total - used : 0;
    return 1;
}

namespace {

// A "Name:   value kB" line of /proc/meminfo in bytes; false when missing.
bool MemInfoBytes(const std::string& text, const char* name, uint64_t& bytes) {
    const std::string key = std::string("\n") + name + ":";
    const size_t at = ("\n" + text).find(key);
    if (at == std::string::npos) return false;
    unsigned long long kilobytes = 0;
    if (std::sscanf(text.c_str() + at + key.size() - 1, "%llu", &kilobytes) != 1) return false;
    bytes = uint64_t(kilobytes) * 1024;
    return true;
}

// The first number of a file such as cgroup's memory.max; false for "max"
// or when it cannot be read.
bool FileNumber(const char* path, uint64_t& value) {
    std::ifstream in(path);
    unsigned long long number = 0;
    if (!(in >> number)) return false;
    value = uint64_t(number);
    return true;
}

} // namespace

int QueryAvailableMemory(uint64_t& bytes) {
    bytes = 0;
    // 1. The kernel's estimate and the free swap; sysinfo's free and buffer
    // memory on kernels without the estimate.
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t available = 0, swapFree = 0;
    if (!MemInfoBytes(text, "MemAvailable", available)) {
        struct sysinfo info {};
        if (::sysinfo(&info) != 0) return 0;
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        available = (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
    }
    MemInfoBytes(text, "SwapFree", swapFree);
    bytes = available + swapFree;

    // 2. A control group's limit (a container's), less what the group uses.
    uint64_t limit = 0, used = 0;
    if (FileNumber("/sys/fs/cgroup/memory.max", limit) &&
        FileNumber("/sys/fs/cgroup/memory.current", used))
        bytes = std::min(bytes, limit > used ? limit - used : 0);

    // 3. The address space left under the process's limit.
    MemoryStatus status;
    if (QueryMemoryStatus(status)) bytes = std::min(bytes, status.availableVirtual);
    return 1;
}
