// The process-wide INI settings and setting-file paths.
#include "settings/ini_settings.h"

IniSettings gIniSettings;
SettingFilePaths gSettingFilePaths;
WindowPlacementQuery gWindowPlacementQuery = nullptr;

#include "settings/setting_file_watch.h"

SettingFileWatch gSettingFileWatch;

void ResetSettings() {
    gIniSettings = IniSettings{};
    gSettingFilePaths = SettingFilePaths{};
}
