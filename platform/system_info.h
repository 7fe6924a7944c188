// What the operating system tells about itself: the kernel (uname), the
// distribution's name (/etc/os-release), the processors, the memory, and the
// processor a thread runs on.
#pragma once

#include <cstdint>
#include <string>

struct KernelDescription {
    std::string systemName; // "Linux"
    std::string release;    // "6.1.0-18-amd64"
    std::string machine;    // "x86_64"
};

// 1 filled, 0 when the system does not answer.
int QueryKernel(KernelDescription& out);

// The PRETTY_NAME of an os-release file, else its NAME and VERSION joined by
// a blank; empty when the file cannot be read or names neither.
std::string ReadOsReleaseName(const std::string& path);
inline constexpr const char* kOsReleasePath = "/etc/os-release";

// Processors online, at least 1.
int CountOnlineProcessors();
// Processors the process may run on (its affinity when it started, before
// any thread was pinned), at least 1.
int CountUsableProcessors();

// Keeps the calling thread on one processor (its affinity). 1 done, 0 when
// the processor is out of range or the system refuses.
int PinCurrentThreadToProcessor(int processor);
// Lets the calling thread run on every processor the process may use again
// (a thread inherits the affinity of the thread that started it). 1 done, 0
// refused.
int UnpinCurrentThread();

// Memory figures in bytes. Virtual means the process's address space: its
// limit and what the process does not use of it.
struct MemoryStatus {
    uint64_t totalPhysical = 0, availablePhysical = 0;
    uint64_t totalSwap = 0, availableSwap = 0;
    uint64_t totalVirtual = 0, availableVirtual = 0;
};

// 1 filled, 0 when the system does not answer (the record stays zero).
int QueryMemoryStatus(MemoryStatus& out);

// Bytes of memory the process can still take: the kernel's estimate of the
// memory available (MemAvailable) and the free swap, bounded by a control
// group's memory limit and by the address-space limit. 1 filled, 0 when the
// system does not tell (bytes is then 0).
int QueryAvailableMemory(uint64_t& bytes);
