// The main window: its procedure with the life messages (creation, size,
// move, activation, paint, menu selection, close, destruction), the old wheel
// driver's message, the seven window timers, the placement of the command
// palette and the tool panel, and the window title. Keys, mouse, the wheel,
// commands and dropped files are handed to their handlers.
#pragma once

#include <cstdint>
#include <string>

#include "display/view_frame.h"
#include "platform/ui.h"

// Timer ids of the main window.
constexpr uintptr_t kJogTimer = 1;
constexpr uintptr_t kViewSpinTimer = 2;
constexpr uintptr_t kLightSpinTimer = 3;
constexpr uintptr_t kWheelTimer = 4;
constexpr uintptr_t kRunTimer = 5;
constexpr uintptr_t kResizeTimer = 6;
constexpr uintptr_t kBatchTimer = 7;

struct MainWindowTimers {
    uintptr_t jogTimerId = 0;
    uintptr_t spinTimerId = 0; // timer 2 or 3: one spin at a time
    uintptr_t wheelTimerId = 0;
    uintptr_t resizeTimerId = 0;
    uintptr_t batchTimerId = 0;
    int resizePending = 0;      // a resize waits for timer 6 to re-render
    int64_t lastResizeTime = 0; // ms of the last resize or re-render
};

extern MainWindowTimers gMainWindowTimers;

// What the mouse and wheel handling writes for the timers.
struct TimerInputState {
    int pressedJogPane = -1; // -1 none; 1 X "-", 2 X "+", 3 Y "-", 4 Y "+", 5 Z "-", 6 Z "+"
    double jogStep = 0.0;    // controller increments per jog tick, up to 1000
    int64_t lastWheelTime = 0;
    int wheelZoomActive = 0;
    int viewDragActive = 0, lightDragActive = 0;
};

extern TimerInputState gTimerInputState;

struct FrameMetrics {
    int sideFrame = 0; // (window width - client width) / 2
    int paletteShift = 0, toolPanelShift = 0;
    int paletteWidth = 0, paletteHeight = 0;
    int toolPanelWidth = 0, toolPanelHeight = 0;
    int previousViewWidth = 0, previousViewHeight = 0; // the view size while minimised
};

extern FrameMetrics gFrameMetrics;

// ViewRedrawFlags, what the next paint draws, belongs to the display.

// The drawing surfaces the window makes: the client and view rectangles, the
// view's clip rectangle, and the back buffer at the desktop's size.
struct MainWindowSurface {
    UiRect clientRect;
    UiRect viewRect;
    UiRect viewClip;
    UiRect backRect;
    MemoryBitmap backBuffer;
};

extern MainWindowSurface gMainWindowSurface;

// A setting file was dropped and its selection command has not taken it yet.
extern int gDroppedFilePending;
// The default file name of the NC data output.
extern std::string gNcOutputFileName;

// The window's destruction: done once; an unattended end (the headless back
// end has nobody to work the window) does not write the INI file.
struct MainWindowLife {
    int destroyed = 0;
    int unattendedEnd = 0;
};

extern MainWindowLife gMainWindowLife;

// A service of another part of the program that has no body yet answers this.
inline constexpr int kNotActive = -1;

using MessageHandler = intptr_t (*)(WindowHandle window, Message message, uintptr_t wparam,
                                    intptr_t lparam);

// The services the main window calls. Each points at its owner's function,
// or, where the owner has none yet, at a stand-in that answers kNotActive.
// Tests replace them to watch the calls.
struct MainWindowServices {
    int (*applyEnglishTexts)(MenuHandle menu);
    int (*initPlugins)(uintptr_t window, uintptr_t menu, int englishFlag);
    int (*updateMenuChecks)(MenuHandle menu);
    int (*createPaneFont)();
    int (*resetCustomColours)();
    WindowHandle (*createCommandPalette)(WindowHandle owner);
    WindowHandle (*createToolPanel)(WindowHandle owner);
    int (*paintView)(WindowHandle window);
    int (*checkSettingFilesChanged)(WindowHandle window);
    int (*fitViewToStock)();
    int (*projectGrid)();
    int (*updateLightVector)(int kind);
    int (*drawLightDirection)(int bold);
    int (*drawPositionPanes)(int all);
    int (*drawJogPanesRaised)();
    int (*setWaitCursor)();
    int (*setModeCursor)();
    int (*restoreCursorAndKillTimer)(WindowHandle window, uintptr_t timerId);
    int (*placeProgress)(WindowHandle window);
    int (*runTimerTick)(WindowHandle window);
    int (*endPausedRun)(WindowHandle window);
    int (*saveSettings)(uintptr_t window);
    int (*freeToolOutline)();
    int (*releasePrintSetup)();
    int (*closeEditorAtEnd)();
    int (*freePlugins)();
    int (*offsetAlarmSet)();
    int (*interferenceStopState)();
    MessageHandler commandHandler;
    MessageHandler keyHandler;
    MessageHandler mouseHandler;
    MessageHandler wheelHandler;
    MessageHandler dropHandler;
};

extern MainWindowServices gMainWindowServices;
// The services as the program starts with them.
MainWindowServices DefaultMainWindowServices();
// Calls the service when it is set.
void CallService(int (*service)());
// The main menu's check marks, through the service.
void UpdateMenuMarks();
// The view rectangle of the back buffer filled with the background colour
// and invalidated on the window; nothing with drawing off.
void ClearViewOf(WindowHandle window);
// The same on the main window. 1.
int ClearView();

intptr_t MainWindowProc(WindowHandle window, Message message, uintptr_t wparam, intptr_t lparam);

// Composes the title (machine, NC program, workpiece, setting files, colour
// mode, thinning, pause state, check modes) and sets it.
void ComposeWindowTitle(WindowHandle window);

// The frame corrections of the companion windows under desktop composition.
void GetFrameMetrics(int osCode, int sideFrame, int* paletteShift, int* toolPanelShift);
// Moves the command palette (hidden, not resized) to its place at the
// bottom-right corner of the window.
void PlaceCommandPalette(WindowHandle window);

// 1 for a command the run guard lets through now (shell/command_guard.h).
int IsCommandAllowedDuringRun(int command);

// The records of this file and its services back to their start values.
void ResetMainWindow();
