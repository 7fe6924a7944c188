// The process-wide INI settings record.
#include "settings/ini_settings.h"

IniSettings gIniSettings;
