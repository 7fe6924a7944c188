// SettingFileWatch: per watched setting file its read status and the
// last-write time recorded when it was read; filled by the readers.
#pragma once

#include <cstdint>

struct SettingFileWatch {
    int32_t toolStatus = 0, arborStatus = 0, controllerStatus = 0, machineStatus = 0; // 1 read, -1 failed, 0 reported
    int64_t toolTime = 0, arborTime = 0, controllerTime = 0, machineTime = 0;         // ns since the epoch
    int32_t busy = 0; // 2 while the watcher runs, 1 afterwards
};

extern SettingFileWatch gSettingFileWatch;
