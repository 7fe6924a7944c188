#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {

FileOpener gOpener = nullptr;

int SpawnXdgOpen(const std::string& path) {
    // A name that starts with "-" would be read as an option.
    const std::string target = path[0] == '-' ? "./" + path : path;
    return StartProgram("xdg-open", {target});
}

} // namespace

// The program starts in a session of its own, so that it outlives this one,
// and is reaped from a thread of its own, so that nobody waits for it.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty()) return 0;
    std::vector<std::string> text = {program};
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return 0;
#ifdef POSIX_SPAWN_SETSID
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return 0;
    try {
        std::thread([child] {
            int status = 0;
            waitpid(child, &status, 0);
        }).detach();
    } catch (...) {
        // No thread: the child is left to be reaped when this program ends.
    }
    return 1;
}

int OpenWithAssociatedProgram(const std::string& path) {
    if (path.empty()) return 0;
    if (gOpener != nullptr) return gOpener(path);
    return SpawnXdgOpen(path);
}

void SetFileOpener(FileOpener opener) {
    gOpener = opener;
}
