// Resource numbers and the command ids of the main window's menu, its
// accelerators, its palettes and the batch driver.
#pragma once

// Resources of the main window.
constexpr int kMainMenuResource = 109;        // the menu bar
constexpr int kMainAcceleratorResource = 109; // the accelerator table
constexpr int kClassNameString = 109;         // the window class name
constexpr int kMainIconResource = 107;        // large and small icon
constexpr int kPaletteDialog = 226;           // the command palette
constexpr int kToolPanelDialog = 214;         // the tool panel

// Commands.
constexpr int kCmdVersionInfo = 104;
constexpr int kCmdExit = 105;
constexpr int kCmdResizeWork = 122;
constexpr int kCmdToolParameter = 128;
constexpr int kCmdPitch = 138;
constexpr int kCmdControlPoint = 154;
constexpr int kCmdInitialCondition = 208;
constexpr int kCmdShowPalette = 213;
constexpr int kCmdHelp = 801;
// Hand-tool palette items (the mouse modes).
constexpr int kCmdHandToolFirst = 248;
constexpr int kCmdHandToolLast = 257;
constexpr int kCmdHandToolExtra = 261;

constexpr int kCmdSelectNc = 32771;
constexpr int kCmdSelectNcAndWork = 32772;
constexpr int kCmdVerifyReport = 32773; // lParam 1: the report is not opened
constexpr int kCmdRealMachining = 32774;
constexpr int kCmdSkipMachining = 32775;
constexpr int kCmdMachineAndShow = 32776;
constexpr int kCmdToolTipPath = 32777;
constexpr int kCmdControlPointPath = 32778;
constexpr int kCmdLoadWork = 32784; // answers 1 when the command line's file does not open
constexpr int kCmdLoadReversed = 32785;
constexpr int kCmdSaveWork = 32786; // lParam 1-9: the command line's output kind
constexpr int kCmdOffsetWork = 32788;
constexpr int kCmdPaintAll = 32789;
constexpr int kCmdRemovePaint = 32790;
constexpr int kCmdSound = 32794;
constexpr int kCmdPathWhileCutting = 32796;
constexpr int kCmdPathInResult = 32798;
constexpr int kCmdPathPoints = 32800;
constexpr int kCmdShowToolPanel = 32816;
constexpr int kCmdXyzCut = 32817;
constexpr int kCmdStripPen = 32820;
constexpr int kCmdCuttingVolume = 32822;
constexpr int kCmdStrokesToNc = 32793;
constexpr int kCmdRotateMirror = 32826;
constexpr int kCmdMoveWork = 32827;
constexpr int kCmdAxisMarkers = 32828;
constexpr int kCmdProgressBar = 32829;
constexpr int kCmdOptimisingRun = 32831;
constexpr int kCmdBoundaryBox = 32840;
constexpr int kCmdColourDialog = 32779;
constexpr int kCmdColourByPen = 32843;
constexpr int kCmdColourByDirection = 32844;
constexpr int kCmdLoadAxisSwing = 32850;
constexpr int kCmdDesignateReference = 32851;
constexpr int kCmdStopModeFirst = 32853; // 32853 + stopMode, for stop modes 0-4
constexpr int kCmdStopModeLast = 32857;
constexpr int kCmdMeshMode = 32872;
constexpr int kCmdOptimizeDrawing = 32879;
constexpr int kCmdFastSkipMachining = 32881;
constexpr int kCmdFastMachineAndShow = 32882;
constexpr int kCmdToolDisplay = 32883;
constexpr int kCmdDifferenceTemporary = 32891;
constexpr int kCmdDifferenceAlways = 32892;
constexpr int kCmdDifferencePaint = 32893;
constexpr int kCmdEmphasiseMarks = 32894;
constexpr int kCmdMergeWork = 32895;
constexpr int kCmdThinWork = 32896;
constexpr int kCmdModifierBase = 32910;  // 32910 + slot 1-3
constexpr int kCmdSimulatorBase = 32940; // 32940 + slot 1-3

// The check-mode menu items.
constexpr int kCheckModeCommands[] = {32833, 32837, 32897, 32838, 32839, 32874, 32880, 32898,
                                      32845, 32846, 32847, 32899, 32875, 32876, 32877, 32900};

// The resume command of a paused run: kResumeBase + run mode, or
// kFastResumeBase + run mode for the fast engine.
constexpr int kResumeBase = 32773;
constexpr int kFastResumeBase = 32879;
