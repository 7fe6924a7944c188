// IniSettings: the values of "velmor.ini", one field per key; and
// SettingFilePaths: the resolved paths of the setting files and data folders.
#pragma once

#include <string>

struct IniSettings {
    // [OUTPUTdata]
    std::string targetLogDir;        // "Target_LOGdir": folder of the run log
    // [Define]
    int progressBar = 1;             // "PROGRESS BAR"
    std::string progressName;        // "PROGRESS NAME": caption of the title-mode progress
    int imeVersionOld = 0;           // "IME VERSION" "OLD"
    int displayGuidance = 2;         // "DISPLAY GUIDANCE": 2 always detail, 1 ask, 0 never
    int optimizeDrawing = 2;         // "OPTIMIZE DRAWING": "YES" 2, "NO_OLD" 1, "NO" 0
    float optimizeDots = 3.0f;       // "OPTIMIZE DOTS", at least 1.0
    int discolorationMode = 0;       // "DISCOLORATION MODE"
    float discolorationUpperLevel = 0.0f;
    float discolorationLowerLevel = 0.0f;
};

extern IniSettings gIniSettings;

struct SettingFilePaths {
    std::string toolFile, controllerFile, machineFile;
    std::string defaultArborFile;    // from the tool file's ATL line
    std::string toolFolder, controllerFolder, machineFolder, workpieceFolder, ncFolder;
    std::string workpieceDialogFolder;
    std::string iniFile;
    std::string iniName = "velmor.ini";
    std::string helpFile;
    std::string startDirectory;      // ends with a separator
    std::string programFolder;       // ends with a separator
    std::string colourFileArg;
};

extern SettingFilePaths gSettingFilePaths;
