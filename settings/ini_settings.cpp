// The process-wide INI settings, setting-file paths and file watch.
#include "settings/ini_settings.h"

#include "settings/setting_file_watch.h"

IniSettings gIniSettings;
SettingFilePaths gSettingFilePaths;
WindowPlacementQuery gWindowPlacementQuery = nullptr;
SettingFileWatch gSettingFileWatch;

void ResetSettings() {
    gIniSettings = IniSettings{};
    gSettingFilePaths = SettingFilePaths{};
    gSettingFileWatch = SettingFileWatch{};
}
