// Subprogram calls and returns of the block interpreter: files of the NC
// program's folder, subprograms of the memory copy, and the return to the
// outer level with the editor put back on its line. At most
// kMaxSubprogramLevel levels; a deeper call is refused without a message.
#include <cstdio>
#include <string>

#include "nc/block_interpreter.h"
#include "nc/nc_reader.h"
#include "platform/text_file.h"
#include "settings/controller_settings.h"

namespace {

// A subprogram file is named by the NC program; only a plain name of the
// program's own folder is opened, so no program can reach other folders.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool CanEnterLevel() {
    const int level = gNcReaderState.level;
    return level >= 0 && level < kMaxSubprogramLevel;
}

} // namespace

int CallSubprogramFile(std::string_view name) {
    NcReaderState& reader = gNcReaderState;
    if (!CanEnterLevel()) return 0;
    if (name.size() >= static_cast<size_t>(kSubprogramNameCapacity) || !IsPlainFileName(name))
        return 0;
    reader.subprogramPath = reader.programFolder + std::string(name);
    FILE* file = OpenRegularFileForReading(reader.subprogramPath.c_str());
    if (file == nullptr) return 0;
    SubprogramLevel& next = reader.levels[reader.level + 1];
    if (next.file != nullptr) std::fclose(next.file);
    next = SubprogramLevel{};
    next.file = file;
    next.name = std::string(name);
    reader.subprogramStartLine = 0;
    ++reader.level;
    return 1;
}

int CallMemorySubprogram(int oNumber) {
    NcReaderState& reader = gNcReaderState;
    if (!gControllerSettings.runTypeMemory || !CanEnterLevel()) return 0;
    const int index = FindMemorySubprogram(oNumber);
    if (index < 0 || index >= static_cast<int>(reader.subprogramStartLines.size())) return 0;
    char name[kSubprogramNameCapacity];
    std::snprintf(name, sizeof name, (oNumber >= 0 && oNumber < 1000) ? "O%04d" : "O%d", oNumber);
    SubprogramLevel& next = reader.levels[reader.level + 1];
    if (next.file != nullptr) std::fclose(next.file);
    next = SubprogramLevel{};
    next.name = name;
    next.inMemory = 1;
    next.memoryIndex = index;
    next.readOffset = 0;
    next.lineCounter = reader.subprogramStartLines[index];
    reader.subprogramStartLine = next.lineCounter;
    ++reader.level;
    return 1;
}

int ReturnFromSubprogram() {
    NcReaderState& reader = gNcReaderState;
    if (reader.level < 1 || reader.level > kMaxSubprogramLevel) return 0;
    SubprogramLevel& left = reader.levels[reader.level];
    if (left.file != nullptr) std::fclose(left.file);
    left = SubprogramLevel{};
    --reader.level;
    if (reader.level == 0) {
        reader.paneLine = reader.mainLine;
        KeepEditorOnLine(reader.mainLine, 1, 1);
    } else {
        const SubprogramLevel& outer = reader.levels[reader.level];
        reader.paneLine = outer.lineCounter;
        if (outer.inMemory) KeepEditorOnLine(outer.lineCounter, 1, 1);
    }
    return 1;
}
