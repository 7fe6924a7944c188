// dlopen/dlsym stand-ins for loading plug-in libraries by absolute path, and
// the executable's folder from /proc/self/exe.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

void* OpenLibraryAtPath(const std::string& absolutePath) {
    // A path without a leading "/" would be searched for (or taken against
    // the working folder); only absolute paths are loaded.
    if (absolutePath.empty() || absolutePath[0] != '/') return nullptr;
    dlerror();
    return dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    dlerror();
    return dlsym(library, name);
}

void CloseLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}
