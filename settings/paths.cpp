// Path joining and data-file lookup for the setting readers. Folders are
// joined as written: a Windows folder ("C:\data\") is not rewritten, so a file
// under it is simply not found.
#include "settings/paths.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/text_file.h"
#include "settings/ini_settings.h"

namespace {

bool EndsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// The name as a full path: unchanged when already absolute, else under the
// current directory (the name alone when that cannot be read).
std::string FullPath(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) return name;
    return JoinPath(current.string(), name);
}

} // namespace

int OpensForReading(const std::string& path) {
    FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return 0;
    std::fclose(file);
    return 1;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (EndsWithSeparator(folder)) return folder + name;
    return folder + "/" + name;
}

std::string ResolveDataFile(const std::string& folder, const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) return FullPath(name);
    const std::string inFolder = JoinPath(folder, name);
    if (OpensForReading(inFolder)) return inFolder;
    const std::string inCurrent = FullPath(name);
    if (OpensForReading(inCurrent)) return inCurrent;
    return JoinPath(gSettingFilePaths.programFolder, name);
}
