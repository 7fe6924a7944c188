// The process-wide INI settings and setting-file paths.
#include "settings/ini_settings.h"

IniSettings gIniSettings;
SettingFilePaths gSettingFilePaths;

#include "settings/setting_file_watch.h"

SettingFileWatch gSettingFileWatch;
