// The process entry point: the start-up that brings every subsystem up in a
// fixed order, the main window's class and creation, the message loop with
// the accelerators, and the teardown that frees everything in a fixed order
// and gives the exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/accelerators.h"
#include "platform/shared_memory.h"
#include "platform/ui.h"

struct WheelSupport {
    int wheelMode = 0;                             // 0 none, 1 an old wheel driver, 2 the system's
    Message rollMessage = static_cast<Message>(0); // with wheelMode 1: its roll message
};

extern WheelSupport gWheelSupport;

// The instance-synchronisation blocks: a byte per instance and a control
// byte ("SYNC"), or the hand-over block ("MAPFILE").
inline constexpr size_t kSyncBarrierBytes = 9;
inline constexpr size_t kSyncMapBytes = 120;
extern SharedBlock gSyncBarrierBlock;
extern SharedBlock gSyncMapBlock;

// The steps of the start-up and the teardown that belong to other parts of
// the program. Each points at its owner's function, or, where the owner has
// none yet, at a stand-in that answers kNotActive (shell/main_window.h).
// Tests replace them to watch the order.
struct StartupServices {
    int (*openMessageFile)();
    int (*describeOs)();
    int (*loadPlugins)();
    int (*parseCommandLine)(const char* text);
    // The screen back end, started after the command line when a screen
    // answers and drawing is on; the stand-in keeps the model headless.
    int (*startScreen)();
    int (*countProcessors)();
    int (*setIdealProcessor)();
    int (*readSettings)();
    int (*readToolFile)();
    int (*readControllerFile)();
    int (*readMachineFile)();
    int (*loadSounds)();
    int (*createGdiResources)(uintptr_t instance);
    int (*queryDwmComposition)();
    int (*allocWorkerTables)();
    int (*allocStrokeBuffers)();
    // The teardown.
    int (*freeWorkerTables)();
    int (*freeReplaceTable)();
    int (*deleteGdiResources)();
    int (*freeToolTable)();
    int (*freeGridArrays)();
    int (*freeReferenceHeights)();
    int (*freeStrokeBuffers)();
    int (*freeThemeLibrary)();
    int (*freeSounds)();
    int (*freeNcBuffers)();
    int (*freeCheckCharList)();
    int (*unloadPlugins)();
};

extern StartupServices gStartupServices;
StartupServices DefaultStartupServices();

// The entry point: starts up, runs the message loop and tears down. Returns
// the process exit code: -1 when an aborted batch asked for it, else the
// quit message's code.
int WinMain(uintptr_t instance, uintptr_t previousInstance, const char* commandLine,
            int showCommand);
// Registers the main window class; 1, or 0 (then the creation fails).
int RegisterMainClass(uintptr_t instance);
// Creates and shows the main window; 1 when it exists, 0 when not.
int CreateMainWindow(uintptr_t instance, int showCommand);

// The start-up's records and services back to their start values.
void ResetStartup();
