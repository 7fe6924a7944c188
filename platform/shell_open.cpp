#include "platform/shell_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

FileOpener gOpener = nullptr;

// Starts xdg-open in a child that is reaped at once: the child starts the
// opener and leaves, so no zombie stays behind and nobody waits.
int SpawnXdgOpen(const std::string& path) {
    const pid_t child = ::fork();
    if (child < 0) return 0;
    if (child == 0) {
        ::setsid();
        char program[] = "xdg-open";
        char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
        pid_t grandchild = 0;
        const int started = ::posix_spawnp(&grandchild, program, nullptr, nullptr, argv, environ);
        ::_exit(started == 0 ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

} // namespace

int OpenWithAssociatedProgram(const std::string& path) {
    if (path.empty()) return 0;
    if (gOpener != nullptr) return gOpener(path);
    return SpawnXdgOpen(path);
}

void SetFileOpener(FileOpener opener) {
    gOpener = opener;
}
