// The line reader shared by the tool, arbor and machine file readers.
#include "settings/setting_lines.h"

#include <cstdio>

#include "platform/text_file.h"

int ReadSettingLines(const std::string& path, std::vector<SettingLine>& lines) {
    lines.clear();
    FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return 0;
    std::string text;
    int number = 0;
    while (ReadTextLine(file, text) == 1) {
        ++number;
        text += '\n';
        for (size_t i = 0; i < text.size(); i += kSettingLineChunk)
            lines.push_back({text.substr(i, kSettingLineChunk), number});
    }
    std::fclose(file);
    return 1;
}
